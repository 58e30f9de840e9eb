#!/usr/bin/env python3
"""Builds the engine's opening book, quorvanebook.pgn, from games in PGN files.

    python3 tools/make_book.py [-o quorvanebook.pgn] [--player NAME] [--openings OPENINGS.pgn]
                               GAMES.pgn...

It keeps the games that Quorvane played (a White or Black tag whose value begins with
"Quorvane", or is NAME: a match under xboard may name its players "A" and "B") and did
not lose (a game without a result, or that the interface ended because a program failed,
is no sign of either), and writes each in the form the engine reads: a tag naming
the engine's side, then its first 32 plies on one line ("1.e4 e5 2.Nf3 ... *"), at most
1024 games. It reports how many games it kept and how many distinct first moves they
hold.

The engine replays book games from the initial position. A game that began from a set-up
position (a FEN tag, as games from a file of start positions do) is kept only when
--openings gives the moves that lead there: a PGN file of short lines from the initial
position, whose final positions pgn-extract computes. The line's moves then come first
in the book game. Other set-up games are skipped and counted.

Plain Python 3; pgn-extract (Debian's package of that name) only for --openings.
"""

import argparse
import os
import re
import shutil
import subprocess
import sys

ENGINE_NAME = "Quorvane"
BOOK_GAMES = 1024
BOOK_PLIES = 32
# The engine reads lines of at most this many characters; a longer move line would be
# cut, so plies are dropped from its end until it fits.
LINE_LIMIT = 254

TAG = re.compile(r'^\[(\w+)\s+"((?:[^"\\]|\\.)*)"\]\s*$')
RESULTS = ("1-0", "0-1", "1/2-1/2", "*")
MOVE_NUMBER = re.compile(r"^\d+\.+")
# A result comment of an interface that ended the game because a program failed: such a
# "win" says nothing of the opening.
PROGRAM_FAILURE = re.compile(r"error|exited|crash|disconnect|terminated|abort", re.I)
SAN = re.compile(r"^(?:[NBRQK]?[a-h]?[1-8]?x?[a-h][1-8](?:=?[NBRQ])?|O-O-O|O-O)$")


def read_games(text):
    """Yields (tags, movetext) for each game of a PGN text."""
    tags, moves, in_moves = {}, [], False
    for line in text.splitlines():
        stripped = line.strip()
        if stripped.startswith("%"):
            continue  # an escape line carries nothing of the game
        m = TAG.match(stripped)
        if m:
            if in_moves:
                yield tags, " ".join(moves)
                tags, moves, in_moves = {}, [], False
            tags[m.group(1)] = m.group(2)
        elif stripped:
            in_moves = True
            moves.append(stripped)
    if tags or moves:
        yield tags, " ".join(moves)


def sans(movetext):
    """The main line's moves of a movetext, without numbers, comments, variations, marks
    or the result. Stops at the first word that is no move."""
    text = re.sub(r"\{[^}]*\}", " ", movetext)
    text = re.sub(r";[^\n]*", " ", text)
    # Variations may nest: take out the innermost until none is left.
    while True:
        stripped = re.sub(r"\([^()]*\)", " ", text)
        if stripped == text:
            break
        text = stripped
    moves = []
    for word in text.split():
        word = MOVE_NUMBER.sub("", word)
        if not word or word.startswith("$"):
            continue
        if word in RESULTS:
            break
        word = word.rstrip("+#!?")
        word = word.replace("0-0-0", "O-O-O").replace("0-0", "O-O")
        if not SAN.match(word):
            break
        moves.append(word)
    return moves


def position_key(fen):
    """A FEN's placement, side and castling fields: the position, whatever en-passant square
    a writer notes after a double step that no pawn can take."""
    return " ".join(fen.split()[:3])


def read_openings(path):
    """Maps the final position of each line of an openings PGN to the line's moves."""
    tool = shutil.which("pgn-extract", path=os.environ.get("PATH", "") + os.pathsep + "/usr/games")
    if not tool:
        sys.exit("make_book: --openings needs pgn-extract (apt-get install pgn-extract)")
    done = subprocess.run([tool, "-s", "-F", "-w1000", path],
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=True)
    lines = {}
    for _, movetext in read_games(done.stdout.decode("latin-1")):
        fens = re.findall(r'\{\s*"([^"]+)"\s*\}', movetext)
        if fens:
            lines.setdefault(position_key(fens[-1]), sans(movetext))
    return lines


def engine_side(tags, player):
    """'White' or 'Black' for the colour Quorvane played, else None (last tag decides,
    as in the engine; a game of the engine against itself counts as its black game)."""
    side = None
    for colour in ("White", "Black"):
        name = tags.get(colour, "")
        if name.startswith(ENGINE_NAME) or (player is not None and name == player):
            side = colour
    return side


def book_line(moves):
    """The move line the engine reads: numbered pairs, single blanks, ended by "*"."""
    moves = moves[:BOOK_PLIES]
    while True:
        words = []
        for i, move in enumerate(moves):
            words.append("%d.%s" % (i // 2 + 1, move) if i % 2 == 0 else move)
        line = " ".join(words + ["*"])
        if len(line) <= LINE_LIMIT or not moves:
            return line
        moves = moves[:-1]


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("games", nargs="+", help="PGN files of games")
    parser.add_argument("-o", "--output", default="quorvanebook.pgn", help="the book to write")
    parser.add_argument("--player", help="the name Quorvane has in the games' tags, when it is "
                        "not its own (a match under xboard may call it A or B)")
    parser.add_argument("--openings", help="PGN of the lines that lead to the games' FEN starts")
    args = parser.parse_args()

    openings = read_openings(args.openings) if args.openings else {}
    kept, seen, lost, unfinished, not_engine, set_up, too_many = [], 0, 0, 0, 0, 0, 0
    for path in args.games:
        with open(path, encoding="latin-1") as f:
            text = f.read()
        for tags, movetext in read_games(text):
            seen += 1
            side = engine_side(tags, args.player)
            if side is None:
                not_engine += 1
                continue
            result = tags.get("Result", "*")
            if result == ("0-1" if side == "White" else "1-0"):
                lost += 1
                continue
            ending = re.findall(r"\{([^}]*)\}\s*(?:1-0|0-1|1/2-1/2|\*)\s*$", movetext)
            if result not in ("1-0", "0-1", "1/2-1/2") or \
                    (ending and PROGRAM_FAILURE.search(ending[-1])):
                unfinished += 1  # no result, so no telling that it was not lost
                continue
            moves = sans(movetext)
            if tags.get("SetUp") == "1" or "FEN" in tags:
                prefix = openings.get(position_key(tags.get("FEN", "")))
                if prefix is None:
                    set_up += 1
                    continue
                moves = prefix + moves
            if not moves:
                continue
            if len(kept) == BOOK_GAMES:
                too_many += 1
                continue
            kept.append((side, tags, moves))

    with open(args.output, "w", encoding="latin-1") as out:
        for side, tags, moves in kept:
            other = "Black" if side == "White" else "White"
            # The engine's tag last: the last tag that names the engine sets its colour.
            out.write('[%s "%s"]\n' % (other, tags.get(other, "?")))
            out.write('[%s "%s"]\n' % (side, ENGINE_NAME))
            out.write('[Result "%s"]\n' % tags.get("Result", "*"))
            out.write(book_line(moves) + "\n\n")

    first_moves = sorted({moves[0] for _, _, moves in kept})
    white = sum(1 for side, _, _ in kept if side == "White")
    print("read %d games: kept %d (%d as white, %d as black); skipped %d lost, %d unfinished "
          "or ended by a program failure, "
          "%d without Quorvane, %d from a set-up position with no opening line, %d beyond %d" %
          (seen, len(kept), white, len(kept) - white, lost, unfinished, not_engine, set_up,
           too_many, BOOK_GAMES))
    print("distinct first moves: %d (%s)" % (len(first_moves), " ".join(first_moves)))
    print("wrote %s" % args.output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
