#!/usr/bin/env python3
"""Opens the real game at desks a player has, each on an X display of its own, and looks from
outside at where its window goes and what the keys do:

- two monitors on one X screen, as RandR reports them (a 1920x1080 monitor and a 1366x768 laptop
  screen beside it or below it, set up with xrandr --setmonitor as RandR 1.5 reports a desktop of
  two outputs), under openbox and on a bare X server: the window opens wholly on the monitor the
  pointer is on, frame and all; F11 and Alt+Enter cover that monitor alone and come back to where
  the window was; moved to the other monitor, it goes full screen there;
- monitors that change while it runs: the laptop's screen gone (a lid closed) leaves the window,
  windowed or full screen, wholly on the monitor that remains; made smaller, its window is made to
  fit it;
- keyboards of other layouts (setxkbmap, keys pressed by their key codes through XTest, as a hand
  presses them): the four keys at W A S D's places walk on AZERTY, QWERTZ and Dvorak, and a key
  elsewhere that prints W does not; a layout changed while the game runs counts at once; R
  restarts by the letter printed on it.

    python3 tests/e2e/desks.py path/to/morvinox

Needs Xvfb, openbox, xdotool, xrandr and xrdb (x11-xserver-utils), setxkbmap (x11-xkb-utils),
xprop and xwininfo (x11-utils), ImageMagick and tesseract-ocr. On failure it keeps its screenshots
in a folder that it names.
"""

import os
import re
import shutil
import sys
import tempfile
import time

from harness import Desktop, Failure, Game, check, let_play, wait_for
from pictures import TURNED, field_changes, field_moves, flashed, is_banner_red, save

MONITOR = (0, 0, 1920, 1080)


class Desk:
    def __init__(self, name, laptop, window_manager):
        self.name, self.laptop, self.window_manager = name, laptop, window_manager
        right = max(MONITOR[0] + MONITOR[2], laptop[0] + laptop[2])
        bottom = max(MONITOR[1] + MONITOR[3], laptop[1] + laptop[3])
        self.size = (right, bottom)


DESKS = [
    Desk("a laptop beside the monitor, under a window manager", (1920, 0, 1366, 768), True),
    Desk("a laptop beside the monitor, on a bare X server", (1920, 0, 1366, 768), False),
    Desk("a laptop below the monitor, under a window manager", (0, 1080, 1366, 768), True),
    Desk("a laptop below the monitor, on a bare X server", (0, 1080, 1366, 768), False),
]


def set_monitor(desktop, name, area, output="none"):
    x, y, w, h = area
    # Millimetres of a 96 dpi screen; RandR wants some.
    desktop.run("xrandr", "--setmonitor", name, "%d/%dx%d/%d+%d+%d" % (w, w * 254 // 960, h, h * 254 // 960, x, y),
                output)


def monitors(desktop):
    found = []
    for line in desktop.run("xrandr", "--listmonitors").splitlines()[1:]:
        geometry = line.split()[2]
        size, x, y = geometry.split("+")
        w, h = (int(part.split("/")[0]) for part in size.split("x"))
        found.append((int(x), int(y), w, h))
    return found


def make_desk(desk, out):
    desktop = Desktop(desk.size, out, window_manager=desk.window_manager, work_area=(0, 0) + desk.size)
    # The screen's own output becomes the monitor, and the laptop's screen is one more.
    set_monitor(desktop, "monitor", MONITOR, "screen")
    set_monitor(desktop, "laptop", desk.laptop)
    check(sorted(monitors(desktop)) == sorted([MONITOR, desk.laptop]), "RandR reports %s" % monitors(desktop))
    return desktop


def outer(game):
    """The window with the frame round it: x, y, width, height."""
    x, y, w, h = game.geometry()
    left, right, top, bottom = game.frame_extents()
    return x - left, y - top, w + left + right, h + top + bottom


def inside(rect, area):
    x, y, w, h = rect
    ax, ay, aw, ah = area
    return x >= ax and y >= ay and x + w <= ax + aw and y + h <= ay + ah


def settled(game, what, condition):
    """The window's place once `condition` holds of it and it has held still while the game played
    on a moment: a window manager may move a window in steps, and the game move it again after."""
    def still():
        first = game.geometry()
        if not condition(first):
            return None
        let_play(game, 0.3)
        return first == game.geometry() and first

    return wait_for(lambda: "%s (the window is at %s, framed by %s)" % (what, game.geometry(), game.frame_extents()),
                    still, game, interval=0)


def started(binary, desktop, out, name, pointer):
    """A game started with the pointer at `pointer`, once its first frame shows in its window."""
    desktop.xdotool("mousemove", *pointer)
    game = Game(binary, desktop, out, name)
    game.first_frame()
    place = settled(game, "the window opens", lambda p: p[2] > 0)
    game.focus()
    return game, place


def full_screen_and_back(game, key, monitor, place):
    game.key(key)
    settled(game, "%s covers the monitor %s" % (key, monitor), lambda p: p == monitor)
    game.key(key)
    settled(game, "%s again brings it back to %s" % (key, place), lambda p: p == place)


def check_desk(binary, desk, out):
    desktop = make_desk(desk, out)
    try:
        laptop_middle = (desk.laptop[0] + desk.laptop[2] // 2, desk.laptop[1] + desk.laptop[3] // 2)
        game, place = started(binary, desktop, out, "window", laptop_middle)
        check(inside(outer(game), desk.laptop), "the window %s, frame and all, is not wholly on the laptop's screen %s"
              % (outer(game), desk.laptop))
        check(place[2:] == (1280, 720), "the window is %dx%d, where the laptop's screen has room for 1280x720"
              % place[2:])
        for key in ("F11", "alt+Return"):
            full_screen_and_back(game, key, desk.laptop, place)
        # Moved to the other monitor, it goes full screen there.
        game.desktop.xdotool("windowmove", game.window, MONITOR[0] + 100, MONITOR[1] + 100)
        moved = settled(game, "the window moved onto the monitor", lambda p: inside(p, MONITOR))
        full_screen_and_back(game, "F11", MONITOR, moved)

        # The laptop's lid closed with the window on it, and opened again: it stays wholly on the
        # monitor that remains.
        game.desktop.xdotool("windowmove", game.window, desk.laptop[0], desk.laptop[1])
        settled(game, "the window moved back onto the laptop", lambda p: inside(p, desk.laptop))
        desktop.run("xrandr", "--delmonitor", "laptop")
        settled(game, "the laptop's screen gone, the window wholly on the monitor",
                lambda p: inside(outer(game), MONITOR))

        # Full screen on the laptop, the lid closed: it covers the monitor that remains, and comes back
        # from full screen onto it. The lid is opened only a moment before, and closed again as soon
        # as the window covers the laptop's screen: the game, which looks at the monitors once a
        # second, may never have seen the laptop's screen come back.
        set_monitor(desktop, "laptop", desk.laptop)
        game.desktop.xdotool("windowmove", game.window, desk.laptop[0], desk.laptop[1])
        wait_for("the window moved back onto the laptop", lambda: inside(game.geometry(), desk.laptop), game,
                 interval=0.01)
        game.key("F11")
        wait_for("F11 covers the laptop's screen", lambda: game.geometry() == desk.laptop, game, interval=0.01)
        desktop.run("xrandr", "--delmonitor", "laptop")
        settled(game, "the laptop's screen gone, full screen on the monitor", lambda p: p == MONITOR)
        game.key("F11")
        settled(game, "back from full screen, wholly on the monitor", lambda p: inside(outer(game), MONITOR))

        # A smaller screen for the laptop, with the window on it: it is made to fit.
        set_monitor(desktop, "laptop", desk.laptop)
        game.desktop.xdotool("windowmove", game.window, desk.laptop[0], desk.laptop[1])
        settled(game, "the window moved back onto the laptop", lambda p: inside(p, desk.laptop))
        smaller = desk.laptop[:2] + (1024, 600)
        desktop.run("xrandr", "--delmonitor", "laptop")
        set_monitor(desktop, "laptop", smaller)
        settled(game, "the laptop's screen made 1024x600, the window fits it",
                lambda p: inside(outer(game), smaller) or inside(outer(game), MONITOR))
        game.finish()
    finally:
        desktop.stop()


# --- Keyboards --------------------------------------------------------------------------------

# X key codes (evdev) of the keys at W, A, S and D's places on a US keyboard.
W_PLACE, A_PLACE, S_PLACE, D_PLACE = 25, 38, 39, 40
# Where AZERTY prints W (the US keyboard's Z); where Dvorak prints R and P (the US O and R).
AZERTY_W, DVORAK_R, DVORAK_P = 52, 32, 27


def view(game, place):
    """The screen past the red flash of a strike, which tints the field for a tenth of a second."""
    return wait_for("a view without the red flash", lambda: (lambda f: not flashed(f, place) and f)(game.shot()), game,
                    interval=0)


def walks(game, place, keycode):
    """Whether holding the key at `keycode` walks: the field's tiles move under the player between
    screenshots taken while it is held, where no turn of the view does (the mouse stands still). The
    tiles repeat every unit, so a walk of a whole number of units along them would look like none:
    the view is turned off their lines first (`off_the_tiles`), and several screenshots are taken,
    each against the first."""
    game.desktop.xdotool("keydown", str(keycode))
    try:
        frames = [view(game, place) for _ in range(4)]
    finally:
        game.desktop.xdotool("keyup", str(keycode))
    return any(field_moves(frames[0], later, place) >= TURNED for later in frames[1:])


def off_the_tiles(game, place):
    """The view turned some 20 degrees, so that no walk runs along the tiles' lines."""
    before = view(game, place)
    game.desktop.xdotool("mousemove_relative", "--", "167", "0")
    wait_for("the view to turn under the mouse", lambda: field_changes(before, view(game, place), place) >= TURNED,
             game)


def set_layout(desktop, layout, variant=""):
    """A layout, and a variant of it (Dvorak is the US layout's)."""
    desktop.run("setxkbmap", "-layout", layout, "-variant", variant)
    said = desktop.run("setxkbmap", "-query")
    taken = re.search(r"^layout:\s+%s$" % layout, said, re.M) and (
        re.search(r"^variant:\s+%s$" % variant, said, re.M) if variant else "variant:" not in said)
    check(taken, "setxkbmap could not set the X server's layout to %s %s: %s"
          % (layout, variant, " ".join(said.split())))


def expect_walking(game, place, layout, out):
    # Back first, then forward, so that the player ends about where it began, clear of the enemies.
    for keycode in (S_PLACE, W_PLACE, A_PLACE, D_PLACE):
        if not walks(game, place, keycode):
            save(game.shot(), os.path.join(out, "%s-%d.png" % (layout, keycode)))
            raise Failure("on a %s keyboard the key at key code %d does not walk" % (layout, keycode))


def check_keyboards(binary, out):
    desktop = Desktop((1920, 1080), out, work_area=(0, 0, 1920, 1080))
    try:
        # Each layout changed while the game runs counts from the next key on. A game of its own for
        # each two, before its enemies reach the player.
        set_layout(desktop, "us")
        game, place = started(binary, desktop, out, "us-fr", (960, 540))
        off_the_tiles(game, place)
        expect_walking(game, place, "us", out)
        set_layout(desktop, "fr")
        expect_walking(game, place, "fr", out)
        check(not walks(game, place, AZERTY_W), "on a French keyboard the key printed W, at the bottom left, walks")
        game.finish()

        set_layout(desktop, "de")
        game, place = started(binary, desktop, out, "de-dvorak", (960, 540))
        off_the_tiles(game, place)
        expect_walking(game, place, "de", out)
        set_layout(desktop, "us", "dvorak")
        expect_walking(game, place, "dvorak", out)
        # R restarts by the letter printed on it: on Dvorak, the key that prints P (US R's place) does
        # not, the one that prints R does. Standing still until the enemies end the game.
        x, y, w, h = place
        banner = (x + w // 4, y + h * 3 // 8, x + w * 3 // 4, y + h * 5 // 8)
        wait_for("the game over", lambda: game.shot().count(is_banner_red, banner, 2) > 150, game, 150, 1)
        desktop.xdotool("key", str(DVORAK_P))
        let_play(game, 1)
        check(game.shot().count(is_banner_red, banner, 2) > 150, "on Dvorak the key printed P restarted the game")
        desktop.xdotool("key", str(DVORAK_R))
        wait_for("the key printed R restarts the game on Dvorak",
                 lambda: game.shot().count(is_banner_red, banner, 2) < 150, game)
        game.finish()
    finally:
        desktop.stop()


def main():
    if len(sys.argv) != 2 or not os.access(sys.argv[1], os.X_OK):
        sys.exit(__doc__)
    for tool in ("Xvfb", "openbox", "xdotool", "xrandr", "setxkbmap", "xprop", "xwininfo", "import", "convert"):
        if not shutil.which(tool):
            sys.exit("FAIL: %s is not installed" % tool)
    binary = os.path.abspath(sys.argv[1])
    failed = False
    cases = [(desk.name, lambda out, desk=desk: check_desk(binary, desk, out)) for desk in DESKS]
    cases.append(("keyboards of four layouts", lambda out: check_keyboards(binary, out)))
    for name, case in cases:
        out = tempfile.mkdtemp(prefix="mvx-desk-")
        started_at = time.monotonic()
        try:
            case(out)
            shutil.rmtree(out, ignore_errors=True)
            print("%s: passed in %.0f s" % (name, time.monotonic() - started_at))
        except Failure as failure:
            failed = True
            print("FAIL on %s: %s (screenshots and logs: %s)" % (name, failure, out), file=sys.stderr)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
