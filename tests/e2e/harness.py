"""What an end-to-end test runs, and how it waits: an X display of its own, a window manager on it,
the real game as a process of its own with its window, the input a player gives it (xdotool), and
waits that give the game its time.

Every wait of a test goes through `wait_for` (or `let_play`, where a test lets the game play on
before it looks again): a test waits for what the game shows or says, and gives up only once the
game has had the time it was given, as many seconds of the clock and of its own processor time,
since an emulator or a machine busy with other work hands out less of each second. A fixed sleep
is no wait. Pictures are read with pictures.py.

    python3 tests/e2e/harness.py window PID        # the X id of the game's window, once it shows its first frame
    python3 tests/e2e/harness.py play-and-quit [--in FOLDER] GAME [NAME=VALUE...]

The two commands are for shell scripts, on the display in DISPLAY: `window` for a game they
started themselves (its process id), `play-and-quit` starts the game in FOLDER with the environment
given, presses Escape once its first frame shows, and ends with the game's exit status, what the
game said on its standard error passed on to the script's.
"""

import contextlib
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
XVFB = os.path.join(HERE, "..", "xvfb")
TITLE = "MVX - Morvinox"
SANITIZER_OPTIONS = ("ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS")


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


# --- The game's time ------------------------------------------------------------------------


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


def _process(game):
    return getattr(game, "process", game)


def wait_for(what, condition, game=None, seconds=10, interval=0.1):
    """Waits until `condition()` gives something true, and returns it. With a game (a Game, or the
    Popen of one) it gives up once `seconds` have passed as the game lives them, and at once if
    the game has ended; without one (a server of the test's own starting), once they have passed
    on the clock. `what` names what was waited for, or is a function that says so when the wait
    fails, with what it finds then."""
    process = _process(game) if game is not None else None
    if process is not None:
        deadline = GameDeadline(process, seconds)
        passed = deadline.passed
    else:
        end = time.monotonic() + seconds
        passed = lambda: time.monotonic() >= end  # noqa: E731
    def said():
        return what() if callable(what) else what

    while True:
        found = condition()
        if found:
            return found
        if process is not None and process.poll() is not None:
            raise Failure("the game ended (status %s) while the test waited for %s" % (process.returncode, said()))
        if passed():
            raise Failure("%s within %g s%s" % (said(), seconds, " of the game's time" if process else ""))
        time.sleep(interval)


def within(condition, game, seconds, interval=0.05):
    """What `condition()` gives within `seconds` of the game's time, or None once they have passed:
    for a test that tries again where an action did not take (a shot fired again, a key pressed
    again)."""
    try:
        return wait_for("", condition, game, seconds, interval)
    except Failure:
        process = _process(game)
        check(process.poll() is None, "the game ended (status %s)" % process.returncode)
        return None


def let_play(game, seconds):
    """Lets the game play on for `seconds` of its time, before the test looks whether something
    it should not do has happened meanwhile."""
    process = _process(game)
    deadline = GameDeadline(process, seconds)
    while not deadline.passed():
        check(process.poll() is None, "the game ended (status %s) while it played on" % process.returncode)
        time.sleep(0.05)


def ends_by_itself(process, what, idle=5, longest=120):
    """The process's status once it has ended of itself after `what`. Closing Ogre and SDL takes a
    moment natively and many under an emulator on a busy machine, so it is given as long as it
    keeps working at it: it fails as stuck once `idle` seconds pass in which it uses no processor
    time and does not end, or after `longest` seconds in all."""
    process = _process(process)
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
    process = _process(game)
    running = process.poll() is None
    if running:
        os.killpg(process.pid, signal.SIGSTOP)
    try:
        yield
    finally:
        if running and process.poll() is None:
            os.killpg(process.pid, signal.SIGCONT)


# --- The display ------------------------------------------------------------------------------


def start_display(size, log, depth=24):
    """An X server of the test's own (tests/xvfb), with a screen of `size`; returns the server's
    process and the display's name once it takes connections."""
    server = subprocess.Popen([XVFB, "%dx%dx%d" % (tuple(size) + (depth,))], stdin=subprocess.DEVNULL,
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


class Desktop:
    """An X display of `size` (width, height), with what a player's desktop would have set on it:
    the desktop's dots per inch (Xft.dpi), a window manager (openbox), the room its panels leave
    free (EWMH's work area: x, y, width, height). Its processes' logs go to the folder `out`.
    An `environment` given is the display's programs' own, in place of a bare one."""

    def __init__(self, size, out, window_manager=False, dpi=None, work_area=None, depth=24, environment=None):
        self.size, self.out, self.window_manager = tuple(size), out, window_manager
        self.processes = []
        self.home = tempfile.mkdtemp(prefix="mvx-desktop-")
        server, self.display = start_display(self.size, open(os.path.join(out, "Xvfb.log"), "ab"), depth)
        self.processes.append(server)
        self.env = dict(environment or {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home},
                        DISPLAY=self.display)
        if dpi:
            subprocess.run(["xrdb", "-nocpp", "-merge"], input="Xft.dpi: %d\n" % dpi, text=True, env=self.env,
                           check=True, timeout=20)
        if window_manager:
            self.start(["openbox"])
            # Openbox names itself first and sets its own work area, the whole screen, later in its
            # start: the panel's room is set once openbox has set its own, or openbox's would win.
            wait_for("openbox to start", lambda: "_NET_WORKAREA(CARDINAL)" in self.run("xprop", "-root",
                                                                                        "_NET_WORKAREA"), seconds=20)
        if work_area:
            # A panel's room, as the desktop's panel would have its window manager set it.
            self.run("xprop", "-root", "-f", "_NET_WORKAREA", "32c", "-set", "_NET_WORKAREA",
                     ",".join(map(str, work_area)))

    @classmethod
    def existing(cls):
        """The display this program was started on (DISPLAY), as a desktop with no window manager
        of the test's own."""
        desktop = cls.__new__(cls)
        desktop.env = dict(os.environ)
        desktop.display, desktop.window_manager, desktop.processes, desktop.home = desktop.env["DISPLAY"], False, [], None
        return desktop

    def start(self, command, **options):
        """A program of the desktop's, running beside the game until the desktop stops."""
        log = open(os.path.join(self.out, os.path.basename(command[0]) + ".log"), "ab")
        self.processes.append(subprocess.Popen(command, env=self.env, stdin=subprocess.DEVNULL, stdout=log,
                                               stderr=log, **options))
        return self.processes[-1]

    def run(self, *command):
        """What a command run on the display prints on its standard output."""
        return subprocess.run(list(map(str, command)), env=self.env, capture_output=True, text=True,
                              timeout=30).stdout

    def xdotool(self, *arguments):
        """xdotool on the display; its exit status and what it printed, and what it said on error."""
        result = subprocess.run(["xdotool", *map(str, arguments)], env=self.env, capture_output=True, text=True,
                                timeout=30)
        return result.returncode, result.stdout, result.stderr

    def stop(self):
        for process in reversed(self.processes):
            if process.poll() is None:
                process.kill()
                process.wait()
        if self.home:
            shutil.rmtree(self.home, ignore_errors=True)


# --- The game -------------------------------------------------------------------------------


def window_of(env, pid):
    """The X id of the window titled as the game's that the process `pid` made (its _NET_WM_PID),
    or None: a window of the same title may be left a moment on the display by a game that has
    just ended."""
    result = subprocess.run(["xdotool", "search", "--all", "--pid", str(pid), "--name", "^%s$" % re.escape(TITLE)], env=env,
                            capture_output=True, text=True, timeout=30)
    found = result.stdout.split()
    return found[0] if result.returncode == 0 and found else None


def shows_first_frame(env, window, seen=None):
    """Whether the window shows a frame of the game: the aiming cursor, drawn last over everything,
    azure at its centre (until then the window shows the horizon's colour alone). What was seen
    goes into `seen`, where one is given: the screenshot and the centre's colour."""
    from pictures import is_azure, screenshot  # pictures imports this module

    try:
        frame = screenshot(window, env)
    except Failure as failure:  # the window went, or is not mapped yet
        if seen is not None:
            seen["centre"] = str(failure)
        return False
    centre = frame.pixel(frame.width // 2, frame.height // 2)
    if seen is not None:
        seen.update(frame=frame, centre=centre)
    return is_azure(*centre)


class Game:
    """The real game, started on a desktop as a player starts it: in a session of its own, in a
    working folder and with a home of its own (both made for it where none are given), with a bare
    environment (PATH, HOME, DISPLAY, `environment`), its standard error kept in `out`/NAME.err.
    `through` are the words of a command it is started through (an emulator, a script that enters
    another system's root)."""

    def __init__(self, binary, desktop, out, name, environment=None, through=(), home=None, work=None, audio="dummy"):
        self.desktop = desktop
        self.own_folders = [folder for folder, given in (("home", home), ("work", work)) if given is None]
        self.home = home or tempfile.mkdtemp(prefix="mvx-home-")
        self.work = work or tempfile.mkdtemp(prefix="mvx-work-")
        self.errors = os.path.join(out, name + ".err")
        env = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "HOME": self.home, "DISPLAY": desktop.display,
               "SDL_AUDIODRIVER": audio}
        # Of the test's own environment, what a sanitizers' build of the game is to run with.
        env.update({name: value for name, value in os.environ.items() if name in SANITIZER_OPTIONS})
        env.update(environment or {})
        self.process = subprocess.Popen(list(through) + [binary], cwd=self.work, env=env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=open(self.errors, "wb"),
                                        start_new_session=True)
        self.window = None
        self.drawn = False  # its first frame seen

    @property
    def pid(self):
        return self.process.pid

    def find_window(self, seconds=30):
        """The game's own window, once it has one."""
        self.window = wait_for("a window titled %r of the game's" % TITLE,
                               lambda: window_of(self.desktop.env, self.pid), self, seconds)
        return self.window

    def first_frame(self, seconds=30):
        """The game's window once it shows the game's first frame; where it shows none, the last
        screenshot of it is kept beside what the game said."""
        window = self.window or self.find_window(seconds)
        seen = {}

        def not_shown():
            if "frame" in seen:
                from pictures import save

                save(seen["frame"], self.errors[: -len(".err")] + "-no-first-frame.png")
            return "the game's first frame in its window (its centre is %s, not the aiming cursor's azure; the game " \
                   "has used %s s of processor time)" % (seen.get("centre"), cpu_seconds(self.pid))

        wait_for(not_shown, lambda: shows_first_frame(self.desktop.env, window, seen), self, seconds)
        self.drawn = True
        return window

    def said(self):
        """The lines the game has said on its standard error so far."""
        with open(self.errors, errors="replace") as f:
            return [line.rstrip("\n") for line in f if line.strip()]

    def alive(self):
        check(self.process.poll() is None, "the game exited on its own with status %s" % self.process.returncode)

    # What it shows.

    def geometry(self):
        """Where the game's picture is on the screen: x, y, width, height."""
        info = self.desktop.run("xwininfo", "-id", self.window)
        value = lambda label: int(re.search(label + r":\s+(-?\d+)", info).group(1))  # noqa: E731
        return (value("Absolute upper-left X"), value("Absolute upper-left Y"), value("Width"), value("Height"))

    def frame_extents(self):
        """What the window manager draws round the window: left, right, top, bottom."""
        found = re.findall(r"\d+", self.desktop.run("xprop", "-id", self.window, "_NET_FRAME_EXTENTS"))
        return tuple(map(int, found)) if len(found) == 4 else (0, 0, 0, 0)

    def shot(self):
        """The whole screen, with the game's window on it."""
        from pictures import screenshot

        return screenshot("root", self.desktop.env)

    # What a player does: real X input, through XTest, to the window that has the focus.

    def key(self, *keys):
        status, _, error = self.desktop.xdotool("key", *keys)
        check(status == 0, "xdotool could not press %s: %s" % (" ".join(keys), error.strip()))

    def focus(self):
        """The focus on the game's window: handed to it by the window manager where there is one,
        set directly on a bare X server."""
        if self.desktop.window_manager:
            self.desktop.xdotool("windowactivate", "--sync", self.window)
        else:
            self.desktop.xdotool("windowfocus", self.window)

    def pointer(self, *moves):
        """Where the X pointer is on the screen, after `moves` (xdotool commands) if given: asked on
        the same connection, the answer comes after the moves are done."""
        found = dict(re.findall(r"(\w+):(-?\d+)", self.desktop.xdotool(*moves, "getmouselocation")[1]))
        return int(found["x"]), int(found["y"])

    # Its end.

    def focused(self):
        """Whether the game's window has the keyboard's focus."""
        status, out, _ = self.desktop.xdotool("getwindowfocus")
        return status == 0 and out.strip() == str(self.window)

    def quit_by_escape(self):
        """Escape pressed, as a hand presses it, in the game's window once it shows its first frame
        and has the focus; the game's exit status. Where it does not end, the failure says what the
        test saw: a window that went, or a game that took the key and played on."""
        # Once seen, the first frame is not looked for again: a game played a while may be over, and
        # its aiming cursor gone from the view.
        window = self.window if self.drawn else self.first_frame()
        self.focus()
        try:
            wait_for("the focus on the game's window %s" % window, self.focused, self)
            self.key("Escape")
            try:
                return ends_by_itself(self, "Escape", idle=10, longest=60)
            except Failure as failure:
                there = window_of(self.desktop.env, self.pid) == window
                raise Failure("%s: Escape was pressed in its window %s, which showed its first frame, had the focus "
                              "and %s" % (failure, window, "still shows the game" if there else "is gone now"))
        except Failure:
            self.keep_what_it_does()
            raise

    def keep_what_it_does(self):
        """Where the game is at, kept beside what it said: its threads' stacks (where gdb is
        installed), and the display's windows."""
        with open(self.errors + ".state", "w") as f:
            f.write(self.desktop.run("xwininfo", "-root", "-tree"))
            if shutil.which("gdb") and self.process.poll() is None:
                f.flush()
                subprocess.run(["gdb", "-p", str(self.pid), "-batch", "-ex", "thread apply all bt 20"], stdout=f,
                               stderr=f, timeout=60)

    def stop(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        for folder in self.own_folders:
            shutil.rmtree(getattr(self, folder), ignore_errors=True)

    def finish(self):
        """Still playing, and silent all along."""
        self.alive()
        self.stop()
        said = self.said()
        check(not said, "the game said: %s" % " / ".join(said))


# --- For shell scripts --------------------------------------------------------------------------


class Running:
    """A process a shell script started, by its id, as the waits above take a game."""

    def __init__(self, pid):
        self.pid, self.returncode = pid, None

    def poll(self):
        try:
            os.kill(self.pid, 0)
        except OSError:
            self.returncode = "unknown"
        return self.returncode


def _script_window(pid):
    """The game's window, for a game a script started on the display in DISPLAY."""
    env, game = dict(os.environ), Running(pid)
    window = wait_for("a window titled %r of process %d's" % (TITLE, pid), lambda: window_of(env, pid), game, 30)
    wait_for("the game's first frame in its window", lambda: shows_first_frame(env, window), game, 30)
    print(window)


def _play_and_quit(arguments):
    folder = None
    if arguments[:1] == ["--in"]:
        folder, arguments = arguments[1], arguments[2:]
    binary, environment = os.path.abspath(arguments[0]), dict(a.split("=", 1) for a in arguments[1:])
    out = tempfile.mkdtemp(prefix="mvx-play-and-quit-")
    game = None
    try:
        audio = environment.pop("SDL_AUDIODRIVER", "dummy")
        home = environment.pop("HOME", os.environ.get("HOME", "/"))
        game = Game(binary, Desktop.existing(), out, "game", environment, home=home, work=folder, audio=audio)
        status = game.quit_by_escape()
    except Failure as failure:
        print("play-and-quit: %s" % failure, file=sys.stderr)
        status = 125
    finally:
        if game:
            game.stop()
            sys.stderr.write("".join(line + "\n" for line in game.said()))
        shutil.rmtree(out, ignore_errors=True)
    sys.exit(status)


if __name__ == "__main__":
    if len(sys.argv) == 3 and sys.argv[1] == "window" and sys.argv[2].isdigit():
        try:
            _script_window(int(sys.argv[2]))
        except Failure as failure:
            sys.exit("harness: %s" % failure)
    elif len(sys.argv) >= 3 and sys.argv[1] == "play-and-quit":
        _play_and_quit(sys.argv[2:])
    else:
        sys.exit(__doc__)
