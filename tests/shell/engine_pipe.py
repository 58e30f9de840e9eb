"""Talks to a built engine over pipes the way an xboard interface does.

Every wait has a timeout, so a hung engine fails the test instead of hanging CI.

    from engine_pipe import Engine, expect, run_engine

    with Engine(engine_path) as e:            # fresh empty working directory
        e.send("ping 1")
        line = e.read_line()                   # one stdout line, line end stripped
        expect(line == "pong 1", "ping answered: %r" % line)
        e.send("quit")
        status = e.wait()                      # exit status

    status, out, err = run_engine(engine_path, b"ping 1\nquit\n")

Lines are read as bytes and decoded as Latin-1, so any byte the engine echoes back
survives the round trip unchanged.
"""

import os
import queue
import shutil
import subprocess
import sys
import tempfile
import threading
import time


# The name the engine announces, as the build sets it once for the engine and the tests
# (CTest puts it in the environment); run by hand, the version's usual suffix.
ENGINE_NAME = os.environ.get("QUORVANE_ENGINE_NAME", "Quorvane 5.2.2 Wv")

DEFAULT_TIMEOUT = 10.0

# An engine started here reads only the books a test writes into its working directory:
# neither an installed book nor, for an engine run from its build folder, the
# repository's. CTest sets this too; a test run by hand gets the same. A test of those
# places takes the variable out of os.environ itself.
os.environ.setdefault("QUORVANE_NO_INSTALLED_BOOK", "1")

# A suite run again on several threads (CTest does so for the main suites of both
# protocols) names the thread count here, and the style that searches on them: the
# selective one, as the classic style keeps to one thread. Each session then sets both
# as an interface does before its first search, with lines the engine answers with
# nothing: a UCI session (its first line "uci", or --uci on the command line) with
# setoption after that line, any other, which the engine takes as xboard, with "option
# Search=..." and "cores N" before its first line. Unset, sessions are left as they are.
TEST_THREADS = int(os.environ.get("QUORVANE_TEST_THREADS") or 0)
TEST_SEARCH = os.environ.get("QUORVANE_TEST_SEARCH", "")
# Whether this run searches on several threads: cases that rest on one thread's exact
# node counts, or on the classic style's tree, skip themselves then and say why.
SEVERAL_THREADS = TEST_THREADS > 1


# How each protocol sets the style and the thread count.
SETTING_FORMS = {"uci": ("setoption name Search value %s", "setoption name Threads value %d"),
                 "xboard": ("option Search=%s", "cores %d")}


def settings(protocol):
    """This run's setting lines in the protocol's words."""
    style_form, threads_form = SETTING_FORMS[protocol]
    return (([style_form % TEST_SEARCH] if TEST_SEARCH else []) +
            ([threads_form % TEST_THREADS] if TEST_THREADS else []))


def with_settings(first, uci_flag):
    """The session's first line with the settings of this run around it."""
    if uci_flag:
        return settings("uci") + [first]
    if first.strip() == "uci":
        return [first] + settings("uci")
    return settings("xboard") + [first]


# What the suites' Hash (or xboard memory) settings give in each style, in KiB.
STYLE_TABLE_KIB = {("classic", 48): 49152, ("classic", 64): 49152,
                   ("selective", 48): 32768, ("selective", 64): 65536}


def tables_taken(mib):
    """The report of a Hash setting of mib MiB in this run's style."""
    style = TEST_SEARCH or "classic"
    return "Hash %d MiB: the %s style's tables take %d KiB" % (mib, style,
                                                                STYLE_TABLE_KIB[style, mib])


class EngineError(AssertionError):
    """The engine did not answer in time, ended early, or answered wrongly."""


def _pump(stream, sink):
    # One reader thread per stream: the test can then wait on a queue with a timeout.
    for raw in iter(stream.readline, b""):
        sink.put(raw)
    sink.put(None)
    stream.close()


class Engine:
    """One engine process on pipes.

    engine: path of the executable; args: its command-line arguments; cwd: its working
    directory (None: a new empty temporary directory, removed on close, so no book file
    is read unless the test puts one there with write_file); timeout: default wait.
    """

    def __init__(self, engine, args=(), cwd=None, timeout=DEFAULT_TIMEOUT):
        self.timeout = timeout
        self._own_dir = cwd is None
        self.cwd = tempfile.mkdtemp(prefix="quorvane-") if cwd is None else cwd
        self.proc = subprocess.Popen(
            [os.path.abspath(engine)] + [str(a) for a in args],
            cwd=self.cwd,
            stdin=subprocess.PIPE,
            stdout=subprocess.PIPE,
            stderr=subprocess.PIPE,
            bufsize=0,
        )
        self._out = queue.Queue()
        self._err = queue.Queue()
        self._out_done = False
        self._err_lines = []
        self._pings = 0
        self._uci_flag = "--uci" in [str(a) for a in args]
        self._first_sent = False
        self._threads = [
            threading.Thread(target=_pump, args=(self.proc.stdout, self._out), daemon=True),
            threading.Thread(target=_pump, args=(self.proc.stderr, self._err), daemon=True),
        ]
        for t in self._threads:
            t.start()

    # --- writing -------------------------------------------------------------------

    def send(self, line):
        """Writes one line; a line end is added unless the text already ends in one."""
        data = line.encode("latin-1") if isinstance(line, str) else bytes(line)
        if not data.endswith(b"\n"):
            data += b"\n"
        if not self._first_sent:
            self._first_sent = True
            first = data[:-1].decode("latin-1")
            data = "".join(l + "\n" for l in with_settings(first, self._uci_flag)).encode("latin-1")
        self.send_raw(data)

    def send_raw(self, data):
        """Writes the bytes (or text) exactly as given."""
        if isinstance(data, str):
            data = data.encode("latin-1")
        try:
            self.proc.stdin.write(data)
            self.proc.stdin.flush()
        except (BrokenPipeError, OSError) as exc:
            raise EngineError("engine closed its input: %r (exit %s)"
                              % (exc, self.proc.poll())) from None

    def close_stdin(self):
        """Ends the engine's input, as an interface that goes away does."""
        try:
            self.proc.stdin.close()
        except OSError:
            pass

    # --- reading -------------------------------------------------------------------

    def read_line(self, timeout=None):
        """The next stdout line without its line end ("\\r" kept); None once stdout has
        ended. Raises EngineError when no line comes within the timeout."""
        if self._out_done:
            return None
        try:
            raw = self._out.get(timeout=self.timeout if timeout is None else timeout)
        except queue.Empty:
            raise EngineError("no output line within %.1f s" % (
                self.timeout if timeout is None else timeout)) from None
        if raw is None:
            self._out_done = True
            return None
        text = raw.decode("latin-1")
        return text[:-1] if text.endswith("\n") else text

    def expect_line(self, expected, timeout=None):
        """Reads one line and fails unless it equals `expected`."""
        line = self.read_line(timeout)
        if line != expected:
            raise EngineError("expected %r, got %r" % (expected, line))
        return line

    def read_until(self, predicate, timeout=None):
        """Reads lines until one satisfies predicate (a function of the line, or a
        prefix string); returns every line read, the matching one last."""
        if isinstance(predicate, str):
            prefix = predicate
            predicate = lambda line: line.startswith(prefix)
        limit = time.monotonic() + (self.timeout if timeout is None else timeout)
        lines = []
        while True:
            left = limit - time.monotonic()
            if left <= 0:
                raise EngineError("no matching line in time; got %r" % lines)
            line = self.read_line(left)
            if line is None:
                raise EngineError("stdout ended before a matching line; got %r" % lines)
            lines.append(line)
            if predicate(line):
                return lines

    def read_quiet(self, quiet=0.3):
        """Every line that arrives until nothing comes for `quiet` seconds (or stdout
        ends). Only for checking what an exchange printed; it proves no silence."""
        lines = []
        while not self._out_done:
            try:
                raw = self._out.get(timeout=quiet)
            except queue.Empty:
                break
            if raw is None:
                self._out_done = True
                break
            text = raw.decode("latin-1")
            lines.append(text[:-1] if text.endswith("\n") else text)
        return lines

    def sync(self, timeout=None):
        """Returns every line printed before the engine has handled all earlier lines,
        without sleeping. "xboard" changes nothing but, like most commands, ends a
        running search; the ping after it is then answered at once."""
        self._pings += 1
        self.send("xboard")
        self.send("ping %d" % self._pings)
        lines = self.read_until("pong %d" % self._pings, timeout)
        return lines[:-1]

    def rest_of_output(self, timeout=None):
        """Every remaining stdout line until the stream ends (the engine must exit)."""
        limit = time.monotonic() + (self.timeout if timeout is None else timeout)
        lines = []
        while True:
            left = limit - time.monotonic()
            if left <= 0:
                raise EngineError("stdout did not end in time; got %r" % lines)
            line = self.read_line(left)
            if line is None:
                return lines
            lines.append(line)

    def stderr_lines(self):
        """The stderr lines that have arrived so far, line ends stripped."""
        while True:
            try:
                raw = self._err.get_nowait()
            except queue.Empty:
                break
            if raw is not None:
                text = raw.decode("latin-1")
                self._err_lines.append(text[:-1] if text.endswith("\n") else text)
        return list(self._err_lines)

    # --- ending --------------------------------------------------------------------

    def wait(self, timeout=None):
        """Waits for the process to end and returns its exit status (negative: the
        signal that killed it). Kills it and raises EngineError on timeout."""
        try:
            status = self.proc.wait(timeout=self.timeout if timeout is None else timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise EngineError("engine did not exit in time") from None
        for t in self._threads:
            t.join(timeout=2)
        return status

    def kill(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()

    def write_file(self, name, text):
        """Puts a file (such as the book) into the engine's working directory; only
        useful before the engine reads it, so pass cwd or write before "new"."""
        with open(os.path.join(self.cwd, name), "w", encoding="latin-1") as f:
            f.write(text)

    def close(self):
        self.close_stdin()
        self.kill()
        # The readers end at the dead process's end of output; a stream closed under a
        # reader still in readline would raise in its thread.
        for t in self._threads:
            t.join(timeout=2)
        for stream in (self.proc.stdout, self.proc.stderr):
            try:
                stream.close()
            except OSError:
                pass
        if self._own_dir:
            shutil.rmtree(self.cwd, ignore_errors=True)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
        return False


class CaseSkipped(Exception):
    """A case that does not apply to this run; its message says why."""


def skip_case(reason):
    """Ends the case as skipped, for the reason given (run_cases prints it)."""
    raise CaseSkipped(reason)


def expect(cond, message):
    """Fails the case with `message` unless cond holds."""
    if not cond:
        raise EngineError(message)


def run_engine(engine, data, args=(), cwd=None, timeout=DEFAULT_TIMEOUT):
    """Feeds all of `data` (bytes or text) to a fresh engine, closes its input and
    waits. Returns (exit status, stdout text, stderr text), decoded as Latin-1.
    Raises EngineError when the engine does not finish in time."""
    if isinstance(data, str):
        data = data.encode("latin-1")
    if data and (TEST_SEARCH or TEST_THREADS):
        first, newline, rest = data.partition(b"\n")
        lines = with_settings(first.decode("latin-1"), "--uci" in [str(a) for a in args])
        data = b"\n".join(l.encode("latin-1") for l in lines) + newline + rest
    own_dir = cwd is None
    workdir = tempfile.mkdtemp(prefix="quorvane-") if own_dir else cwd
    try:
        proc = subprocess.Popen(
            [os.path.abspath(engine)] + [str(a) for a in args],
            cwd=workdir, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
            stderr=subprocess.PIPE)
        try:
            out, err = proc.communicate(data, timeout=timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.communicate()
            raise EngineError("engine did not finish in %.1f s" % timeout) from None
        return proc.returncode, out.decode("latin-1"), err.decode("latin-1")
    finally:
        if own_dir:
            shutil.rmtree(workdir, ignore_errors=True)


def run_cases(cases):
    """Runs each case with the engine named on the command line, prints one line per
    case, and returns the process exit status: 1 when any case failed."""
    engine = sys.argv[1]
    failed = 0
    for case in cases:
        try:
            case(engine)
            print("ok   %s" % case.__name__)
        except CaseSkipped as why:
            print("skip %s: %s" % (case.__name__, why))
        except EngineError as exc:
            failed += 1
            print("FAIL %s: %s" % (case.__name__, exc))
    return 1 if failed else 0
