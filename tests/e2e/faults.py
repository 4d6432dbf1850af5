#!/usr/bin/env python3
"""The real game against a broken environment, each case on an X display of the test's own: bad
sound files, no audio device or one that cannot be opened, a read-only home and working folder,
displays it cannot draw on, SDL told to use Wayland, its window hidden and shown again, and the
display going away under it. Each case ends cleanly, with the status and the lines on standard
error it should have, never a crash or a hang; where a game does not quit on Escape, the failure
says whether the key went to a window that was gone or the game took it and played on.

    python3 tests/e2e/faults.py path/to/morvinox

Needs Xvfb, xdotool and ImageMagick.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

from harness import Desktop, Failure, Game, check, ends_by_itself, let_play, shows_first_frame, wait_for


class Folders:
    """The game copied into a folder of its own with its Assets, and a home and working folder."""

    def __init__(self, binary, scratch):
        self.scratch = scratch
        self.game = os.path.join(scratch, "game", "morvinox")
        self.sound = os.path.join(scratch, "game", "Assets", "shoot.wav")
        self.good_sound = os.path.join(os.path.dirname(binary), "Assets", "shoot.wav")
        os.makedirs(os.path.dirname(self.sound))
        shutil.copy(binary, self.game)
        self.home = self.folder("home")
        self.work = self.folder("work")

    def folder(self, name):
        path = os.path.join(self.scratch, name)
        os.makedirs(path, exist_ok=True)
        return path

    def sound_made_by(self, make):
        if os.path.isdir(self.sound):
            os.rmdir(self.sound)
        elif os.path.exists(self.sound):
            os.unlink(self.sound)
        make(self.sound, self.good_sound)


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def sparse(size):
    def make(path, good):
        with open(path, "wb") as f:
            f.truncate(size)
    return make


def head(count):
    def make(path, good):
        with open(good, "rb") as f:
            write(path, f.read(count))
    return make


# Name, how the sound file is made, how many lines the game says of it (SDL plays what a file cut
# short holds, so that one may say nothing: None stands for "at most one").
SOUND_FILES = [
    ("a valid sound", lambda path, good: shutil.copy(good, path), 0),
    ("missing", lambda path, good: None, 1),
    ("empty", lambda path, good: write(path, b""), 1),
    ("a folder in its place", lambda path, good: os.mkdir(path), 1),
    ("a truncated header", head(20), 1),
    ("not a WAV at all", lambda path, good: write(path, b"this is a text file, not a sound\n"), 1),
    ("random bytes", lambda path, good: write(path, os.urandom(65536)), 1),
    ("a header claiming more data than the file holds", head(4000), None),
    ("a very large file", sparse(400 << 20), 1),
]


def quits(desktop, folders, out, name, environment=None, audio="dummy", home=None, work=None, lines=0):
    """Starts the game, waits for its first frame and for `lines` lines on its standard error,
    presses Escape, and expects it to quit with status 0. Returns what it said."""
    game = Game(folders.game, desktop, out, name, environment, home=home or folders.home, work=work or folders.work,
                audio=audio)
    try:
        game.first_frame()
        if lines:
            wait_for("%s: %d lines on standard error (it said %s)" % (name, lines, game.said()),
                     lambda: len(game.said()) >= lines, game)
        status = game.quit_by_escape()
        check(status == 0, "%s: exit status %s: %s" % (name, status, " / ".join(game.said())))
        return game.said()
    finally:
        game.stop()


def sound_files(desktop, folders, out):
    for name, make, lines in SOUND_FILES:
        folders.sound_made_by(make)
        said = quits(desktop, folders, out, name.replace(" ", "-"), lines=lines or 0)
        check(len(said) <= 1 if lines is None else len(said) == lines,
              "%s: %d lines on standard error: %s" % (name, len(said), " / ".join(said)))
        check(not said or "shoot.wav" in said[0], "%s: no word about the sound file: %s" % (name, said))
    folders.sound_made_by(SOUND_FILES[0][1])


def audio_devices(desktop, folders, out):
    """No audio device at all, and one that fails to open: one line each, and the game plays silent."""
    for driver, expected in (("no-such-driver", "no audio device"), ("disk", "cannot open the audio device")):
        said = quits(desktop, folders, out, "audio-" + driver, {"SDL_DISKAUDIOFILE": "/nonexistent/folder/audio.raw"},
                     audio=driver, lines=1)
        check(len(said) == 1 and expected in said[0], "audio %s: %s" % (driver, said))


def read_only_folders(desktop, folders, out):
    """A read-only HOME and working folder: nothing is written, so nothing fails (and where the test
    runs as root, who may write there all the same, nothing is there afterwards)."""
    home, work = folders.folder("ro-home"), folders.folder("ro-work")
    os.chmod(home, 0o555)
    os.chmod(work, 0o555)
    try:
        said = quits(desktop, folders, out, "read-only", home=home, work=work)
        check(not said, "read-only folders: %s" % said)
        left = [name for folder in (home, work) for name in os.listdir(folder)
                if not (folder == home and name == ".cache")]
        check(not left, "the game wrote %s into its read-only folders" % left)
    finally:
        os.chmod(home, 0o755)
        os.chmod(work, 0o755)


# Displays the game cannot draw on: one line that says what it needs and what it found, and exit
# status 1, never a signal. A display that has only a colour map offers no OpenGL visual. Mesa held
# to OpenGL 2.0 and ES 1.1 gives an ES 1.1 context through GLX in Mesa 22 (Debian 12) and no ES
# context at all in Mesa 25 (Debian 13): the line names what the display gives.
UNUSABLE = [
    ("nothing usable", 24, {"MESA_GL_VERSION_OVERRIDE": "2.0", "MESA_GLES_VERSION_OVERRIDE": "1.1"},
     r"needs OpenGL 2\.1 or OpenGL ES 2\.0; this display offers only OpenGL 2\.0( and OpenGL ES 1\.1)?$"),
    ("an 8-bit display", 8, {}, r"colours are 8-bit"),
]


def unusable_displays(desktop, folders, out):
    for name, depth, environment, expected in UNUSABLE:
        own = Desktop((1280, 720), out, depth=depth) if depth != 24 else None
        game = Game(folders.game, own or desktop, out, name.replace(" ", "-"), environment, home=folders.home,
                    work=folders.work)
        try:
            status = ends_by_itself(game, "a start on a display it cannot draw on")
            said = game.said()
            check(status == 1, "%s: exit status %s: %s" % (name, status, said))
            check(len(said) == 1 and re.search(expected, said[0]), "%s: %s" % (name, said))
        finally:
            game.stop()
            if own:
                own.stop()


def hidden_and_shown(desktop, folders, out):
    """Hidden from the screen and shown again (a minimised window is unmapped): the game plays on
    meanwhile, then draws again and still answers the keyboard."""
    game = Game(folders.game, desktop, out, "hidden", home=folders.home, work=folders.work)
    try:
        window = game.first_frame()
        desktop.xdotool("windowunmap", "--sync", window)
        let_play(game, 0.5)  # a hidden game waits, using next to no processor time: some five seconds
        # Shown again, the window takes the focus, as a window manager hands it a restored window.
        desktop.xdotool("windowmap", "--sync", window)
        game.focus()
        wait_for("the game drawn again in its window shown again", lambda: shows_first_frame(desktop.env, window),
                 game)
        status = game.quit_by_escape()
        check(status == 0, "shown again: exit status %s: %s" % (status, game.said()))
    finally:
        game.stop()


def display_lost(folders, out):
    """The display goes away while the game runs: it says so and ends with status 1."""
    desktop = Desktop((1280, 720), out)
    game = Game(folders.game, desktop, out, "display-lost", home=folders.home, work=folders.work)
    try:
        game.first_frame()
        desktop.processes[0].kill()
        status = ends_by_itself(game, "its display going away")
        check(status == 1, "display lost: exit status %s: %s" % (status, game.said()))
        check(any("display was lost" in line for line in game.said()), "display lost: %s" % game.said())
    finally:
        game.stop()
        desktop.stop()


def main():
    if len(sys.argv) != 2 or not os.access(sys.argv[1], os.X_OK):
        sys.exit(__doc__)
    for tool in ("Xvfb", "xdotool", "import"):
        if not shutil.which(tool):
            sys.exit("FAIL: %s is not installed" % tool)
    binary = os.path.abspath(sys.argv[1])
    scratch = tempfile.mkdtemp(prefix="mvx-faults-")
    out = os.path.join(scratch, "logs")
    os.makedirs(out)
    folders = Folders(binary, scratch)
    desktop = Desktop((1280, 720), out)
    cases = [
        ("bad sound files", lambda: sound_files(desktop, folders, out)),
        ("audio devices", lambda: audio_devices(desktop, folders, out)),
        ("read-only folders", lambda: read_only_folders(desktop, folders, out)),
        ("displays it cannot draw on", lambda: unusable_displays(desktop, folders, out)),
        ("SDL_VIDEODRIVER=wayland", lambda: quits(desktop, folders, out, "wayland", {"SDL_VIDEODRIVER": "wayland"})),
        ("hidden and shown again", lambda: hidden_and_shown(desktop, folders, out)),
        ("the display lost", lambda: display_lost(folders, out)),
    ]
    failed = 0
    try:
        for name, case in cases:
            started = time.monotonic()
            try:
                case()
                print("%s: passed in %.0f s" % (name, time.monotonic() - started))
            except Failure as failure:
                failed += 1
                print("FAIL on %s: %s" % (name, failure), file=sys.stderr)
    finally:
        desktop.stop()
    if failed:
        print("faults: %d failed (logs: %s)" % (failed, out), file=sys.stderr)
        sys.exit(1)
    subprocess.run(["chmod", "-R", "u+w", scratch])
    shutil.rmtree(scratch, ignore_errors=True)
    print("faults: all cases passed")


if __name__ == "__main__":
    main()
