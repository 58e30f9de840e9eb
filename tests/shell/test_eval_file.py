"""The network evaluation end to end: Eval network on the command line and as an option,
EvalFile loading another network file over UCI and xboard, every bad file refused with a
message and the network in use kept, and "built-in" going back to the network the
program carries.

    python3 test_eval_file.py ENGINE_PATH
"""

import os
import re
import struct
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from engine_pipe import Engine, EngineError, run_cases  # noqa: E402

NETWORK = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data",
                       "network.qvnn")
HEADER = 44
POSITION = "position fen r1bqkbnr/pppp1ppp/2n5/4p3/4P3/5N2/PPPP1PPP/RNBQKB1R w KQkq - 2 3"
SCORE = re.compile(r"^info depth 1 .*score cp (-?\d+)")


def expect(cond, message):
    if not cond:
        raise EngineError(message)


def checksum(data):
    h = 0xcbf29ce484222325
    for b in data:
        h = ((h ^ b) * 0x100000001b3) & 0xffffffffffffffff
    return h


def network_bytes():
    with open(NETWORK, "rb") as f:
        return f.read()


def shifted(data, centipawns):
    """The network with its output bias moved by `centipawns`, its checksum made right."""
    qa, qb, scale = struct.unpack_from("<III", data, 20)
    bias = struct.unpack_from("<i", data, len(data) - 4)[0] + centipawns * qa * qb // scale
    body = bytearray(data[HEADER:])
    struct.pack_into("<i", body, len(body) - 4, bias)
    return data[:36] + struct.pack("<Q", checksum(body)) + bytes(body)


def depth_one_score(e):
    e.send(POSITION)
    e.send("go depth 1")
    score = None
    for line in e.read_until("bestmove"):
        m = SCORE.match(line)
        if m:
            score = int(m.group(1))
    expect(score is not None, "no depth-1 score")
    return score


def uci_loads_a_file_refuses_bad_ones_and_keeps_the_network(engine):
    data = network_bytes()
    bad = {
        "missing.qvnn": None,
        "short.qvnn": data[:len(data) // 2],
        "magic.qvnn": b"XXXX" + data[4:],
        "shape.qvnn": data[:16] + struct.pack("<I", 512) + data[20:],
        "damaged.qvnn": data[:HEADER + 10] + bytes([data[HEADER + 10] ^ 1]) + data[HEADER + 11:],
    }
    with Engine(engine, args=["--uci", "--search", "selective", "--eval", "network"],
                timeout=30) as e:
        for name, content in bad.items():
            if content is not None:
                e.write_file(name, content.decode("latin-1"))
        e.write_file("shifted.qvnn", shifted(data, 200).decode("latin-1"))
        e.send("uci")
        e.read_until("uciok")
        builtin = depth_one_score(e)
        e.send("setoption name EvalFile value shifted.qvnn")
        loaded = depth_one_score(e)
        # The bias counts for the side to move at the leaves, which after one ply is the
        # opponent, or the engine again after a capture: the root moves by about that much.
        expect(150 <= abs(loaded - builtin) <= 250,
               "the shifted network scores %d, the built-in one %d" % (loaded, builtin))
        for name in bad:
            e.send("setoption name EvalFile value " + name)
            e.send("isready")
            lines = e.read_until("readyok")
            said = [l for l in lines if "refused" in l]
            expect(len(said) == 1 and name in said[0] and "shifted.qvnn" in said[0],
                   "%s: %r" % (name, lines))
            expect(depth_one_score(e) == loaded, "%s changed the network in use" % name)
        e.send("setoption name EvalFile value built-in")
        expect(depth_one_score(e) == builtin, "built-in did not give the built-in network back")


def xboard_lists_the_option_and_refuses_a_bad_file(engine):
    with Engine(engine, timeout=30) as e:
        e.write_file("short.qvnn", "QVNN")
        e.send("xboard")
        e.send("protover 2")
        lines = e.read_until(lambda l: "done=1" in l)
        expect('feature option="EvalFile -string built-in"' in lines, "%r" % lines)
        expect(any("/// network" in l or "/// *network" in l for l in lines if "Eval -combo" in l),
               "%r" % lines)
        e.send("option EvalFile=short.qvnn")
        e.send("ping 1")
        lines = e.read_until("pong 1")
        expect(any("refused" in l and "too short" in l for l in lines), "%r" % lines)


def the_command_line_takes_eval_network(engine):
    done = subprocess.run([engine, "--eval", "nonsense"], stdin=subprocess.DEVNULL,
                          stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=20)
    expect(done.returncode == 2 and b"network" in done.stderr, "%r" % (done,))
    with Engine(engine, args=["--uci", "--eval", "network"], timeout=30) as e:
        e.send("uci")
        e.read_until("uciok")
        e.send("setoption name Search value selective")
        depth_one_score(e)


if __name__ == "__main__":
    sys.exit(run_cases([uci_loads_a_file_refuses_bad_ones_and_keeps_the_network,
                        xboard_lists_the_option_and_refuses_a_bad_file,
                        the_command_line_takes_eval_network]))
