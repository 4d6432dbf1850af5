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
import subprocess
import sys
import tempfile
import time

from pictures import TURNED, Failure, check, field_changes, held_still, is_hud_white, ocr, save, screenshot, start_display

TITLE = "MVX - Morvinox"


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


class Desktop:
    """An X display of the screen's size, with what its desktop would have set on it."""

    def __init__(self, screen, out):
        self.screen, self.out = screen, out
        self.processes = []
        server, display = start_display(screen.size, open(os.path.join(out, "Xvfb.log"), "ab"))
        self.processes.append(server)
        self.home = tempfile.mkdtemp(prefix="mvx-desktop-")
        self.env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "DISPLAY": display, "HOME": self.home}
        if screen.dpi:
            subprocess.run(["xrdb", "-nocpp", "-merge"], input="Xft.dpi: %d\n" % screen.dpi, text=True, env=self.env,
                           check=True, timeout=20)
        if screen.window_manager:
            self.start(["openbox"])
            # Openbox names itself first and sets its own work area, the whole screen, later in its
            # start: the panel's room is set once openbox has set its own, or openbox's would win.
            deadline = time.monotonic() + 20
            while "_NET_WORKAREA(CARDINAL)" not in self.run("xprop", "-root", "_NET_WORKAREA"):
                check(time.monotonic() < deadline, "openbox did not start")
                time.sleep(0.1)
        # A panel's room, as the desktop's panel would have its window manager set it.
        self.run("xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA",
                 ",".join(map(str, screen.work_area)))

    def start(self, command, **options):
        log = open(os.path.join(self.out, os.path.basename(command[0]) + ".log"), "ab")
        self.processes.append(subprocess.Popen(command, env=getattr(self, "env", None), stdin=subprocess.DEVNULL,
                                               stdout=log, stderr=log, **options))
        return self.processes[-1]

    def run(self, *command):
        return subprocess.run(list(map(str, command)), env=self.env, capture_output=True, text=True, timeout=30).stdout

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.kill()
                process.wait()
        if hasattr(self, "home"):
            shutil.rmtree(self.home, ignore_errors=True)


class Game:
    def __init__(self, binary, desktop, out, name, environment=None):
        self.desktop = desktop
        self.home = tempfile.mkdtemp(prefix="mvx-home-")
        self.errors = os.path.join(out, name + ".err")
        env = dict(desktop.env, HOME=self.home, SDL_AUDIODRIVER="dummy")
        env.update(environment or {})
        self.process = subprocess.Popen([binary], cwd=self.home, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=open(self.errors, "wb"), start_new_session=True)
        deadline = time.monotonic() + 30
        self.window = None
        while not self.window:
            check(self.process.poll() is None, "the game exited with status %s" % self.process.returncode)
            check(time.monotonic() < deadline, "no window titled %r appeared" % TITLE)
            found = desktop.run("xdotool", "search", "--name", "^%s$" % re.escape(TITLE)).split()
            self.window = found[0] if found else None
            time.sleep(0.1)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        shutil.rmtree(self.home, ignore_errors=True)

    def finish(self):
        """Still playing, and silent all along."""
        check(self.process.poll() is None, "the game exited with status %s" % self.process.returncode)
        self.stop()
        said = open(self.errors, errors="replace").read().strip()
        check(not said, "the game said: %s" % said)

    def geometry(self):
        """Where the game's picture is on the screen: x, y, width, height."""
        info = self.desktop.run("xwininfo", "-id", self.window)
        value = lambda label: int(re.search(label + r":\s+(-?\d+)", info).group(1))  # noqa: E731
        return (value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height"))

    def frame_extents(self):
        found = re.findall(r"\d+", self.desktop.run("xprop", "-id", self.window, "_NET_FRAME_EXTENTS"))
        return tuple(map(int, found)) if len(found) == 4 else (0, 0, 0, 0)  # left, right, top, bottom

    def key(self, key):
        self.desktop.run("xdotool", "key", key)

    def shot(self):
        """The whole screen, with the game's window on it."""
        return screenshot("root", self.desktop.env)

    def pointer(self):
        found = dict(re.findall(r"(\w+):(\d+)", self.desktop.run("xdotool", "getmouselocation")))
        return int(found["x"]), int(found["y"])


def hud_text(frame, box, out, name):
    """The white text in `box` of the screen, read at about the size tesseract reads best."""
    height = box[3] - box[1]
    return ocr(frame, is_hud_white, box, max(1, round(450 / max(1, height))), os.path.join(out, "ocr-%s.pgm" % name))


def shows_the_game(game, frame, place, out, name):
    """The counters at the upper left of the game's picture, read by OCR, and the white caption
    of the Exit button at its upper right, inside it: in a frame drawn at the window's size, which
    may come a few frames after the window takes it."""
    x, y, w, h = place
    deadline = time.monotonic() + 20
    while True:
        exit_caption = frame.count(is_hud_white, (x + int(w * 0.88), y, x + w, y + int(h * 0.07)))
        with held_still(game.process):
            text = hud_text(frame, (x, y, x + int(w * 0.3), y + int(h * 0.22)), out, name)
        if re.search(r"\bHP: ?100\b", text) and re.search(r"\bSCORE: ?0\b", text) and exit_caption > 10:
            return frame
        if time.monotonic() > deadline:
            save(frame, os.path.join(out, name + ".png"))
            raise Failure("%s: the counters read %r, not HP: 100 and SCORE: 0, and %d pixels of an Exit caption "
                          "show at the window's upper right" % (name, text, exit_caption))
        time.sleep(0.3)
        frame = game.shot()


def turns_under_the_mouse(game, place, what):
    before = game.shot()
    game.desktop.run("xdotool", "mousemove_relative", "--", "150", "0")
    deadline = time.monotonic() + 5
    while field_changes(before, game.shot(), place) < TURNED:
        check(time.monotonic() < deadline, "the view did not turn under the mouse %s" % what)
        time.sleep(0.1)


def check_window(game, screen, out):
    """The window as it opens: its place, size, frame and icon, and the game in it. Returns its place."""
    time.sleep(1)  # the first frames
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
        shows_the_game(game, game.shot(), place, out, "window")
    else:
        # Text this small is past OCR, though its backing panels show where it is.
        frame = game.shot()
        dark = frame.count(lambda r, g, b: max(r, g, b) < 40, (x, y, x + int(w * 0.3), y + int(h * 0.22)))
        check(dark > 500, "no counters at the upper left of the %dx%d window" % (w, h))
    if screen.window_manager:
        # Made smaller by hand, the window stops where its texts would grow too small to read.
        game.desktop.run("xdotool", "windowsize", game.window, 300, 200)
        time.sleep(0.5)
        _, _, w, h = game.geometry()
        check(w >= 640 and h >= 360, "the window was made %dx%d, smaller than the game is readable at" % (w, h))
    return place


def check_fullscreen(game, screen, place, key, out):
    """Full screen by `key` and back to the window where it was, the mouse held and turning the view throughout."""
    x, y, w, h = place
    deadline = time.monotonic() + 10
    while game.geometry() != place:
        check(time.monotonic() < deadline, "the window opened at %s, not at %s as before" % (game.geometry(), place))
        time.sleep(0.1)
    game.key(key)
    deadline = time.monotonic() + 10
    while game.geometry() != (0, 0) + screen.size:
        check(time.monotonic() < deadline,
              "%s: the window is at %s, not over the whole screen" % (key, game.geometry()))
        time.sleep(0.1)
    shows_the_game(game, game.shot(), (0, 0) + screen.size, out, "fullscreen-" + key)
    turns_under_the_mouse(game, (0, 0) + screen.size, "in full screen by %s" % key)
    game.key(key)
    deadline = time.monotonic() + 10
    while game.geometry() != place:
        check(time.monotonic() < deadline,
              "%s again: the window is at %s, not back at %s" % (key, game.geometry(), place))
        time.sleep(0.1)
    shows_the_game(game, game.shot(), place, out, "back-" + key)
    turns_under_the_mouse(game, place, "back from full screen by %s" % key)
    game.desktop.run("xdotool", "mousemove", screen.size[0] - 1, screen.size[1] - 1)
    time.sleep(0.3)
    px, py = game.pointer()
    check(x <= px < x + w and y <= py < y + h, "after %s the pointer left the window for %s" % (key, (px, py)))


def check_screen(binary, screen, out):
    desktop = Desktop(screen, out)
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
