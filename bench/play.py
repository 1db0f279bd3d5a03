#!/usr/bin/env python3
"""The play command's goals: from the key (I, P, or a start with the game
installed) to the DOS program running, within 5 % of DOSBox's own start;
and with a CD image of a 650 MB data track and 60 minutes of raw audio,
within 2 % of a bare DOSBox given the same imgmount.

Runs DOSBox headless on the tests' distribution (the demo's programs, the
game without its wait), in one run: a bare `dosbox -c exit` (start to end),
a bare DOSBox that mounts drive C and runs the game (start to the game
running), and brumvel-play in a pseudo-terminal (the key, or its start, to
the installer or the game running). A DOS program is running once the first
file it makes exists. The settings hold a DOSBox setting, so that every
start checks it against what DOSBox knows; the start to the menu is
measured with that knowledge cached and with DOSBox asked each time.

The CD image: a cue sheet whose data track is an ISO 9660 image of the
distribution's files made 650 MB long, and twelve raw audio tracks of five
minutes each, all sparse (a few hundred KB of the disk); the bare DOSBox
mounts the same cue sheet with imgmount and runs the game from the CD, or
from drive C installed, with the CD mounted, as brumvel-play does.

General MIDI: the same runs of the installer and of the installed game
with the synthesizer the command starts for them and with music = none,
side by side (the installer and the game after it: the synthesizer of
the first run ended before the second). The machine has no sound, so the
real play command reads a stand-in sequencer's client list (with the
kernel's MIDI-through port) and the sound font from files its environment
names (brumvel_play_stand_ins), and FluidSynth itself runs, with its sound
going to /dev/null: DOSBox is given the MIDI-through port and FluidSynth
loads its sound font while DOSBox starts. The goal: under 10 ms more with
it.

Xlib and XRandR: the start of an empty program linked with them and of
one linked with neither, side by side, is what linking them costs each
start of the play command.

Prints the medians and the goals met or missed.

    bench/play.py            # builds into build-bench, then measures
    bench/play.py --runs 3   # fewer runs
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

import e2e

GOAL_RATIO = 1.05  # of a bare DOSBox's start to the same program running
CD_GOAL_RATIO = 1.02  # the same with the large CD image
SYNTHESIZER_GOAL = 0.010  # what starting the synthesizer may add, in seconds
STARTS = 50  # process starts in one measure of a program's start
DATA_TRACK_BYTES = 650 * 1000 * 1000
AUDIO_TRACKS = 12
AUDIO_TRACK_BYTES = 5 * 60 * 75 * 2352  # five minutes of raw CD audio


def build(directory):
    subprocess.run(["cmake", "-S", e2e.ROOT, "-B", directory, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
                    "-DBRUMVEL_TESTS=ON", "-DBRUMVEL_BENCH=ON"], check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", directory, "--target", "brumvel", "brumvel-play", "test_dos_programs",
                    "brumvel_play_stand_ins", "brumvel_bench_x_linked", "brumvel_bench_unlinked"],
                   check=True, stdout=subprocess.DEVNULL)


def wait_for(path, session=None, timeout=30.0):
    """The time at which path first exists, looked for every 0.5 ms; the
    session's output is read meanwhile, so that it never blocks."""
    deadline = time.perf_counter() + timeout
    while not os.path.exists(path):
        if time.perf_counter() > deadline:
            raise TimeoutError(f"{path} never appeared")
        if session is not None:
            session._read(0)
        time.sleep(0.0005)
    return time.perf_counter()


class Scratch:
    """A prefix whose drive C is drive_c, a home that DOSBox may write (its
    own configuration, which brumvel-play then gives it too), the tests'
    distribution directory with a DOSBox setting."""

    def __init__(self, build_dir):
        self.root = tempfile.mkdtemp(prefix="brumvel-play-bench-")
        self.drive_c = os.path.join(self.root, "drive_c")
        os.makedirs(os.path.join(self.root, "prefix", "dosdevices"))
        os.makedirs(os.path.join(self.root, "home"))
        os.makedirs(self.drive_c)
        os.symlink(self.drive_c, os.path.join(self.root, "prefix", "dosdevices", "c:"))
        self.distribution = os.path.join(self.root, "dist")
        shutil.copytree(os.path.join(build_dir, "tests", "dos", "distribution"), self.distribution)
        with open(os.path.join(self.distribution, "brumvel-play.conf"), "a") as settings:
            settings.write("dosbox.cpu.core = auto\n")
        self.env = dict(e2e.ENV, HOME=os.path.join(self.root, "home"), WINEPREFIX=os.path.join(self.root, "prefix"),
                        SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy",
                        BRUMVEL_LAUNCHER=os.path.join(build_dir, "launcher", "brumvel"))

    def with_synthesizer(self, fluidsynth, sound_font, music):
        """The environment of the stand-ins' play command: a sequencer with
        the MIDI-through port, the real FluidSynth on PATH with its sound
        to /dev/null, DOSBox's sound driver one that is not SDL's dummy
        (it fails here, and DOSBox plays on without sound); music auto or
        none, by the user's settings file."""
        synthesizer = os.path.join(self.root, "synthesizer")
        if not os.path.exists(synthesizer):
            os.makedirs(synthesizer)
            with open(os.path.join(self.root, "clients"), "w") as clients:
                clients.write('Client  14 : "Midi Through" [Kernel]\n'
                              '  Port   0 : "Midi Through Port-0" (RWe-)\n')
            wrapper = os.path.join(synthesizer, "fluidsynth")
            with open(wrapper, "w") as script:
                script.write(f"#!/bin/sh\n: > '{self.root}/synthesizer-started'\n"
                             f"exec {fluidsynth} \"$@\" -a file -o audio.file.name=/dev/null\n")
            os.chmod(wrapper, 0o755)
            for setting in ("auto", "none"):
                os.makedirs(os.path.join(self.root, setting, "brumvel"))
                with open(os.path.join(self.root, setting, "brumvel", "brumvel-play.conf"), "w") as settings:
                    settings.write(f"music = {setting}\n")
        return dict(self.env, PATH=synthesizer + ":" + self.env.get("PATH", "/usr/bin:/bin"),
                    STAND_IN_SEQUENCER_CLIENTS=os.path.join(self.root, "clients"), STAND_IN_SOUND_FONT=sound_font,
                    SDL_AUDIODRIVER="alsa", PULSE_SERVER="", XDG_CONFIG_HOME=os.path.join(self.root, music))

    def make_cd(self):
        """The large CD image, BENCH.CUE, beside the distribution's files."""
        files = os.path.join(self.root, "cd-files")
        shutil.copytree(self.distribution, files)
        data = os.path.join(self.distribution, "DATA.ISO")
        subprocess.run(["genisoimage", "-quiet", "-V", "BENCH", "-o", data, files], check=True)
        os.truncate(data, DATA_TRACK_BYTES)
        sheet = 'FILE "DATA.ISO" BINARY\n  TRACK 01 MODE1/2048\n    INDEX 01 00:00:00\n'
        for n in range(AUDIO_TRACKS):
            name = f"AUDIO{n + 1:02}.BIN"
            with open(os.path.join(self.distribution, name), "wb") as track:
                track.truncate(AUDIO_TRACK_BYTES)
            sheet += f'FILE "{name}" BINARY\n  TRACK {n + 2:02} AUDIO\n    INDEX 01 00:00:00\n'
        with open(os.path.join(self.distribution, "BENCH.CUE"), "w") as cue:
            cue.write(sheet)
        self.cue = os.path.join(self.distribution, "BENCH.CUE")
        self.cd_distribution = os.path.join(self.root, "cd-dist")
        os.makedirs(self.cd_distribution)
        with open(os.path.join(self.distribution, "brumvel-play.conf")) as settings:
            text = settings.read()
        with open(os.path.join(self.cd_distribution, "brumvel-play.conf"), "w") as settings:
            settings.write(text + f"cdrom = {self.cue}\n")
        for name in ("readme.txt", "bootdisk.txt"):
            shutil.copy(os.path.join(self.distribution, name), self.cd_distribution)

    def path(self, dos_name):
        return os.path.join(self.drive_c, *dos_name.split("\\"))

    def uninstall(self):
        shutil.rmtree(self.path("GAMES"), ignore_errors=True)
        for name in ("BRUMVEL.DIR", "PLAYED.TXT"):
            if os.path.exists(self.path(name)):
                os.remove(self.path(name))

    def install(self):
        os.makedirs(self.path("GAMES\\BRUMVEL"), exist_ok=True)
        shutil.copy(os.path.join(self.distribution, "GAME.COM"), self.path("GAMES\\BRUMVEL"))
        with open(self.path("BRUMVEL.DIR"), "wb") as record:
            record.write(b"C:\\GAMES\\BRUMVEL".ljust(67, b"\0"))


def bare_exit(dosbox, scratch):
    start = time.perf_counter()
    subprocess.run([dosbox, "-c", "exit"], env=scratch.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   check=True)
    return time.perf_counter() - start


def bare_game(dosbox, scratch):
    scratch.install()
    start = time.perf_counter()
    process = subprocess.Popen([dosbox, "-c", f"mount c {scratch.drive_c}", "-c", "C:", "-c", "cd \\GAMES\\BRUMVEL",
                                "-c", "GAME.COM", "-c", "exit"],
                               env=scratch.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    running = wait_for(scratch.path("PLAYED.TXT"))
    process.wait()
    scratch.uninstall()
    return running - start


def bare_cd_game(dosbox, scratch, installed):
    """The large image mounted as brumvel-play mounts it: the game run from
    the CD, or installed on drive C with the CD mounted."""
    scratch.install()
    place = ["-c", "C:", "-c", "cd \\GAMES\\BRUMVEL"] if installed else ["-c", "D:"]
    start = time.perf_counter()
    process = subprocess.Popen([dosbox, "-c", f"mount c {scratch.drive_c}", "-c", f"imgmount d {scratch.cue} -t iso",
                                *place, "-c", "GAME.COM", "-c", "exit"],
                               env=scratch.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    running = wait_for(scratch.path("PLAYED.TXT"))
    process.wait()
    scratch.uninstall()
    return running - start


def play(program, scratch, key, first_file, distribution=None, env=None):
    """From the key to the DOS program's first file; without a key, from
    the start of brumvel-play."""
    if key is None:
        scratch.install()
    session = e2e.Session([program], distribution or scratch.distribution, env or scratch.env)
    start = session.start
    if key is not None:
        session.until(e2e.MENU_MARK)
        start = session.send(key)
    running = wait_for(scratch.path(first_file), session)
    session.finish()
    scratch.uninstall()
    if session.status != 0:
        raise RuntimeError(f"brumvel-play ended with {session.status}: {bytes(session.output[-300:])!r}")
    return running - start


def menu(program, scratch, cached):
    """From the start of brumvel-play to its menu, what DOSBox knows
    cached or asked of it."""
    if not cached:
        shutil.rmtree(os.path.join(scratch.env["HOME"], ".cache"), ignore_errors=True)
    session = e2e.Session([program], scratch.distribution, scratch.env)
    shown = session.until(e2e.MENU_MARK)
    session.send(b"E")
    session.finish()
    return shown - session.start


def play_music(program, scratch, key, first_file, env):
    """play(), and that the synthesizer was started for music = auto
    alone."""
    started = os.path.join(scratch.root, "synthesizer-started")
    took = play(program, scratch, key, first_file, env=env)
    if os.path.exists(started) != env["XDG_CONFIG_HOME"].endswith("auto"):
        raise RuntimeError(f"the synthesizer was {'' if os.path.exists(started) else 'not '}started with "
                           f"{env['XDG_CONFIG_HOME']}")
    if os.path.exists(started):
        os.remove(started)
    return took


def starts(program, scratch):
    """A start of the program to its end, the mean of STARTS."""
    start = time.perf_counter()
    for _ in range(STARTS):
        subprocess.run([program], env=scratch.env, check=True)
    return (time.perf_counter() - start) / STARTS


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--runs", type=int, default=11)
    parser.add_argument("--build", default=os.path.join(e2e.ROOT, "build-bench"))
    args = parser.parse_args()
    dosbox = shutil.which("dosbox")
    if dosbox is None:
        print("dosbox is not installed (Debian package dosbox)", file=sys.stderr)
        return 2
    build(args.build)
    program = os.path.join(args.build, "play", "brumvel-play")
    stand_ins = os.path.join(args.build, "tests", "brumvel_play_stand_ins")
    x_linked = os.path.join(args.build, "bench", "brumvel_bench_x_linked")
    unlinked = os.path.join(args.build, "bench", "brumvel_bench_unlinked")
    fluidsynth = shutil.which("fluidsynth")
    sound_font = next((font for font in ("/usr/share/sounds/sf2/default-GM.sf2", "/usr/share/sounds/sf2/FluidR3_GM.sf2")
                       if os.path.exists(font)), None)
    scratch = Scratch(args.build)

    try:
        scratch.make_cd()
        bare_exit(dosbox, scratch)  # DOSBox writes its configuration into the scratch home once
        # Each with whether the goal holds it: one DOSBox start each, but
        # the whole cycle, which starts DOSBox twice.
        measures = [
            ("brumvel-play, start to the menu, DOSBox's keys cached", lambda: menu(program, scratch, True), False),
            ("brumvel-play, start to the menu, DOSBox asked", lambda: menu(program, scratch, False), False),
            ("bare dosbox -c exit, start to end", lambda: bare_exit(dosbox, scratch), False),
            ("bare dosbox, start to the game running", lambda: bare_game(dosbox, scratch), False),
            ("brumvel-play, I to the installer running", lambda: play(program, scratch, b"I", "GAMES"), True),
            ("brumvel-play, I to the installed game running", lambda: play(program, scratch, b"I", "PLAYED.TXT"),
             False),
            ("brumvel-play, P to the game running", lambda: play(program, scratch, b"P", "PLAYED.TXT"), True),
            ("brumvel-play, start to the installed game running", lambda: play(program, scratch, None, "PLAYED.TXT"),
             True),
            ("bare dosbox, the large CD image, start to the game running on it",
             lambda: bare_cd_game(dosbox, scratch, False), False),
            ("brumvel-play, the large CD image, P to the game running on it",
             lambda: play(program, scratch, b"P", "PLAYED.TXT", scratch.cd_distribution), "cd"),
            ("bare dosbox, the large CD image, start to the installed game running",
             lambda: bare_cd_game(dosbox, scratch, True), False),
            ("brumvel-play, the large CD image, start to the installed game running",
             lambda: play(program, scratch, None, "PLAYED.TXT", scratch.cd_distribution), "cd installed"),
            ("empty program linked with Xlib and XRandR, start to end", lambda: starts(x_linked, scratch), False),
            ("empty program linked with neither, start to end", lambda: starts(unlinked, scratch), False),
        ]
        synthesizer_pairs = []
        if fluidsynth is None or sound_font is None:
            print("fluidsynth or fluid-soundfont-gm is not installed: the synthesizer is not measured",
                  file=sys.stderr)
        else:
            # Each with whether the goal holds it: from a key to a program,
            # not the whole cycle, whose second run waits for the first's
            # synthesizer to end.
            for what, key, first_file, goal in (("I to the installer running", b"I", "GAMES", True),
                                                 ("I to the installed game running", b"I", "PLAYED.TXT", False),
                                                 ("start to the installed game running", None, "PLAYED.TXT", True)):
                pair = [goal]
                for music, said in (("auto", "FluidSynth started"), ("none", "music = none")):
                    title = f"stand-ins' brumvel-play, {what}, {said}"
                    pair.append(title)
                    measures.append((title, lambda key=key, first_file=first_file, music=music: play_music(
                        stand_ins, scratch, key, first_file,
                        scratch.with_synthesizer(fluidsynth, sound_font, music)), False))
                synthesizer_pairs.append(pair)

        # Interleaved, so that a slow moment of the machine falls on all alike.
        times = {title: [] for title, _, _ in measures}
        for _ in range(args.runs):
            for title, measure, _ in measures:
                times[title].append(measure())
    finally:
        shutil.rmtree(scratch.root, ignore_errors=True)
    medians = {title: statistics.median(values) for title, values in times.items()}
    print(f"medians of {args.runs} runs, DOSBox headless; {e2e.platform_line()}")
    for title, value in medians.items():
        print(f"  {title:82} {value * 1000:8.2f} ms")
    x_cost = medians["empty program linked with Xlib and XRandR, start to end"] - \
        medians["empty program linked with neither, start to end"]
    print(f"  linking Xlib and XRandR costs each start {x_cost * 1000:.2f} ms")
    # Each goal's bare DOSBox and its ratio.
    peers = {
        True: ("bare dosbox, start to the game running", GOAL_RATIO),
        "cd": ("bare dosbox, the large CD image, start to the game running on it", CD_GOAL_RATIO),
        "cd installed": ("bare dosbox, the large CD image, start to the installed game running", CD_GOAL_RATIO),
    }
    met = True
    for title, _, goal in measures:
        if goal:
            peer, ratio = peers[goal]
            limit = medians[peer] * ratio
            ok = medians[title] <= limit
            met = met and ok
            print(f"  {'met   ' if ok else 'MISSED'} {title}: {medians[title] * 1000:.1f} ms, "
                  f"goal {limit * 1000:.1f} ms ({peer}, + {round((ratio - 1) * 100)} %)")
    for goal, with_it, without in synthesizer_pairs:
        added = medians[with_it] - medians[without]
        ok = added < SYNTHESIZER_GOAL
        met = met and (ok or not goal)
        verdict = ("met   " if ok else "MISSED") if goal else "      "
        print(f"  {verdict} {with_it}: {added * 1000:+.1f} ms over {without}"
              f"{f', goal under {SYNTHESIZER_GOAL * 1000:.0f} ms' if goal else ''}")
    return 0 if met else 1


if __name__ == "__main__":
    sys.exit(main())
