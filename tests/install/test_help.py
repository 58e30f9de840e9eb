"""The informational command line: --help and --version print and exit 0 without
starting the engine; any other argument is still ignored, so the engine plays on.

    python3 test_help.py ENGINE_PATH
"""

import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "shell"))
from engine_pipe import Engine, EngineError, run_cases  # noqa: E402


def output_of(engine, *args):
    # No input at all: an engine that started its loop instead of exiting would read
    # the end of input and quit, so the output tells the two apart.
    done = subprocess.run([engine, *args], stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                          stderr=subprocess.PIPE, timeout=20)
    return done.returncode, done.stdout.decode("latin-1"), done.stderr.decode("latin-1")


def help_and_version_print_and_exit(engine):
    # Each: the arguments, text the output must hold.
    cases = [
        (["--help"], ["Usage: quorvane [-sd DEPTH [FEN]]", "--uci", "--version", "--tune-list",
                      "quorvanebook.pgn in the working directory"]),
        (["--help", "-sd", "3"], ["Usage: quorvane"]),
        (["--version"], ["Quorvane "]),
    ]
    for args, wanted in cases:
        status, out, err = output_of(engine, *args)
        if status != 0 or err:
            raise EngineError("%s: status %d, stderr %r" % (args, status, err))
        for text in wanted:
            if text not in out:
                raise EngineError("%s: %r not in %r" % (args, text, out))
        if "feature" in out or "UNKNOWN COMMAND" in out:
            raise EngineError("%s: the engine started: %r" % (args, out))


def other_arguments_are_ignored(engine):
    for args in (["-xreuse"], ["--helpme"], ["help"]):
        e = Engine(engine, args=args)
        try:
            e.send("xboard")
            e.send("protover 2")
            line = e.read_until(lambda l: l.startswith("feature"), timeout=20)[-1]
            if "myname=" not in line:
                raise EngineError("%s: %r" % (args, line))
        finally:
            e.close()


if __name__ == "__main__":
    sys.exit(run_cases([help_and_version_print_and_exit, other_arguments_are_ignored]))
