#!/usr/bin/env python3
"""Opens the real game on screens of every kind a player's desktop may be, each on an X display
of its own, and looks from outside at where its window is and what it shows:

- the window inside the part of the screen that panels leave free, its window manager's frame
  too, 16:9 and as large as the desktop's units ask (1280x720, twice that where the desktop is
  scaled twice with Xft.dpi) or as fits;
- the counters read by OCR, the Exit button inside the window, the icon on the window;
- the window not made smaller than the game is readable at (640x360) by hand, and on a screen
  smaller than that, the game plays and says nothing;
- F11 and Alt+Enter: full screen and back to the window as it was, with a window manager and on
  a bare X server, the mouse held throughout and turning the view at once.

    python3 tests/e2e/screens.py path/to/morvinox

Needs Xvfb, openbox, xdotool, xprop and xwininfo (x11-utils), xrdb (x11-xserver-utils),
ImageMagick and tesseract-ocr. On failure it keeps its screenshots in a folder that it names.
"""

import os
import re
import shutil
import sys
import tempfile
import time

from harness import Desktop, Failure, Game, check, held_still, wait_for
from pictures import TURNED, field_changes, is_hud_white, ocr, save

# How long a test gives the game for what it waits on, in seconds of the game's time.
WAIT = 10


class Screen:
    def __init__(self, name, size, window_manager=False, dpi=None, work_area=None, window=None, fullscreen=False):
        self.name, self.size, self.window_manager, self.dpi = name, size, window_manager, dpi
        self.work_area = work_area or (0, 0) + size  # x, y, width, height
        self.window = window  # the size the game's picture should have; None: as large as fits
        self.fullscreen = fullscreen  # also play full screen by each key and come back


SCREENS = [
    Screen("the Raspberry Pi's 800x480 touchscreen", (800, 480), window=(800, 450)),
    Screen("800x480 under a window manager", (800, 480), window_manager=True),
    Screen("1366x768 with a panel", (1366, 768), work_area=(0, 0, 1366, 736), window=(1280, 720), fullscreen=True),
    Screen("1366x768 with a panel, under a window manager", (1366, 768), window_manager=True,
           work_area=(0, 0, 1366, 736), fullscreen=True),
    Screen("1920x1080", (1920, 1080), window=(1280, 720)),
    Screen("3840x2160 scaled twice", (3840, 2160), dpi=192, window=(2560, 1440)),
    Screen("a portrait 1080x1920", (1080, 1920), window=(1080, 608)),
    Screen("a 480x320 screen, smaller than the game is readable at", (480, 320), window=(480, 270)),
]


def desktop_of(screen, out):
    return Desktop(screen.size, out, window_manager=screen.window_manager, dpi=screen.dpi, work_area=screen.work_area)


def hud_text(frame, box, out, name):
    """The white text in `box` of the screen, read at about the size tesseract reads best."""
    height = box[3] - box[1]
    return ocr(frame, is_hud_white, box, max(1, round(450 / max(1, height))), os.path.join(out, "ocr-%s.pgm" % name))


def shows_the_game(game, place, out, name):
    """The counters at the upper left of the game's picture, read by OCR, and the white caption
    of the Exit button at its upper right, inside it: in a frame drawn at the window's size, which
    may come a few frames after the window takes it."""
    x, y, w, h = place
    seen = {}

    def shown():
        frame = seen["frame"] = game.shot()
        seen["caption"] = frame.count(is_hud_white, (x + int(w * 0.88), y, x + w, y + int(h * 0.07)))
        with held_still(game):
            seen["text"] = hud_text(frame, (x, y, x + int(w * 0.3), y + int(h * 0.22)), out, name)
        return re.search(r"\bHP: ?100\b", seen["text"]) and re.search(r"\bSCORE: ?0\b", seen["text"]) and \
            seen["caption"] > 10

    def failed():
        save(seen["frame"], os.path.join(out, name + ".png"))
        return ("%s: the counters reading HP: 100 and SCORE: 0 (they read %r), and an Exit caption at the window's "
                "upper right (%d pixels of one show)" % (name, seen["text"], seen["caption"]))

    wait_for(failed, shown, game, 2 * WAIT, 0.3)


def turns_under_the_mouse(game, place, what):
    before = game.shot()
    game.desktop.xdotool("mousemove_relative", "--", "150", "0")
    wait_for("the view to turn under the mouse %s" % what, lambda: field_changes(before, game.shot(), place) >= TURNED,
             game)


def at(game, place, what):
    """Waits until the window stands at `place`."""
    wait_for(lambda: "%s (the window is at %s)" % (what, game.geometry()), lambda: game.geometry() == place, game)


def check_window(game, screen, out):
    """The window as it opens: its place, size, frame and icon, and the game in it. Returns its place."""
    game.first_frame()
    if screen.window_manager:
        wait_for("the window manager's frame round the window", lambda: game.frame_extents()[2] > 0, game)
    place = game.geometry()
    x, y, w, h = place
    left, right, top, bottom = game.frame_extents()
    ax, ay, aw, ah = screen.work_area
    check(screen.window_manager == (top > 0), "a window manager's frame: %s" % ((left, right, top, bottom),))
    check(x - left >= ax and y - top >= ay and x + w + right <= ax + aw and y + h + bottom <= ay + ah,
          "the window %s, framed by %s, is not inside the free area %s"
          % (place, (left, right, top, bottom), screen.work_area))
    check(abs(h - w * 9 / 16) <= 1, "the window %dx%d is not 16:9" % (w, h))
    if screen.window:
        check((w, h) == screen.window, "the window is %dx%d, not %dx%d" % ((w, h) + screen.window))
    else:
        check(w >= aw - left - right - 2 or h >= ah - top - bottom - 2,
              "the window %dx%d could be larger in %s" % (w, h, screen.work_area))
    icons = re.findall(r"Icon \((\d+) x \d+\)", game.desktop.run("xprop", "-len", "1000000", "-id", game.window,
                                                                   "_NET_WM_ICON"))
    check({"16", "32", "48", "64", "128", "256"} <= set(icons), "the window's icons: %s" % icons)
    if w >= 640:
        shows_the_game(game, place, out, "window")
    else:
        # Text this small is past OCR, though its backing panels show where it is.
        frame = game.shot()
        dark = frame.count(lambda r, g, b: max(r, g, b) < 40, (x, y, x + int(w * 0.3), y + int(h * 0.22)))
        check(dark > 500, "no counters at the upper left of the %dx%d window" % (w, h))
    if screen.window_manager:
        # Made smaller by hand, the window stops where its texts would grow too small to read: the
        # window manager makes it as small as the game lets it be.
        game.desktop.xdotool("windowsize", game.window, 300, 200)
        smaller = wait_for("the window made smaller by hand", lambda: (lambda g: g[2:] != (w, h) and g)(game.geometry()),
                           game)
        check(smaller[2] >= 640 and smaller[3] >= 360,
              "the window was made %dx%d, smaller than the game is readable at" % smaller[2:])
    return place


def check_fullscreen(game, screen, place, key, out):
    """Full screen by `key` and back to the window where it was, the mouse held and turning the view throughout."""
    x, y, w, h = place
    game.first_frame()
    at(game, place, "the window opened where it did before")
    game.key(key)
    at(game, (0, 0) + screen.size, "%s: the window over the whole screen" % key)
    shows_the_game(game, (0, 0) + screen.size, out, "fullscreen-" + key)
    turns_under_the_mouse(game, (0, 0) + screen.size, "in full screen by %s" % key)
    game.key(key)
    at(game, place, "%s again: the window back where it was" % key)
    shows_the_game(game, place, out, "back-" + key)
    turns_under_the_mouse(game, place, "back from full screen by %s" % key)
    # The pointer sent to the screen's corner: a window that holds the mouse keeps it inside.
    game.pointer("mousemove", screen.size[0] - 1, screen.size[1] - 1)
    wait_for(lambda: "after %s the pointer held inside the window (it is at %s)" % (key, game.pointer()),
             lambda: (lambda px, py: x <= px < x + w and y <= py < y + h)(*game.pointer()), game)


def check_screen(binary, screen, out):
    desktop = desktop_of(screen, out)
    game = None
    try:
        game = Game(binary, desktop, out, "window")
        place = check_window(game, screen, out)
        game.finish()
        if screen.fullscreen:
            # A game of its own for each key: on a loaded machine the enemies of one long game
            # reach the player, and the counters no longer read HP: 100.
            for key in ("F11", "alt+Return"):
                game = Game(binary, desktop, out, key)
                check_fullscreen(game, screen, place, key, out)
                game.finish()
    finally:
        if game:
            game.stop()
        desktop.stop()


def main():
    if len(sys.argv) != 2 or not os.access(sys.argv[1], os.X_OK):
        sys.exit(__doc__)
    for tool in ("Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "xrdb", "import", "convert", "tesseract"):
        if not shutil.which(tool):
            sys.exit("FAIL: %s is not installed" % tool)
    binary = os.path.abspath(sys.argv[1])
    failed = False
    for screen in SCREENS:
        out = tempfile.mkdtemp(prefix="mvx-screen-")
        started = time.monotonic()
        try:
            check_screen(binary, screen, out)
            shutil.rmtree(out, ignore_errors=True)
            print("%s: passed in %.0f s" % (screen.name, time.monotonic() - started))
        except Failure as failure:
            failed = True
            print("FAIL on %s: %s (screenshots and logs: %s)" % (screen.name, failure, out), file=sys.stderr)
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
