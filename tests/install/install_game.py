"""The engine as an installed program: built for a temporary prefix, installed there with
cmake --install, then started from another folder under the real xboard for one game
against a peer, playing its first moves from the installed book. Installed again with
cmake --install --prefix into a fresh folder, it finds the book installed beside it. Then,
as root, the
Debian package: built by CPack, installed with dpkg -i, run from its installed path and
removed with dpkg -r.

    python3 install_game.py SOURCE_DIR WORK_DIR CMAKE

Without xboard, Xvfb or a peer the game is skipped (exit 77 when all else passed) unless
QUORVANE_REQUIRE_XBOARD=1. The package step changes /usr, so it runs only in CI (CI=true,
where it must run as root) or when QUORVANE_PACKAGE_TEST=1 asks for it as root.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "shell"))
import xboard_game  # noqa: E402

PROGRAMS = ("quorvane", "quorvane-perft", "quorvane-bench", "quorvane-probe")
# Installed files below the prefix besides the programs.
DATA_FILES = ("share/quorvane/quorvanebook.pgn", "share/man/man6/quorvane.6",
              "share/doc/quorvane/README.md")
# What the package may need at run time: the C and C++ runtime libraries only.
RUNTIME_PACKAGES = re.compile(r"^(libc6|libstdc\+\+6|libgcc-s1|libgcc1)\b")
# The engine's move line and its statistics line; a book move is found without a node.
MOVE_LINE = re.compile(r"^move (\S+)$")
BOOK_KIBITZ = re.compile(r"^kibitz W: 0 Nodes: 0 ")
# A move line as xboard reads it from an engine.
ENGINE_MOVE = re.compile(r"^move \S+\s*$")

failures = []


def check(ok, message):
    if not ok:
        failures.append(message)
        print("FAIL: " + message)
    return ok


def run(cmd, **kw):
    """Runs a command, echoing it; returns (status, output)."""
    print("$ " + " ".join(cmd), flush=True)
    done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT, **kw)
    output = done.stdout.decode("latin-1")
    if done.returncode != 0:
        print(output[-4000:])
    return done.returncode, output


def engine_env(no_installed_book=False):
    """The environment of a user's engine: the installed book may be read, unless
    no_installed_book sets the switch that turns it off."""
    env = dict(os.environ)
    env.pop("QUORVANE_NO_INSTALLED_BOOK", None)
    if no_installed_book:
        env["QUORVANE_NO_INSTALLED_BOOK"] = "1"
    return env


def book_white_first_moves(book):
    """The first moves of the book's games in which the engine played white, as SAN."""
    moves, white = set(), False
    for line in open(book, encoding="latin-1"):
        if line.startswith("["):
            m = re.match(r'^\[(\w+) "Quorvane', line)
            if m:
                white = not m.group(1).startswith("Black")
        elif line.startswith("1"):
            if white:
                moves.add(line.split()[0].split(".", 1)[1])
            white = False
    return moves


def first_move_from_book(engine, cwd, no_installed_book=False):
    """Starts the engine over pipes in cwd, lets it play white; its move text when that
    move came from the book (its statistics line, asked for by post, says so), else None."""
    done = subprocess.run([engine], input=b"xboard\nnew\npost\ngo\nquit\n", cwd=cwd,
                          env=engine_env(no_installed_book), stdout=subprocess.PIPE, timeout=60)
    lines = done.stdout.decode("latin-1").splitlines()
    for i, line in enumerate(lines):
        m = MOVE_LINE.match(line)
        if m:
            rest = [l for l in lines[i + 1:] if l.strip()]
            return m.group(1) if rest and BOOK_KIBITZ.match(rest[0]) else None
    return None


def build(source, build_dir, cmake, prefix):
    status, _ = run([cmake, "-S", source, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release",
                     "-DQUORVANE_TESTS=OFF", "-DCMAKE_INSTALL_PREFIX=" + prefix])
    if status == 0:
        status, _ = run([cmake, "--build", build_dir, "--parallel"])
    return check(status == 0, "the build for prefix %s failed" % prefix)


def installed_game(engine, book):
    """One game of the installed engine as white under xboard, from an empty folder;
    checks that its first move came from the installed book."""
    missing = [t for t in ("xboard", "Xvfb") if not xboard_game.find_tool(t)]
    if missing:
        return "%s not installed" % " and ".join(missing)
    peer = next((p for p in xboard_game.PEERS if xboard_game.find_tool(p)), None)
    if not peer:
        return "no peer engine installed"
    peer_cmd = " ".join([xboard_game.find_tool(peer)] + xboard_game.PEER_ARGS.get(peer, []))
    root = tempfile.mkdtemp(prefix="quorvane-installed-")
    os.environ.pop("QUORVANE_NO_INSTALLED_BOOK", None)  # xboard passes it to the engine
    xvfb, display = xboard_game.start_display(xboard_game.find_tool("Xvfb"))
    results = {}
    try:
        xboard_game.play(engine, peer_cmd, 1, display, root, results)
    finally:
        xvfb.terminate()
        xvfb.wait()
    pgn, debug, output, engine_dir = results[1]
    faults = xboard_game.judge(1, pgn, debug, output, engine_dir)
    for f in faults:
        check(False, "installed game: " + f)
    # The engine's first move and the statistics line that followed it, as xboard saw them.
    said = [m.group(1) for m in re.finditer(r"^\d+ <first\s*: (.*)$", debug, re.M)]
    move = next((i for i, l in enumerate(said) if ENGINE_MOVE.match(l)), None)
    if check(move is not None, "the installed engine played no move under xboard"):
        kibitz = next((l for l in said[move + 1:] if l.startswith("kibitz")), "")
        check(BOOK_KIBITZ.match(kibitz) is not None,
              "the first move under xboard (%s) did not come from the book: %r" %
              (said[move], kibitz))
        san = re.search(r"^\s*1\.\s*(\S+)", re.sub(r"^\[.*$|\{[^}]*\}", "", pgn, flags=re.M),
                        re.M)
        first = san.group(1).rstrip("+#") if san else "?"
        check(first in book_white_first_moves(book),
              "the first move %s is none of the book's first moves" % first)
        print("installed game: first move %s from the installed book" % first)
    if not faults:
        shutil.rmtree(root, ignore_errors=True)
    return None


def package(source, work, cmake):
    """The Debian package: built for /usr, installed, run, removed. It changes the
    machine's /usr, so it runs only where that is wanted: in CI, or when
    QUORVANE_PACKAGE_TEST=1 asks for it; and only as root."""
    in_ci = os.environ.get("CI") == "true"
    if not in_ci and os.environ.get("QUORVANE_PACKAGE_TEST") != "1":
        print("package step skipped: it installs into /usr; CI runs it, "
              "QUORVANE_PACKAGE_TEST=1 asks for it here")
        return
    if os.geteuid() != 0:
        if in_ci:
            check(False, "CI runs as root, but this test does not")
        else:
            print("package step skipped: dpkg -i needs root")
        return
    installed = subprocess.run(["dpkg-query", "-W", "-f=${Status}", "quorvane"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
    if b"installed" in installed.stdout and b"not-installed" not in installed.stdout:
        print("package step skipped: a quorvane package is installed on this machine, "
              "and the test will not replace it")
        return
    build_dir = os.path.join(work, "build-package")
    if not build(source, build_dir, cmake, "/usr"):
        return
    cpack = os.path.join(os.path.dirname(cmake), "cpack")
    status, _ = run([cpack if os.path.exists(cpack) else "cpack", "-G", "DEB"], cwd=build_dir)
    debs = [f for f in os.listdir(build_dir) if f.endswith(".deb")]
    if not check(status == 0 and len(debs) == 1, "cpack -G DEB made no single package"):
        return
    deb = os.path.join(build_dir, debs[0])
    _, depends = run(["dpkg-deb", "-f", deb, "Depends"])
    for dep in filter(None, (d.strip() for d in depends.split(","))):
        check(RUNTIME_PACKAGES.match(dep) is not None,
              "the package depends on %s, beyond the C and C++ runtime" % dep)
    print("package %s, Depends: %s" % (debs[0], depends.strip()))
    status, _ = run(["dpkg", "-i", deb])
    if not check(status == 0, "dpkg -i failed"):
        return
    try:
        status, out = run(["/usr/bin/quorvane", "--version"])
        check(status == 0 and out.startswith("Quorvane "), "/usr/bin/quorvane --version: %r" % out)
        for path in ["/usr/bin/" + p for p in PROGRAMS] + ["/usr/" + f for f in DATA_FILES]:
            check(os.path.exists(path), "the package did not install " + path)
        empty = tempfile.mkdtemp(prefix="quorvane-package-")
        check(first_move_from_book("/usr/bin/quorvane", empty) is not None,
              "the package's engine did not play from /usr/share/quorvane/quorvanebook.pgn")
        shutil.rmtree(empty, ignore_errors=True)
    finally:
        status, _ = run(["dpkg", "-r", "quorvane"])
    check(status == 0, "dpkg -r failed")
    for path in ["/usr/bin/" + p for p in PROGRAMS] + ["/usr/" + f for f in DATA_FILES]:
        check(not os.path.exists(path), "dpkg -r left " + path)


def relocated_install(build_dir, cmake, prefix, moved):
    """The same build installed with --prefix into a fresh folder, as users put it under
    ~/.local: with the configured prefix's book out of the way, the moved engine plays
    from the book beside it, and QUORVANE_NO_INSTALLED_BOOK=1 turns that book off too."""
    status, _ = run([cmake, "--install", build_dir, "--prefix", moved])
    if not check(status == 0, "cmake --install --prefix %s failed" % moved):
        return
    engine = os.path.join(moved, "bin", "quorvane")
    book = os.path.join(moved, "share", "quorvane", "quorvanebook.pgn")
    configured = os.path.join(prefix, "share", "quorvane")
    os.rename(configured, configured + ".away")
    empty = tempfile.mkdtemp(prefix="quorvane-moved-")
    try:
        status, out = run([engine, "--help"])
        check(status == 0 and book in out, "--help does not name the book beside it, %s" % book)
        check(first_move_from_book(engine, empty) is not None,
              "installed with --prefix, the engine did not play from the book beside it")
        check(first_move_from_book(engine, empty, no_installed_book=True) is None,
              "with QUORVANE_NO_INSTALLED_BOOK=1 the moved engine still played from a book")
    finally:
        os.rename(configured + ".away", configured)
        shutil.rmtree(empty, ignore_errors=True)


def main():
    if len(sys.argv) != 4:
        print("usage: install_game.py SOURCE_DIR WORK_DIR CMAKE")
        return 2
    source, work, cmake = os.path.abspath(sys.argv[1]), os.path.abspath(sys.argv[2]), sys.argv[3]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    prefix = os.path.join(work, "prefix")
    if not build(source, os.path.join(work, "build"), cmake, prefix):
        return 1
    status, _ = run([cmake, "--install", os.path.join(work, "build")])
    if not check(status == 0, "cmake --install failed"):
        return 1
    for p in PROGRAMS:
        check(os.access(os.path.join(prefix, "bin", p), os.X_OK), "bin/%s not installed" % p)
    for f in DATA_FILES:
        check(os.path.exists(os.path.join(prefix, f)), "%s not installed" % f)
    engine = os.path.join(prefix, "bin", "quorvane")
    book = os.path.join(prefix, "share", "quorvane", "quorvanebook.pgn")
    status, out = run([engine, "--help"])
    check(status == 0 and book in out, "--help does not name the installed book %s" % book)
    status, out = run([engine, "--version"])
    check(status == 0 and out.startswith("Quorvane "), "--version printed %r" % out)

    # Over pipes first, from an empty folder: quick and independent of xboard.
    empty = tempfile.mkdtemp(prefix="quorvane-installed-")
    check(first_move_from_book(engine, empty) is not None,
          "from an empty folder the installed engine did not play from the installed book")
    shutil.rmtree(empty, ignore_errors=True)

    relocated_install(os.path.join(work, "build"), cmake, prefix, os.path.join(work, "moved"))
    package(source, work, cmake)
    skipped = installed_game(engine, book)
    if failures:
        print("FAIL: %d check(s) failed" % len(failures))
        return 1
    shutil.rmtree(work, ignore_errors=True)
    if skipped:
        xboard_game.unavailable(skipped)  # exits: skipped, or failed when xboard is required
    print("installed engine, book and package all behave")
    return 0


if __name__ == "__main__":
    sys.exit(main())
