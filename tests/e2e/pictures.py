"""What the end-to-end tests see of the real game, and how they read it: screenshots of the game's
window or of the whole screen, the colours the game draws in (the enemies' red, the banner's, the
gun's orange, the field's green, the HUD's white, the cursor's azure), the HUD's text read back by
OCR, and whether the field moved between two pictures.

Every end-to-end test reads pictures with this module alone; what a test runs, and how it waits,
is harness.py's.
"""

import os
import subprocess

from harness import check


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
