// The order the searches try a node's moves in: one key per move, the highest first.
// Captures rank by the piece they take, then comes the killer, then the quiet moves by
// their history counts, which stay far below these keys.
#pragma once
#include "board/types.h"

// The killer sorts after every capture and before every history count.
constexpr int KILLER_KEY = 9900000;
// Captures, by the kind taken: the most valuable victim first. An en-passant capture
// takes a pawn.
constexpr int PAWN_VICTIM_KEY = 9900001;
constexpr int MINOR_VICTIM_KEY = 9900002;
constexpr int ROOK_VICTIM_KEY = 9900003;
constexpr int QUEEN_VICTIM_KEY = 9900004;

// The ordering key of a move by the kind it captures, indexed by PieceKind: 0 for a move
// that takes nothing (a queen promotion in the capture search, a quiet move in the main
// one), and for the king, which is never taken.
inline constexpr int victim_key[8] = {0,
                                      PAWN_VICTIM_KEY,
                                      MINOR_VICTIM_KEY,
                                      0,
                                      PAWN_VICTIM_KEY,
                                      MINOR_VICTIM_KEY,
                                      ROOK_VICTIM_KEY,
                                      QUEEN_VICTIM_KEY};
static_assert(victim_key[NONE] == 0 && victim_key[PAWN] == PAWN_VICTIM_KEY &&
                  victim_key[KNIGHT] == MINOR_VICTIM_KEY && victim_key[KING] == 0 &&
                  victim_key[EN_PASSANT] == PAWN_VICTIM_KEY &&
                  victim_key[BISHOP] == MINOR_VICTIM_KEY && victim_key[ROOK] == ROOK_VICTIM_KEY &&
                  victim_key[QUEEN] == QUEEN_VICTIM_KEY,
              "victim keys follow the PieceKind codes");

// The position of the highest key among positions i to n - 1 (i < n), the lowest such
// position on a tie; key(j) is the key of position j. Both searches pick their next move
// with it. The main search's keys change with the history counts, so it keeps them in a
// row per node and recomputes a stale row in a pass of its own; the capture search's keys
// are fixed by the move and are read from it on the way.
template <typename KeyAt>
inline int best_position(int i, int n, KeyAt key) {
    int chosen = i;
    int chosen_key = key(i);
    for (int j = i + 1; j < n; j++) {
        const int k = key(j);
        if (k > chosen_key) {
            chosen = j;
            chosen_key = k;
        }
    }
    return chosen;
}
