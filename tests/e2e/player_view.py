#!/usr/bin/env python3
"""Plays one round of MVX - Morvinox the way a player does, on an X display of its own.

It looks only at what reaches the player: the pixels of the window, the text on the HUD (read
back with tesseract), the sound the game mixes (SDL's disk audio driver writes it to a file)
and where the X pointer is; and it acts only through the real X pointer, buttons and keys.

    python3 tests/e2e/player_view.py path/to/morvinox [path/to/libmvx_virtual_gamepad.so]

With the second argument it also plays with a game controller: SDL's own virtual one, plugged
into the game through LD_PRELOAD (tests/e2e/virtual_gamepad.c) and worked through a file of
commands, as a player's hands would work a real one.

    python3 tests/e2e/player_view.py --machine NAME [--through COMMAND] path/to/morvinox

plays a short round instead on the graphics another kind of machine has, with Mesa made to offer
only what that machine's driver offers (see MACHINES; "this" is the display's own): the window
opens, the whole first picture shows, the mouse turns the view, three shots kill and are heard,
Escape quits and nothing is left behind. --through starts the game through COMMAND (its words
before the game's path), as an emulator runs a program of another architecture: "qemu-aarch64 -L
ROOT", say, or a script that enters a root of another system.

Needs Xvfb, xdotool, ImageMagick (import, convert), tesseract-ocr and xmessage (x11-utils). On failure it says what
went wrong and keeps its screenshots, the game's output and the mixed sound in a folder that
it names.
"""

import array
import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

from harness import Desktop, Failure, Game, check, ends_by_itself, held_still, let_play, wait_for, within
from pictures import (TURNED, field_changes, field_moves, flashed, is_azure, is_banner_red, is_enemy_red,
                      is_field_green, is_gun_orange, is_hud_white, ocr, save, screenshot)

WIDTH, HEIGHT = 1280, 720
CX, CY = WIDTH // 2, HEIGHT // 2
# The screen is larger than the window, so that there is somewhere for a free pointer to go that
# a locked one cannot reach: while the game holds the mouse, X keeps the pointer inside the window.
SCREEN_WIDTH, SCREEN_HEIGHT = 1920, 1080
OUTSIDE = (SCREEN_WIDTH - 20, SCREEN_HEIGHT - 20)  # on the screen, not in the window
AUDIO_RATE = 44100
AUDIO_FRAME = 4  # bytes in one stereo frame of signed 16-bit samples

# The aiming cursor's arms reach 9 px from the centre, its two one-pixel edges 11; the row the
# targets are looked for on lies just past their end, so the cursor's own pixels never hide or
# fake a target. Enemies stand on the ground and are taller than the eye, so one under the
# centre crosses this row.
CURSOR_REACH = 11
SCAN_ROW = CY + 14
# Mouse pixels to turn per screen pixel of a target's offset from the centre: a little under
# the 0.93 measured near the centre, so that aiming closes in instead of swinging past.
AIM_GAIN = 0.9
# Mouse pixels in a full turn of the view: the game turns a fixed 0.12 degrees per pixel of
# motion, however fast or slow it comes.
FULL_CIRCLE = 3000
BANNER_BOX = (320, 280, 960, 440)
# Where the free pointer is moved about over the window: below the banner, out of the way of
# what is read there, and away from the Exit button.
BELOW = (CX, HEIGHT - 100)
HUD_BOX = (0, 0, 400, 150)
FRAME_RATE_BOX = (0, HEIGHT - 50, 220, HEIGHT)
PAUSE_BOX = (CX - 240, CY - 60, CX + 240, CY + 60)
# The view above the frame-rate counter, whose changing digits over a red enemy would count as
# motion of red.
VIEW_BOX = (0, 0, WIDTH, FRAME_RATE_BOX[1])
# The gun at rest, low and to the right; the field below the horizon, clear of the HUD and the gun.
GUN_BOX = (CX, CY + 60, WIDTH, HEIGHT)
FIELD_BOX = (0, CY + 80, CX, FRAME_RATE_BOX[1])


def in_cursor(x, y):
    # The cursor's square at the centre: its azure arms and their dark and pale edges.
    return abs(x - CX) <= CURSOR_REACH and abs(y - CY) <= CURSOR_REACH


def red_runs(frame):
    """The enemies seen along the scan row, as (first x, last x, height on screen). One close up
    can stand before another: where the top edge of the red jumps, another enemy begins."""
    runs, x = [], 0
    while x < frame.width:
        if not is_enemy_red(*frame.pixel(x, SCAN_ROW)):
            x += 1
            continue
        start, last_top, height = x, None, 0
        while x < frame.width and is_enemy_red(*frame.pixel(x, SCAN_ROW)):
            top = bottom = SCAN_ROW
            while top > 0 and is_enemy_red(*frame.pixel(x, top - 1)):
                top -= 1
            while bottom < frame.height - 1 and is_enemy_red(*frame.pixel(x, bottom + 1)):
                bottom += 1
            # Where the aiming cursor lies over the red, the top edge is not seen.
            if top == 0 or not in_cursor(x, top - 1):
                if last_top is not None and abs(top - last_top) > 3:
                    runs.append((start, x - 1, height))
                    start, height = x, 0
                last_top, height = top, max(height, bottom - top + 1)
            x += 1
        runs.append((start, x - 1, height))
    return runs


def drivers_cache(path):
    # Mesa names its folder after the kind of cache it keeps: mesa_shader_cache, mesa_shader_cache_db...
    parts = path.split(os.sep)
    return parts[0] == ".cache" and (len(parts) == 1 or parts[1].startswith("mesa_shader_cache"))


def clearance(run, runs):
    """How far, in pixels along the scan row, the nearest other enemy in view stands from this one.
    Enemies walk straight at the player, each keeping its bearing while the player stands still,
    so one stays clear of the line of fire to another only if it is not beside it: one close beside
    it grows as it comes nearer, until it stands in front."""
    gaps = [max(other[0] - run[1], run[0] - other[1]) for other in runs if other is not run]
    return min(gaps, default=10**6)


def covers_centre(run):
    # The shot flies from the exact centre: the enemy must cover it with room to spare. Where one
    # enemy stands just behind another's edge, the sliver of it seen there is no target: the shot
    # would take either, and three hits on two enemies kill neither.
    return run[0] + 6 <= CX <= run[1] - 6


# --- The session ----------------------------------------------------------------------------


# What other machines' drivers offer, as Mesa's software renderer can be told to offer it.
MACHINES = {
    # Raspberry Pi OS on a Pi 4 or 5, and Panfrost's Mali boards: the OpenGL ES 3 renderer.
    "raspberry-pi-os": {"MESA_GL_VERSION_OVERRIDE": "3.1"},
    # Debian 12's own Mesa on a Pi 4: OpenGL 2.1 desktop, with OpenGL ES 3.1 beside it.
    "debian-pi4": {"MESA_GL_VERSION_OVERRIDE": "2.1", "MESA_GLES_VERSION_OVERRIDE": "3.1"},
    # Lima, the Mali-400's driver: OpenGL 2.1 and OpenGL ES 2.0.
    "lima": {"MESA_GL_VERSION_OVERRIDE": "2.1", "MESA_GLES_VERSION_OVERRIDE": "2.0"},
    # A desktop driver of OpenGL 2.1 alone.
    "opengl-2.1": {"MESA_GL_VERSION_OVERRIDE": "2.1", "MESA_GLES_VERSION_OVERRIDE": "1.1"},
    # OpenGL ES 2.0 and nothing newer: the last of the renderer's rows.
    "opengl-es-2.0": {"MESA_GL_VERSION_OVERRIDE": "2.0", "MESA_GLES_VERSION_OVERRIDE": "2.0"},
    # Whatever the display itself offers.
    "this": {},
}


class Session:
    def __init__(self, binary, gamepad=None, machine=None, through=()):
        self.binary = os.path.abspath(binary)
        self.through = list(through)
        self.machine = MACHINES[machine] if machine else {}
        self.gamepad = os.path.abspath(gamepad) if gamepad else None
        self.commands = None  # the file the controller's commands go to, one for each start
        self.out = tempfile.mkdtemp(prefix="mvx-player-view-")
        self.home = tempfile.mkdtemp(prefix="mvx-home-")
        self.work = tempfile.mkdtemp(prefix="mvx-work-")
        self.audio = os.path.join(self.out, "audio.raw")
        self.desktop = self.playing = self.window = None
        self.starts = 0
        self.origin = None  # the window's upper left corner on the screen
        self.kept = []  # named screenshots, written out only if they are needed
        self.at_first_shot = None  # bytes of sound mixed when the first shot was fired
        self.two_hits = None  # a screenshot after the second hit on the target

    @property
    def game(self):
        """The game's process, for the waits that give it its time."""
        return self.playing.process

    # Processes.

    def start_display(self):
        self.desktop = Desktop((SCREEN_WIDTH, SCREEN_HEIGHT), self.out, environment=dict(os.environ))

    def start_game(self):
        """The game on the display, as a player starts it, with the sound it mixes going to a file.
        Of the caller's environment only PATH: nothing else may steer the game."""
        self.starts += 1
        env = {"SDL_DISKAUDIOFILE": self.audio, **self.machine}
        if self.gamepad:
            # The controller's commands, kept with the test's own records, outside HOME and the
            # working folder.
            self.commands = os.path.join(self.out, "gamepad-%d.txt" % self.starts)
            open(self.commands, "w").close()
            env.update(LD_PRELOAD=self.gamepad, MVX_GAMEPAD_COMMANDS=self.commands)
        self.playing = Game(self.binary, self.desktop, self.out, "game" if self.starts == 1 else "game-%d" % self.starts,
                            env, through=self.through, home=self.home, work=self.work, audio="disk")

    def stop(self):
        if self.playing:
            self.playing.stop()
        if self.desktop:
            self.desktop.stop()

    def game_alive(self):
        self.playing.alive()

    def write_screenshots(self):
        for number, (name, frame) in enumerate(self.kept, 1):
            save(frame, os.path.join(self.out, "%02d-%s.png" % (number, name)))

    # X.

    def x(self, *args):
        status, out, _ = self.desktop.xdotool(*args)
        return status, out

    def find_origin(self):
        found = re.search(r"Position: (\d+),(\d+)", self.x("getwindowgeometry", self.window)[1])
        check(found, "cannot tell where the window is on the screen")
        self.origin = int(found.group(1)), int(found.group(2))
        x, y = OUTSIDE
        check(not self.in_window(x, y), "the window at %s covers the whole screen" % (self.origin,))

    def in_window(self, x, y):
        return 0 <= x - self.origin[0] < WIDTH and 0 <= y - self.origin[1] < HEIGHT

    def pad(self, *commands):
        """Works the controller: the game carries out one command a frame, in order."""
        with open(self.commands, "a") as f:
            f.write("".join(command + "\n" for command in commands))

    def pointer(self, *moves):
        """Where the X pointer is on the screen, after `moves` (xdotool commands) if given:
        asked on the same connection, the answer comes after the moves are done."""
        return self.playing.pointer(*moves)

    def pointer_held(self):
        """Sends the X pointer outside the window and says whether it stays inside: X holds a
        locked mouse inside the window, at once."""
        return self.in_window(*self.pointer("mousemove", *OUTSIDE))

    def pointer_over(self, x, y):
        """Puts the X pointer at (x, y) in the window."""
        self.x("mousemove", "--window", self.window, x, y)

    def shot(self, name=None):
        """The window as the player sees it, past the red flash of a strike: for its tenth of a
        second it tints the whole view, which then reads as neither field nor sky."""
        seen = [screenshot(self.window, self.desktop.env)]

        def unflashed():
            if not flashed(seen[-1]):
                return seen[-1]
            seen.append(screenshot(self.window, self.desktop.env))
            return None

        # A view that never clears of it (the sky out of sight) is taken as it is.
        frame = within(unflashed, self.game, 10, 0) or seen[-1]
        if name:
            self.kept.append((name, frame))
        return frame

    # Reading the screen.

    def ocr(self, frame, test, box, scale, name):
        with held_still(self.game):
            return ocr(frame, test, box, scale, os.path.join(self.out, "ocr-%s.pgm" % name))

    def hud(self, frame, name):
        """The counters at the upper left as (hp, score), None for one not read, and the text."""
        text = self.ocr(frame, is_hud_white, HUD_BOX, 3, name)
        hp = re.search(r"\bHP: ?(\d+)\b", text)
        score = re.search(r"\bSCORE: ?(\d+)\b", text)
        return (int(hp.group(1)) if hp else None, int(score.group(1)) if score else None), text

    def expect_hud(self, frame, hp, score, name):
        """hp None stands for any number."""
        (read_hp, read_score), text = self.hud(frame, name)
        check(read_hp is not None and hp in (None, read_hp) and read_score == score,
              "%s: the HUD should read %s and 'SCORE: %d', but it reads %r"
              % (name, "'HP: %d'" % hp if hp is not None else "an HP", score, text))

    def wait_for_score_above(self, score, name, timeout):
        """Reads fresh screenshots until the HUD shows a score above `score`, and returns it."""
        read = {}

        def above():
            (_, read["score"]), read["text"] = self.hud(self.shot(name), name)
            return read["score"] is not None and read["score"] > score and read["score"]

        return wait_for(lambda: "%s: the HUD reading a score above %d (it reads %r)" % (name, score, read["text"]),
                        above, self.game, timeout, 0)

    def wait_for_hud(self, hp, score, name, timeout=10.0):
        """The HUD may be a frame or two behind the input: reads fresh screenshots until it
        shows hp and score, or the game's time is up."""
        failures = []

        def shown():
            frame = self.shot(name)
            try:
                self.expect_hud(frame, hp, score, name)
                return frame
            except Failure as failure:
                failures.append(failure)
                return None

        return wait_for(lambda: str(failures[-1]), shown, self.game, timeout, 0)

    def audio_bytes(self):
        with open(self.audio, "rb") as f:
            data = f.read()
        return data[: len(data) - len(data) % AUDIO_FRAME]

    # Aiming.

    def turn(self, step):
        """Turns the view by `step` mouse pixels and returns the first screenshot that shows it.
        The motion arrives as one raw relative move, which the game takes whole at the start
        of a frame: the frame drawn then, and any after it, shows the whole turn. Where the
        pointer itself goes is no sign of it: X merely holds it inside the window."""
        before = self.shot()
        self.x("mousemove_relative", "--", step, 0)
        return view_changes(self, before, "a mouse motion of %d pixels" % step)

    def aim(self, size, timeout, name):
        """Turns with the mouse until an enemy covers the centre of the view, and returns its
        height on screen. With no size given, the shortest one, the farthest: all walk at one
        speed, so it stays the last to arrive. Otherwise one of about that size, or taller as it
        comes nearer, to stay on a target already hit: where an enemy close up, far taller,
        stands before it, the shot waits for that one to pass."""
        seen = [self.shot()]

        def aimed():
            frame = seen[-1]
            with held_still(self.game):
                runs = [run for run in red_runs(frame) if not size or 0.8 * size <= run[2] <= 3 * size + 10]
            step = 0 if size else 333  # with nothing in sight, sweep on some 40 degrees at a time
            if runs:
                if size:
                    target = min(runs, key=lambda run: abs((run[0] + run[1]) / 2 - CX))
                else:
                    # The farthest that stands clear of the others, else the farthest.
                    clear = [run for run in runs if clearance(run, runs) >= 40] or runs
                    target = min(clear, key=lambda run: run[2])
                if covers_centre(target):
                    self.kept.append((name, frame))
                    return [target[2]]  # a height of 0 (its top hidden under the cursor) is found too
                offset = (target[0] + target[1]) / 2 - CX
                step = max(-400, min(400, round(offset * AIM_GAIN))) or (1 if offset > 0 else -1)
            # Turned towards it, or, where it stands still behind another, looked at again.
            seen.append(self.turn(step) if step else self.shot())
            return None

        def missed():
            self.kept.append((name + "-no-target", seen[-1]))
            return "%s under the aiming cursor" % ("the enemy being shot" if size else "an enemy")

        return wait_for(missed, aimed, self.game, timeout, 0.1)[0]


# --- The round ------------------------------------------------------------------------------


def expect_quit(s, after):
    """The game ends by itself, with status 0, after `after`."""
    status = ends_by_itself(s.game, after)
    check(status == 0, "the game quit with status %d after %s" % (status, after))


def expect_locked(s, when):
    """While the game holds the mouse, X keeps the pointer inside the window. It does so from
    the frame that gains the focus or starts the game, so a moment is allowed for it."""
    wait_for(lambda: "the mouse locked %s (the pointer left the window for %s)" % (when, s.pointer()),
             s.pointer_held, s.game, 5)


def expect_free(s, when):
    """The mouse free: the pointer goes anywhere on the screen, and stays there while the game
    plays on."""
    wait_for(lambda: "the mouse free %s (the pointer stays in the window, at %s)" % (when, s.pointer()),
             lambda: not s.pointer_held(), s.game, 5)
    let_play(s.game, 0.3)
    check(not s.in_window(*s.pointer()), "the mouse is held again %s: the pointer is back in the window, at %s"
          % (when, s.pointer()))


def full_circle(s):
    """Turns the view round in five equal moves, each seen to turn it, and expects the view it
    started from: a fixed angle per pixel, with no pointer acceleration and no motion lost. The
    game draws its view smaller while its frames run long, as a run of screenshots can make them
    here, and a view drawn at another scale shades every seam a little otherwise: where the two
    pictures differ, the circle is turned again from where it stands. Motion lost or gained
    fails every try."""
    for _ in range(3):
        start = s.shot("full-circle-start")
        for _ in range(5):
            frame = s.turn(FULL_CIRCLE // 5)
        s.kept.append(("full-circle", frame))
        changed = field_changes(start, frame)
        if changed < TURNED:
            return
    raise Failure("five moves of %d mouse pixels do not turn the view full circle: %d pixels of the field differ "
                  "from where it started, in each of three tries" % (FULL_CIRCLE // 5, changed))


def click(s):
    s.x("click", 1)


def pull_trigger(s):
    s.pad("axis righttrigger 1", "axis righttrigger 0")


def shoot_three_times(s, fire):
    """Aims at the farthest enemy, the last to reach the player, and shoots it three times,
    with a screenshot after the second hit."""
    size = s.aim(None, timeout=30, name="aimed")
    if s.at_first_shot is None:
        s.at_first_shot = len(s.audio_bytes())
    fire(s)
    let_play(s.game, 0.3)  # past the hit's flash
    size = s.aim(size, timeout=5, name="hit-2-aimed")
    fire(s)
    # Long enough for the HUD to show the second hit even at a few frames a second.
    let_play(s.game, 1)
    s.two_hits = s.shot("after-two-hits")
    s.aim(size, timeout=5, name="hit-3-aimed")
    fire(s)


def hp_to_try_again(s, attempt, hp, score):
    """After a kill's try failed: the HP to try again from, where the try was spoilt, or the
    failure raised again. An enemy that reaches the player is gone, with the hits it took, and
    one walking across the line of fire may step into a shot: if one did, the kill is tried on
    another. Where the wave walked in and ended the game while the spoilt try waited for its
    kill (the first kill of a game races the wave, and on a slow machine each look at the screen
    takes more of the game's time), the kill is tried in a new game, started with R. A kill that
    came late is no spoilt one, and hits that never count fail all three tries. Called only
    while the try's failure is being handled."""
    (now_hp, now_score), _ = s.hud(s.shot("kill-spoilt"), "kill-spoilt")
    if attempt == 3 or now_score != score or now_hp is None:
        raise  # the failure of the try
    if now_hp == 0 and score == 0:
        s.x("key", "r")
        s.wait_for_hud(100, 0, "restarted-after-spoilt-kill")
        expect_locked(s, "after the game was started again for another try")
        return 100
    if not 0 < now_hp <= hp:
        raise
    return now_hp


def kill(s, fire, hp, score):
    """Kills an enemy with three shots, each fired by `fire`, and returns the score read then.
    Only a first try knows that its target took no hit before: its second hit must leave the
    score where it was, and its third make it one higher. A later try may also finish an enemy
    that a spoilt one hit, so its score may be higher by more."""
    for attempt in (1, 2, 3):
        s.two_hits = None
        try:
            shoot_three_times(s, fire)
            # The HUD is a frame or two behind; a kill that has not shown in 3 s was spoilt, and
            # waiting longer only lets the others walk in and end the game before a second try.
            if attempt > 1:
                return s.wait_for_score_above(score, "after-three-hits", timeout=3)
            s.wait_for_hud(None, score + 1, "after-three-hits", timeout=3)
        except Failure:
            if attempt == 1 and s.two_hits:
                s.expect_hud(s.two_hits, None, score, "after-two-hits")
            let_play(s.game, 2)
            hp = hp_to_try_again(s, attempt, hp, score)
        else:
            s.expect_hud(s.two_hits, None, score, "after-two-hits")
            return score + 1


def audible_seconds(s, since):
    sound = array.array("h", s.audio_bytes()[since:])
    if sys.byteorder != "little":
        sound.byteswap()
    return sum(1 for v in sound if abs(v) >= 300) / 2 / AUDIO_RATE


def expect_heard(s, since, what, timeout=10):
    """The sound mixed since byte `since` holds at least a twentieth of a second of sound, once the
    mixer has got that far."""
    wait_for(lambda: "%s: the shots heard (for only %.3f s so far)" % (what, audible_seconds(s, since)),
             lambda: audible_seconds(s, since) >= 0.05, s.game, timeout, 0.2)


def expect_nothing_left(s):
    """The graphics driver's shader cache belongs to the driver, and is all that HOME may gain; the
    working folder gains nothing."""
    for folder, what, allowed in ((s.home, "HOME", drivers_cache), (s.work, "working folder", lambda _: False)):
        left = sorted(os.path.relpath(os.path.join(top, name), folder)
                      for top, folders, files in os.walk(folder) for name in folders + files)
        left = [path for path in left if not allowed(path)]
        check(not left, "the game left files in its %s: %s" % (what, left))


def view_changes(s, before, what, timeout=5):
    """The first screenshot whose field differs from `before`'s, after `what`."""
    seen = []

    def changed():
        seen.append(s.shot())
        return field_changes(before, seen[-1]) >= TURNED and seen[-1]

    def unchanged():
        s.kept += [("unchanged-before", before), ("unchanged-after", seen[-1])]
        return "the view changed after %s" % what

    return wait_for(unchanged, changed, s.game, timeout, 0)


def view_holds_still(s, what, timeout=5):
    """A screenshot once two taken a moment of the game's time apart show the field where it was,
    after `what`: no stick left pushed, none stuck. Where frames run long, as screenshots and a busy
    machine can make them, the game may draw each at another scale: that moves nothing."""
    seen = [s.shot()]

    def still():
        let_play(s.game, 0.3)
        seen.append(s.shot())
        return field_moves(seen[-2], seen[-1]) < TURNED and seen[-1]

    def moving():
        s.kept += [("still-moving-before", seen[-2]), ("still-moving-after", seen[-1])]
        return "the view still after %s" % what

    return wait_for(moving, still, s.game, timeout, 0)


def game_over_shown(s):
    """Whether the banner shows, and stays: the red flash of a contact over an enemy is as bright
    as the banner, but it lasts only a moment."""
    for _ in range(3):
        if s.shot().count(is_banner_red, BANNER_BOX, 2) < 150:
            return False
        let_play(s.game, 0.2)
    return True


def wait_for_game_over(s, what, timeout=150):
    wait_for("the game-over banner after %s" % what, lambda: game_over_shown(s), s.game, timeout, 0.5)


def play_with_controller(s):
    """A controller plugged in during a game looks, walks and kills; unplugged with its stick
    held it leaves the view still, and plugged in again it looks again. Then it walks into the
    enemies until the game is over, where the held stick walks no more, and Start restarts."""
    s.pad("plug")
    before = s.shot()
    s.pad("axis rightx 0.6")
    view_changes(s, before, "the right stick held to the right")
    s.pad("axis rightx 0")
    still = view_holds_still(s, "the right stick went back to its centre")
    # Backwards, away from the enemies.
    s.pad("axis lefty 0.8")
    view_changes(s, still, "the left stick held back")
    s.pad("axis lefty 0")
    view_holds_still(s, "the left stick went back to its centre")

    (hp, score), text = s.hud(s.shot("before-trigger-kill"), "before-trigger-kill")
    check(hp and score == 0, "a new game's HUD should read an HP and 'SCORE: 0', but it reads %r" % text)
    since = len(s.audio_bytes())
    score = kill(s, pull_trigger, hp, 0)
    expect_heard(s, since, "the trigger's kill")

    before = s.shot()
    s.pad("axis rightx -0.6")
    view_changes(s, before, "the right stick held to the left")
    s.pad("unplug")
    view_holds_still(s, "the controller was unplugged with its right stick held")
    s.pad("plug", "axis rightx 0.6")
    before = s.shot()
    view_changes(s, before, "the right stick of the controller plugged in again")
    s.pad("axis rightx 0")
    view_holds_still(s, "the right stick went back to its centre")

    s.pad("axis lefty -1")
    wait_for_game_over(s, "walking into the enemies with the left stick")
    frame = s.shot("game-over-walking")
    s.expect_hud(frame, 0, score, "game-over-walking")
    let_play(s.game, 1.5)
    later = s.shot("game-over-walking-later")
    check(field_moves(frame, later) < TURNED, "the left stick still walks after the game is over")
    s.pad("axis lefty 0", "button start 1", "button start 0")
    frame = s.wait_for_hud(100, 0, "restarted-by-start")
    check(frame.count(is_banner_red, BANNER_BOX, 2) < 150, "the game-over banner still shows after Start")
    expect_locked(s, "again after Start restarted the game")


def quit_with_back(s):
    """The game started again, with a controller plugged in from its start: Back quits."""
    s.start_game()
    s.pad("plug")
    s.window = s.playing.first_frame()
    s.pad("button back 1", "button back 0")
    expect_quit(s, "the controller's Back")


def away_and_back(s):
    """Another window takes the focus mid-game: the game waits, dimmed, with PAUSED over it,
    and sets the mouse free; the focus back, the mouse is held again and the enemies walk on."""
    # In the screen's corner, clear of the game's window, which stands in the middle.
    check(s.origin[0] >= 200 and s.origin[1] >= 100, "no room beside the window for another one")
    other = subprocess.Popen(["xmessage", "-geometry", "+0+0", "-title",
                              "mvx-away", "away from the game"], env=s.desktop.env, stdout=subprocess.DEVNULL,
                             stderr=subprocess.DEVNULL)
    try:
        found = wait_for("the other window", lambda: (lambda r: r[0] == 0 and r[1].split())(
            s.x("search", "--name", "^mvx-away$")), s.game)
        s.x("windowfocus", found[0])
        seen = {}

        def paused():
            frame = seen["frame"] = s.shot()
            seen["word"] = s.ocr(frame, is_hud_white, PAUSE_BOX, 2, "paused")
            return "PAUSED" in seen["word"]

        wait_for(lambda: "PAUSED over the view once it lost the focus (it reads %r)" % seen["word"], paused, s.game,
                 interval=0.3)
        frame = seen["frame"]
        s.kept.append(("paused", frame))
        check(not s.pointer_held(), "the mouse is still held while another window has the focus")
        # A paused game uses no processor time: this lets it be for some three seconds of the clock.
        let_play(s.game, 0.3)
        later = s.shot("paused-later")
        check(later.rgb == frame.rgb, "the picture changed while the game was paused")
    finally:
        other.kill()
        other.wait()
    s.x("windowfocus", s.window)
    expect_locked(s, "once the focus is back")
    # The mouse is held as the focus comes back; the frame without PAUSED is on screen a moment
    # later, longer on a loaded machine.
    before = wait_for("PAUSED gone once the focus came back",
                      lambda: (lambda f: f.count(is_hud_white, PAUSE_BOX, 2) == 0 and f)(s.shot("back")), s.game,
                      5, 0.1)
    walking = before.mask(is_enemy_red, VIEW_BOX)
    wait_for("the enemies in view walking again once the focus is back",
             lambda: s.shot().mask(is_enemy_red, VIEW_BOX) != walking, s.game, 5, 0.3)


def first_picture(s):
    """Waits for the window and its first frame, and checks the aiming cursor in it."""
    s.start_display()
    s.start_game()

    # The window and its first frame; the aiming cursor is drawn last, over everything.
    s.window = s.playing.find_window()
    s.find_origin()
    s.x("windowfocus", s.window)  # as a window manager would, on mapping it
    s.playing.first_frame()
    first = s.shot()
    s.kept.append(("first-frame", first))
    check((first.width, first.height) == (WIDTH, HEIGHT),
          "the window is %dx%d, not %dx%d" % (first.width, first.height, WIDTH, HEIGHT))
    arms = [(CX + 6, CY), (CX - 6, CY), (CX, CY + 6), (CX, CY - 6)]
    corners = [(CX + 6, CY + 6), (CX - 6, CY - 6), (CX + 6, CY - 6), (CX - 6, CY + 6)]
    check(all(is_azure(*first.pixel(*p)) for p in arms) and not any(is_azure(*first.pixel(*p)) for p in corners),
          "the aiming cursor at the centre is not a '+'")
    return first


def expect_enemies_ahead(s, first):
    if not red_runs(first):
        # Up to 80 degrees to either side, the enemies may all stand beyond the edges of the
        # view, about once in two hundred starts: a glance to each side must find them.
        glances = [s.turn(-400), s.turn(800)]
        s.turn(-400)
        check(any(red_runs(glance) for glance in glances), "no red enemy ahead at the start")


def kill_nearest(s):
    """Three shots at the nearest enemy, the largest in view, standing clear of the others it might
    overlap far off; aiming turns the view with the mouse, each turn seen to move it. The score
    then reads 1. The nearest is also the next to arrive: where frames come slowly, it may reach
    the player before its third shot, and take its hits with it. A kill spoilt so is tried again
    on the enemy that is nearest then; hits that never count fail every try."""
    hp = 100
    for attempt in (1, 2, 3):
        runs = red_runs(s.shot())
        if not runs:
            runs = red_runs(s.turn(400)) or red_runs(s.turn(-800))
        check(runs, "no enemy in view to shoot")
        size = max(run[2] for run in runs)
        try:
            for shot in (1, 2, 3):
                size = s.aim(size, timeout=10, name="aimed-%d" % shot)
                click(s)
                let_play(s.game, 0.3)
            # A later try may also finish an enemy that a spoilt one hit, so its score may be 2.
            if attempt > 1:
                s.wait_for_score_above(0, "after-three-hits", timeout=5)
            else:
                s.wait_for_hud(None, 1, "after-three-hits", timeout=5)
            return
        except Failure:
            hp = hp_to_try_again(s, attempt, hp, 0)


def play_on_machine(s):
    """A short round on another machine's graphics: the whole first picture, a turn, a kill that
    is heard, Escape, and nothing left behind."""
    first = first_picture(s)
    check(first.count(is_gun_orange, GUN_BOX, 2) > 1000, "no orange gun at the lower right")
    check(first.count(is_field_green, FIELD_BOX, 4) > 2000, "no green field below the horizon")
    s.expect_hud(first, 100, 0, "first-frame")
    expect_locked(s, "during play")
    expect_enemies_ahead(s, first)
    since = len(s.audio_bytes())
    kill_nearest(s)
    expect_heard(s, since, "the kill")
    s.x("key", "Escape")
    expect_quit(s, "Escape")
    expect_nothing_left(s)


def play(s):
    first = first_picture(s)
    # During play the mouse is locked: the pointer cannot leave the window, and motion turns the view.
    expect_locked(s, "during play")
    full_circle(s)

    expect_enemies_ahead(s, first)
    check(first.count(is_banner_red, BANNER_BOX, 2) == 0, "the game-over banner shows at the start")

    mixed = len(s.audio_bytes())
    check(mixed >= AUDIO_RATE * AUDIO_FRAME // 10, "the game mixes no sound (%d bytes in %s)" % (mixed, s.audio))

    # The enemies are on their way: kill one first and read the HUD afterwards.
    score = kill(s, click, 100, 0)
    s.expect_hud(first, 100, 0, "first-frame")
    away_and_back(s)

    # Silence up to the first shot, so that the sound after it is the shot's.
    check(not s.audio_bytes()[: s.at_first_shot].strip(b"\0"), "the sound output holds non-zero samples before any shot")
    expect_heard(s, s.at_first_shot, "the first kill")

    # Stand still while the enemies walk in, until no HP is left.
    wait_for_game_over(s, "standing still")
    s.pointer_over(*BELOW)
    frame = s.shot("game-over")
    banner = s.ocr(frame, is_banner_red, BANNER_BOX, 2, "banner")
    check("GAME OVER" in banner and "PRESS R TO RESTART" in banner,
          "the banner at the centre should read 'GAME OVER' / 'PRESS R TO RESTART', but it reads %r" % banner)
    s.expect_hud(frame, 0, score, "game-over")
    rate = s.ocr(frame, is_hud_white, FRAME_RATE_BOX, 2, "frame-rate")
    found = re.search(r"FPS:?\s*(\d+)", rate)
    check(found and int(found.group(1)) > 0,
          "the frame-rate counter at the lower left should read 'FPS: <rate>', but it reads %r" % rate)
    # The mouse is free: motion over the window no longer turns the view, and the pointer can
    # go anywhere on the screen.
    enemies = frame.mask(is_enemy_red, VIEW_BOX)
    s.x("mousemove_relative", "--", 300, 0)
    let_play(s.game, 1.5)
    later = s.shot("game-over-later")
    check(field_moves(frame, later) < TURNED, "the mouse still turns the view after the game is over")
    check(later.mask(is_enemy_red, VIEW_BOX) == enemies,
          "the enemies in view still move after the game is over")
    expect_free(s, "after the game is over")

    s.x("key", "r")
    frame = s.wait_for_hud(100, 0, "restarted")
    # The lit top of an enemy may show a few pixels as bright; the banner shows thousands.
    check(frame.count(is_banner_red, BANNER_BOX, 2) < 150, "the game-over banner still shows after restarting")
    expect_locked(s, "again after restarting")
    s.turn(100)

    if s.gamepad:
        play_with_controller(s)

    s.x("key", "Escape")
    expect_quit(s, "Escape")
    expect_nothing_left(s)

    if s.gamepad:
        quit_with_back(s)


def main():
    machine, through = None, []
    if len(sys.argv) >= 4 and sys.argv[1] == "--machine":
        machine = sys.argv[2]
        if machine not in MACHINES:
            sys.exit("FAIL: no machine %r; the machines are %s" % (machine, ", ".join(MACHINES)))
        del sys.argv[1:3]
        if len(sys.argv) >= 4 and sys.argv[1] == "--through":
            through = shlex.split(sys.argv[2])
            del sys.argv[1:3]
    if len(sys.argv) not in (2, 3) or (machine and len(sys.argv) != 2):
        sys.exit("usage: %s [--machine NAME [--through COMMAND]] path/to/morvinox [path/to/libmvx_virtual_gamepad.so]"
                 % sys.argv[0])
    if not os.access(sys.argv[1], os.X_OK):
        sys.exit("FAIL: %s is not an executable" % sys.argv[1])
    if len(sys.argv) == 3 and not os.path.isfile(sys.argv[2]):
        sys.exit("FAIL: %s is not there" % sys.argv[2])
    for tool in ("Xvfb", "xdotool", "import", "convert", "tesseract") + (() if machine else ("xmessage",)):
        if not shutil.which(tool):
            sys.exit("FAIL: %s is not installed" % tool)

    started = time.monotonic()
    session = Session(*sys.argv[1:], machine=machine, through=through)
    try:
        play_on_machine(session) if machine else play(session)
    except BaseException as error:
        session.stop()
        session.write_screenshots()
        print("FAIL: %s" % (error if isinstance(error, Failure) else repr(error)), file=sys.stderr)
        print("Screenshots, the game's output and its sound: " + session.out, file=sys.stderr)
        # What the game said, here too: a run in a root of another release keeps no folder of it.
        for log in sorted(name for name in os.listdir(session.out) if re.fullmatch(r"game(-\d+)?\.err", name)):
            with open(os.path.join(session.out, log), errors="replace") as said:
                lines = said.read().splitlines()[-20:]
            print("%s, its last lines:\n%s" % (log, "\n".join("  " + line for line in lines) or "  (nothing)"),
                  file=sys.stderr)
        if not isinstance(error, Failure):
            raise
        sys.exit(1)
    finally:
        session.stop()
        shutil.rmtree(session.home, ignore_errors=True)
        shutil.rmtree(session.work, ignore_errors=True)
    shutil.rmtree(session.out, ignore_errors=True)
    print("player_view%s: passed in %.0f s" % (" on " + machine if machine else "", time.monotonic() - started))


if __name__ == "__main__":
    main()
