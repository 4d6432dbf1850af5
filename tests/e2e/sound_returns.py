#!/usr/bin/env python3
"""The sound through a sound server that is slow to start, goes and comes back: the real game plays
through a PulseAudio server of the test's own (a null sink, recorded from its monitor with parec),
on an X display of its own.

- Ten starts in a row, the last four beside a CPU-heavy job on the same processors and one with
  the server held still as the game starts: shots are heard from the first seconds on, and the game
  says nothing (a device that has not begun to take sound has not gone).
- Mid-game, the server held still: the game plays on, says in one line that the device is gone
  because it has taken no sound, and once the server goes on, that it is back; the server ended:
  one line that SDL has the device removed, and once it is started again, one that it is back, and
  shots are heard again. Nothing of its own is left in its home.
- Escape quits while the server is held still, from the game's start and mid-game.

    python3 tests/e2e/sound_returns.py path/to/morvinox

Needs Xvfb, xdotool, pulseaudio and parec (pulseaudio-utils), ImageMagick.
"""

import array
import contextlib
import os
import shutil
import signal
import subprocess
import sys
import tempfile

from harness import Desktop, Failure, Game, check, let_play, wait_for, within
from pictures import is_enemy_red

RATE, CHANNELS = 44100, 2
FRAME = 2 * CHANNELS  # bytes of one frame of signed 16-bit samples
HEARD = 3000  # a shot peaks at some 26000; the null sink's silence is 0
STARTS = 10
STARTS_UNDER_LOAD = 4
STARTS_WITH_SERVER_HELD = (3,)  # which of the starts, counted from 0
# Past when a watchdog that counted from the device's opening, not from its first sound, would have
# called a device gone that a sound server starts to play a second or two after it opens.
QUIET_START = 3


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
        wait_for("the sound server to start", lambda: os.path.exists(self.socket) or self.server.poll() is not None,
                 seconds=20)
        check(self.server.poll() is None, "the sound server did not start (see %s)" % log.name)
        self.recording = os.path.join(self.folder, "recording-%d.raw" % self.starts)
        self.recorder = subprocess.Popen(["parec", "-d", "game.monitor", "--raw", "--format=s16le", "--rate=%d" % RATE,
                                          "--channels=%d" % CHANNELS], env=self.env, stdin=subprocess.DEVNULL,
                                         stdout=open(self.recording, "wb"), stderr=log)
        wait_for("the recording to begin", lambda: os.path.getsize(self.recording) > 0, seconds=20)

    def hold(self, held):
        """The server held still, as a machine that stalls it would, or let go on."""
        self.server.send_signal(signal.SIGSTOP if held else signal.SIGCONT)

    def stop(self):
        for process in (self.recorder, self.server):
            if process and process.poll() is None:
                process.send_signal(signal.SIGCONT)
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


def shot_heard(game, server, what, seconds=10):
    """Fires a shot, and another each half second of the game's time, until one is heard on the
    server's sink. R first, each time: a game that has gone on long enough for the enemies to end it
    (its time stretches on a busy machine) fires again once restarted, and R does nothing in play."""
    first, shots = len(server.recorded()), []

    def heard():
        since = len(server.recorded())
        shots.append(since)
        game.key("r")
        game.desktop.xdotool("click", "1")
        return within(lambda: peak(server.recorded()[since:]) >= HEARD, game, 0.5)

    def unheard():
        recorded = server.recorded()
        return ("a shot heard %s (%d fired; %.1f s recorded since the first, its loudest %d; the game said: %s)"
                % (what, len(shots), (len(recorded) - first) / FRAME / RATE, peak(recorded[first:]),
                   " / ".join(game.said()) or "nothing"))

    wait_for(unheard, heard, game, seconds, 0)


@contextlib.contextmanager
def cpu_heavy_job():
    """Two processes that use all the processor they get for each processor this test may run on,
    at the same priority as the game and the sound server."""
    job = [subprocess.Popen([sys.executable, "-c", "while True: pass"]) for _ in range(2 * len(os.sched_getaffinity(0)))]
    try:
        yield
    finally:
        for process in job:
            process.kill()
            process.wait()


def start_game(binary, desktop, server, out, name, runtime):
    # The game reaches the server as a desktop's programs do, with a runtime folder of its own.
    return Game(binary, desktop, out, name, {"PULSE_SERVER": "unix:" + server.socket, "XDG_RUNTIME_DIR": runtime},
                audio="pulseaudio")


def quiet_start(binary, desktop, server, out, number, runtime):
    """A start in which a shot is heard and the game says nothing."""
    held = number in STARTS_WITH_SERVER_HELD
    if held:
        server.hold(True)
    game = start_game(binary, desktop, server, out, "start-%d" % number, runtime)
    try:
        game.first_frame()
        if held:
            let_play(game, QUIET_START)
            server.hold(False)
        game.focus()
        shot_heard(game, server, "in the first seconds of start %d" % (number + 1))
        let_play(game, QUIET_START)
        check(not game.said(), "start %d%s: the game said %s" % (
            number + 1, " (the sound server held still as it started)" if held else "", " / ".join(game.said())))
        status = game.quit_by_escape()
        check(status == 0, "start %d: the game quit with status %d" % (number + 1, status))
    finally:
        if held:
            server.hold(False)
        game.stop()


def lines_about(game, words):
    return [line for line in game.said() if words in line]


def goes_and_comes_back(binary, desktop, server, out, runtime):
    game = start_game(binary, desktop, server, out, "game", runtime)
    try:
        game.first_frame()
        game.focus()
        shot_heard(game, server, "at the start")

        # Held still: no sound taken, no word from SDL.
        server.hold(True)
        wait_for("one line that the device is gone, as it takes no sound",
                 lambda: lines_about(game, "audio device is gone (it has taken no sound"), game)
        # No frame waits for the sound server: the enemies walk on meanwhile.
        before = game.shot().mask(is_enemy_red, (0, 0, 1280, 670))
        wait_for("the game to play on while the sound server is held still",
                 lambda: game.shot().mask(is_enemy_red, (0, 0, 1280, 670)) != before, game)
        game.desktop.xdotool("click", "1")
        server.hold(False)
        wait_for("one line that the sound is back, once the server goes on",
                 lambda: lines_about(game, "audio device is back"), game)
        shot_heard(game, server, "once the sound server went on")

        # Ended, and started again.
        server.stop()
        wait_for("one line that SDL has the device removed", lambda: lines_about(game, "SDL has it removed"), game)
        let_play(game, 3)  # the game plays on, trying quietly
        game.desktop.xdotool("click", "1")
        server.start()
        shot_heard(game, server, "after the sound server started again")
        wait_for("a second line that the sound is back", lambda: len(lines_about(game, "audio device is back")) == 2,
                 game)
        lines = game.said()
        expected = ["gone (it has taken no sound", "back", "gone (SDL has it removed", "back"]
        check(len(lines) == len(expected) and all("audio device is " + words in line
                                                  for line, words in zip(lines, expected)),
              "the game should say one line each way, each time, but it said: %s" % lines)
        status = game.quit_by_escape()
        check(status == 0, "the game quit with status %d" % status)
        # The graphics driver's shader cache is the driver's; the PulseAudio client makes the cookie it
        # connects with where the user's session has none yet (~/.config/pulse), as every client of
        # that server does.
        left = sorted(os.path.relpath(os.path.join(top, name), game.home)
                      for top, folders, files in os.walk(game.home) for name in files)
        left = [path for path in left if not path.startswith((".cache/mesa_shader_cache", ".config/pulse/"))]
        check(not left, "the game left %s in its home" % left)
    finally:
        game.stop()


def quits_while_the_server_is_held(binary, desktop, server, out, runtime):
    """Escape quits while the sound server is held still: from before the game started (its device
    still being opened), and mid-game (its device playing)."""
    for mid_game in (False, True):
        what = "mid-game" if mid_game else "from before the game started"
        if not mid_game:
            server.hold(True)
        game = start_game(binary, desktop, server, out, "held-" + ("mid-game" if mid_game else "at-start"), runtime)
        try:
            game.first_frame()
            game.focus()
            if mid_game:
                shot_heard(game, server, "before the sound server is held still")
                server.hold(True)
            else:
                let_play(game, 1)
            try:
                status = game.quit_by_escape()
            except Failure as failure:
                raise Failure("with the sound server held still %s: %s" % (what, failure))
            check(status == 0, "the game quit with status %d, the sound server held still %s" % (status, what))
        finally:
            server.hold(False)
            game.stop()


def main():
    if len(sys.argv) != 2 or not os.access(sys.argv[1], os.X_OK):
        sys.exit(__doc__)
    for tool in ("Xvfb", "xdotool", "pulseaudio", "parec", "import"):
        if not shutil.which(tool):
            sys.exit("FAIL: %s is not installed" % tool)
    binary = os.path.abspath(sys.argv[1])
    out = tempfile.mkdtemp(prefix="mvx-sound-returns-")
    server = SoundServer(out)
    desktop = None
    runtime = tempfile.mkdtemp(prefix="mvx-runtime-")
    try:
        server.start()
        desktop = Desktop((1280, 720), out)
        for number in range(STARTS):
            if number < STARTS - STARTS_UNDER_LOAD:
                quiet_start(binary, desktop, server, out, number, runtime)
            else:
                with cpu_heavy_job():
                    quiet_start(binary, desktop, server, out, number, runtime)
        goes_and_comes_back(binary, desktop, server, out, runtime)
        quits_while_the_server_is_held(binary, desktop, server, out, runtime)
    except Failure as failure:
        print("FAIL: %s (logs and recordings: %s)" % (failure, out), file=sys.stderr)
        sys.exit(1)
    finally:
        if desktop:
            desktop.stop()
        server.stop()
        shutil.rmtree(runtime, ignore_errors=True)
    shutil.rmtree(out, ignore_errors=True)
    print("sound_returns: passed")


if __name__ == "__main__":
    main()
