"""The engine under the real xboard as a user drives it, on a virtual display, read back
from xboard's debug log:

  takeback  a game against keystrokes typed into xboard's board (moves typed in, Ctrl-X
            for Retract Move, which sends "remove"); the game must go on with legal moves
            only, and xboard must have sent its take-backs;
  analysis  xboard's analysis mode (Ctrl-A) on a set-up position, with a move typed in
            and periodic updates: the engine's thinking lines and stat01 answers must
            reach xboard, and it must never play a move;
  st        a game against a peer engine at one second per move (-st 0:01): no move of
            the engine may take more than 1.2 s.

    python3 xboard_session.py ENGINE_PATH

Without xboard, Xvfb, xdotool or a peer engine the script says so and exits with 77
(CTest: skipped); with QUORVANE_REQUIRE_XBOARD=1 that case fails instead.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xboard_game import PEERS, PEER_ARGS, find_tool, start_display, unavailable  # noqa: E402

LINE = re.compile(r"^(\d+) ([<>])first : (.*)$")
MOVE_TEXT = re.compile(r"^[a-h][1-8][a-h][1-8][qrbn]?$")
THINKING = re.compile(r"^ *\d+ +-?\d+ +\d+ +\d+  ")
# The longest the engine may take for a move at one second per move.
ST_LIMIT_MS = 1200
ST_GAME_SECONDS = 120


def log_lines(path):
    """(milliseconds, direction, text) of every line between xboard and the engine."""
    out = []
    text = open(path, errors="replace").read() if os.path.exists(path) else ""
    for line in text.splitlines():
        m = LINE.match(line)
        if m:
            out.append((int(m.group(1)), m.group(2), m.group(3)))
    return out


class Xboard:
    """xboard with the engine as its first program, and keystrokes sent to its board."""

    def __init__(self, display, work, engine, args):
        self.work = work
        self.debug = os.path.join(work, "xboard.debug")
        engine_dir = os.path.join(work, "engine")
        os.makedirs(engine_dir, exist_ok=True)
        self.env = dict(os.environ, DISPLAY=display, HOME=work)
        cmd = [find_tool("xboard"), "-fcp", engine, "-fd", engine_dir,
               "-popupExitMessage", "false", "-saveSettingsOnExit", "false",
               "-testLegality", "true", "-debug", "-nameOfDebugFile", self.debug,
               "-sgf", os.path.join(work, "game.pgn")] + args
        self.proc = subprocess.Popen(cmd, cwd=work, env=self.env, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL)
        self.window = None
        for _ in range(50):
            time.sleep(0.2)
            found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid",
                                    str(self.proc.pid)], env=self.env,
                                   stdout=subprocess.PIPE).stdout.split()
            # The engine output window, which may come up last on a busy machine, takes
            # no typed moves: the board's window is any other.
            boards = [w for w in found if not subprocess.run(
                ["xdotool", "getwindowname", w], env=self.env,
                stdout=subprocess.PIPE).stdout.startswith(b"Engine Output")]
            if boards:
                self.window = boards[-1].decode()
                break

    def xdotool(self, *args):
        subprocess.run(["xdotool"] + list(args), env=self.env)

    def key(self, name, wait=1.5):
        self.xdotool("windowfocus", self.window)
        time.sleep(0.2)
        self.xdotool("key", name)
        time.sleep(wait)

    def move(self, text, wait=2.5):
        # A letter typed on the board opens xboard's move type-in box.
        self.xdotool("windowfocus", self.window)
        time.sleep(0.2)
        self.xdotool("type", "--delay", "60", text)
        time.sleep(0.4)
        self.xdotool("key", "Return")
        time.sleep(wait)

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.proc.kill()
        return log_lines(self.debug)


def engine_faults(lines):
    faults = []
    for _, d, text in lines:
        if d == "<" and (text.startswith("Illegal move") or text.startswith("UNKNOWN COMMAND")
                         or text.startswith("Error")):
            faults.append("the engine answered %r" % text)
    return faults


def takeback(engine, display, work):
    x = Xboard(display, work, engine, ["-st", "0:01"])
    if x.window is None:
        return ["xboard's window did not appear"]
    for step in ("e2e4", "^x", "d2d4", "c2c4", "^x", "g1f3", "b1c3", "^x", "^x", "e2e3",
                 "f1d3"):
        if step == "^x":
            x.key("ctrl+x")
        else:
            x.move(step)
    lines = x.close()
    faults = engine_faults(lines)
    sent = [t for _, d, t in lines if d == ">"]
    taken = [t for t in sent if t in ("undo", "remove")]
    moves = [t[5:] for _, d, t in lines if d == "<" and t.startswith("move ")]
    print("takeback: xboard sent %s; the engine played %s" % (taken, moves))
    if not taken:
        faults.append("xboard sent no take-back")
    if len(moves) < 5:
        faults.append("the engine played only %d moves" % len(moves))
    return faults


def analysis(engine, display, work):
    fen = os.path.join(work, "position.fen")
    with open(fen, "w") as f:
        f.write("6k1/5ppp/8/8/8/8/5PPP/R5K1 b - - 0 1\n")
    x = Xboard(display, work, engine, ["-lpf", fen, "-periodicUpdates", "true"])
    if x.window is None:
        return ["xboard's window did not appear"]
    x.key("ctrl+a", 4)
    x.move("h7h6", 5)
    lines = x.close()
    faults = engine_faults(lines)
    sent = [t for _, d, t in lines if d == ">"]
    if "analyze" not in sent:
        faults.append("xboard never entered analysis (sent %r)" % sent)
        return faults
    start = next(ms for ms, d, t in lines if d == ">" and t == "analyze")
    after = [(ms, d, t) for ms, d, t in lines if ms >= start]
    thinking = [t for _, d, t in after if d == "<" and THINKING.match(t)]
    status = [t for _, d, t in after if d == "<" and t.startswith("stat01: ")]
    played = [t for _, d, t in after if d == "<" and t.startswith("move ")]
    print("analysis: %d thinking lines, %d status lines, last %r" %
          (len(thinking), len(status), thinking[-1] if thinking else None))
    if len(thinking) < 3:
        faults.append("too few thinking lines in analysis: %r" % thinking)
    if "." in sent and not status:
        faults.append("no stat01 answer to xboard's periodic update")
    if played:
        faults.append("the engine played %r in analysis" % played)
    return faults


def st_game(engine, display, work):
    peer = next((p for p in PEERS if find_tool(p)), None)
    peer_cmd = " ".join([find_tool(peer)] + PEER_ARGS.get(peer, []))
    peer_dir = os.path.join(work, "peer")
    os.makedirs(peer_dir)
    x = Xboard(display, work, engine, ["-st", "0:01", "-mg", "1", "-scp", peer_cmd,
                                       "-sd", peer_dir, "-autoCallFlag", "true"])
    deadline = time.monotonic() + ST_GAME_SECONDS
    while time.monotonic() < deadline and x.proc.poll() is None:
        time.sleep(1)
    lines = x.close()
    faults = engine_faults(lines)
    # The engine's clock runs from the last line xboard sent it (the opponent's move or
    # "go") to its own move.
    longest, moves, asked = 0, 0, None
    for ms, d, text in lines:
        if d == ">" and (MOVE_TEXT.match(text) or text == "go"):
            asked = ms
        elif d == "<" and text.startswith("move ") and asked is not None:
            moves += 1
            longest = max(longest, ms - asked)
            asked = None
    pgn = os.path.join(work, "game.pgn")
    ending = re.findall(r"\{([^}]*)\}\s*(?:1-0|0-1|1/2-1/2|\*)\s*$",
                        open(pgn).read() if os.path.exists(pgn) else "")
    print("st game: %d engine moves, the longest took %d ms; %s" %
          (moves, longest, ending[0] if ending else "no result"))
    # The peer may overstep the second itself and end the game early.
    if moves == 0:
        faults.append("no engine move in the one-second game")
    # A sanitizer build (QUORVANE_SLOW_BUILD=1) plays the game for its legality checks;
    # its clock is not what that build is for.
    if os.environ.get("QUORVANE_SLOW_BUILD") == "1":
        return faults
    if ending and re.search(r"black wins on time|white.*(forfeit|flag)", ending[0], re.I):
        faults.append("the engine lost on time: {%s}" % ending[0])
    if longest > ST_LIMIT_MS:
        faults.append("a move took %d ms at one second per move" % longest)
    return faults


def main():
    if len(sys.argv) != 2:
        print("usage: xboard_session.py ENGINE_PATH")
        return 2
    engine = os.path.abspath(sys.argv[1])
    missing = [t for t in ("xboard", "Xvfb", "xdotool") if not find_tool(t)]
    if missing:
        unavailable("%s not installed" % " and ".join(missing))
    if not any(find_tool(p) for p in PEERS):
        unavailable("no peer engine installed (one of %s)" % ", ".join(PEERS))
    root = tempfile.mkdtemp(prefix="quorvane-session-")
    faults = []
    for name, session in (("takeback", takeback), ("analysis", analysis), ("st", st_game)):
        # One display per session: keystrokes must reach only its xboard.
        xvfb, display = start_display(find_tool("Xvfb"))
        work = os.path.join(root, name)
        os.makedirs(work)
        try:
            faults += ["%s: %s" % (name, f) for f in session(engine, display, work)]
        finally:
            xvfb.terminate()
            xvfb.wait()
    if faults:
        print("FAIL:\n  " + "\n  ".join(faults))
        print("session folders kept in %s" % root)
        return 1
    shutil.rmtree(root, ignore_errors=True)
    print("all sessions passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
