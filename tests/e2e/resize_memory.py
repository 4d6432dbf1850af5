#!/usr/bin/env python3
"""Puts the real game through what a player who leaves it open all evening does to its window,
under a window manager (openbox) on a 1920x1080 screen, and reads its resident memory (VmRSS)
between spells: resizes to any size from the smallest to past the screen, full screen and back,
minimised and restored, moved, and played a little in between. Each spell ends with the window
back at its own size.

    python3 tests/e2e/resize_memory.py [--spell SECONDS] [--spells N] [--report] path/to/morvinox

By default six spells of 5 s each. It judges the level memory settles at, not one reading against
the next: a reading moves by a tenth or more with what the machine is doing beside the game (a
spell under load may end with the view drawn smaller, and its texture held). It fails when the
later half of the spells leaves memory more than 10 % over where the first half left it (the
median of each half), which a leak of a few per cent a spell passes, or when memory back at the
window's own size settles more than 15 % over what it was before the first spell. --report only
prints the figures (bench/resize_memory.sh).

Needs Xvfb, openbox, xdotool, xprop and xwininfo (x11-utils).
"""

import argparse
import os
import random
import shutil
import statistics
import sys
import tempfile
import time

from harness import Desktop, Failure, Game, check, let_play, wait_for, within

SCREEN = (1920, 1080)  # under a window manager
OWN_SIZE = (1280, 720)  # where the game opens on this screen, and where each spell ends
# Generous: after its first spell the game settles within a few per cent (a shader the driver builds
# for a view drawn smaller for the first time, the allocator's pages), where fonts of every size
# made to be kept added 25 % a spell, and back at its own size the game held 80 % more than before.
LATER_SPELLS_GROWTH = 0.10
BACK_AT_OWN_SIZE = 0.15


def resident_kib(game):
    with open("/proc/%d/status" % game.process.pid) as status:
        for line in status:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise Failure("no VmRSS for the game")


def settled_resident_kib(game, readings=16):
    """VmRSS once it has held within 1 % over three readings, half a second of the game's time
    apart; or the last of `readings` where it never does."""
    read = []
    for _ in range(readings):
        read.append(resident_kib(game))
        last = read[-3:]
        if len(last) == 3 and max(last) <= min(last) * 1.01:
            break
        let_play(game, 0.5)
    return read[-1]


def wait_for_size(game, size, what):
    wait_for(lambda: "%s: the window %dx%d (it is %s)" % ((what,) + size + (game.geometry()[2:],)),
             lambda: game.geometry()[2:] == size, game, interval=0.05)


class Player:
    def __init__(self, game, seed):
        self.game, self.desktop, self.random = game, game.desktop, random.Random(seed)

    def xdotool(self, *arguments):
        self.desktop.xdotool(*arguments)

    def focus(self):
        self.game.focus()

    def resize(self):
        # From under the smallest the game allows (the window manager holds it there) to past
        # the screen; any shape.
        w, h = self.random.randint(500, 2300), self.random.randint(300, 1300)
        self.xdotool("windowsize", self.game.window, w, h)

    def toggle_fullscreen(self):
        self.focus()
        self.xdotool("key", "F11")
        time.sleep(self.random.uniform(0.2, 0.6))
        self.xdotool("key", "F11")

    def minimise_and_restore(self):
        self.xdotool("windowminimize", "--sync", self.game.window)
        time.sleep(self.random.uniform(0.1, 0.4))
        self.focus()

    def move(self):
        self.xdotool("windowmove", self.game.window, self.random.randint(0, 900), self.random.randint(0, 500))

    def play(self):
        self.focus()
        self.xdotool("mousemove_relative", "--", self.random.randint(-200, 200), self.random.randint(-40, 40))
        self.xdotool("click", "1")

    def spell(self, seconds):
        """A storm of what a player does to the window, `seconds` long on the clock, its steps
        coming as fast as a player's hands (the pauses between them are the storm's pace, not
        waits for the game)."""
        steps = [self.resize] * 6 + [self.toggle_fullscreen, self.minimise_and_restore, self.move, self.play]
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            self.random.choice(steps)()
            time.sleep(self.random.uniform(0.05, 0.25))
            self.game.alive()
        self.back_at_own_size()

    def fullscreen(self):
        return "_NET_WM_STATE_FULLSCREEN" in self.desktop.run("xprop", "-id", self.game.window, "_NET_WM_STATE")

    def out_of_full_screen(self):
        """Where a toggle's second press came before the first was done, the window stays full
        screen: F11 again, until it is not."""
        if not self.fullscreen():
            return True
        self.xdotool("key", "F11")
        return within(lambda: not self.fullscreen(), self.game, 2)

    def back_at_own_size(self):
        self.focus()
        wait_for("the window out of full screen", self.out_of_full_screen, self.game, interval=0)
        self.xdotool("windowsize", self.game.window, *OWN_SIZE)
        wait_for_size(self.game, OWN_SIZE, "back at its own size")
        let_play(self.game, 1)  # frames at that size, and whatever the game lets go after them


def run(binary, spell_seconds, spells, out):
    desktop = Desktop(SCREEN, out, window_manager=True, work_area=(0, 0) + SCREEN)
    game = None
    try:
        game = Game(binary, desktop, out, "resizes")
        game.first_frame()
        wait_for_size(game, OWN_SIZE, "at start")
        let_play(game, 2)  # the first frames, the banner's typeface, the audio device
        figures = [settled_resident_kib(game)]
        player = Player(game, 20261217)
        for _ in range(spells):
            player.spell(spell_seconds)
            figures.append(settled_resident_kib(game))
        check(game.process.poll() is None, "the game exited with status %s" % game.process.returncode)
        return figures
    finally:
        if game:
            game.stop()
        desktop.stop()


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--spell", type=float, default=5, help="seconds of each spell")
    parser.add_argument("--spells", type=int, default=6, help="at least 4 to judge")
    parser.add_argument("--report", action="store_true", help="print the figures, judge nothing")
    parser.add_argument("binary")
    arguments = parser.parse_args()
    for tool in ("Xvfb", "openbox", "xdotool", "xprop", "xwininfo"):
        if not shutil.which(tool):
            sys.exit("FAIL: %s is not installed" % tool)
    out = tempfile.mkdtemp(prefix="mvx-resize-memory-")
    try:
        figures = run(os.path.abspath(arguments.binary), arguments.spell, max(1, arguments.spells), out)
    except Failure as failure:
        sys.exit("FAIL: %s (logs: %s)" % (failure, out))
    print("VmRSS at start and after each spell of %.0f s, back at %dx%d: %s MiB"
          % ((arguments.spell,) + OWN_SIZE + (", ".join("%.1f" % (kib / 1024) for kib in figures),)))
    shutil.rmtree(out, ignore_errors=True)
    if arguments.report:
        return
    if arguments.spells < 4:
        sys.exit("FAIL: at least 4 spells are needed to judge where memory settles")
    start, after = figures[0], figures[1:]
    half = (len(after) + 1) // 2
    early, late = statistics.median(after[:half]), statistics.median(after[-half:])
    failed = False
    if late > early * (1 + LATER_SPELLS_GROWTH):
        failed = True
        print("FAIL: the later spells left %.0f %% more than the first ones (medians %.1f and %.1f MiB)"
              % ((late / early - 1) * 100, late / 1024, early / 1024), file=sys.stderr)
    if late > start * (1 + BACK_AT_OWN_SIZE):
        failed = True
        print("FAIL: back at its own size it settles %.0f %% over what it held before the first spell"
              % ((late / start - 1) * 100), file=sys.stderr)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
