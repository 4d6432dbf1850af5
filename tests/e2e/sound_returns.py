#!/usr/bin/env python3
"""The sound comes back when the sound server does: the real game plays through a PulseAudio
server of the test's own (a null sink, recorded from its monitor with parec), on an X display of
its own. A shot is heard; the server is ended mid-game, and the game plays on and says so in one
line; the server is started again, and within a few seconds shots are heard again and the game
says so in one line. Nothing of its own is left in its home.

    python3 tests/e2e/sound_returns.py path/to/morvinox

Needs Xvfb, xdotool, pulseaudio and parec (pulseaudio-utils), ImageMagick.
"""

import array
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

from pictures import Failure, check, is_azure, wait_for
from screens import Desktop, Game, Screen

RATE, CHANNELS = 44100, 2
FRAME = 2 * CHANNELS  # bytes of one frame of signed 16-bit samples
HEARD = 3000  # a shot peaks at some 26000; the null sink's silence is 0


class SoundServer:
    """A PulseAudio server with one null sink, whose monitor is recorded to a file."""

    def __init__(self, folder):
        self.folder = folder
        self.runtime = os.path.join(folder, "runtime")
        self.socket = os.path.join(self.runtime, "native")
        os.makedirs(self.runtime, exist_ok=True)
        os.makedirs(os.path.join(folder, "home"), exist_ok=True)
        with open(os.path.join(folder, "server.pa"), "w") as f:
            f.write("load-module module-null-sink sink_name=game rate=%d channels=%d\n" % (RATE, CHANNELS))
            f.write("load-module module-native-protocol-unix auth-anonymous=1 socket=%s\n" % self.socket)
            f.write("set-default-sink game\n")
        self.env = dict(os.environ, XDG_RUNTIME_DIR=self.runtime, HOME=os.path.join(folder, "home"),
                        PULSE_SERVER="unix:" + self.socket)
        self.server = self.recorder = None
        self.starts = 0

    def start(self):
        if os.path.exists(self.socket):
            os.unlink(self.socket)
        self.starts += 1
        log = open(os.path.join(self.folder, "server-%d.log" % self.starts), "wb")
        self.server = subprocess.Popen(["pulseaudio", "-n", "-F", os.path.join(self.folder, "server.pa"),
                                        "--daemonize=no", "--exit-idle-time=-1", "--use-pid-file=no", "--system=no",
                                        "--disable-shm=yes"], env=self.env, stdin=subprocess.DEVNULL, stdout=log,
                                       stderr=log)
        wait_for("the sound server", lambda: os.path.exists(self.socket) or self.server.poll() is not None, 20)
        check(self.server.poll() is None, "the sound server did not start (see %s)" % log.name)
        self.recording = os.path.join(self.folder, "recording-%d.raw" % self.starts)
        self.recorder = subprocess.Popen(["parec", "-d", "game.monitor", "--raw", "--format=s16le", "--rate=%d" % RATE,
                                          "--channels=%d" % CHANNELS], env=self.env, stdin=subprocess.DEVNULL,
                                         stdout=open(self.recording, "wb"), stderr=log)
        wait_for("the recording", lambda: os.path.getsize(self.recording) > 0, 20)

    def stop(self):
        for process in (self.recorder, self.server):
            if process and process.poll() is None:
                process.send_signal(signal.SIGTERM)
                process.wait(timeout=20)

    def recorded(self):
        with open(self.recording, "rb") as f:
            data = f.read()
        return data[: len(data) - len(data) % FRAME]


def peak(samples):
    sound = array.array("h", samples)
    if sys.byteorder != "little":
        sound.byteswap()
    return max((abs(v) for v in sound), default=0)


def shot_heard(game, server, what, timeout):
    """Fires a shot every half second until one is heard on the server's sink."""
    deadline = time.monotonic() + timeout
    while True:
        check(game.process.poll() is None, "the game ended by itself, %s" % what)
        since = len(server.recorded())
        game.desktop.run("xdotool", "click", "1")
        time.sleep(0.5)
        if peak(server.recorded()[since:]) >= HEARD:
            return
        check(time.monotonic() < deadline, "no shot heard within %d s %s" % (timeout, what))


def said(game):
    with open(game.errors, errors="replace") as f:
        return [line.strip() for line in f if line.strip()]


def main():
    if len(sys.argv) != 2 or not os.access(sys.argv[1], os.X_OK):
        sys.exit(__doc__)
    for tool in ("Xvfb", "xdotool", "pulseaudio", "parec", "import"):
        if not shutil.which(tool):
            sys.exit("FAIL: %s is not installed" % tool)
    out = tempfile.mkdtemp(prefix="mvx-sound-returns-")
    server = SoundServer(out)
    desktop = game = None
    # The game reaches the server as a desktop's programs do, with a runtime folder of its own.
    runtime = tempfile.mkdtemp(prefix="mvx-runtime-")
    try:
        server.start()
        desktop = Desktop(Screen("1280x720", (1280, 720)), out)
        game = Game(os.path.abspath(sys.argv[1]), desktop, out, "game",
                    {"SDL_AUDIODRIVER": "pulseaudio", "PULSE_SERVER": "unix:" + server.socket,
                     "XDG_RUNTIME_DIR": runtime})
        wait_for("the first frame", lambda: is_azure(*game.shot().pixel(640, 360)), 30)
        desktop.run("xdotool", "windowfocus", game.window)
        shot_heard(game, server, "at the start", 10)

        server.stop()
        wait_for("one line that the device is gone", lambda: any("audio device is gone" in line for line in said(game)),
                 10)
        time.sleep(3)  # the game plays on, trying quietly
        check(game.process.poll() is None, "the game ended when the sound server did")
        desktop.run("xdotool", "click", "1")

        server.start()
        shot_heard(game, server, "after the sound server started again", 10)
        wait_for("one line that the sound is back", lambda: any("audio device is back" in line for line in said(game)),
                 10)
        lines = said(game)
        gone = [line for line in lines if "audio device is gone" in line]
        back = [line for line in lines if "audio device is back" in line]
        check(len(gone) == 1 and len(back) == 1 and len(lines) == 2,
              "the game should say one line each way, but it said: %s" % lines)
        desktop.run("xdotool", "key", "Escape")
        status = game.process.wait(timeout=10)
        check(status == 0, "the game quit with status %d" % status)
        # The graphics driver's shader cache is the driver's; the PulseAudio client makes the cookie it
        # connects with where the user's session has none yet (~/.config/pulse), as every client of
        # that server does.
        left = sorted(os.path.relpath(os.path.join(top, name), game.home)
                      for top, folders, files in os.walk(game.home) for name in files)
        left = [path for path in left if not path.startswith((".cache/mesa_shader_cache", ".config/pulse/"))]
        check(not left, "the game left %s in its home" % left)
    except Failure as failure:
        print("FAIL: %s (logs and recordings: %s)" % (failure, out), file=sys.stderr)
        sys.exit(1)
    finally:
        if game:
            game.stop()
        if desktop:
            desktop.stop()
        server.stop()
        shutil.rmtree(runtime, ignore_errors=True)
    shutil.rmtree(out, ignore_errors=True)
    print("sound_returns: passed")


if __name__ == "__main__":
    main()
