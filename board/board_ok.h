// A consistency check of the whole board, for debug builds: every set, key and sum the
// moves keep up to date is worked out again from the pieces and compared.
#pragma once
#include "board/types.h"

// The first inconsistency found on the board, as a short description, or nullptr when
// the board holds together: the kind sets disjoint, their union the union of the side
// sets, the side sets disjoint, exactly one king per side on its king_square, no pawn
// on the first or last rank, position_key and material_balance equal to their values
// recomputed from the pieces, each castling right with its king and rook at home, and
// an en-passant square empty, on the third or sixth rank, behind the pawn that passed it.
const char* board_fault();

inline bool board_ok() { return board_fault() == nullptr; }

// Stops the program with the fault and the place when the board does not hold
// together. Built with QUORVANE_BOARD_CHECKS (the Debug and sanitizer builds), making
// and taking back a move call it; otherwise the call costs nothing.
#if defined(QUORVANE_BOARD_CHECKS)
void require_board_ok(const char* where);
#else
inline void require_board_ok(const char*) {}
#endif
