"""The engine under PyChess's own CECP driver (Debian's pychess), without its window: a
game against a peer engine at 10 s + 0, with a second engine process as PyChess's hint
analyser, moved to each new position the way the hint panel does it ("exit", the
empty-board stop, "force", "setboard", "analyze"). Every message dialog the driver would
pop up is recorded instead; there must be none, the game must end by the rules, and the
analyser must have analysed the game's positions.

    python3 pychess_game.py ENGINE_PATH

PyChess needs a display for its toolkit, so the driver runs on a virtual one. Without
pychess, Xvfb or a peer the script says so and exits with 77 (CTest: skipped); with
QUORVANE_REQUIRE_XBOARD=1 (as in CI) that case fails instead.
"""

import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from xboard_game import find_tool, start_display  # noqa: E402

SKIP = 77
SYSTEM_PYTHON = "/usr/bin/python3"  # the interpreter Debian's pychess and gi belong to
PEER = "fairymax"
GAME_SECONDS = 240

DRIVER = r'''
import asyncio, os, sys, tempfile
import gi
gi.require_version("Gtk", "3.0")
from gi.repository import GLib, Gtk
popups = []
class RecordedDialog:
    def __init__(self, *a, **k): popups.append(k.get("message_format") or a)
    def __getattr__(self, name):
        def record(*a, **k):
            if a: popups.append(a)
            return RecordedDialog()
        return record
Gtk.MessageDialog = RecordedDialog
sys.argv = ["pychess"]
from pychess.Players.engineNest import discoverer
from pychess.Utils.GameModel import GameModel
from pychess.Utils.TimeModel import TimeModel
from pychess.Utils import const
from pychess.Variants import variants

engine, peer, seconds = sys.argv_engine
def engine_entry(name, cmd):
    return {"name": name, "protocol": "xboard", "command": cmd, "md5": "", "protover": 2,
            "workingDirectory": tempfile.mkdtemp(prefix="pychess-engine-")}

async def main():
    v = variants[const.NORMALCHESS]
    white = await discoverer.initPlayerEngine(engine_entry("Quorvane", engine), const.WHITE, 20, v, 10, 0)
    black = await discoverer.initPlayerEngine(engine_entry("peer", peer), const.BLACK, 20, v, 10, 0)
    hint = await discoverer.initAnalyzerEngine(engine_entry("Quorvane hint", engine), const.ANALYZING, v)
    gm = GameModel(TimeModel(10, 0))
    gm.setPlayers([white, black])
    hint.setOptionInitialBoard(gm)
    analysed = set()
    hint.connect("analyze", lambda e, a: a and analysed.add(a[0][0]))
    gm.connect("game_changed", lambda model, ply: hint.setBoard(model.boards[-1]))
    done = asyncio.Event()
    gm.connect("game_ended", lambda model, reason: done.set())
    gm.start()
    try:
        await asyncio.wait_for(done.wait(), seconds)
    except asyncio.TimeoutError:
        pass
    status = {const.WHITEWON: "1-0", const.BLACKWON: "0-1", const.DRAW: "1/2-1/2"}.get(gm.status, "*")
    reason = [k for k, val in vars(const).items()
              if (k.startswith("WON_") or k.startswith("DRAW_")) and val == gm.reason]
    print("RESULT %s %s %d" % (status, reason[0] if reason else gm.reason, gm.ply))
    print("ANALYSED %d" % len(analysed))
    print("POPUPS %r" % popups)
    for p in (white, black, hint):
        try:
            p.kill(const.UNKNOWN_REASON)
        except Exception:
            pass

loop = asyncio.SelectorEventLoop()
asyncio.set_event_loop(loop)
def glib_update(ctx):
    while ctx.pending():
        ctx.iteration(False)
    loop.call_later(.01, glib_update, ctx)
glib_update(GLib.main_context_default())
loop.run_until_complete(main())
'''


def main():
    if len(sys.argv) != 2:
        print("usage: pychess_game.py ENGINE_PATH")
        return 2
    engine = os.path.abspath(sys.argv[1])
    has_pychess = os.path.exists(SYSTEM_PYTHON) and subprocess.run(
        [SYSTEM_PYTHON, "-c", "import pychess, gi"], stderr=subprocess.DEVNULL).returncode == 0
    peer = find_tool(PEER)
    if not has_pychess or not find_tool("Xvfb") or not peer:
        if os.environ.get("QUORVANE_REQUIRE_XBOARD") == "1":
            print("FAIL: pychess, Xvfb or %s missing, and QUORVANE_REQUIRE_XBOARD=1 asks for "
                  "the game under PyChess" % PEER)
            return 1
        print("SKIPPED: pychess, Xvfb or %s missing" % PEER)
        return SKIP
    xvfb, display = start_display(find_tool("Xvfb"))
    home = tempfile.mkdtemp(prefix="pychess-home-")
    try:
        code = "import sys; sys.argv_engine = (%r, %r, %d)\n" % (engine, peer, GAME_SECONDS) + DRIVER
        done = subprocess.run([SYSTEM_PYTHON, "-c", code], env=dict(os.environ, DISPLAY=display, HOME=home),
                              stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                              timeout=GAME_SECONDS + 60)
    finally:
        xvfb.terminate()
        xvfb.wait()
    out = done.stdout.decode("latin-1")
    lines = {l.split()[0]: l for l in out.splitlines() if l.split() and l.split()[0] in
             ("RESULT", "ANALYSED", "POPUPS")}
    print("\n".join(lines.values()) or out[-3000:])
    faults = []
    result = lines.get("RESULT", "").split()
    if len(result) < 4 or result[1] == "*":
        faults.append("the game did not end: %r" % result)
    elif not any(w in result[2] for w in ("MATE", "STALEMATE", "REPITITION", "REPETITION",
                                         "50", "INSUFFICIENT", "MATERIAL")):
        faults.append("the game ended abnormally: %s" % result[2])
    if lines.get("POPUPS", "") != "POPUPS []":
        faults.append("PyChess would have shown a message: %s" % lines.get("POPUPS"))
    analysed = int(lines.get("ANALYSED", "ANALYSED 0").split()[1])
    if analysed < 10:
        faults.append("the hint analyser reported on only %d positions" % analysed)
    if faults:
        print("FAIL:\n  " + "\n  ".join(faults))
        return 1
    print("the PyChess game ended normally")
    return 0


if __name__ == "__main__":
    sys.exit(main())
