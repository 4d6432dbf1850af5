"""What the end-to-end tests see of the real game, and how they read it: an X display of their own,
screenshots of the game's window or of the whole screen, the colours the game draws in (the
enemies' red, the banner's, the gun's orange, the field's green, the HUD's white, the cursor's
azure), the HUD's text read back by OCR, and whether the field moved between two pictures.

Every end-to-end test (player_view.py, screens.py, resize_memory.py) and the cross-check's play
(scripts/cross-check, through player_view.py) reads pictures with this module alone.
"""

import contextlib
import os
import select
import signal
import subprocess
import time

HERE = os.path.dirname(os.path.abspath(__file__))
XVFB = os.path.join(HERE, "..", "xvfb")


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


def wait_for(what, condition, timeout, interval=0.1):
    """Waits until `condition()` gives something true, and returns it; fails naming `what` once
    `timeout` seconds have passed without it."""
    deadline = time.monotonic() + timeout
    while True:
        found = condition()
        if found:
            return found
        check(time.monotonic() < deadline, "%s within %g s" % (what, timeout))
        time.sleep(interval)


def cpu_seconds(pid):
    """The processor time a process has used so far, all its threads; None once it is gone."""
    try:
        with open("/proc/%d/stat" % pid) as stat:
            fields = stat.read().rsplit(")", 1)[1].split()
    except (OSError, IndexError):
        return None
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


class GameDeadline:
    """`seconds` from now as the game lives them: past once as many seconds have passed on the
    clock and the game has used as many of the processor's (an emulator, or a machine busy with
    other work, gives it less of each second), or in any case ten times as many on the clock (a
    game that waits, paused or stuck, uses none)."""

    def __init__(self, process, seconds):
        self.pid, self.seconds = process.pid, seconds
        self.wall = time.monotonic() + seconds
        used = cpu_seconds(self.pid)
        self.cpu = None if used is None else used + seconds

    def passed(self):
        now = time.monotonic()
        if now < self.wall:
            return False
        used = cpu_seconds(self.pid)
        return now > self.wall + 9 * self.seconds or used is None or self.cpu is None or used >= self.cpu


def ends_by_itself(process, what, idle=5, longest=120):
    """The process's status once it has ended of itself after `what`. Closing Ogre and SDL takes a
    moment natively and many under an emulator on a busy machine, so it is given as long as it
    keeps working at it: it fails as stuck once `idle` seconds pass in which it uses no processor
    time and does not end, or after `longest` seconds in all."""
    started = time.monotonic()
    used, since = cpu_seconds(process.pid), started
    while True:
        try:
            return process.wait(timeout=0.25)
        except subprocess.TimeoutExpired:
            pass
        now, now_used = time.monotonic(), cpu_seconds(process.pid)
        if now_used != used:
            used, since = now_used, now
        check(now - since < idle, "the game did not end after %s, and has done nothing for %g s" % (what, idle))
        check(now - started < longest, "the game did not end within %g s of %s" % (longest, what))


@contextlib.contextmanager
def held_still(game):
    """The game (a process started in a session of its own) held still while the test works out
    what it showed: OCR and the reading of pictures take seconds on a busy machine, and the game's
    clock counts only the frames it runs (its first frame after counts a quarter of a second at
    most), so the test's own work costs the game no time, and its enemies walk no nearer meanwhile."""
    running = game.poll() is None
    if running:
        os.killpg(game.pid, signal.SIGSTOP)
    try:
        yield
    finally:
        if running and game.poll() is None:
            os.killpg(game.pid, signal.SIGCONT)


# --- The display ------------------------------------------------------------------------------


def start_display(size, log, depth=24):
    """An X server of the test's own (tests/xvfb), with a screen of `size`; returns the server's
    process and the display's name once it takes connections."""
    server = subprocess.Popen([XVFB, "%dx%dx%d" % (size + (depth,))], stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=log)
    number, deadline = b"", time.monotonic() + 20
    while not number.endswith(b"\n") and time.monotonic() < deadline:
        if select.select([server.stdout], [], [], 0.5)[0]:
            chunk = os.read(server.stdout.fileno(), 16)
            if not chunk:
                break
            number += chunk
    check(number.strip().isdigit(), "Xvfb did not start (see %s)" % getattr(log, "name", "its log"))
    return server, ":" + number.strip().decode()


def screenshot(window, env):
    """The window (an X id, or "root" for the whole screen) as it is on the screen now."""
    result = subprocess.run(["import", "-window", str(window), "-depth", "8", "ppm:-"], env=env, capture_output=True,
                            timeout=60)
    check(result.returncode == 0, "cannot take a screenshot: " + result.stderr.decode(errors="replace"))
    return Frame(result.stdout)


def save(frame, path):
    subprocess.run(["convert", "ppm:-", path], input=frame.ppm, capture_output=True, timeout=60)


# --- Pictures ---------------------------------------------------------------------------------


class Frame:
    """One screenshot, as RGB bytes."""

    def __init__(self, ppm):
        fields, pos = [], 0
        while len(fields) < 4:  # P6, width, height, maximum value
            while ppm[pos : pos + 1].isspace():
                pos += 1
            start = pos
            while pos < len(ppm) and not ppm[pos : pos + 1].isspace():
                pos += 1
            fields.append(ppm[start:pos])
        check(fields[0] == b"P6" and fields[3] == b"255", "a screenshot is not an 8-bit PPM")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.rgb = ppm[pos + 1 : pos + 1 + 3 * self.width * self.height]
        self.ppm = ppm

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]

    def count(self, test, box, step=1):
        x0, y0, x1, y1 = box
        return sum(1 for y in range(y0, y1, step) for x in range(x0, x1, step) if test(*self.pixel(x, y)))

    def mask(self, test, box, step=4):
        x0, y0, x1, y1 = box
        return bytes(test(*self.pixel(x, y)) for y in range(y0, y1, step) for x in range(x0, x1, step))

    def page(self, test, box, scale):
        """A PGM for OCR: black where `test` holds, white elsewhere, blown up `scale` times,
        with a white margin."""
        x0, y0, x1, y1 = box
        margin = 20
        width = (x1 - x0) * scale + 2 * margin
        rows = [b"\xff" * width] * margin
        for y in range(y0, y1):
            line = b"".join(b"\0" * scale if test(*self.pixel(x, y)) else b"\xff" * scale for x in range(x0, x1))
            rows += [b"\xff" * margin + line + b"\xff" * margin] * scale
        rows += [b"\xff" * width] * margin
        return b"P5\n%d %d\n255\n" % (width, len(rows)) + b"".join(rows)


def ocr(frame, test, box, scale, page_path):
    """The text in `box` of the frame, the pixels where `test` holds read as ink, blown up `scale`
    times; the page tesseract reads is kept at `page_path`."""
    with open(page_path, "wb") as f:
        f.write(frame.page(test, box, scale))
    # One thread: on pages this small, more only fight the game for the processor.
    result = subprocess.run(["tesseract", page_path, "stdout", "--psm", "6", "-l", "eng"], capture_output=True,
                            text=True, timeout=60, env=dict(os.environ, OMP_THREAD_LIMIT="1"))
    check(result.returncode == 0, "tesseract failed: " + result.stderr)
    return " ".join(result.stdout.split())


# --- The game's colours -----------------------------------------------------------------------


def is_enemy_red(r, g, b):
    # Lit or in shade an enemy stays strongly red; the orange gun, the green ground and the
    # blue sky all carry far more green or blue.
    return r >= 90 and g * 3 < r and b * 3 < r


def is_banner_red(r, g, b):
    # The banner's own light red is drawn unlit, brighter than any lit face of an enemy, and
    # warmer than a hit enemy's light red, whose green and blue are alike.
    return r >= 235 and 85 <= g <= 115 and 65 <= b <= 95 and g > b + 8


def is_gun_orange(r, g, b):
    return r >= 150 and 60 <= g <= 160 and b <= 40


def is_field_green(r, g, b):
    return g >= 80 and g > r + 20 and g > b + 40


def is_hud_white(r, g, b):
    return min(r, g, b) >= 170 and max(r, g, b) - min(r, g, b) <= 40


def is_azure(r, g, b):
    return r <= 40 and 100 <= g <= 160 and b >= 215


def is_reddish(r, g, b):
    # What is not the field itself: the enemies, also while a hit flashes them light red, the
    # orange gun, which kicks at each shot, the banner, and the whole view while a contact
    # flashes it red.
    return r > g + 30 and r > b + 30


def is_edge_black(r, g, b):
    # The dark edge round every enemy: nothing of the field, not even a seam, is near black.
    return max(r, g, b) <= 30


def is_sky(r, g, b):
    # Blue over red at every height of the sky, from the pale horizon to the deep zenith; under the
    # red flash of a strike it is red over blue.
    return b > r + 20


# --- Whether the field moved ------------------------------------------------------------------

# Fewer changed pixels than this on the field's rows is the same view; a turn by a single mouse
# pixel changes thousands at 1280x720. A quarter turn shows the square tiles much as they were.
TURNED = 50


def flashed(frame, place=None):
    """Whether the red flash of a strike is over the view: the sky above the horizon is red, not
    blue, while it lasts (a tenth of a second)."""
    x, y, w, h = place or (0, 0, frame.width, frame.height)
    samples = [frame.pixel(x + w * i // 8, y + h // 5) for i in range(1, 8)]
    return sum(1 for p in samples if is_sky(*p)) < 4


def field_rows(place):
    """The rows of the field below the aiming cursor and above the frame-rate counter, well short
    of the field's far edge: at 1280x720, every 20th row from 420 to 660."""
    x, y, w, h = place
    return range(y + h * 7 // 12, y + h - h // 12 + 1, max(1, h // 36))


def field_changes(before, after, place=None, reach=0, tolerance=0):
    """How many pixels of the field differ between two screenshots of the game's picture at `place`
    (x, y, width, height; the whole frame if none), leaving out whatever stands on it in either:
    the enemies walk and the gun kicks, but only a turn or a step moves the tiles. With a reach, a
    pixel counts only where nothing within `reach` pixels along its row in `before` comes within
    `tolerance` of its colour."""
    x0, _, w, _ = place = place or (0, 0, before.width, before.height)
    changed = 0
    for y in field_rows(place):
        row = slice(3 * (y * before.width + x0), 3 * (y * before.width + x0 + w))
        if before.rgb[row] == after.rgb[row]:
            continue
        for x in range(x0 + reach, x0 + w - reach):
            a, b = before.pixel(x, y), after.pixel(x, y)
            if a == b or any(is_reddish(*p) or is_edge_black(*p) for p in (a, b)):
                continue
            if reach and any(max(abs(b[i] - q[i]) for i in range(3)) <= tolerance
                             for q in (before.pixel(x + d, y) for d in range(-reach, reach + 1))):
                continue
            changed += 1
    return changed


def field_moves(before, after, place=None):
    """How many pixels of the field find nothing like them within 2 pixels along their row in
    the other screenshot. A view drawn at another scale, as the game draws it while frames run
    long, shades the seams otherwise but leaves them where they were: it changes thousands of
    pixels and moves none. A turn by three mouse pixels (0.36 degrees) moves about fifty, one by
    twenty some eight hundred."""
    return field_changes(before, after, place, reach=2, tolerance=48)
