// Helpers shared by the network tests: random legal play on the board with the
// accumulator stack kept in step, and a colour-mirrored FEN.
#pragma once
#include <cstdint>
#include <random>
#include <string>

#include "board/attacks.h"
#include "board/fen.h"
#include "board/make_move.h"
#include "eval/network/accumulator.h"
#include "movegen/legal.h"
#include "movegen/move_list.h"

// Positions with every kind of move close at hand: castling both ways, en passant,
// promotions with and without capture.
inline const char* const kNetworkFens[] = {
    "r3k2r/p1ppqpb1/bn2pnp1/3PN3/1p2P3/2N2Q1p/PPPBBPPP/R3K2R w KQkq - 0 1",
    "rnbqkbnr/ppp1p1pp/8/3pPp2/8/8/PPPP1PPP/RNBQKBNR w KQkq f6 0 3",
    "n1n5/PPPk4/8/8/8/8/4Kppp/5N1N b - - 0 1",
    "r3k2r/1P4P1/8/2pP4/8/8/1p4p1/R3K2R w KQkq c6 0 1",
    "rnbqkbnr/pppppppp/8/8/8/8/PPPPPPPP/RNBQKBNR w KQkq - 0 1",
};

// The random moves of the tests, seeded so that every run plays the same lines.
struct SmallRandom {
    std::mt19937_64 engine;
    explicit SmallRandom(uint64_t seed) : engine(seed) {}
    uint64_t next() { return engine(); }
};

// The side to move's checkers on the board, for a search-style side that may differ from
// board.side_to_move (making a move leaves that field alone).
inline Bitboard network_checkers(Side side) { return king_checkers(board.king_square[side], side); }

// The colour-mirrored FEN: ranks in the other order, colours and the side to move swapped,
// rights and the en-passant square mirrored.
inline std::string mirrored_fen(const std::string& fen) {
    std::string fields[6];
    int n = 0;
    for (char c : fen) {
        if (c == ' ') {
            n++;
            continue;
        }
        fields[n] += c;
    }
    std::string ranks[8], placement;
    int r = 0;
    for (char c : fields[0]) {
        if (c == '/') {
            r++;
            continue;
        }
        ranks[r] += (char)(c >= 'a' ? c - 32 : c >= 'A' && c <= 'Z' ? c + 32 : c);
    }
    for (int i = 7; i >= 0; i--) placement += ranks[i] + (i ? "/" : "");
    std::string rights;
    for (char c : fields[2]) rights += c == '-' ? '-' : (char)(c >= 'a' ? c - 32 : c + 32);
    std::string ep = fields[3];
    if (ep != "-") ep[1] = (char)('1' + '8' - ep[1]);
    return placement + (fields[1] == "w" ? " b " : " w ") + rights + " " + ep + " " + fields[4] +
           " " + fields[5];
}
