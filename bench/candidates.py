#!/usr/bin/env python3
"""Candidates for the heap side by side: the start to the menu, and a
file's open, Esc, the peak memory and what stays resident after Esc, for
each launcher given, beside the limit, every round in a new order, as
bench/e2e.py times them; the file is the 64 MiB one, or with --small the
200-line one.

    bench/candidates.py --runs 7 [--small] NAME=COMMAND...

A COMMAND is split on blanks; settings of the environment go before the
program, as env takes them:

    bench/candidates.py new=build-bench/launcher/brumvel \\
        'no-delay=/usr/bin/env MIMALLOC_DECOMMIT_DELAY=0 build-bench/launcher/brumvel'
"""

import argparse
import os
import random
import statistics
import tempfile

import e2e


class Candidate(e2e.Launcher):
    def __init__(self, name, command):
        super().__init__(command[-1])
        self.name, self.command = name, command

    def argv(self, path):
        return self.command


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(e2e.ROOT, "build-bench"), help="build directory")
    parser.add_argument("--data", default=os.path.join(tempfile.gettempdir(), "brumvel-e2e-data"))
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--small", action="store_true", help="the 200-line file")
    parser.add_argument("candidates", nargs="+", metavar="NAME=COMMAND")
    args = parser.parse_args()
    _, limit_binary, _, _ = e2e.build(os.path.abspath(args.build))
    os.makedirs(args.data, exist_ok=True)
    path = (e2e.data_file(args.data, "lines200.txt", 200 * 67, 200) if args.small
            else e2e.data_file(args.data, "mib64.txt", 64 * e2e.MIB, 1_000_000))
    programs = []
    for given in args.candidates:
        name, command = given.split("=", 1)
        words = command.split()
        words[0] = os.path.abspath(words[0])
        words[-1] = os.path.abspath(words[-1])
        programs.append(Candidate(name, words))
    limit = e2e.Helper("limit", limit_binary)
    last_lines = {p.name: e2e.calibrate(p, path) for p in programs}
    results = {p.name: [] for p in programs + [limit]}
    starts = {p.name: [] for p in programs}
    shuffler = random.Random(1)
    for _ in range(args.runs):
        for program in shuffler.sample(programs + [limit], len(programs) + 1):
            results[program.name].append(e2e.run(program, path, last_lines.get(program.name), 0))
            if program is not limit:
                starts[program.name].append(e2e.start_run(program.command, e2e.MENU_MARK, (b"E",)))
    limit_open = e2e.median_of(results["limit"], "open")
    print(f"{os.path.basename(path)}, medians of {args.runs} rounds; limit {e2e.ms(limit_open)}")
    print(f"  {'':<16}{'start':>10}{'open':>10}{'of limit':>10}{'Esc':>10}{'peak':>12}{'after Esc':>12}"
          f"{'statuses':>10}")
    for program in programs:
        runs = results[program.name]
        value = {key: e2e.median_of(runs, key) for key in ("open", "esc", "rss", "resident_after_esc")}
        statuses = sorted({r["status"] for r in runs})
        print(f"  {program.name:<16}{e2e.ms(statistics.median(starts[program.name])):>10}{e2e.ms(value['open']):>10}{value['open'] / limit_open:>9.2f}x"
              f"{e2e.ms(value['esc']):>10}{e2e.mib(value['rss']):>12}{e2e.mib(value['resident_after_esc']):>12}"
              f"{str(statuses):>10}")
    spread = {p.name: [round(r["open"] * 1000, 1) for r in results[p.name]] for p in programs + [limit]}
    print("  opens, ms:", spread)
    return 0


if __name__ == "__main__":
    raise SystemExit(main())
