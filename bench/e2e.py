#!/usr/bin/env python3
"""End-to-end benchmark: the launcher and its peers in a pseudo-terminal.

Runs the launcher at 80x25 beside less (also as less -S, which cuts long
lines as the viewer does), dialog, whiptail, vim.tiny and nano
on the same generated files, and beside helpers: one that only loads a
file and indexes its lines (the machine's limit), and one that does the
least the launcher's design must do (the design's floor), plain and with
the heap told of the file as the launcher's platform tells it; with
--against, an earlier build of the launcher too; all in one run.
Prints a table of each measure with the ratios to each peer, the growth of
the open time with the file size, and the goals met or missed.

    bench/e2e.py                # builds into build-bench, then measures
    bench/e2e.py --quick        # one run each, fewer presses: a smoke test
    bench/e2e.py --against OLD  # OLD, an earlier build's launcher, in every round
"""

import argparse
import fcntl
import os
import random
import re
import select
import shutil
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
COLUMNS, ROWS = 80, 25
MIB = 1 << 20
LINE_DENSITY = 1_000_000 / (64 * MIB)   # lines per byte: 1,000,000 lines in 64 MiB
ENV = {"PATH": "/usr/bin:/bin", "TERM": "xterm-256color", "LANG": "C.UTF-8", "LC_ALL": "C.UTF-8"}

PGDN, ESC = b"\x1b[6~", b"\x1b"
MENU_MARK = b"[E] Exit."


# ---------------------------------------------------------------- test data

def tag(number):
    # Digits never stand next to each other, so that no terminal run-length
    # optimisation can hide the number from the search for it.
    return "L" + ".".join(str(number)) + " "


def wrapped_lengths(rng, size, lines):
    """Lines as a readme wraps them: none wider than the 78 columns that the
    viewer shows, so that no program folds them; size bytes in all."""
    average = size / lines
    high = min(79, int(average * 1.7))
    low = max(16, int(2 * average) - high)
    lengths = [rng.randint(low, high) for _ in range(lines)]
    excess = sum(lengths) - size
    i = 0
    while excess != 0:   # spread the difference over the lines, in range
        step = -1 if excess > 0 else 1
        j = (i * 7919) % lines
        if low <= lengths[j] + step <= high:
            lengths[j] += step
            excess += step
        i += 1
    return lengths


def skewed_lengths(rng, lines):
    """Lines of 0 to 200 characters, most of them short and about 36 % wider
    than the viewer's 78 columns, as in a text that nobody wrapped: the
    programs that fold long lines and those that cut them part ways."""
    # P(201 u^k > 78) = 0.36 for u uniform in [0, 1) gives k = 2.1.
    return [int(201 * rng.random() ** 2.1) + 1 for _ in range(lines)]


def generate(path, lines, seed, size=None):
    """lines LF-ended lines of printable ASCII, of size bytes in all, or
    skewed as skewed_lengths makes them when size is None; each line long
    enough opens with its number. The same bytes for the same arguments on
    every run."""
    if size is not None and os.path.exists(path) and os.path.getsize(path) == size:
        return
    rng = random.Random(seed)
    lengths = skewed_lengths(rng, lines) if size is None else wrapped_lengths(rng, size, lines)
    if os.path.exists(path) and os.path.getsize(path) == sum(lengths):
        return
    table = bytes(0x20 + b % 95 for b in range(256))
    temporary = path + ".part"
    with open(temporary, "wb") as out:
        chunk = []
        for number, length in enumerate(lengths, 1):
            head = tag(number).encode()
            if len(head) >= length:
                head = b""
            body = rng.randbytes(length - 1 - len(head)).translate(table)
            chunk.append(head + body + b"\n")
            if len(chunk) == 65536:
                out.write(b"".join(chunk))
                chunk = []
        out.write(b"".join(chunk))
    os.replace(temporary, path)


# Words of plain English prose, for the file of prose lines.
WORDS = ("the of and to in is that it was for on are as with his they at be this from have or by one had not but "
         "what all were when we there can an your which their said if do will each about how up out them then she "
         "many some so these would other into has more her two like him see time could no make than first been its "
         "who now people my made over did down only way find use may water long little very after words called just "
         "where most know get through back much before go good new write our used me man too any day same right look "
         "think also around another came come work three word must because does part even place well such here take "
         "why things help put years different away again off went old number great tell men say small every found "
         "still between name should home big give air line set own under read last never us left end along while "
         "might next sound below saw something thought both few those always looked show large often together asked "
         "house world going want school important until form food keep children feet land side without boy once "
         "animals life enough took sometimes four head above kind began almost live page got earth need far hand "
         "high year mother light parts country father let night following picture being study second eyes soon "
         "times story boys since white days ever paper hard near sentence better best across during today others "
         "however sure means knew try told young miles sun ways thing whole hear example heard several change answer "
         "room sea against top turned learn point city play toward five using himself usually").split()


def prose_lines(rng, lines):
    """Prose as a text that nobody wrapped, indented with tabs: lines of 0
    to 200 characters, most of them short; 12 % of them empty, 8 % opening
    with a TAB, and 4 % with a TAB in place of their first blank. Each line
    long enough opens with its number."""
    for number, length in enumerate(skewed_lengths(rng, lines), 1):
        kind = rng.random()
        if kind < 0.12:
            yield b"\n"
            continue
        head, words = tag(number), ""
        while len(head) + len(words) < length:
            words += rng.choice(WORDS) + " "
        words = words[:max(length - 1 - len(head), 1)].rstrip(" ") or "a"
        if kind < 0.20:
            head = "\t" + head
        elif kind < 0.24:
            words = words.replace(" ", "\t", 1)
        yield (head + words + "\n").encode()


def prose_file(directory, name, lines):
    path = os.path.join(directory, name)
    data = b"".join(prose_lines(random.Random(lines * 3 + 1), lines))
    if not (os.path.exists(path) and os.path.getsize(path) == len(data)):
        with open(path + ".part", "wb") as out:
            out.write(data)
        os.replace(path + ".part", path)
    return path


def data_file(directory, name, size, lines):
    path = os.path.join(directory, name)
    generate(path, lines, seed=size ^ lines, size=size)
    return path


def skewed_file(directory, name, lines):
    path = os.path.join(directory, name)
    generate(path, lines, seed=lines)
    return path


# ---------------------------------------------------------------- the floor of memory

BLOCK, NODE, LINE_BUFFER = 16384, 3 * 8, 1024   # the memory file's blocks, a list node, the viewer's line buffer


def viewer_strings(path):
    """The size of a file and the lengths of the strings that the viewer
    keeps of it, as its reads deliver them (none of the benchmark's files
    holds a NUL): up to and with a line feed, at most the line buffer less
    its NUL, never past the end; at least one."""
    with open(path, "rb") as f:
        data = f.read()
    lengths, at = [], 0
    while True:
        end = data.find(b"\n", at, at + LINE_BUFFER - 1)
        n = end + 1 - at if end >= 0 else min(LINE_BUFFER - 1, len(data) - at)
        lengths.append(n)
        at += n
        if at >= len(data):
            return len(data), lengths


def structures(path):
    """What the structures that the viewer keeps take of a file, in bytes:
    the memory file's blocks, each string's copy (its bytes and a NUL), a
    list node for every block and every string; and what the heap adds to
    the copies to align them as the language asks (to 16 from 16 bytes on,
    to the nodes' 8 below)."""
    size, lengths = viewer_strings(path)
    blocks = size // BLOCK + 1
    copies = sum(n + 1 for n in lengths)
    aligned = sum(-(n + 1) % (16 if n + 1 >= 16 else 8) for n in lengths)
    return {"blocks": blocks * BLOCK, "copies": copies, "nodes": NODE * (blocks + len(lengths)), "alignment": aligned}


# ---------------------------------------------------------------- pty runs

class Session:
    """One program on its own pseudo-terminal, as its controlling terminal."""

    def __init__(self, argv, cwd, env):
        self.master, slave = os.openpty()
        fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", ROWS, COLUMNS, 0, 0))
        name = os.ttyname(slave)
        here = os.getcwd()
        os.chdir(cwd)
        try:
            self.start = time.perf_counter()
            # A new session opening the terminal makes it its controlling one.
            self.pid = os.posix_spawn(argv[0], argv, env, setsid=True, file_actions=[
                (os.POSIX_SPAWN_OPEN, 0, name, os.O_RDWR, 0),
                (os.POSIX_SPAWN_DUP2, 0, 1), (os.POSIX_SPAWN_DUP2, 0, 2)])
        finally:
            os.chdir(here)
        os.close(slave)
        self.output = bytearray()
        self.eof = False
        self.status = None
        self.peak = None
        self.last = None

    def _read(self, timeout):
        """Waits up to timeout seconds for output; returns its arrival time."""
        if self.eof:
            return None
        ready, _, _ = select.select([self.master], [], [], max(timeout, 0))
        if not ready:
            return None
        now = time.perf_counter()
        try:
            data = os.read(self.master, 1 << 16)
        except OSError:
            data = b""
        if not data:
            self.eof = True
            return None
        self.output += data
        self.last = now
        return now

    def until(self, pattern, timeout=120.0):
        """Reads until pattern (bytes or a compiled regex) appears in output
        that arrives from now on; returns the time of the read that
        completed it."""
        if isinstance(pattern, bytes):
            pattern = re.compile(re.escape(pattern))
        mark = len(self.output)
        deadline = time.perf_counter() + timeout
        while True:
            base = max(0, mark - 256)
            if any(m.end() > mark - base for m in pattern.finditer(self.output, base)):
                return self.last
            if self._read(deadline - time.perf_counter()) is None:
                raise TimeoutError(f"{pattern.pattern!r} not seen; end of output: {bytes(self.output[-300:])!r}")

    def burst(self, quiet, first_timeout=0.0):
        """Reads until the program has been quiet for quiet seconds.
        Returns (bytes, time of the last byte); waits first_timeout seconds
        for a first byte when there is none yet."""
        last = self.last
        mark = len(self.output)
        if first_timeout:
            last = self._read(first_timeout)
            if last is None:
                return 0, None
        while (t := self._read(quiet)) is not None:
            last = t
        count = len(self.output) - mark
        return count, last

    def send(self, keys):
        # A program in keypad transmit mode expects the cursor keys in their
        # application form, as a terminal would then send them.
        if keys == b"\x1b[B":
            on, off = self.output.rfind(b"\x1b[?1h"), self.output.rfind(b"\x1b[?1l")
            if on > off:
                keys = b"\x1bOB"
        t = time.perf_counter()
        os.write(self.master, keys)
        return t

    def resident(self):
        """What the program holds in memory now (100 ms after its last
        answer, when read after a burst)."""
        try:
            with open(f"/proc/{self.pid}/status") as status:
                return next(int(line.split()[1]) * 1024 for line in status if line.startswith("VmRSS"))
        except (OSError, StopIteration):
            return None

    def finish(self, keys=(), timeout=30.0):
        """Sends each key in turn, each once the answer to the one before
        has ended, and waits for the program to end. The peak memory is
        read first: only the program's own address space counts, not the
        spawner's that it started in."""
        try:
            with open(f"/proc/{self.pid}/status") as status:
                self.peak = next(int(line.split()[1]) * 1024 for line in status if line.startswith("VmHWM"))
        except (OSError, StopIteration):
            self.peak = None
        for key in keys:
            self.send(key)
            self.burst(0.1, first_timeout=2.0)
        deadline = time.perf_counter() + timeout
        while not self.eof and time.perf_counter() < deadline:
            self._read(deadline - time.perf_counter())
        _, status = os.waitpid(self.pid, 0)
        os.close(self.master)
        self.status = os.waitstatus_to_exitcode(status)
        return self.status


def last_tag(output):
    numbers = [int(m.group(1).replace(b".", b"")) for m in re.finditer(rb"L((?:\d\.)*\d) ", output)]
    return max(numbers) if numbers else None


def tag_pattern(number):
    return re.compile(re.escape(tag(number).encode()))


# ---------------------------------------------------------------- programs

class Program:
    """How to start a program on a file, show its first page, and leave it.
    ready: what its first screen ends with before any key (None: the page
    itself); opener: the key that opens the file (None: it opens at start)."""
    name = ""
    keys = True        # takes PgDn and Down
    esc_leaves = True  # Esc ends the view

    def argv(self, path):
        raise NotImplementedError

    ready = None
    opener = None
    quit = (b"q",)         # from the open file
    quit_after_esc = ()    # from where Esc leads


class Launcher(Program):
    name = "brumvel"
    ready = MENU_MARK
    opener = b"R"
    quit = (ESC, b"E")
    quit_after_esc = (b"E",)

    def __init__(self, binary):
        self.binary = binary

    def argv(self, path):
        return [self.binary]


class Less(Program):
    """less, which folds long lines; with -S it cuts them, as the viewer
    does."""
    esc_leaves = False

    def __init__(self, options=()):
        self.options = list(options)
        self.name = " ".join(["less"] + self.options)

    def argv(self, path):
        return ["/usr/bin/less"] + self.options + [path]


class Dialog(Program):
    name = "dialog"
    quit = (ESC,)

    def argv(self, path):
        return ["/usr/bin/dialog", "--textbox", path, str(ROWS), str(COLUMNS)]


class Whiptail(Program):
    name = "whiptail"
    quit = (ESC,)

    def argv(self, path):
        return ["/usr/bin/whiptail", "--scrolltext", "--textbox", path, str(ROWS), str(COLUMNS)]


class Editor(Program):
    """An editor that loads the whole file: timed to its first page only."""
    keys = False
    esc_leaves = False

    def __init__(self, name, command, quit):
        self.name, self.command, self.quit = name, command, quit

    def argv(self, path):
        return self.command + [path]


class Helper(Program):
    """A load helper: waits for a key, loads, answers."""
    keys = False
    esc_leaves = False
    ready = b"ready"
    opener = b"x"

    def __init__(self, name, binary):
        self.name, self.binary = name, binary

    def argv(self, path):
        return [self.binary, path]


def scratch():
    # An empty home, so that no install record and no settings are found.
    directory = tempfile.mkdtemp(prefix="brumvel-e2e-")
    env = dict(ENV, HOME=directory, WINEPREFIX=directory)
    return directory, env


def start(program, path):
    directory, env = scratch()
    os.symlink(path, os.path.join(directory, "readme.txt"))
    session = Session(program.argv(os.path.join(directory, "readme.txt")), directory, env)
    session.directory = directory
    return session


def calibrate(program, path):
    """The number of the last line that the program's first page shows."""
    session = start(program, path)
    try:
        if program.ready:
            session.until(program.ready)
            session.burst(0.2)
            mark = len(session.output)
            session.send(program.opener)
        else:
            mark = 0
        session.until(re.compile(rb"L(?:\d\.)*\d "))
        session.burst(1.0)
        return last_tag(bytes(session.output[mark:]))
    finally:
        session.finish(program.quit)
        shutil.rmtree(session.directory, ignore_errors=True)


def run(program, path, last_line, presses):
    """One session: open, presses x Down and PgDn, Esc, quit. Returns the
    measures of this run."""
    result = {}
    quit = program.quit
    session = start(program, path)
    try:
        if program.ready:
            session.until(program.ready)
            _, shown = session.burst(0.03)
            result["start"] = shown - session.start
            sent = session.send(program.opener)
        else:
            sent = session.start
        session.until(tag_pattern(last_line) if last_line else re.compile(rb"indexed \d+ lines"))
        _, shown = session.burst(0.03)
        result["open"] = shown - sent
        if program.keys and presses:
            for name, key in (("down", b"\x1b[B"), ("pgdn", PGDN)):
                counts, latencies = [], []
                for _ in range(presses):
                    sent = session.send(key)
                    count, last = session.burst(0.02, first_timeout=0.3)
                    counts.append(count)
                    if last is not None:
                        latencies.append(last - sent)
                result[name + "_bytes"] = statistics.mean(counts)
                if latencies:
                    result[name + "_latency"] = statistics.median(latencies)
        if program.esc_leaves:
            sent = session.send(ESC)
            _, last = session.burst(0.1, first_timeout=5.0)
            if last is not None:
                result["esc"] = last - sent
            result["resident_after_esc"] = session.resident()
            quit = program.quit_after_esc
    finally:
        session.finish(quit)
        shutil.rmtree(session.directory, ignore_errors=True)
    result["rss"] = session.peak
    result["status"] = session.status
    return result


def start_run(argv, marker, quit):
    """Start to the end of the first screen that shows marker."""
    directory, env = scratch()
    session = Session(argv, directory, env)
    session.until(marker)
    _, shown = session.burst(0.03)
    session.finish(quit)
    shutil.rmtree(directory, ignore_errors=True)
    return shown - session.start


MENU_ITEMS = ["I", "Install & Play", "P", "Play, no sound", "R", "Read README", "B", "Read BOOTDISK", "E", "Exit."]


# ---------------------------------------------------------------- report

def median_of(runs, key):
    values = [r[key] for r in runs if r.get(key) is not None]
    return statistics.median(values) if values else None


def ms(seconds):
    return "-" if seconds is None else f"{seconds * 1000:.2f} ms" if seconds < 0.1 else f"{seconds * 1000:.0f} ms"


def mib(value):
    return "-" if value is None else f"{value / MIB:.1f} MiB"


def number(value):
    return "-" if value is None else f"{value:.0f}"


def ratio(ours, theirs):
    return "" if ours is None or theirs is None or theirs == 0 else f" ({ours / theirs:.2f}x)"


def build(directory):
    subprocess.run(["cmake", "-S", ROOT, "-B", directory, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DBRUMVEL_BENCH=ON", "-DBRUMVEL_TESTS=OFF"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", directory, "--target", "brumvel", "brumvel_eager_load",
                    "brumvel_design_floor", "brumvel_design_floor_prepared"], check=True, stdout=subprocess.DEVNULL)
    return (os.path.join(directory, "launcher", "brumvel"),
            os.path.join(directory, "bench", "brumvel_eager_load"),
            os.path.join(directory, "bench", "brumvel_design_floor"),
            os.path.join(directory, "bench", "brumvel_design_floor_prepared"))


def ensure_peers():
    wanted = {"less": "less", "dialog": "dialog", "whiptail": "whiptail", "vim.tiny": "vim-tiny", "nano": "nano"}
    missing = [package for tool, package in wanted.items() if shutil.which(tool, path=ENV["PATH"]) is None]
    if missing:
        sudo = [] if os.geteuid() == 0 else ["sudo"]
        subprocess.run(sudo + ["apt-get", "update", "-qq"], check=True)
        subprocess.run(sudo + ["apt-get", "install", "-y", "-qq"] + missing, check=True,
                       env=dict(os.environ, DEBIAN_FRONTEND="noninteractive"))


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build-bench"), help="build directory")
    parser.add_argument("--data", default=os.path.join(tempfile.gettempdir(), "brumvel-e2e-data"),
                        help="where the generated files are kept between runs")
    parser.add_argument("--runs", type=int, default=3)
    parser.add_argument("--presses", type=int, default=50)
    parser.add_argument("--quick", action="store_true", help="1 run, 5 presses, no 256 MiB file")
    parser.add_argument("--against", metavar="BINARY",
                        help="an earlier build of the launcher, measured beside this one in every round")
    args = parser.parse_args()
    if args.quick:
        args.runs, args.presses = 1, 5

    ensure_peers()
    launcher_binary, limit_binary, floor_binary, prepared_binary = build(os.path.abspath(args.build))
    os.makedirs(args.data, exist_ok=True)
    files = [("200 lines", data_file(args.data, "lines200.txt", 200 * 67, 200)),
             ("10 MiB", data_file(args.data, "mib10.txt", 10 * MIB, round(10 * MIB * LINE_DENSITY))),
             ("64 MiB", data_file(args.data, "mib64.txt", 64 * MIB, 1_000_000)),
             ("skewed lines", skewed_file(args.data, "skewed.txt", 20_000)),
             ("tabbed prose", prose_file(args.data, "prose.txt", 20_000))]
    scaling = [1, 4, 16, 64] + ([] if args.quick else [256])
    scaled = [(s, data_file(args.data, f"mib{s}.txt", s * MIB, round(s * MIB * LINE_DENSITY))) for s in scaling]

    ours = Launcher(launcher_binary)
    earlier = None
    if args.against:
        earlier = Launcher(os.path.abspath(args.against))
        earlier.name = "earlier"
    limit, floor_helper = Helper("limit", limit_binary), Helper("floor", floor_binary)
    prepared = Helper("floor, heap told", prepared_binary)
    helpers = [limit, floor_helper, prepared]
    less_cut = Less(["-S"])
    peers = [Less(), less_cut, Dialog(), Whiptail(),
             Editor("vim.tiny", ["/usr/bin/vim.tiny", "-n", "-i", "NONE"], (b":qa!\r",)),
             Editor("nano", ["/usr/bin/nano", "--ignorercfiles", "--view"], (b"\x18",))]

    print(f"machine: {os.cpu_count()} CPUs, {platform_line()}")
    print(f"terminal: {COLUMNS}x{ROWS} pty, TERM={ENV['TERM']}, medians of {args.runs} runs, "
          f"{args.presses} presses per key\n")

    # Start-up, the programs in turn so that they share the machine's moods;
    # a trivial program on the same kind of terminal is the spawn floor.
    starters = {"trivial program (/bin/echo)": (["/bin/echo", MENU_MARK.decode()], MENU_MARK, ()),
                "dialog --menu": (["/usr/bin/dialog", "--menu", "Choose", "0", "0", "5"] + MENU_ITEMS, b"Exit.", (ESC,)),
                "whiptail --menu": (["/usr/bin/whiptail", "--menu", "Choose", "0", "0", "5"] + MENU_ITEMS, b"Exit.", (ESC,)),
                "brumvel": ([launcher_binary], MENU_MARK, (b"E",))}
    if earlier:
        starters["brumvel, earlier build"] = ([earlier.binary], MENU_MARK, (b"E",))
    # In a new order every round, so that no program always follows the
    # same one.
    shuffler = random.Random(1)
    starts = {name: [] for name in starters}
    for _ in range(max(4 * args.runs, 5)):
        for name, how in shuffler.sample(list(starters.items()), len(starters)):
            starts[name].append(start_run(*how))
    starts = {name: statistics.median(times) for name, times in starts.items()}
    floor, start_ours = starts["trivial program (/bin/echo)"], starts["brumvel"]
    # Each round runs every program once, so that a busy moment of the
    # machine falls on all of them rather than on one program's runs.
    results = {}
    for label, path in files:
        programs = [ours] + ([earlier] if earlier else []) + helpers + peers
        last_lines = {p.name: None if p in helpers else calibrate(p, path) for p in programs}
        for _ in range(args.runs):
            for program in shuffler.sample(programs, len(programs)):
                results.setdefault((label, program.name), []).append(
                    run(program, path, last_lines[program.name], args.presses))

    print("start to the first full menu screen")
    for name, value in starts.items():
        print(f"  {name:<29} {ms(value)}")
    print(f"  brumvel over the floor        {ms(start_ours - floor)}"
          + "".join(f"; {start_ours / v:.2f}x of {n}" for n, v in starts.items() if "--menu" in n))

    measures = [("open, first page shown", "open", ms), ("bytes per Down", "down_bytes", number),
                ("bytes per PgDn", "pgdn_bytes", number), ("latency per Down", "down_latency", ms),
                ("latency per PgDn", "pgdn_latency", ms), ("Esc to the menu / exit", "esc", ms),
                ("peak memory", "rss", mib), ("resident after Esc", "resident_after_esc", mib)]
    for label, path in files:
        print(f"\n{label} ({os.path.getsize(path):,} bytes, {count_lines(path):,} lines)")
        others = ([earlier] if earlier else []) + helpers + peers
        print(f"  {'':<24}{'brumvel':>12}" + "".join(f"{p.name:>22}" for p in others))
        for title, key, show in measures:
            value = median_of(results[label, ours.name], key)
            row = f"  {title:<24}{show(value):>12}"
            for peer in others:
                theirs = median_of(results[label, peer.name], key)
                cell = show(theirs) + ratio(value, theirs) if theirs is not None else "-"
                row += f"{cell:>22}"
            print(row)
    statuses = {r["status"] for label, _ in files for r in results[label, ours.name]}
    print(f"\n  (open: brumvel, limit and floor from the key that opens the file, the others from their start;"
          f" ratios are brumvel's over the peer's; brumvel exit statuses {sorted(statuses)})")

    # Growth with the size.
    print("\nopen time by file size (brumvel from the R key, the helpers from their key)")
    print(f"  {'size':>8}{'lines':>11}{'brumvel':>11}{'ns/byte':>9}{'ns/line':>9}{'floor':>11}{'ratio':>8}"
          f"{'limit':>11}{'ratio':>8}")
    growth = []
    for size, path in scaled:
        lines = count_lines(path)
        last_line = calibrate(ours, path)
        opens = {p.name: [] for p in (ours, floor_helper, limit)}
        for _ in range(args.runs):
            for program in shuffler.sample([ours, floor_helper, limit], 3):
                opens[program.name].append(run(program, path, last_line if program is ours else None, 0)["open"])
        t_ours, t_floor, t_limit = (statistics.median(opens[p.name]) for p in (ours, floor_helper, limit))
        growth.append((size * MIB, lines, t_ours, t_floor, t_limit))
        print(f"  {size:>5} MiB{lines:>11,}{ms(t_ours):>11}{t_ours / (size * MIB) * 1e9:>9.2f}"
              f"{t_ours / lines * 1e9:>9.1f}{ms(t_floor):>11}{t_ours / t_floor:>7.2f}x"
              f"{ms(t_limit):>11}{t_ours / t_limit:>7.2f}x")
    slope_ours, slope_floor, slope_limit = (fit([(g[0], g[k]) for g in growth]) for k in (2, 3, 4))
    per_line = fit([(g[1], g[2]) for g in growth])
    print(f"  least-squares slope: brumvel {slope_ours * 1e9:.2f} ns/byte ({per_line * 1e9:.1f} ns/line), "
          f"floor {slope_floor * 1e9:.2f} ns/byte, limit {slope_limit * 1e9:.2f} ns/byte")

    # What the peak of 64 MiB is made of: the viewer's structures, what
    # the heap adds to align the lines' copies, the process at rest (its
    # peak with the 200-line file), and the rest.
    big, small = results["64 MiB", ours.name], results["200 lines", ours.name]
    rss, baseline = median_of(big, "rss"), median_of(small, "rss")
    parts = structures(dict(files)["64 MiB"])
    kept = parts["blocks"] + parts["copies"] + parts["nodes"]
    print("\npeak memory with 64 MiB open, by what it holds")
    rows = [("the memory file's blocks", parts["blocks"]), ("the lines' copies, NUL included", parts["copies"]),
            ("the list nodes, 24 bytes each (lines and blocks)", parts["nodes"]),
            ("the copies' alignment (16 from 16 bytes on)", parts["alignment"]),
            ("the process at rest (its peak with the 200-line file)", baseline)]
    rows.append(("the rest", rss - sum(size for _, size in rows)))
    for title, size in rows:
        print(f"  {title:<55}{mib(size):>12}")
    print(f"  {'peak':<55}{mib(rss):>12}")

    # Goals.
    big_open, big_limit = median_of(big, "open"), median_of(results["64 MiB", limit.name], "open")
    big_floor = median_of(results["64 MiB", floor_helper.name], "open")
    big_esc = median_of(big, "esc")
    goals = [
        ("start within 1 ms of the spawn floor", start_ours - floor <= 0.001,
         f"{ms(start_ours)} vs floor {ms(floor)}"),
        ("200-line readme shown within 1 ms of the key", median_of(small, "open") <= 0.001,
         f"{ms(median_of(small, 'open'))}"),
        ("64 MiB open at most 1.10x the design's floor", big_open <= 1.10 * big_floor,
         f"{ms(big_open)} vs {ms(big_floor)} ({big_open / big_floor:.2f}x)"),
        ("64 MiB open at most 1.05x the limit", big_open <= 1.05 * big_limit,
         f"{ms(big_open)} vs {ms(big_limit)} ({big_open / big_limit:.2f}x)"),
    ]
    for label in ("10 MiB", "64 MiB", "skewed lines", "tabbed prose"):
        runs = results[label, ours.name]
        less_runs = results[label, less_cut.name]
        for key, title in (("pgdn_bytes", "bytes per PgDn"), ("down_bytes", "bytes per Down")):
            goals.append((f"{title} on {label} no more than {less_cut.name}",
                          median_of(runs, key) <= median_of(less_runs, key),
                          f"{number(median_of(runs, key))} vs {number(median_of(less_runs, key))}"))
    for key in ("down_latency", "pgdn_latency"):
        goals.append((f"{key.replace('_', ' ')} on 64 MiB under 1 ms", median_of(big, key) < 0.001,
                      ms(median_of(big, key))))
    for label, _ in files:
        goals.append((f"Esc on {label} under 40 ms", median_of(results[label, ours.name], "esc") < 0.04,
                      ms(median_of(results[label, ours.name], "esc"))))
    goals.append(("Esc on 64 MiB under 35 ms, the escape wait included", big_esc < 0.035, ms(big_esc)))
    goals.append(("peak memory with 64 MiB open within 8 MiB of the viewer's structures and the process at rest",
                  rss <= kept + baseline + 8 * MIB,
                  f"{mib(rss)} ({rss / (64 * MIB):.3f}x) vs {mib(kept + baseline)}"
                  f" ({(kept + baseline) / (64 * MIB):.3f}x)"))
    # No worse than the earlier build: within 5 %, the spread of medians
    # between runs of one build on this machine.
    if earlier:
        def no_worse(title, ours_value, theirs, show):
            goals.append((f"{title} no worse than the earlier build", ours_value <= 1.05 * theirs,
                          f"{show(ours_value)} vs {show(theirs)}"))
        no_worse("start", start_ours, starts["brumvel, earlier build"], ms)
        for key, title in (("open", "200-line open"), ("esc", "Esc on 200 lines")):
            no_worse(title, median_of(small, key), median_of(results["200 lines", earlier.name], key), ms)
        no_worse("Esc on 64 MiB", median_of(big, "esc"), median_of(results["64 MiB", earlier.name], "esc"), ms)
        no_worse("peak memory with 64 MiB open", rss, median_of(results["64 MiB", earlier.name], "rss"), mib)
    print("\ngoals")
    for title, met, detail in goals:
        print(f"  {'met   ' if met else 'MISSED'} {title}: {detail}")
    return 0 if all(met for _, met, _ in goals) else 1


def fit(points):
    n = len(points)
    mx = sum(x for x, _ in points) / n
    my = sum(y for _, y in points) / n
    return sum((x - mx) * (y - my) for x, y in points) / sum((x - mx) ** 2 for x, _ in points)


def count_lines(path):
    with open(path, "rb") as f:
        return sum(chunk.count(b"\n") for chunk in iter(lambda: f.read(1 << 20), b""))


def platform_line():
    model = ""
    try:
        with open("/proc/cpuinfo") as f:
            model = next((line.split(":", 1)[1].strip() for line in f if line.startswith("model name")), "")
    except OSError:
        pass
    with open("/proc/meminfo") as f:
        memory = int(f.readline().split()[1]) // (1024 * 1024)
    return f"{model}, {memory} GiB, Linux {os.uname().release}"


if __name__ == "__main__":
    sys.exit(main())
