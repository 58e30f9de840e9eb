// The tuned evaluation: a tapered score of material and position whose weights were
// fitted to game results (eval/tuned_weights.cpp). Every term has a middle-game and an
// end-game weight; the two sums are blended by the phase, the non-pawn material left on
// the board, and the blend is scaled down in endings that are hard to win.
// It stands beside the described evaluation and shares nothing with its weights.
#pragma once
#include "board/types.h"

// A weight or a sum of weights in both phases.
struct TaperedScore {
    int32_t mg, eg;
};

// ---- The terms ----
// Each term is one weight of tuned_weights; a group of terms is a run of indices, named
// by its first index and its length. Piece kinds inside a group go pawn, knight, bishop,
// rook, queen, king (PIECE_ORDER); squares of a square table are folded onto the
// files a to d (a board's two halves score alike), 32 per kind, rank by rank from the
// side's own first rank.
constexpr int TUNED_KINDS = 6;
constexpr PieceKind PIECE_ORDER[TUNED_KINDS] = {PAWN, KNIGHT, BISHOP, ROOK, QUEEN, KING};
constexpr int FOLDED_SQUARES = 32;
constexpr int KNIGHT_MOBILITY_COUNT = 9, BISHOP_MOBILITY_COUNT = 14, ROOK_MOBILITY_COUNT = 15,
              QUEEN_MOBILITY_COUNT = 28;
// The four piece kinds that attack the king zone and give checks: knight, bishop, rook,
// queen.
constexpr int ATTACKER_KINDS = 4;

constexpr int T_MATERIAL = 0;                                                // pawn .. queen
constexpr int T_SQUARES = T_MATERIAL + 5;                                    // 6 kinds x 32 squares
constexpr int T_KNIGHT_MOBILITY = T_SQUARES + TUNED_KINDS * FOLDED_SQUARES;  // safe squares
constexpr int T_BISHOP_MOBILITY = T_KNIGHT_MOBILITY + KNIGHT_MOBILITY_COUNT;
constexpr int T_ROOK_MOBILITY = T_BISHOP_MOBILITY + BISHOP_MOBILITY_COUNT;
constexpr int T_QUEEN_MOBILITY = T_ROOK_MOBILITY + ROOK_MOBILITY_COUNT;
constexpr int T_PASSED = T_QUEEN_MOBILITY + QUEEN_MOBILITY_COUNT;  // by relative rank
constexpr int T_PASSED_FREE = T_PASSED + 8;                        // nothing on the path, by rank
constexpr int T_PASSED_OWN_KING = T_PASSED_FREE + 8;        // per square of distance, by rank
constexpr int T_PASSED_THEIR_KING = T_PASSED_OWN_KING + 8;  // per square of distance, by rank
constexpr int T_ISOLATED = T_PASSED_THEIR_KING + 8;
constexpr int T_DOUBLED = T_ISOLATED + 1;
constexpr int T_BACKWARD = T_DOUBLED + 1;
constexpr int T_SUPPORTED = T_BACKWARD + 1;   // defended by a pawn, by rank
constexpr int T_PHALANX = T_SUPPORTED + 8;    // a pawn beside it, by rank
constexpr int T_ZONE_ATTACK = T_PHALANX + 8;  // king-zone squares attacked, by attacker
constexpr int T_ZONE_WEAK = T_ZONE_ATTACK + ATTACKER_KINDS;   // attacked, defended by no piece
constexpr int T_SAFE_CHECK = T_ZONE_WEAK + 1;                 // by checking kind
constexpr int T_KING_DANGER = T_SAFE_CHECK + ATTACKER_KINDS;  // the square of the attack units
constexpr int T_SHIELD_NEAR = T_KING_DANGER + 1;    // own pawns one rank ahead of the king
constexpr int T_SHIELD_FAR = T_SHIELD_NEAR + 1;     // two ranks ahead
constexpr int T_KING_SEMI_OPEN = T_SHIELD_FAR + 1;  // files at the king without own pawn
constexpr int T_KING_OPEN = T_KING_SEMI_OPEN + 1;   // ... and without any pawn
constexpr int T_PAWN_THREAT = T_KING_OPEN + 1;      // pieces attacked by pawns: N, B, R, Q
constexpr int T_MINOR_THREAT = T_PAWN_THREAT + 4;   // by a knight or bishop: R, Q
constexpr int T_ROOK_THREAT = T_MINOR_THREAT + 2;   // a queen attacked by a rook
constexpr int T_HANGING = T_ROOK_THREAT + 1;        // attacked and not defended
constexpr int T_BISHOP_PAIR = T_HANGING + 1;
constexpr int T_ROOK_OPEN = T_BISHOP_PAIR + 1;
constexpr int T_ROOK_HALF_OPEN = T_ROOK_OPEN + 1;
constexpr int T_QUEEN_OPEN = T_ROOK_HALF_OPEN + 1;
constexpr int T_QUEEN_HALF_OPEN = T_QUEEN_OPEN + 1;
constexpr int T_ROOK_SEVENTH = T_QUEEN_HALF_OPEN + 1;
constexpr int T_QUEEN_SEVENTH = T_ROOK_SEVENTH + 1;
constexpr int T_KNIGHT_OUTPOST = T_QUEEN_SEVENTH + 1;
constexpr int T_BISHOP_OUTPOST = T_KNIGHT_OUTPOST + 1;
constexpr int T_TEMPO = T_BISHOP_OUTPOST + 1;
constexpr int TUNED_TERM_COUNT = T_TEMPO + 1;

// A named run of terms, for the tuner's and the probe's reports.
struct TermGroup {
    const char* name;
    int first, count;
};
constexpr TermGroup TERM_GROUPS[] = {
    {"material", T_MATERIAL, 5},
    {"squares", T_SQUARES, TUNED_KINDS* FOLDED_SQUARES},
    {"mobility", T_KNIGHT_MOBILITY, T_PASSED - T_KNIGHT_MOBILITY},
    {"passed", T_PASSED, T_ISOLATED - T_PASSED},
    {"pawns", T_ISOLATED, T_ZONE_ATTACK - T_ISOLATED},
    {"king", T_ZONE_ATTACK, T_PAWN_THREAT - T_ZONE_ATTACK},
    {"threats", T_PAWN_THREAT, T_BISHOP_PAIR - T_PAWN_THREAT},
    {"pieces", T_BISHOP_PAIR, T_TEMPO - T_BISHOP_PAIR},
    {"tempo", T_TEMPO, 1},
};
constexpr int TERM_GROUP_COUNT = sizeof TERM_GROUPS / sizeof TERM_GROUPS[0];

// The weights, in term order (eval/tuned_weights.cpp). Written only by the tuner, which
// scores trial weights by setting them here.
extern TaperedScore tuned_weights[TUNED_TERM_COUNT];

// The phase runs from PHASE_MAX (every piece on the board, the middle game) down to 0
// (kings and pawns). The blended score is multiplied by scale / SCALE_FULL: in a drawish
// ending the few pieces left still weigh in the middle-game sum, which must shrink too.
constexpr int PHASE_MAX = 24;
constexpr int SCALE_FULL = 64;

// The blend of a middle-game and an end-game score at a phase and scale.
constexpr int blend_tapered(TaperedScore s, int phase, int scale) {
    return (s.mg * phase + s.eg * (PHASE_MAX - phase)) * scale / (PHASE_MAX * SCALE_FULL);
}

// What one evaluation counted: for each term, white's count minus black's (the tempo
// counts +1 for white to move, -1 for black), the phase and the scale. The
// white-view score is blend_tapered of the weighted sum of the counts.
struct TunedTrace {
    int16_t count[TUNED_TERM_COUNT];
    int phase;
    int scale;
};

// Selects the tuned evaluation for the searches that offer it (the selective style) when
// the network is not selected; off by default, since the network outplayed it in that
// style (it beat the described evaluation there by about 200 Elo). The one record of the
// choice: the front end's Eval option sets it and reads it back, the selective search
// reads it.
extern bool tuned_eval_enabled;

// The full static score of the board, material included, in centipawns from the view of
// `side`, the side to move in the position scored (the tempo goes to it; a search passes
// its node's side, since making a move leaves board.side_to_move alone). Reads the
// global board and changes nothing but the evaluation's caches.
int evaluate_tuned(Side side);

// The same score from the view of board.side_to_move (a position as set up from a
// record), computed term by term without the caches, with every count written to
// `trace`.
int evaluate_tuned_traced(TunedTrace& trace);

// The scale of the score for the board's material when `strong` is the side the
// end-game sum favours: SCALE_FULL normally, less in drawish endings.
int tuned_endgame_scale(Side strong);

// The white-view weighted sums of each term group (TERM_GROUPS order) of a trace under
// tuned_weights. Their total, blended at the trace's phase and scale, is the white-view
// score evaluate_tuned_traced returned.
void tuned_group_scores(const TunedTrace& trace, TaperedScore out[TERM_GROUP_COUNT]);
