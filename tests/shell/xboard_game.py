"""Two short games of the engine against a peer engine under the real xboard, on a
virtual display, with xboard refereeing: it checks every move for legality, tests every
result claim, and flags a player whose clock runs out.

    python3 xboard_game.py ENGINE_PATH [--chess960]

The games are played at once, one with the engine as white and pondering off, one with
the engine as black and pondering on. With --chess960 they are Chess960 games
(xboard's -variant fischerandom, from two fixed start positions) against Stockfish, a
UCI engine that xboard drives through polyglot. A game fails when it ends in any way other than
mate, stalemate or a rule draw (an illegal move, a false claim, a loss on time, a crash,
a hang), when the engine turns down a move xboard sent it, when a sanitizer reports
anything, or when the engine leaves a file in its working directory.

Without xboard, Xvfb or a peer engine the test says so and exits with 77, which CTest
reports as skipped; with QUORVANE_REQUIRE_XBOARD=1 in the environment (as in CI) that
case fails instead.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading

SKIP = 77
# Each side's clock (minutes:seconds): for the game plus an increment per move in the
# first game; per 40 moves in the pondering game, because a ponder search notices the
# opponent's move only at its next input poll, which at sanitizer speed can take longer
# than a small increment brings.
TIME_CONTROL = "0:15"
INCREMENT = "0.1"
PONDER_MOVES = "40"
# A game at this control ends well within this; beyond it xboard or an engine has hung.
GAME_TIMEOUT = 240
PEERS = ("phalanx", "hoichess", "fairymax")
PEER_ARGS = {"phalanx": ["-l-"]}  # no learning file in its working directory
# The Chess960 games: the start positions by xboard's numbering, one a game, and the peer.
CHESS960_POSITIONS = {1: 103, 2: 742}
CHESS960_PEER = "stockfish"

# How a correct game may end, as xboard writes it into the result comment: its own
# adjudication of mate, stalemate and the draw rules, or a claim it has verified (a peer's
# verified draw claim can read "Drawn game"; a false one reads "False draw claim").
NORMAL_ENDING = re.compile(
    r"checkmate|stalemate|mates|repetition|50[- ]move|fifty|insufficient|mating material|drawn game",
    re.I)
ABNORMAL_ENDING = re.compile(r"false|illegal|time|forfeit|flag|crash|exit|disconnect|terminat",
                             re.I)
# A move as xboard sends it (coordinate notation); the engine refusing one is a desync.
MOVE_TEXT = re.compile(r"^(?:[a-h][1-8][a-h][1-8][qrbn]?|O-O|O-O-O)$")
SANITIZER_REPORT = re.compile(r"AddressSanitizer|UndefinedBehaviorSanitizer|runtime error:|"
                              r"LeakSanitizer")


def find_tool(name):
    return shutil.which(name, path=os.environ.get("PATH", "") + os.pathsep + "/usr/games")


def unavailable(message):
    if os.environ.get("QUORVANE_REQUIRE_XBOARD") == "1":
        print("FAIL: %s, and QUORVANE_REQUIRE_XBOARD=1 asks for the xboard games" % message)
        sys.exit(1)
    print("SKIPPED: %s; the xboard games cannot run here" % message)
    sys.exit(SKIP)


def start_display(xvfb):
    """Starts Xvfb on a free display it picks itself; returns (process, display)."""
    read_end, write_end = os.pipe()
    proc = subprocess.Popen([xvfb, "-displayfd", str(write_end), "-screen", "0", "1024x768x24",
                             "-nolisten", "tcp"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    with os.fdopen(read_end, "rb") as r:
        # Xvfb writes the display number once it accepts clients; EOF means it died.
        number = r.readline().strip()
    if not number:
        proc.kill()
        print("FAIL: Xvfb did not start")
        sys.exit(1)
    return proc, ":" + number.decode()


def play(engine, peer, game, display, root, results, chess960=False):
    """Plays one game; stores (pgn text, xboard debug log, xboard's output, engine dir)."""
    work = os.path.join(root, "game%d" % game)
    engine_dir = os.path.join(work, "quorvane")
    peer_dir = os.path.join(work, "peer")
    os.makedirs(engine_dir)
    os.makedirs(peer_dir)
    pgn = os.path.join(work, "game.pgn")
    debug = os.path.join(work, "xboard.debug")
    engine_white = game == 1
    ponder = "false" if engine_white else "true"
    first, second = ((engine, engine_dir), (peer, peer_dir)) if engine_white else \
        ((peer, peer_dir), (engine, engine_dir))
    clock = ["-inc", INCREMENT] if engine_white else ["-mps", PONDER_MOVES]
    variant = []
    if chess960:
        variant = ["-variant", "fischerandom", "-defaultFrcPosition",
                   str(CHESS960_POSITIONS[game]), "-sUCI" if engine_white else "-fUCI"]
    cmd = [find_tool("xboard"), "-mg", "1", "-sgf", pgn, "-tc", TIME_CONTROL, *clock,
           "-testLegality", "true", "-testClaims", "true", "-autoCallFlag", "true",
           "-ponderNextMove", ponder, "-popupExitMessage", "false",
           "-saveSettingsOnExit", "false", "-debug", "-nameOfDebugFile", debug, *variant,
           "-fcp", first[0], "-fd", first[1], "-scp", second[0], "-sd", second[1]]
    # xboard starts polyglot, the adapter of UCI peers, by its name.
    env = dict(os.environ, DISPLAY=display, HOME=work,
               PATH=os.environ.get("PATH", "") + os.pathsep + "/usr/games")
    try:
        done = subprocess.run(cmd, cwd=work, env=env, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, timeout=GAME_TIMEOUT)
        output = done.stdout.decode("latin-1")
    except subprocess.TimeoutExpired as e:
        output = (e.stdout or b"").decode("latin-1") + "\n(xboard hung: killed after %d s)" % GAME_TIMEOUT
    read = lambda p: open(p, errors="replace").read() if os.path.exists(p) else ""
    results[game] = (read(pgn), read(debug), output, engine_dir)


def judge(game, pgn, debug, output, engine_dir, chess960=False):
    """The faults of one game, as messages (empty when it was played correctly)."""
    faults = []
    tags = dict(re.findall(r'^\[(\w+) "([^"]*)"\]', pgn, re.M))
    result = tags.get("Result", "")
    body = re.sub(r"^\[.*\]\s*$", "", pgn, flags=re.M).strip()
    comment = re.findall(r"\{([^}]*)\}\s*(?:1-0|0-1|1/2-1/2|\*)\s*$", body)
    comment = comment[0] if comment else ""
    plies = len(re.findall(r"\b(?:[NBRQK]?[a-h]?[1-8]?x?[a-h][1-8](?:=[NBRQ])?|O-O(?:-O)?)[+#]?",
                           re.sub(r"\{[^}]*\}", "", body)))
    engine_side = "White" if game == 1 else "Black"
    print("game %d: Quorvane as %s vs %s: %s {%s}, %d plies" %
          (game, engine_side.lower(), tags.get("Black" if game == 1 else "White", "?"),
           result or "no result", comment, plies))
    if not pgn:
        faults.append("no game was saved")
    if not tags.get(engine_side, "").startswith("Quorvane"):
        faults.append("the engine did not take part as %s (tags %r)" % (engine_side, tags))
    if result not in ("1-0", "0-1", "1/2-1/2"):
        faults.append("the game did not finish (result %r)" % result)
    # Stockfish through polyglot may overstep the short clock on a loaded machine: its own
    # loss on time is no fault of the engine's, also when xboard scores it a draw because
    # the engine has only its king left ("... wins on time but bare king").
    peer_flagged = chess960 and comment.startswith("%s wins on time" % engine_side)
    if not peer_flagged and (ABNORMAL_ENDING.search(comment) or
                             not NORMAL_ENDING.search(comment)):
        faults.append("abnormal ending: {%s}" % comment)

    # Lines between xboard and the engine: "<first :" comes from the first program.
    me = "first" if game == 1 else "second"
    for line in debug.splitlines():
        m = re.match(r"^\d+ <%s\s*: (.*)$" % me, line)
        # A refused move: unknown text in either protocol version, or a move not legal.
        refused = m and re.match(r"^(?:UNKNOWN COMMAND|Error \(unknown command\)|Illegal move):"
                                 r"\s*(.*)$", m.group(1))
        if refused:
            text = refused.group(1).strip()
            if MOVE_TEXT.match(text):
                faults.append("the engine refused xboard's move %s" % text)
    if re.search(r"exited unexpectedly|program .* exited|Error: .*first|Error: .*second",
                 output + debug):
        faults.append("xboard reports an engine that stopped")
    if "xboard hung" in output:
        faults.append("xboard did not finish within %d s" % GAME_TIMEOUT)
    if SANITIZER_REPORT.search(output):
        faults.append("a sanitizer reported a fault:\n" +
                      "\n".join(l for l in output.splitlines() if l.strip())[-3000:])
    left = os.listdir(engine_dir)
    if left:
        faults.append("the engine wrote files into its working directory: %s" % left)
    return faults


def main():
    chess960 = sys.argv[2:] == ["--chess960"]
    if len(sys.argv) != 2 and not chess960:
        print("usage: xboard_game.py ENGINE_PATH [--chess960]")
        return 2
    engine = os.path.abspath(sys.argv[1])
    missing = [t for t in ("xboard", "Xvfb") + (("polyglot",) if chess960 else ())
               if not find_tool(t)]
    if missing:
        unavailable("%s not installed" % " and ".join(missing))
    peers = (CHESS960_PEER,) if chess960 else PEERS
    peer = next((p for p in peers if find_tool(p)), None)
    if not peer:
        unavailable("no peer engine installed (one of %s)" % ", ".join(peers))
    peer_cmd = " ".join([find_tool(peer)] + PEER_ARGS.get(peer, []))

    root = tempfile.mkdtemp(prefix="quorvane-xboard-")
    xvfb, display = start_display(find_tool("Xvfb"))
    results = {}
    try:
        threads = [threading.Thread(target=play,
                                    args=(engine, peer_cmd, g, display, root, results, chess960))
                   for g in (1, 2)]
        for t in threads:
            t.start()
        for t in threads:
            t.join()
    finally:
        xvfb.terminate()
        xvfb.wait()
    faults = []
    for game in (1, 2):
        faults += ["game %d: %s" % (game, f) for f in judge(game, *results[game], chess960)]
    if faults:
        print("FAIL:\n  " + "\n  ".join(faults))
        print("game folders kept in %s" % root)
        return 1
    shutil.rmtree(root, ignore_errors=True)
    print("both games ended normally")
    return 0


if __name__ == "__main__":
    sys.exit(main())
