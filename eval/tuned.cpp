// The tuned evaluation. Each side's terms are counted on the board and weighted by
// tuned_weights; the pawn structure alone is cached by the pawns, and whole scores by the
// key of the pieces. One body serves the search (summing weights) and the tuner (also
// writing every count to a trace), so the two can never disagree.
#include "eval/tuned.h"

#include "board/attacks.h"
#include "board/tables.h"

bool tuned_eval_enabled = false;

namespace {

// ---- The fixed shape of the nonlinear king-safety term ----
// Attack units per attacked king-zone square by the attacker's kind (knight, bishop,
// rook, queen): the queen's attacks are the ones that mate.
constexpr int ATTACK_UNIT[ATTACKER_KINDS] = {2, 2, 3, 5};
// Each weak zone square and each safe check adds units too.
constexpr int WEAK_SQUARE_UNITS = 1;
constexpr int SAFE_CHECK_UNITS = 3;
// King danger grows with the square of the units once two pieces join the attack; the
// count is units^2 / KING_DANGER_DIVISOR, capped so that no attack outweighs a queen.
constexpr int KING_DANGER_ATTACKERS = 2;
constexpr int KING_DANGER_DIVISOR = 16;
constexpr int KING_DANGER_CAP = 255;
// The phase weight of knight, bishop, rook and queen.
constexpr int PHASE_WEIGHT[8] = {0, 0, 1, 0, 0, 1, 2, 4};
// Scales of the end-game sum in drawish endings: a minor piece or less up without
// pawns, opposite-coloured bishops alone and with other pieces.
constexpr int SCALE_MINOR_UP_NO_PAWNS = 8;
constexpr int SCALE_BISHOPS_ALONE = 24;
constexpr int SCALE_BISHOPS_WITH_PIECES = 48;

constexpr Bitboard FILE_A_SET = 0x0101010101010101ull;
constexpr Bitboard FILE_H_SET = FILE_A_SET << 7;
constexpr Bitboard DARK_SQUARES = 0xaa55aa55aa55aa55ull;

inline Bitboard east(Bitboard b) { return (b & ~FILE_H_SET) << 1; }
inline Bitboard west(Bitboard b) { return (b & ~FILE_A_SET) >> 1; }
inline Bitboard pawn_attacks_of(Bitboard pawns, Side s) {
    return s == WHITE ? ((pawns & ~FILE_A_SET) << 7) | ((pawns & ~FILE_H_SET) << 9)
                      : ((pawns & ~FILE_A_SET) >> 9) | ((pawns & ~FILE_H_SET) >> 7);
}
inline int relative_rank(Side s, Square q) { return s == WHITE ? rank_of(q) : 7 - rank_of(q); }
// The square's place in a folded square table: files e to h mirror d to a.
inline int folded_square(Side s, Square q) {
    const int f = file_of(q);
    return relative_rank(s, q) * 4 + (f < 4 ? f : 7 - f);
}
inline Bitboard adjacent_files(Square q) { return east(file_mask[q]) | west(file_mask[q]); }
// The squares of relative rank r of side s.
inline Bitboard relative_rank_set(Side s, int r) { return 0xffull << 8 * (s == WHITE ? r : 7 - r); }
// The ranks at and behind square q's rank, seen from side s.
inline Bitboard ranks_not_ahead(Side s, Square q) {
    const int r = rank_of(q);
    if (s == WHITE) return r == 7 ? ~0ull : (1ull << 8 * (r + 1)) - 1;
    return ~((1ull << 8 * r) - 1);
}
inline int distance(Square a, Square b) {
    const int df = file_of(a) > file_of(b) ? file_of(a) - file_of(b) : file_of(b) - file_of(a);
    const int dr = rank_of(a) > rank_of(b) ? rank_of(a) - rank_of(b) : rank_of(b) - rank_of(a);
    return df > dr ? df : dr;
}
inline int min_of(int a, int b) { return a < b ? a : b; }

// The whole evaluation is inlined into one function, which the portable build compiles
// twice: once for processors with the population-count instruction (the compiler turns
// pop_count into it there), chosen once at start-up, and once without.
#define TUNED_INLINE inline __attribute__((always_inline))

// One side's running sums; with TRACE the counts also go to the trace, signed by side.
template <bool TRACE>
struct Sums {
    int32_t mg, eg;
    int16_t* counts;
    int sign;
};

template <bool TRACE>
TUNED_INLINE void add(Sums<TRACE>& s, int term, int n) {
    s.mg += tuned_weights[term].mg * n;
    s.eg += tuned_weights[term].eg * n;
    if (TRACE) s.counts[term] = (int16_t)(s.counts[term] + s.sign * n);
}

// ---- Pawn structure, cached by the two pawn sets ----
// Passed pawns by rank, isolated, doubled and backward pawns, pawns defended by a pawn or
// standing beside one, and the pawns' square table: all depend on the pawns alone.
// Returns the side's passed pawns.
template <bool TRACE>
Bitboard pawn_side(Sums<TRACE>& s, Side us, Bitboard own, Bitboard their) {
    const Side them = us ^ 1;
    const Bitboard their_attacks = pawn_attacks_of(their, them);
    Bitboard passed = 0;
    for (Bitboard set = own; set;) {
        const Square q = pop_lowest_square(set);
        const int r = relative_rank(us, q);
        add(s, T_SQUARES + folded_square(us, q), 1);
        const Bitboard neighbours = adjacent_files(q) & own;
        const bool doubled = (pawn_file_ahead[us][q] & own) != 0;
        if (!neighbours) add(s, T_ISOLATED, 1);
        if (doubled) add(s, T_DOUBLED, 1);
        if (pawn_capture_mask[0][them][q] & own) add(s, T_SUPPORTED + r, 1);
        if (east(square_bit[q]) & own || west(square_bit[q]) & own) add(s, T_PHALANX + r, 1);
        // No own pawn beside or behind on a neighbour file can ever defend it, and an
        // enemy pawn holds the square it would step to.
        if (neighbours && !(neighbours & ranks_not_ahead(us, q)) &&
            (pawn_push_mask[us][q] & their_attacks))
            add(s, T_BACKWARD, 1);
        if (!(pawn_passed_mask[us][q] & their) && !doubled) {
            add(s, T_PASSED + r, 1);
            passed |= square_bit[q];
        }
    }
    return passed;
}

struct PawnEntry {
    Bitboard pawns[2];
    Bitboard passed[2];
    TaperedScore score;  // white's terms minus black's
};
constexpr int PAWN_CACHE_BITS = 13;
// One per thread, like every cache the search fills.
thread_local PawnEntry pawn_cache[1 << PAWN_CACHE_BITS];

inline uint32_t pawn_index(Bitboard white_pawns, Bitboard black_pawns) {
    const uint64_t mixed =
        (white_pawns ^ (black_pawns * 0x9e3779b97f4a7c15ull)) * 0xbf58476d1ce4e5b9ull;
    return (uint32_t)(mixed >> (64 - PAWN_CACHE_BITS));
}

// The cached entry of the board's pawns; a zero entry is the board without pawns.
const PawnEntry& cached_pawns(Bitboard white_pawns, Bitboard black_pawns) {
    PawnEntry& e = pawn_cache[pawn_index(white_pawns, black_pawns)];
    if (e.pawns[WHITE] != white_pawns || e.pawns[BLACK] != black_pawns) {
        Sums<false> w{0, 0, nullptr, 1}, b{0, 0, nullptr, -1};
        e.pawns[WHITE] = white_pawns;
        e.pawns[BLACK] = black_pawns;
        e.passed[WHITE] = pawn_side(w, WHITE, white_pawns, black_pawns);
        e.passed[BLACK] = pawn_side(b, BLACK, black_pawns, white_pawns);
        e.score = {w.mg - b.mg, w.eg - b.eg};
    }
    return e;
}

// ---- Pieces ----
// What a side attacks: by kind, all together, and all but its king.
struct Attacks {
    Bitboard by_kind[8];
    Bitboard all, all_but_king;
    int units, attackers;  // on the enemy king
};

// The sets each side's terms read, taken from the board once.
struct Setup {
    Bitboard occ;
    Bitboard pawns[2];
    Bitboard pawn_attacks[2];
};

TUNED_INLINE Bitboard piece_attacks(PieceKind k, Square q, Bitboard occ) {
    if (k == KNIGHT) return knight_attacks[q];
    if (k == BISHOP) return bishop_attacks(q, occ);
    if (k == ROOK) return rook_attacks(q, occ);
    return queen_attacks(q, occ);
}

constexpr int mobility_first(PieceKind k) {
    return k == KNIGHT   ? T_KNIGHT_MOBILITY
           : k == BISHOP ? T_BISHOP_MOBILITY
           : k == ROOK   ? T_ROOK_MOBILITY
                         : T_QUEEN_MOBILITY;
}
constexpr int mobility_count(PieceKind k) {
    return k == KNIGHT   ? KNIGHT_MOBILITY_COUNT
           : k == BISHOP ? BISHOP_MOBILITY_COUNT
           : k == ROOK   ? ROOK_MOBILITY_COUNT
                         : QUEEN_MOBILITY_COUNT;
}
// Place of the kind among knight, bishop, rook, queen.
constexpr int attacker_index(PieceKind k) {
    return k == KNIGHT ? 0 : k == BISHOP ? 1 : k == ROOK ? 2 : 3;
}

// The terms of a rook or queen by its file and rank.
template <bool TRACE>
TUNED_INLINE void heavy_piece_lines(Sums<TRACE>& s, PieceKind k, Side us, Square q,
                                    const Setup& b) {
    const Side them = us ^ 1;
    if (!(file_mask[q] & b.pawns[us]))
        add(s,
            (file_mask[q] & b.pawns[them]) ? (k == ROOK ? T_ROOK_HALF_OPEN : T_QUEEN_HALF_OPEN)
                                           : (k == ROOK ? T_ROOK_OPEN : T_QUEEN_OPEN),
            1);
    // The seventh rank counts where it holds enemy pawns or hems in the enemy king.
    if (relative_rank(us, q) == 6 && ((relative_rank_set(us, 6) & b.pawns[them]) ||
                                      relative_rank(us, board.king_square[them]) == 7))
        add(s, k == ROOK ? T_ROOK_SEVENTH : T_QUEEN_SEVENTH, 1);
}

// A knight or bishop on the enemy's half, defended by a pawn, that no enemy pawn can
// ever drive away.
TUNED_INLINE bool outpost(Side us, Square q, const Setup& b) {
    const int r = relative_rank(us, q);
    return r >= 3 && r <= 5 && (b.pawn_attacks[us] & square_bit[q]) &&
           !(pawn_passed_mask[us][q] & ~file_mask[q] & b.pawns[us ^ 1]);
}

// Material, square tables, mobility, files, outposts and the pressure on the enemy king
// zone of one side's pieces; fills the side's attack sets.
template <bool TRACE>
TUNED_INLINE void piece_side(Sums<TRACE>& s, Attacks& a, Side us, const Setup& b) {
    const Side them = us ^ 1;
    const Bitboard own = board.side_sets[us];
    const Bitboard mobility_area = ~own & ~b.pawn_attacks[them];
    const Square their_king = board.king_square[them];
    const Bitboard zone = king_attacks[their_king] | square_bit[their_king];
    a = Attacks{};
    a.by_kind[PAWN] = b.pawn_attacks[us];
    a.all_but_king = b.pawn_attacks[us];
    add(s, T_MATERIAL, pop_count(b.pawns[us]));
    for (int i = 1; i < 5; i++) {
        const PieceKind k = PIECE_ORDER[i];
        const Bitboard pieces = board.piece_sets[k] & own;
        if (pieces) add(s, T_MATERIAL + i, pop_count(pieces));
        for (Bitboard set = pieces; set;) {
            const Square q = pop_lowest_square(set);
            const Bitboard att = piece_attacks(k, q, b.occ);
            add(s, T_SQUARES + i * FOLDED_SQUARES + folded_square(us, q), 1);
            add(s,
                mobility_first(k) + min_of(pop_count(att & mobility_area), mobility_count(k) - 1),
                1);
            if (const int n = pop_count(att & zone)) {
                add(s, T_ZONE_ATTACK + attacker_index(k), n);
                a.units += ATTACK_UNIT[attacker_index(k)] * n;
                a.attackers++;
            }
            a.by_kind[k] |= att;
            a.all_but_king |= att;
            if (k == ROOK || k == QUEEN)
                heavy_piece_lines(s, k, us, q, b);
            else if (outpost(us, q, b))
                add(s, k == KNIGHT ? T_KNIGHT_OUTPOST : T_BISHOP_OUTPOST, 1);
        }
    }
    if ((board.piece_sets[BISHOP] & own & DARK_SQUARES) &&
        (board.piece_sets[BISHOP] & own & ~DARK_SQUARES))
        add(s, T_BISHOP_PAIR, 1);
    const Square king = board.king_square[us];
    add(s, T_SQUARES + 5 * FOLDED_SQUARES + folded_square(us, king), 1);
    a.by_kind[KING] = king_attacks[king];
    a.all = a.all_but_king | king_attacks[king];
}

// The pawns in front of the own king and the open files beside it.
template <bool TRACE>
TUNED_INLINE void king_shelter(Sums<TRACE>& s, Side us, const Setup& b) {
    const Square king = board.king_square[us];
    const Bitboard files = file_mask[king] | adjacent_files(king);
    const int r = relative_rank(us, king);
    if (r < 6) {
        add(s, T_SHIELD_NEAR, pop_count(files & relative_rank_set(us, r + 1) & b.pawns[us]));
        add(s, T_SHIELD_FAR, pop_count(files & relative_rank_set(us, r + 2) & b.pawns[us]));
    }
    for (int f = file_of(king) - 1; f <= file_of(king) + 1; f++) {
        if (f < 0 || f > 7) continue;
        const Bitboard file = FILE_A_SET << f;
        if (file & b.pawns[us]) continue;
        add(s, (file & b.pawns[us ^ 1]) ? T_KING_SEMI_OPEN : T_KING_OPEN, 1);
    }
}

// Weak squares and safe checks around the enemy king, the king danger they add up to,
// and the threats against enemy pieces; needs both sides' attack sets.
template <bool TRACE>
TUNED_INLINE void pressure(Sums<TRACE>& s, Side us, Attacks& ours, const Attacks& theirs,
                           const Setup& b) {
    const Side them = us ^ 1;
    const Bitboard own = board.side_sets[us];
    const Bitboard their = board.side_sets[them];
    const Square king = board.king_square[them];
    const Bitboard zone = king_attacks[king] | square_bit[king];
    const Bitboard weak = zone & ours.all & ~theirs.all_but_king;
    if (const int n = pop_count(weak)) {
        add(s, T_ZONE_WEAK, n);
        ours.units += WEAK_SQUARE_UNITS * n;
    }
    const Bitboard safe = ~theirs.all & ~own;
    const Bitboard diagonal = bishop_attacks(king, b.occ), lines = rook_attacks(king, b.occ);
    const Bitboard checks[ATTACKER_KINDS] = {
        knight_attacks[king] & ours.by_kind[KNIGHT], diagonal & ours.by_kind[BISHOP],
        lines & ours.by_kind[ROOK], (diagonal | lines) & ours.by_kind[QUEEN]};
    for (int i = 0; i < ATTACKER_KINDS; i++)
        if (const int n = pop_count(checks[i] & safe)) {
            add(s, T_SAFE_CHECK + i, n);
            ours.units += SAFE_CHECK_UNITS * n;
        }
    if (ours.attackers >= KING_DANGER_ATTACKERS)
        add(s, T_KING_DANGER,
            min_of(ours.units * ours.units / KING_DANGER_DIVISOR, KING_DANGER_CAP));

    const Bitboard* p = board.piece_sets;
    for (int i = 1; i < 5; i++)
        if (const int n = pop_count(ours.by_kind[PAWN] & p[PIECE_ORDER[i]] & their))
            add(s, T_PAWN_THREAT + i - 1, n);
    const Bitboard minors = ours.by_kind[KNIGHT] | ours.by_kind[BISHOP];
    if (const int n = pop_count(minors & p[ROOK] & their)) add(s, T_MINOR_THREAT, n);
    if (const int n = pop_count(minors & p[QUEEN] & their)) add(s, T_MINOR_THREAT + 1, n);
    if (const int n = pop_count(ours.by_kind[ROOK] & p[QUEEN] & their)) add(s, T_ROOK_THREAT, n);
    const Bitboard pieces = (p[KNIGHT] | p[BISHOP] | p[ROOK] | p[QUEEN]) & their;
    if (const int n = pop_count(pieces & ours.all & ~theirs.all)) add(s, T_HANGING, n);
}

// The passed pawns' free path and both kings' distance to the square in front.
template <bool TRACE>
TUNED_INLINE void passed_pawns(Sums<TRACE>& s, Side us, Bitboard passed, const Setup& b) {
    for (Bitboard set = passed; set;) {
        const Square q = pop_lowest_square(set);
        const int r = relative_rank(us, q);
        const Square front = us == WHITE ? q + 8 : q - 8;
        add(s, T_PASSED_OWN_KING + r, distance(board.king_square[us], front));
        add(s, T_PASSED_THEIR_KING + r, distance(board.king_square[us ^ 1], front));
        if (!(pawn_file_ahead[us][q] & b.occ)) add(s, T_PASSED_FREE + r, 1);
    }
}

TUNED_INLINE int board_phase() {
    int phase = 0;
    for (int i = 1; i < 5; i++)
        phase += PHASE_WEIGHT[PIECE_ORDER[i]] * pop_count(board.piece_sets[PIECE_ORDER[i]]);
    return min_of(phase, PHASE_MAX);
}

TUNED_INLINE int non_pawn_material(Side s) {
    const Bitboard own = board.side_sets[s];
    int sum = 0;
    for (int i = 1; i < 5; i++)
        sum += piece_value[PIECE_ORDER[i]] * pop_count(board.piece_sets[PIECE_ORDER[i]] & own);
    return sum;
}

TUNED_INLINE int endgame_scale(Side strong) {
    const Side weak = strong ^ 1;
    const Bitboard* p = board.piece_sets;
    // Nearly every position: the strong side has pawns and there are not just two bishops
    // that could stand on unlike colours.
    if ((p[PAWN] & board.side_sets[strong]) && pop_count(p[BISHOP]) != 2) return SCALE_FULL;
    const int strong_material = non_pawn_material(strong);
    const int weak_material = non_pawn_material(weak);
    if (!(p[PAWN] & board.side_sets[strong])) {
        // Without pawns a minor piece or nothing cannot mate, two knights cannot force
        // it, and a minor piece more than the opponent's army rarely wins.
        if (strong_material < piece_value[ROOK]) return 0;
        if (!(board.side_sets[strong] & (p[BISHOP] | p[ROOK] | p[QUEEN]))) return 0;
        if (strong_material - weak_material <= piece_value[BISHOP]) return SCALE_MINOR_UP_NO_PAWNS;
    }
    // One bishop each on squares of unlike colour: the defender's bishop blocks passed
    // pawns on the squares the attacker's can never contest.
    const Bitboard white_bishops = p[BISHOP] & board.side_sets[WHITE];
    const Bitboard black_bishops = p[BISHOP] & board.side_sets[BLACK];
    if (pop_count(white_bishops) == 1 && pop_count(black_bishops) == 1 &&
        !(white_bishops & DARK_SQUARES) != !(black_bishops & DARK_SQUARES)) {
        const bool alone =
            strong_material == piece_value[BISHOP] && weak_material == piece_value[BISHOP];
        return alone ? SCALE_BISHOPS_ALONE : SCALE_BISHOPS_WITH_PIECES;
    }
    return SCALE_FULL;
}

// The whole position's sums from white's view without the tempo, its phase and scale.
struct Totals {
    TaperedScore score;
    int phase, scale;
};

template <bool TRACE>
TUNED_INLINE Totals position_totals(int16_t* counts) {
    Setup b;
    b.occ = occupancy_of(board);
    for (Side s = WHITE; s <= BLACK; s++) {
        b.pawns[s] = board.piece_sets[PAWN] & board.side_sets[s];
        b.pawn_attacks[s] = pawn_attacks_of(b.pawns[s], s);
    }
    Sums<TRACE> sums[2] = {{0, 0, counts, 1}, {0, 0, counts, -1}};
    Bitboard passed[2];
    TaperedScore pawn_score = {0, 0};
    if (TRACE) {
        passed[WHITE] = pawn_side(sums[WHITE], WHITE, b.pawns[WHITE], b.pawns[BLACK]);
        passed[BLACK] = pawn_side(sums[BLACK], BLACK, b.pawns[BLACK], b.pawns[WHITE]);
    } else {
        const PawnEntry& e = cached_pawns(b.pawns[WHITE], b.pawns[BLACK]);
        passed[WHITE] = e.passed[WHITE];
        passed[BLACK] = e.passed[BLACK];
        pawn_score = e.score;
    }
    Attacks attacks[2];
    for (Side s = WHITE; s <= BLACK; s++) {
        piece_side(sums[s], attacks[s], s, b);
        king_shelter(sums[s], s, b);
        passed_pawns(sums[s], s, passed[s], b);
    }
    pressure(sums[WHITE], WHITE, attacks[WHITE], attacks[BLACK], b);
    pressure(sums[BLACK], BLACK, attacks[BLACK], attacks[WHITE], b);
    Totals t;
    t.score = {sums[WHITE].mg - sums[BLACK].mg + pawn_score.mg,
               sums[WHITE].eg - sums[BLACK].eg + pawn_score.eg};
    t.phase = board_phase();
    t.scale = endgame_scale(t.score.eg >= 0 ? WHITE : BLACK);
    return t;
}

#if defined(__POPCNT__)
Totals fresh_totals() { return position_totals<false>(nullptr); }
#else
__attribute__((target("popcnt"))) Totals totals_counting_by_instruction() {
    return position_totals<false>(nullptr);
}
Totals totals_counting_in_software() { return position_totals<false>(nullptr); }
const bool cpu_counts_bits = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("popcnt") != 0;
}();
Totals fresh_totals() {
    return cpu_counts_bits ? totals_counting_by_instruction() : totals_counting_in_software();
}
#endif

// The white-view score of the totals with the tempo of the side to move.
inline int white_score(const Totals& t, Side to_move) {
    const int sign = to_move == WHITE ? 1 : -1;
    const TaperedScore s = {t.score.mg + sign * tuned_weights[T_TEMPO].mg,
                            t.score.eg + sign * tuned_weights[T_TEMPO].eg};
    return blend_tapered(s, t.phase, t.scale);
}

// Whole totals by the key of the pieces, which is all they depend on. Direct-mapped and
// always replaced; the full key is kept. 1 MiB.
struct ScoreEntry {
    uint64_t key;
    int16_t mg, eg;
    uint8_t phase, scale;
};
constexpr int SCORE_CACHE_BITS = 16;
thread_local ScoreEntry score_cache[1 << SCORE_CACHE_BITS];
constexpr int32_t CACHED_LIMIT = 32767;

}  // namespace

int tuned_endgame_scale(Side strong) { return endgame_scale(strong); }

int evaluate_tuned(Side side) {
    const uint64_t key = board.position_key;
    ScoreEntry& e = score_cache[key & ((1 << SCORE_CACHE_BITS) - 1)];
    Totals t;
    if (e.key == key && key != 0) {
        t = {{e.mg, e.eg}, e.phase, e.scale};
    } else {
        t = fresh_totals();
        if (t.score.mg >= -CACHED_LIMIT && t.score.mg <= CACHED_LIMIT &&
            t.score.eg >= -CACHED_LIMIT && t.score.eg <= CACHED_LIMIT)
            e = {key, (int16_t)t.score.mg, (int16_t)t.score.eg, (uint8_t)t.phase, (uint8_t)t.scale};
    }
    const int w = white_score(t, side);
    return side == WHITE ? w : -w;
}

int evaluate_tuned_traced(TunedTrace& trace) {
    for (int i = 0; i < TUNED_TERM_COUNT; i++) trace.count[i] = 0;
    const Totals t = position_totals<true>(trace.count);
    const Side side = board.side_to_move;
    trace.count[T_TEMPO] = (int16_t)(side == WHITE ? 1 : -1);
    trace.phase = t.phase;
    trace.scale = t.scale;
    const int w = white_score(t, side);
    return side == WHITE ? w : -w;
}

void tuned_group_scores(const TunedTrace& trace, TaperedScore out[TERM_GROUP_COUNT]) {
    for (int g = 0; g < TERM_GROUP_COUNT; g++) {
        out[g] = {0, 0};
        for (int t = TERM_GROUPS[g].first; t < TERM_GROUPS[g].first + TERM_GROUPS[g].count; t++) {
            out[g].mg += tuned_weights[t].mg * trace.count[t];
            out[g].eg += tuned_weights[t].eg * trace.count[t];
        }
    }
}
