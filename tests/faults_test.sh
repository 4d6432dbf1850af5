#!/usr/bin/env bash
# The real binary against a broken environment: bad sound files, a read-only HOME and working
# folder, displays it cannot draw on, and the display going away under it. Each case must end cleanly, never crash or hang.
set -u
source "$(dirname "$0")/../scripts/common.sh"
game=$(realpath "$1")
sound=$(dirname "$game")/Assets/shoot.wav
scratch=$(mktemp -d)
servers=()
cleanup() {
    for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null; done
    chmod -R u+w "$scratch" 2>/dev/null
    rm -rf "$scratch"
}
trap cleanup EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

open_display() {  # sets display and display_server; $1 is the colour depth, 24 unless given
    start_display "1280x720x${1:-24}" || exit 1
    servers+=("$display_server")
}

# How many colours a window shows: one until the game's first frame, the horizon's.
colours_of() {
    DISPLAY=$display import -window "$1" ppm:- 2>/dev/null | convert ppm:- -format "%k" info: 2>/dev/null || echo 0
}

# Sets window to the game's ($pid) once it shows and its first frame is drawn: the sound is
# decoded and the audio device opened only after that frame, so a key pressed sooner quits
# before either is tried. Empty where the game ends or draws no frame within 45 s. Each try looks
# the window up again: the last case's window, its game gone, may still be listed a moment.
find_window() {
    local deadline=$((SECONDS + 45)) candidate
    window=""
    while [ "$SECONDS" -lt "$deadline" ]; do
        kill -0 "$pid" 2>/dev/null || return
        for candidate in $(DISPLAY=$display xdotool search --name "MVX - Morvinox" 2>/dev/null); do
            if [ "$(colours_of "$candidate")" -gt 50 ]; then
                window=$candidate
                return
            fi
        done
        sleep 0.2
    done
}

# Runs the game from $1 (a folder holding the binary and its Assets) until its first frame
# shows, then presses Escape. Leaves the exit status in $status and standard error in
# $scratch/err. Any further arguments are the game's environment (NAME=value).
play_and_quit() {
    local folder=$1 home=${2:-$scratch/home} work=${3:-$scratch/work} audio=${4:-dummy}
    local extra=("${@:5}")
    mkdir -p "$home" "$work"
    (cd "$work" && exec env DISPLAY="$display" HOME="$home" SDL_AUDIODRIVER="$audio" "${extra[@]}" \
        timeout 60 "$folder/morvinox") 2>"$scratch/err" &
    local pid=$!
    find_window
    [ -n "$window" ] && DISPLAY=$display xdotool key --window "$window" Escape
    wait "$pid"
    status=$?
}

open_display
mkdir -p "$scratch/game/Assets"
cp "$game" "$scratch/game/morvinox"

# name # how to make the file # lines on standard error (SDL plays what a file cut short
# holds, so that one may say nothing)
while IFS='#' read -r name make lines; do
    rm -rf "$scratch/game/Assets/shoot.wav"
    (cd "$scratch/game/Assets" && eval "$make")
    play_and_quit "$scratch/game"
    [ "$status" -eq 0 ] || fail "$name: exit status $status: $(cat "$scratch/err")"
    count=$(wc -l <"$scratch/err")
    case $lines in
        at-most-1) [ "$count" -le 1 ] ;;
        *) [ "$count" -eq "$lines" ] ;;
    esac || fail "$name: $count lines on standard error: $(cat "$scratch/err")"
    [ "$count" -eq 0 ] || grep -q "shoot.wav" "$scratch/err" || fail "$name: no word about the sound file"
done <<'CASES'
a valid sound#cp "$sound" shoot.wav#0
missing#true#1
empty#: >shoot.wav#1
a folder in its place#mkdir shoot.wav#1
a truncated header#head -c 20 "$sound" >shoot.wav#1
not a WAV at all#printf 'this is a text file, not a sound\n' >shoot.wav#1
random bytes#head -c 65536 /dev/urandom >shoot.wav#1
a header claiming more data than the file holds#head -c 4000 "$sound" >shoot.wav#at-most-1
a very large file#truncate -s 400M shoot.wav#1
CASES

# No audio device at all, and one that fails to open: one line each, and the game plays silent.
cp "$sound" "$scratch/game/Assets/shoot.wav"
for driver in no-such-driver:"no audio device" disk:"cannot open the audio device"; do
    name=${driver%%:*} expected=${driver#*:}
    export SDL_DISKAUDIOFILE=/nonexistent/folder/audio.raw
    play_and_quit "$scratch/game" "$scratch/home" "$scratch/work" "$name"
    unset SDL_DISKAUDIOFILE
    [ "$status" -eq 0 ] || fail "audio $name: exit status $status: $(cat "$scratch/err")"
    [ "$(wc -l <"$scratch/err")" -eq 1 ] && grep -q "$expected" "$scratch/err" || fail "audio $name: $(cat "$scratch/err")"
done

# Read-only HOME and working folder: nothing is written, so nothing fails.
cp "$sound" "$scratch/game/Assets/shoot.wav"
mkdir -p "$scratch/ro-home" "$scratch/ro-work"
chmod 555 "$scratch/ro-home" "$scratch/ro-work"
play_and_quit "$scratch/game" "$scratch/ro-home" "$scratch/ro-work"
[ "$status" -eq 0 ] || fail "read-only folders: exit status $status: $(cat "$scratch/err")"
[ ! -s "$scratch/err" ] || fail "read-only folders: $(cat "$scratch/err")"

# Displays the game cannot draw on: one line that says what it needs and what it found, and exit
# status 1, never a signal. A display that has only a colour map offers no OpenGL visual. Mesa
# held to OpenGL 2.0 and ES 1.1 gives an ES 1.1 context through GLX in Mesa 22 (Debian 12) and no
# ES context at all in Mesa 25 (Debian 13): the line names what the display gives.
# name # colour depth # environment # what the line says (an extended regular expression)
while IFS='#' read -r name depth environment expected; do
    normal_display=$display normal_server=$display_server
    [ "$depth" -eq 24 ] || open_display "$depth"
    # shellcheck disable=SC2086 # the environment is words
    (cd "$scratch/work" && exec env DISPLAY="$display" HOME="$scratch/home" SDL_AUDIODRIVER=dummy $environment \
        timeout 60 "$scratch/game/morvinox") 2>"$scratch/err"
    status=$?
    display=$normal_display display_server=$normal_server
    [ "$status" -eq 1 ] || fail "$name: exit status $status"
    [ "$(wc -l <"$scratch/err")" -eq 1 ] && grep -qE "$expected" "$scratch/err" || fail "$name: $(cat "$scratch/err")"
done <<'CASES'
nothing usable#24#MESA_GL_VERSION_OVERRIDE=2.0 MESA_GLES_VERSION_OVERRIDE=1.1#needs OpenGL 2\.1 or OpenGL ES 2\.0; this display offers only OpenGL 2\.0( and OpenGL ES 1\.1)?$
an 8-bit display#8##colours are 8-bit
CASES

# The renderers draw through GLX: a player whose other games run on Wayland may have told SDL so,
# and the game must play on the X display all the same (Xwayland in a Wayland session).
play_and_quit "$scratch/game" "$scratch/home" "$scratch/work" dummy SDL_VIDEODRIVER=wayland
[ "$status" -eq 0 ] || fail "SDL_VIDEODRIVER=wayland: exit status $status: $(cat "$scratch/err")"

# Hidden from the screen and shown again (a minimised window is unmapped): the game draws
# nothing meanwhile, then goes on and still answers the keyboard.
(cd "$scratch/work" && DISPLAY=$display HOME=$scratch/home SDL_AUDIODRIVER=dummy exec timeout 60 "$scratch/game/morvinox") \
    2>"$scratch/err" &
pid=$!
find_window
if [ -z "$window" ]; then
    wait "$pid"
    fail "minimised: no window to hide, exit status $?: $(cat "$scratch/err")"
else
    DISPLAY=$display xdotool windowunmap --sync "$window"
    sleep 2
    kill -0 "$pid" 2>/dev/null || fail "minimised: the game ended while hidden"
    DISPLAY=$display xdotool windowmap --sync "$window"
    sleep 2
    colours=$(colours_of "$window")
    [ "${colours:-0}" -gt 50 ] || fail "restored: the window shows $colours colours, not the game"
    DISPLAY=$display xdotool key --window "$window" Escape
    wait "$pid"
    status=$?
    [ "$status" -eq 0 ] || fail "restored: exit status $status: $(cat "$scratch/err")"
fi

# The display goes away while the game runs.
(cd "$scratch/work" && DISPLAY=$display HOME=$scratch/home SDL_AUDIODRIVER=dummy exec timeout 60 "$scratch/game/morvinox") \
    2>"$scratch/err" &
pid=$!
for _ in $(seq 300); do
    DISPLAY=$display xdotool search --name "MVX - Morvinox" >/dev/null 2>&1 && break
    sleep 0.1
done
sleep 1
kill "$display_server"
wait "$pid"
status=$?
[ "$status" -eq 1 ] || fail "display lost: exit status $status (124 means it hung)"
grep -q "display was lost" "$scratch/err" || fail "display lost: no message: $(cat "$scratch/err")"

if [ "$failures" -eq 0 ]; then
    echo "faults: all cases passed"
else
    echo "faults: $failures failed"
    exit 1
fi
