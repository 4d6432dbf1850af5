#!/usr/bin/env python3
"""Plays one round of MVX - Morvinox the way a player does, on an X display of its own.

It looks only at what reaches the player: the pixels of the window, the text on the HUD (read
back with tesseract), the sound the game mixes (SDL's disk audio driver writes it to a file)
and where the X pointer is. It moves the real X pointer and presses real X keys and buttons.

    python3 tests/e2e/player_view.py path/to/morvinox

Needs Xvfb, xdotool, ImageMagick (import, convert) and tesseract-ocr.
"""

import array
import math
import os
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

WIDTH, HEIGHT = 1280, 720
CX, CY = WIDTH // 2, HEIGHT // 2
TITLE = "MVX - Morvinox"
AUDIO_FRAME = 4  # bytes per stereo frame of signed 16-bit samples
AUDIO_RATE = 44100

# Half the arm of the aiming cursor is 9 px at this size; the scan row sits just past its end,
# so the cursor's own azure pixels never count as a target.
SCAN_ROW = CY + 14
# Mouse pixels per screen pixel near the centre: a slight under-estimate, so that aiming
# closes in on a target rather than overshooting it.
AIM_GAIN = 0.75


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


# --- Pictures -------------------------------------------------------------------------------


class Frame:
    """One screenshot of the game window, as RGB bytes."""

    def __init__(self, ppm):
        # P6 header: magic, width, height, maximum value, each followed by one whitespace.
        fields, pos = [], 0
        while len(fields) < 4:
            while ppm[pos : pos + 1].isspace():
                pos += 1
            start = pos
            while not ppm[pos : pos + 1].isspace():
                pos += 1
            fields.append(ppm[start:pos])
        check(fields[0] == b"P6" and fields[3] == b"255", "the screenshot is not an 8-bit PPM")
        self.width, self.height = int(fields[1]), int(fields[2])
        self.rgb = ppm[pos + 1 : pos + 1 + 3 * self.width * self.height]
        self.ppm = ppm

    def pixel(self, x, y):
        i = 3 * (y * self.width + x)
        return self.rgb[i], self.rgb[i + 1], self.rgb[i + 2]

    def count(self, test, x0, y0, x1, y1):
        return sum(1 for y in range(y0, y1) for x in range(x0, x1) if test(*self.pixel(x, y)))

    def mask_pgm(self, test, x0, y0, x1, y1, scale):
        """Black where `test` holds, white elsewhere, blown up `scale` times, with a margin: a
        clean page for OCR."""
        margin = 20
        width = (x1 - x0) * scale + 2 * margin
        blank = b"\xff" * width
        rows = [blank] * margin
        for y in range(y0, y1):
            line = bytes(0 if test(*self.pixel(x, y)) else 255 for x in range(x0, x1))
            line = b"\xff" * margin + bytes(v for v in line for _ in range(scale)) + b"\xff" * margin
            rows.extend([line] * scale)
        rows.extend([blank] * margin)
        return b"P5\n%d %d\n255\n" % (width, len(rows)) + b"".join(rows)


def is_enemy_red(r, g, b):
    # Lit or in shade, an enemy stays a strong red; the orange gun, the green ground and the
    # blue sky all carry far more green or blue.
    return r >= 90 and g * 3 < r and b * 3 < r


def is_banner_red(r, g, b):
    # The banner is drawn unlit, brighter than any face of an enemy box.
    return r >= 205 and g <= 60 and b <= 60


def is_hud_white(r, g, b):
    return min(r, g, b) >= 170 and max(r, g, b) - min(r, g, b) <= 40


def is_azure(r, g, b):
    return r <= 40 and 100 <= g <= 160 and b >= 215


# --- The session ----------------------------------------------------------------------------


class Session:
    def __init__(self, binary):
        self.binary = os.path.abspath(binary)
        self.out = tempfile.mkdtemp(prefix="mvx-player-view-")
        self.home = tempfile.mkdtemp(prefix="mvx-home-")
        self.work = tempfile.mkdtemp(prefix="mvx-work-")
        self.audio = os.path.join(self.out, "audio.raw")
        self.xvfb = self.game = None
        self.window = None
        self.env = None
        self.shots = 0

    # Processes.

    def start_display(self):
        read_end, write_end = os.pipe()
        log = open(os.path.join(self.out, "xvfb.log"), "wb")
        self.xvfb = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_end), "-screen", "0", "%dx%dx24" % (WIDTH, HEIGHT),
             "-nolisten", "tcp", "-noreset"],
            pass_fds=(write_end,), stdin=subprocess.DEVNULL, stdout=log, stderr=log)
        os.close(write_end)
        number = b""
        deadline = time.monotonic() + 20
        while not number.endswith(b"\n") and time.monotonic() < deadline:
            ready, _, _ = select.select([read_end], [], [], 0.5)
            if ready:
                chunk = os.read(read_end, 16)
                if not chunk:
                    break
                number += chunk
        os.close(read_end)
        check(number.strip().isdigit(), "Xvfb did not start (see xvfb.log)")
        self.env = dict(os.environ, DISPLAY=":" + number.strip().decode())

    def start_game(self):
        # Nothing of the caller's environment but PATH: a player's session has no test knobs.
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home,
               "DISPLAY": self.env["DISPLAY"], "SDL_AUDIODRIVER": "disk", "SDL_DISKAUDIOFILE": self.audio}
        log = open(os.path.join(self.out, "game.log"), "wb")
        self.game = subprocess.Popen([self.binary], cwd=self.work, env=env, stdin=subprocess.DEVNULL,
                                     stdout=log, stderr=log)

    def stop(self):
        for process in (self.game, self.xvfb):
            if process and process.poll() is None:
                process.kill()
                process.wait()

    def game_alive(self):
        check(self.game.poll() is None, "the game exited on its own with status %s" % self.game.returncode)

    # X tools.

    def x(self, *args):
        result = subprocess.run(["xdotool", *map(str, args)], env=self.env, capture_output=True, text=True,
                                timeout=20)
        return result.returncode, result.stdout

    def find_window(self, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            self.game_alive()
            status, out = self.x("search", "--name", "^%s$" % re.escape(TITLE))
            if status == 0 and out.split():
                return out.split()[0]
            time.sleep(0.1)
        raise Failure("no window titled %r appeared within %d s" % (TITLE, timeout))

    def pointer(self):
        _, out = self.x("getmouselocation")
        found = dict(re.findall(r"(\w+):(\d+)", out))
        return int(found["x"]), int(found["y"])

    def pointer_stays(self, x, y):
        """Puts the X pointer at (x, y) and says whether it is still there a few frames later:
        a locked mouse is pulled back to the window's centre."""
        self.x("mousemove", x, y)
        time.sleep(0.5)
        return self.pointer() == (x, y)

    def turn(self, dx):
        self.x("mousemove_relative", "--", dx, 0)

    def shot(self, name=None):
        result = subprocess.run(["import", "-window", self.window, "-depth", "8", "ppm:-"], env=self.env, capture_output=True,
                                timeout=20)
        check(result.returncode == 0, "cannot take a screenshot: " + result.stderr.decode(errors="replace"))
        frame = Frame(result.stdout)
        if name:
            self.shots += 1
            path = os.path.join(self.out, "%02d-%s.png" % (self.shots, name))
            subprocess.run(["convert", "ppm:-", path], input=frame.ppm, capture_output=True, timeout=20)
        return frame

    # Reading the screen.

    def ocr(self, frame, test, box, scale, name):
        page = os.path.join(self.out, "ocr-%s.pgm" % name)
        with open(page, "wb") as f:
            f.write(frame.mask_pgm(test, *box, scale))
        result = subprocess.run(["tesseract", page, "stdout", "--psm", "6", "-l", "eng"], capture_output=True,
                                text=True, timeout=30)
        check(result.returncode == 0, "tesseract failed: " + result.stderr)
        return " ".join(result.stdout.split())

    def hud(self, frame, name):
        """The counters at the upper left, as (hp, score) with None for one that cannot be read,
        and the text read."""
        text = self.ocr(frame, is_hud_white, (0, 0, 400, 150), 3, name)
        hp = re.search(r"\bHP: ?(\d+)\b", text)
        score = re.search(r"\bSCORE: ?(\d+)\b", text)
        return (int(hp.group(1)) if hp else None, int(score.group(1)) if score else None), text

    def expect_hud(self, hp, score, name, timeout=3.0):
        """Waits for the counters to read hp and score; a fresh screenshot is taken each try, as
        the HUD may be a frame behind the input."""
        deadline = time.monotonic() + timeout
        while True:
            frame = self.shot(name)
            read, text = self.hud(frame, name)
            if read == (hp, score) or time.monotonic() > deadline:
                break
        check(read == (hp, score), "the HUD should read 'HP: %d' and 'SCORE: %d' (%s), but it reads %r"
              % (hp, score, name, text))
        return frame

    # Sound.

    def audio_bytes(self):
        with open(self.audio, "rb") as f:
            data = f.read()
        return data[: len(data) - len(data) % AUDIO_FRAME]

    # Aiming.

    @staticmethod
    def red_runs(frame):
        """The stretches of enemy red along the scan row, each as (first x, last x, height in px
        of the red column through its middle)."""
        runs, x = [], 0
        while x < frame.width:
            if not is_enemy_red(*frame.pixel(x, SCAN_ROW)):
                x += 1
                continue
            start = x
            while x < frame.width and is_enemy_red(*frame.pixel(x, SCAN_ROW)):
                x += 1
            middle = (start + x - 1) // 2
            top = bottom = SCAN_ROW
            while top > 0 and is_enemy_red(*frame.pixel(middle, top - 1)):
                top -= 1
            while bottom < frame.height - 1 and is_enemy_red(*frame.pixel(middle, bottom + 1)):
                bottom += 1
            runs.append((start, x - 1, bottom - top + 1))
        return runs

    @staticmethod
    def centred(runs):
        # The shot flies from the exact centre: the enemy must cover it with room to spare.
        return next((run for run in runs if run[0] + 3 <= CX <= run[1] - 3), None)

    def aim(self, prefer_far, timeout, name):
        """Turns with the mouse until an enemy covers the centre of the view; returns how far
        it turned, in mouse pixels. prefer_far picks the enemy that looks smallest, which is the
        farthest (all walk at one speed, so it stays the farthest); otherwise the one nearest
        the centre, to stay on a target already hit."""
        deadline = time.monotonic() + timeout
        turned = 0
        while time.monotonic() < deadline:
            self.game_alive()
            frame = self.shot()
            runs = self.red_runs(frame)
            if not runs:
                # Nothing in sight: sweep on, about 40 degrees at a time.
                step = 333
            else:
                if prefer_far:
                    target = min(runs, key=lambda run: run[2])
                else:
                    target = min(runs, key=lambda run: abs((run[0] + run[1]) / 2 - CX))
                if self.centred([target]):
                    self.shot(name)
                    return turned
                offset = (target[0] + target[1]) / 2 - CX
                step = max(-400, min(400, round(offset * AIM_GAIN))) or (1 if offset > 0 else -1)
            print("%.2f aim runs=%s step=%d" % (time.monotonic(), runs, step), file=sys.stderr)
            self.turn(step)
            turned += step
            # Let a few frames pass so the next screenshot shows the turn.
            time.sleep(0.25)
        self.shot(name + "-lost")
        raise Failure("could not bring an enemy under the aiming cursor within %d s (turned %d mouse px)"
                      % (timeout, turned))


def red_mask(frame):
    return bytes(1 if is_enemy_red(*frame.pixel(x, y)) else 0
                 for y in range(0, frame.height, 4) for x in range(0, frame.width, 4))


# --- The round ------------------------------------------------------------------------------


def play(s):
    s.start_display()
    s.start_game()

    # 1. The window and its first frame: the cursor is drawn last, on top of the view.
    s.window = s.find_window(30)
    deadline = time.monotonic() + 30
    while True:
        s.game_alive()
        frame = s.shot()
        if is_azure(*frame.pixel(CX, CY)) or time.monotonic() > deadline:
            break
        time.sleep(0.1)
    s.shot("first-frame")
    check((frame.width, frame.height) == (WIDTH, HEIGHT),
          "the window is %dx%d, not %dx%d" % (frame.width, frame.height, WIDTH, HEIGHT))
    check(is_azure(*frame.pixel(CX, CY)), "no azure aiming cursor at the centre within 30 s: %s"
          % (frame.pixel(CX, CY),))
    # A plus, not a square: its arms are azure, the corners between them are not.
    arms = [(CX + 6, CY), (CX - 6, CY), (CX, CY + 6), (CX, CY - 6)]
    corners = [(CX + 6, CY + 6), (CX - 6, CY - 6), (CX + 6, CY - 6), (CX - 6, CY + 6)]
    check(all(is_azure(*frame.pixel(*p)) for p in arms) and not any(is_azure(*frame.pixel(*p)) for p in corners),
          "the aiming cursor at the centre is not a '+'")
    s.expect_hud(100, 0, "hud-at-start")
    check(s.red_runs(frame) or frame.count(is_enemy_red, 0, 200, WIDTH, 600) > 200,
          "no red enemy in sight at the start")
    check(frame.count(is_banner_red, 320, 280, 960, 440) == 0, "the game-over banner shows at the start")

    # 3. Silence before the first shot, so whatever sound follows is the shot's.
    silence = s.audio_bytes()
    check(len(silence) >= AUDIO_FRAME * AUDIO_RATE // 10, "the game mixes no sound output (%d bytes in %s)"
          % (len(silence), s.audio))
    check(not silence.strip(b"\0"), "the sound output holds non-zero samples before any shot")

    # 4. Aim at the farthest enemy (the last to reach the player) and kill it: three hits.
    s.aim(prefer_far=True, timeout=30, name="aimed")
    at_click = len(s.audio_bytes())
    for hit in (1, 2, 3):
        if hit > 1:
            time.sleep(0.3)
            s.aim(prefer_far=False, timeout=10, name="re-aimed-%d" % hit)
        s.x("click", 1)
        if hit == 2:
            # Two hits leave it standing: an early kill here is a fault, not a lucky shot.
            time.sleep(0.2)
            s.expect_hud(100, 0, "after-two-hits", timeout=0.5)
    s.expect_hud(100, 1, "after-three-hits")
    # Only now, as putting the pointer somewhere turns the view.
    check(not s.pointer_stays(CX - 300, CY), "the mouse is not locked during play: the pointer stayed where it was put")

    time.sleep(0.3)
    sound = array.array("h", s.audio_bytes()[at_click:])
    if sys.byteorder != "little":
        sound.byteswap()
    loud = [i for i, v in enumerate(sound) if abs(v) >= 300]
    check(loud, "no sound after the shots: %d samples past the first click are all silent" % len(sound))
    heard = (loud[-1] - loud[0]) / 2 / AUDIO_RATE
    check(heard >= 0.05, "the shot sound is only %.3f s long" % heard)

    # 5. Stand still; enemies walk in until the player has no HP left.
    deadline = time.monotonic() + 150
    while True:
        s.game_alive()
        frame = s.shot()
        # The red flash of a contact over an enemy is as bright as the banner, but it is gone
        # within a few frames.
        if frame.count(is_banner_red, 320, 280, 960, 440) > 500:
            time.sleep(0.5)
            frame = s.shot("game-over")
            if frame.count(is_banner_red, 320, 280, 960, 440) > 500:
                break
        check(time.monotonic() < deadline, "no game-over banner after standing still for 150 s")
        time.sleep(1)
    banner = s.ocr(frame, is_banner_red, (320, 280, 960, 440), 2, "banner")
    check("GAME OVER" in banner and "PRESS R TO RESTART" in banner,
          "the banner at the centre should read 'GAME OVER' / 'PRESS R TO RESTART', but reads %r" % banner)
    read, text = s.hud(frame, "hud-game-over")
    check(read == (0, 1), "at game over the HUD should read 'HP: 0' and 'SCORE: 1', but it reads %r" % text)
    before = red_mask(frame)
    time.sleep(1.5)
    check(red_mask(s.shot("game-over-later")) == before, "the enemies still move after the game is over")
    check(s.pointer_stays(CX - 300, CY), "the mouse is still locked after game over: the pointer was pulled back to %s"
          % (s.pointer(),))

    # 6. Restart.
    s.x("key", "r")
    frame = s.expect_hud(100, 0, "restarted")
    check(frame.count(is_banner_red, 320, 280, 960, 440) == 0, "the game-over banner still shows after restarting")
    check(not s.pointer_stays(CX - 300, CY), "the mouse is not locked again after restarting")

    # 7. Escape quits, cleanly and without leaving anything behind.
    s.x("key", "Escape")
    try:
        status = s.game.wait(timeout=5)
    except subprocess.TimeoutExpired:
        raise Failure("the game did not quit within 5 s of Escape")
    check(status == 0, "the game quit with status %d after Escape" % status)
    for folder, what in ((s.home, "HOME"), (s.work, "working folder")):
        left = sorted(os.listdir(folder))
        check(not left, "the game left files in its %s: %s" % (what, left))


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: %s path/to/morvinox" % sys.argv[0])
    binary = sys.argv[1]
    if not os.access(binary, os.X_OK):
        sys.exit("FAIL: %s is not an executable" % binary)
    for tool in ("Xvfb", "xdotool", "import", "convert", "tesseract"):
        if not shutil.which(tool):
            sys.exit("FAIL: %s is not installed" % tool)

    started = time.monotonic()
    session = Session(binary)
    try:
        play(session)
    except BaseException as error:
        session.stop()
        message = str(error) if isinstance(error, Failure) else "%s: %s" % (type(error).__name__, error)
        print("FAIL: " + message, file=sys.stderr)
        print("Screenshots and logs: " + session.out, file=sys.stderr)
        if not isinstance(error, Failure):
            raise
        sys.exit(1)
    finally:
        session.stop()
        shutil.rmtree(session.home, ignore_errors=True)
        shutil.rmtree(session.work, ignore_errors=True)
    shutil.rmtree(session.out, ignore_errors=True)
    print("player_view: passed in %.0f s" % (time.monotonic() - started))


if __name__ == "__main__":
    main()
