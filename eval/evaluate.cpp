// The positional score: pawn structure, piece activity and pressure on the squares
// around the enemy king, plus king activity once the opponent's army is thin. Material
// is left to the searches, which count it from material_balance.
#include "eval/evaluate.h"

#include "board/attacks.h"
#include "board/tables.h"
#include "movegen/lines.h"

namespace {

// ---- The weights ----
// Each attacked square next to the enemy king is worth this much, for every piece kind.
constexpr int KING_ZONE_WEIGHT = 16;
// A pawn with no own pawn beside it or diagonally behind it cannot be defended by one.
constexpr int ISOLATED_PAWN_PENALTY = 33;
// A pawn that may step onto a free square in front of it.
constexpr int PAWN_FREE_STEP = 8;
// Each own pawn a pawn defends.
constexpr int PAWN_DEFENDS_PAWN = 4;
// Each square a piece reaches (its mobility), by kind; a pinned slider counts only the
// squares of its pin line.
constexpr int QUEEN_MOBILITY = 1;
constexpr int ROOK_MOBILITY = 4;
constexpr int BISHOP_MOBILITY = 8;
constexpr int PINNED_SLIDER_MOBILITY = 1;
// A lone knight or bishop cannot mate: treat the side as having nothing to play for.
constexpr int LONE_MINOR_SCORE = -200;
// The weight of the army a side has besides king and pawns (see evaluate_side), and
// the range of the opponent's weight in which a king is worth its central squares:
// KING_ACTIVITY_SCALE - weight times king_square_bonus.
constexpr int KNIGHT_WEIGHT = 1;
constexpr int BISHOP_WEIGHT = 1;
constexpr int ROOK_WEIGHT = 2;
constexpr int QUEEN_WEIGHT = 4;
// The weight of one knight or one bishop and nothing else.
constexpr int LONE_MINOR_WEIGHT = KNIGHT_WEIGHT;
static_assert(KNIGHT_WEIGHT == BISHOP_WEIGHT, "a lone minor is told by its weight alone");
constexpr int KING_ACTIVITY_LEAST_WEIGHT = 2;
constexpr int KING_ACTIVITY_MOST_WEIGHT = 5;
constexpr int KING_ACTIVITY_SCALE = 6;
// The rank weight of a pawn (pawn_rank_factor, below) and knight_square_bonus and
// king_square_bonus (board/tables.cpp) are the remaining weights.

// The side's own pieces pinned to its king by opposing sliders.
Bitboard pins_of(Side side) { return pin_set(board.king_square[side], side ^ 1); }

// Set-wise pawn geometry; `white` says which way is forward.
constexpr Bitboard FILE_A = 0x0101010101010101ull;
constexpr Bitboard FILE_H = FILE_A << 7;
constexpr Bitboard RANK_1 = 0xffull;
inline Bitboard east(Bitboard b) { return (b & ~FILE_H) << 1; }
inline Bitboard west(Bitboard b) { return (b & ~FILE_A) >> 1; }
inline Bitboard forward(Bitboard b, bool white) { return white ? b << 8 : b >> 8; }
// The capture squares towards the a-file and towards the h-file of each pawn of the set.
inline Bitboard left_captures(Bitboard b, bool white) {
    return white ? (b & ~FILE_A) << 7 : (b & ~FILE_A) >> 9;
}
inline Bitboard right_captures(Bitboard b, bool white) {
    return white ? (b & ~FILE_H) << 9 : (b & ~FILE_H) >> 7;
}
// Every square behind a member of the set on its file (towards the own first rank).
inline Bitboard behind_fill(Bitboard b, bool white) {
    if (white) {
        b = b >> 8;
        b |= b >> 8;
        b |= b >> 16;
        return b | b >> 32;
    }
    b = b << 8;
    b |= b << 8;
    b |= b << 16;
    return b | b << 32;
}
// Rank r counted from the side's own first rank, and the rank weight of a pawn there
// (as in pawn_rank_bonus).
inline Bitboard relative_rank_mask(int r, bool white) { return RANK_1 << 8 * (white ? r : 7 - r); }
constexpr int pawn_rank_factor(int r) { return r < 2 ? 0 : r == 2 ? 1 : 8 << (r - 3); }

// Most of the evaluation's work is counting squares. The portable build carries two
// copies of it, one for processors with the population-count instruction, chosen once
// at start-up; a build for the machine at hand has the instruction or not and needs one.
template <bool HARDWARE_COUNT>
inline __attribute__((always_inline)) int count_of(Bitboard b) {
    if (HARDWARE_COUNT) return __builtin_popcountll(b);
    return pop_count(b);
}

// ---- Pawn structure, cached by the pawns ----
// The terms that depend on the pawns of both sides and nothing else: the rank weights,
// the own pawns each pawn defends, the isolated-pawn penalty and which pawns are passed.
// They are looked up by the two pawn sets themselves, compared whole, so no entry can
// ever be taken for another structure. Pawns move far less often than pieces, so nearly
// every evaluation finds its structure here. A zero entry is the structure with no pawns,
// which is right as it stands.
struct PawnStructure {
    Bitboard pawns[2];     // the white and the black pawns
    Bitboard passed[2];    // each side's passed pawns
    int32_t structure[2];  // each side's structure terms, all its pawns counted as free
};
constexpr int PAWN_CACHE_BITS = 13;  // 8,192 entries of 40 bytes
// One per thread, like every cache the search fills.
thread_local PawnStructure pawn_cache[1 << PAWN_CACHE_BITS];

inline uint32_t pawn_cache_index(Bitboard white_pawns, Bitboard black_pawns) {
    const uint64_t mixed =
        (white_pawns ^ (black_pawns * 0x9e3779b97f4a7c15ull)) * 0xbf58476d1ce4e5b9ull;
    return (uint32_t)(mixed >> (64 - PAWN_CACHE_BITS));
}

// The side's structure terms and passed pawns. Each pawn's defence of own pawns is
// counted here whether or not it is pinned; the evaluation takes the pinned pawns' share
// back out, since a pinned pawn defends nothing.
template <bool HARDWARE_COUNT>
inline __attribute__((always_inline)) void fill_pawn_side(PawnStructure& e, Side side) {
    const bool white = side == WHITE;
    const Bitboard own_pawns = e.pawns[side];
    const Bitboard opp_pawns = e.pawns[side ^ 1];
    int sum = PAWN_DEFENDS_PAWN *
              (count_of<HARDWARE_COUNT>(left_captures(own_pawns, white) & own_pawns) +
               count_of<HARDWARE_COUNT>(right_captures(own_pawns, white) & own_pawns));
    for (int r = 2; r < 8; r++)
        sum += pawn_rank_factor(r) *
               count_of<HARDWARE_COUNT>(own_pawns & relative_rank_mask(r, white));
    // A pawn with no enemy pawn in front on its file loses the isolated-pawn penalty
    // when no own pawn stands beside it or diagonally behind it.
    const Bitboard open = own_pawns & ~behind_fill(opp_pawns, white);
    const Bitboard beside = east(own_pawns) | west(own_pawns);
    const Bitboard supported = beside | forward(beside, white);
    sum -= ISOLATED_PAWN_PENALTY * count_of<HARDWARE_COUNT>(open & ~supported);
    e.structure[side] = sum;
    e.passed[side] = own_pawns & ~behind_fill(opp_pawns | east(opp_pawns) | west(opp_pawns), white);
}

// Filling an entry is the rare path, kept out of line so that the evaluation's code
// prepares nothing for it before the entry is found. One copy for each way of counting,
// as below for the whole evaluation.
#if defined(__POPCNT__)
#define COUNTING_BY_INSTRUCTION
#else
#define COUNTING_BY_INSTRUCTION __attribute__((target("popcnt")))
#endif
COUNTING_BY_INSTRUCTION __attribute__((noinline)) void fill_pawns_counting_by_instruction(
    PawnStructure& e) {
    fill_pawn_side<true>(e, WHITE);
    fill_pawn_side<true>(e, BLACK);
}
[[maybe_unused]] __attribute__((noinline)) void fill_pawns_counting_in_software(PawnStructure& e) {
    fill_pawn_side<false>(e, WHITE);
    fill_pawn_side<false>(e, BLACK);
}

// The cached structure of the board's pawns, computed first when it is not there.
template <bool HARDWARE_COUNT>
inline __attribute__((always_inline)) const PawnStructure& pawn_structure() {
    const Bitboard white_pawns = board.piece_sets[PAWN] & board.side_sets[WHITE];
    const Bitboard black_pawns = board.piece_sets[PAWN] & board.side_sets[BLACK];
    PawnStructure& e = pawn_cache[pawn_cache_index(white_pawns, black_pawns)];
    if (e.pawns[WHITE] != white_pawns || e.pawns[BLACK] != black_pawns) {
        e.pawns[WHITE] = white_pawns;
        e.pawns[BLACK] = black_pawns;
        if (HARDWARE_COUNT)
            fill_pawns_counting_by_instruction(e);
        else
            fill_pawns_counting_in_software(e);
    }
    return e;
}

// The sets every side's score reads, taken from the board once per evaluation.
struct BoardSets {
    Bitboard occupied;
    Bitboard rooks_and_queens;
};

inline BoardSets board_sets() {
    return {occupancy_of(board), board.piece_sets[ROOK] | board.piece_sets[QUEEN]};
}

// A side's score before the lone-minor rule, and the weight of its pieces.
struct SideScore {
    int32_t score;
    int32_t weight;
};

// The body of evaluate_side_pinned, once for each way of counting squares. Most
// positions have no pinned piece on the side; ANY_PINNED false is that case, where every
// pin test below is known to fail and drops out of the code.
template <bool HARDWARE_COUNT, bool ANY_PINNED>
inline __attribute__((always_inline)) SideScore side_score(Side side, Bitboard pinned,
                                                           const PawnStructure& pawns_cached,
                                                           const BoardSets& sets) {
    if (!ANY_PINNED) pinned = 0;
    const Side opp = side ^ 1;
    const Square own_king = board.king_square[side];
    const Square opp_king = board.king_square[opp];
    const Bitboard zone = king_attacks[opp_king];
    const Bitboard own = board.side_sets[side];
    const Bitboard opp_set = board.side_sets[opp];
    const Bitboard own_pawns = board.piece_sets[PAWN] & own;
    const Bitboard occupied = sets.occupied;
    const Bitboard opp_queens = board.piece_sets[QUEEN] & opp_set;
    int score = 0;
    int weight = 0;

    // Pawns. A pawn's worth is its rank, the squares it presses next to the enemy king,
    // the own pawns it defends and a free square in front (neither of the last two for a
    // pinned pawn, except the free square for one pinned along its own file, which may
    // still advance). A pawn with no enemy pawn in front on its file counts double when
    // passed and loses the isolated-pawn penalty when no own pawn stands beside it or
    // diagonally behind it. The terms of the pawns alone come from the structure cache;
    // the sums over the pawn sets that depend on the other pieces are taken here, and
    // only the passed pawns, whose worth is counted twice, are visited one by one.
    const bool white = side == WHITE;
    const Bitboard empty = ~occupied;
    Bitboard pushers = own_pawns;
    if (ANY_PINNED) pushers = (own_pawns & ~pinned) | (own_pawns & pinned & file_mask[own_king]);
    const Bitboard pushes = forward(pushers, white) & empty;
    const Bitboard pressed = occupied & zone;
    int pawn_sum = pawns_cached.structure[side];
    pawn_sum += PAWN_FREE_STEP * count_of<HARDWARE_COUNT>(pushes);
    pawn_sum +=
        KING_ZONE_WEIGHT * (count_of<HARDWARE_COUNT>(left_captures(own_pawns, white) & pressed) +
                            count_of<HARDWARE_COUNT>(right_captures(own_pawns, white) & pressed));
    if (ANY_PINNED) {
        if (const Bitboard pinned_pawns = own_pawns & pinned) {
            pawn_sum -= PAWN_DEFENDS_PAWN *
                        (count_of<HARDWARE_COUNT>(left_captures(pinned_pawns, white) & own_pawns) +
                         count_of<HARDWARE_COUNT>(right_captures(pinned_pawns, white) & own_pawns));
        }
    }
    const Bitboard passed = pawns_cached.passed[side];
    for (Bitboard pawns = passed; pawns;) {
        Square s = pop_lowest_square(pawns);
        int v = pawn_rank_bonus[side][s];
        Bitboard att = pawn_capture_mask[0][side][s] & occupied;
        v += KING_ZONE_WEIGHT * count_of<HARDWARE_COUNT>(att & zone);
        bool front_empty = (pawn_push_mask[side][s] & occupied) == 0;
        if (!(pinned & square_bit[s])) {
            v += PAWN_DEFENDS_PAWN * count_of<HARDWARE_COUNT>(att & own_pawns);
            if (front_empty) v += PAWN_FREE_STEP;
        } else if (file_of(s) == file_of(own_king) && front_empty) {
            v += PAWN_FREE_STEP;
        }
        pawn_sum += v;
    }
    score += pawn_sum;

    // A pinned knight can never move, so it earns no square bonus, but it still covers
    // the squares around the enemy king.
    for (Bitboard knights = board.piece_sets[KNIGHT] & own; knights;) {
        Square s = pop_lowest_square(knights);
        weight += KNIGHT_WEIGHT;
        score += KING_ZONE_WEIGHT * count_of<HARDWARE_COUNT>(knight_attacks[s] & zone);
        if (!ANY_PINNED || !(pinned & square_bit[s])) score += knight_square_bonus[s];
    }

    // Sliders look through the enemy king: the squares behind it are still denied to it.
    // The king stands on an occupied square, so taking it out is flipping its bit.
    const Bitboard o1 = occupied ^ square_bit[opp_king];

    for (Bitboard queens = board.piece_sets[QUEEN] & own & ~pinned; queens;) {
        Square s = pop_lowest_square(queens);
        Bitboard a = queen_attacks(s, o1);
        weight += QUEEN_WEIGHT;
        score += KING_ZONE_WEIGHT * count_of<HARDWARE_COUNT>(a & zone) +
                 QUEEN_MOBILITY * count_of<HARDWARE_COUNT>(a);
    }

    // A bishop also x-rays the heavier enemy pieces: they must move away from it.
    const Bitboard o2 = o1 & ~(sets.rooks_and_queens & opp_set);
    for (Bitboard bishops = board.piece_sets[BISHOP] & own & ~pinned; bishops;) {
        Square s = pop_lowest_square(bishops);
        Bitboard a = bishop_attacks(s, o2);
        weight += BISHOP_WEIGHT;
        score += KING_ZONE_WEIGHT * count_of<HARDWARE_COUNT>(a & zone) +
                 BISHOP_MOBILITY * count_of<HARDWARE_COUNT>(a);
    }

    // Rooks see through the enemy queen and through each other, so doubled rooks count
    // the whole line.
    const Bitboard free_rooks = board.piece_sets[ROOK] & own & ~pinned;
    const Bitboard o3 = o1 & ~opp_queens & ~free_rooks;
    for (Bitboard rooks = free_rooks; rooks;) {
        Square s = pop_lowest_square(rooks);
        Bitboard a = rook_attacks(s, o3);
        weight += ROOK_WEIGHT;
        score += KING_ZONE_WEIGHT * count_of<HARDWARE_COUNT>(a & zone) +
                 ROOK_MOBILITY * count_of<HARDWARE_COUNT>(a);
    }

    // A pinned slider still presses on the king zone, but its mobility is only the line
    // of the pin, and only if it moves along that kind of line.
    if (ANY_PINNED) {
        const Bitboard o4 = o1 & ~opp_queens;
        const Bitboard pinned_sliders =
            (board.piece_sets[BISHOP] | sets.rooks_and_queens) & own & pinned;
        for (Bitboard sliders = pinned_sliders; sliders;) {
            Square s = pop_lowest_square(sliders);
            PieceKind kind = (board.piece_sets[BISHOP] & square_bit[s]) ? BISHOP
                             : (board.piece_sets[ROOK] & square_bit[s]) ? ROOK
                                                                        : QUEEN;
            Bitboard a;
            if (kind == BISHOP) {
                weight += BISHOP_WEIGHT;
                a = bishop_attacks(s, o4);
            } else if (kind == ROOK) {
                weight += ROOK_WEIGHT;
                a = rook_attacks(s, o4);
            } else {
                weight += QUEEN_WEIGHT;
                a = queen_attacks(s, o4);
            }
            score += KING_ZONE_WEIGHT * count_of<HARDWARE_COUNT>(a & zone);
            score += PINNED_SLIDER_MOBILITY *
                     count_of<HARDWARE_COUNT>(pinned_slider_targets(kind, s, own_king, o4));
        }
    }

    return {score, weight};
}

// A side with pinned pieces is the rare case; its copy is kept out of line, which leaves
// the usual one fewer values to hold.
COUNTING_BY_INSTRUCTION __attribute__((noinline)) SideScore pinned_side_counting_by_instruction(
    Side side, Bitboard pinned, const PawnStructure& pawns_cached, const BoardSets& sets) {
    return side_score<true, true>(side, pinned, pawns_cached, sets);
}
[[maybe_unused]] __attribute__((noinline)) SideScore pinned_side_counting_in_software(
    Side side, Bitboard pinned, const PawnStructure& pawns_cached, const BoardSets& sets) {
    return side_score<false, true>(side, pinned, pawns_cached, sets);
}

// side_score with the pinned pieces' terms only where the side has any; adds the side's
// weight to piece_weight.
template <bool HARDWARE_COUNT>
inline __attribute__((always_inline)) int side_score_of(Side side, int& piece_weight,
                                                        Bitboard pinned,
                                                        const PawnStructure& pawns_cached,
                                                        const BoardSets& sets) {
    const SideScore r = !pinned ? side_score<HARDWARE_COUNT, false>(side, 0, pawns_cached, sets)
                        : HARDWARE_COUNT
                            ? pinned_side_counting_by_instruction(side, pinned, pawns_cached, sets)
                            : pinned_side_counting_in_software(side, pinned, pawns_cached, sets);
    piece_weight += r.weight;
    const bool has_pawns = (board.piece_sets[PAWN] & board.side_sets[side]) != 0;
    if (piece_weight == LONE_MINOR_WEIGHT && !has_pawns) return LONE_MINOR_SCORE;
    return r.score;
}

// Both sides combined with the king-activity terms, from white's view.
template <bool HARDWARE_COUNT>
inline __attribute__((always_inline)) int both_sides_score(const Bitboard pins[2]) {
    int w_weight = 0;
    int b_weight = 0;
    const PawnStructure& pawns = pawn_structure<HARDWARE_COUNT>();
    const BoardSets sets = board_sets();
    int w = side_score_of<HARDWARE_COUNT>(WHITE, w_weight, pins[WHITE], pawns, sets);
    int b = side_score_of<HARDWARE_COUNT>(BLACK, b_weight, pins[BLACK], pawns, sets);
    // With the opponent down to a few pieces the king comes out to fight: the fewer
    // pieces left against it (weight 5 down to 2), the more a central king is worth.
    // Below weight 2 or from weight 6 on there is no such term.
    if (b_weight >= KING_ACTIVITY_LEAST_WEIGHT && b_weight <= KING_ACTIVITY_MOST_WEIGHT)
        w += (KING_ACTIVITY_SCALE - b_weight) * king_square_bonus[board.king_square[WHITE]];
    if (w_weight >= KING_ACTIVITY_LEAST_WEIGHT && w_weight <= KING_ACTIVITY_MOST_WEIGHT)
        b += (KING_ACTIVITY_SCALE - w_weight) * king_square_bonus[board.king_square[BLACK]];
    return w - b;
}

template <bool HARDWARE_COUNT>
inline __attribute__((always_inline)) int one_side_score(Side side, int& piece_weight,
                                                         Bitboard pinned) {
    return side_score_of<HARDWARE_COUNT>(side, piece_weight, pinned,
                                         pawn_structure<HARDWARE_COUNT>(), board_sets());
}

#if !defined(__POPCNT__)
__attribute__((target("popcnt"))) int both_sides_counting_by_instruction(const Bitboard pins[2]) {
    return both_sides_score<true>(pins);
}
int both_sides_counting_in_software(const Bitboard pins[2]) {
    return both_sides_score<false>(pins);
}

__attribute__((target("popcnt"))) int one_side_counting_by_instruction(Side side, int& piece_weight,
                                                                       Bitboard pinned) {
    return one_side_score<true>(side, piece_weight, pinned);
}
int one_side_counting_in_software(Side side, int& piece_weight, Bitboard pinned) {
    return one_side_score<false>(side, piece_weight, pinned);
}

const bool cpu_counts_bits = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("popcnt") != 0;
}();
#endif

int white_view_score(const Bitboard pins[2]) {
#if defined(__POPCNT__)
    return both_sides_score<true>(pins);
#else
    return cpu_counts_bits ? both_sides_counting_by_instruction(pins)
                           : both_sides_counting_in_software(pins);
#endif
}

}  // namespace

thread_local uint64_t eval_count;
thread_local uint64_t eval_cache[EVAL_CACHE_SIZE];

int evaluate_side(Side side, int& piece_weight) {
    return evaluate_side_pinned(side, piece_weight, pins_of(side));
}

int evaluate_side_pinned(Side side, int& piece_weight, Bitboard pinned) {
#if defined(__POPCNT__)
    return one_side_score<true>(side, piece_weight, pinned);
#else
    return cpu_counts_bits ? one_side_counting_by_instruction(side, piece_weight, pinned)
                           : one_side_counting_in_software(side, piece_weight, pinned);
#endif
}

// Both sides' pinned pieces, both found before either is stored: the caller's array might
// for all the compiler knows lie over the board, which would make it read the board again.
inline void find_pins(Bitboard pins[2]) {
    const Bitboard white_pins = pins_of(WHITE);
    const Bitboard black_pins = pins_of(BLACK);
    pins[WHITE] = white_pins;
    pins[BLACK] = black_pins;
}

// The white-view score of the board from the evaluation cache, computed and stored when
// it is not there. The score depends on the pieces alone, and position_key is the key of
// the pieces. The pinned pieces are found first when the caller wants them back, and
// otherwise only when the score must be computed.
inline __attribute__((always_inline)) int cached_white_score(Bitboard pins[2], bool pins_wanted) {
    if (pins_wanted) find_pins(pins);
    eval_count++;
    const uint64_t key = board.position_key;
    uint64_t& entry = eval_cache[key & EVAL_CACHE_INDEX_MASK];
    if (((entry ^ key) & ~EVAL_CACHE_INDEX_MASK) == 0)
        return (int16_t)(entry & EVAL_CACHE_SCORE_FIELD);
    if (!pins_wanted) find_pins(pins);
    const int white_score = white_view_score(pins);
    if (white_score >= INT16_MIN && white_score <= INT16_MAX)
        entry = (key & ~EVAL_CACHE_INDEX_MASK) | (uint16_t)white_score;
    return white_score;
}

int evaluate(Side side) {
    Bitboard pins[2];
    const int white_score = cached_white_score(pins, false);
    return side == WHITE ? white_score : -white_score;
}

int evaluate_with_pins(Side side, Bitboard pins[2]) {
    const int white_score = cached_white_score(pins, true);
    return side == WHITE ? white_score : -white_score;
}
