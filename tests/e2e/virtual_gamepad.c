// Plugs SDL's own virtual game controller into any SDL2 program and works it from outside, for
// tests that drive a real binary as a player would:
//   LD_PRELOAD=.../libmvx_virtual_gamepad.so MVX_GAMEPAD_COMMANDS=path/to/file program
// The test appends lines to the file; the program carries them out, one a frame, as it starts
// to poll SDL's events (a frame's first SDL_PollEvent after one that found none), so that each
// reaches the program in a frame of its own and a press and its release are never merged:
//   plug                 attaches a controller in SDL's standard layout (one at a time)
//   unplug               detaches it
//   axis NAME VALUE      SDL's axis names: leftx lefty rightx righty (-1 to 1, y down),
//                        lefttrigger righttrigger (0 at rest to 1)
//   button NAME 0|1      SDL's button names: a b x y back start leftshoulder rightshoulder ...
// Lines wait until the program has started SDL's game controller support. A line it cannot
// carry out is reported on stderr and skipped.

#include <SDL.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

typedef int (*poll_fn)(SDL_Event*);

static poll_fn real_poll;
static int commands = -1;
static off_t read_so_far;
static char pending[4096];
static size_t pending_length;
static int frame_starts = 1;
static SDL_GameController* pad;

static void say(const char* what, const char* line) { fprintf(stderr, "virtual_gamepad: %s: %s\n", what, line); }

static void plug(void) {
    if (pad) return;
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    if (index >= 0) pad = SDL_GameControllerOpen(index);
    if (!pad) say("cannot plug in a controller", SDL_GetError());
}

static void unplug(void) {
    if (!pad) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad));
    SDL_GameControllerClose(pad);
    pad = NULL;
    for (int index = 0; index < SDL_NumJoysticks(); ++index) {
        if (SDL_JoystickGetDeviceInstanceID(index) == id) {
            SDL_JoystickDetachVirtual(index);
            return;
        }
    }
}

static void set_axis(const char* name, double value, const char* line) {
    const SDL_GameControllerAxis axis = SDL_GameControllerGetAxisFromString(name);
    const SDL_GameControllerButtonBind bind = SDL_GameControllerGetBindForAxis(pad, axis);
    if (bind.bindType != SDL_CONTROLLER_BINDTYPE_AXIS) {
        say("no such axis", line);
        return;
    }
    const int trigger = axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT || axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT;
    // SDL's virtual controller reads a trigger over its axis's whole range, at rest at the bottom.
    if (trigger)
        value = -32768 + fmin(fmax(value, 0), 1) * 65535;
    else
        value = fmin(fmax(value, -1), 1) * 32767;
    SDL_JoystickSetVirtualAxis(SDL_GameControllerGetJoystick(pad), bind.value.axis, (Sint16)lround(value));
}

static void set_button(const char* name, int pressed, const char* line) {
    const SDL_GameControllerButtonBind bind =
        SDL_GameControllerGetBindForButton(pad, SDL_GameControllerGetButtonFromString(name));
    if (bind.bindType != SDL_CONTROLLER_BINDTYPE_BUTTON) {
        say("no such button", line);
        return;
    }
    SDL_JoystickSetVirtualButton(SDL_GameControllerGetJoystick(pad), bind.value.button,
                                 pressed ? SDL_PRESSED : SDL_RELEASED);
}

static void carry_out(const char* line) {
    char word[32] = "", name[32] = "";
    double value = 0;
    const int fields = sscanf(line, "%31s %31s %lf", word, name, &value);
    if (fields == 1 && strcmp(word, "plug") == 0)
        plug();
    else if (fields == 1 && strcmp(word, "unplug") == 0)
        unplug();
    else if (fields == 3 && !pad)
        say("no controller plugged in", line);
    else if (fields == 3 && strcmp(word, "axis") == 0)
        set_axis(name, value, line);
    else if (fields == 3 && strcmp(word, "button") == 0)
        set_button(name, value != 0, line);
    else if (fields > 0)
        say("not understood", line);
}

// Reads what has been added to the file since, and carries out its next whole line.
static void next_command(void) {
    if (commands < 0) {
        const char* path = getenv("MVX_GAMEPAD_COMMANDS");
        if (!path) return;
        commands = open(path, O_RDONLY | O_CLOEXEC);
        if (commands < 0) return;
    }
    const ssize_t got = pread(commands, pending + pending_length, sizeof pending - 1 - pending_length, read_so_far);
    if (got > 0) {
        read_so_far += got;
        pending_length += (size_t)got;
    }
    char* end = memchr(pending, '\n', pending_length);
    if (!end) return;
    *end = '\0';
    carry_out(pending);
    const size_t used = (size_t)(end - pending) + 1;
    memmove(pending, end + 1, pending_length - used);
    pending_length -= used;
}

int SDL_PollEvent(SDL_Event* event) {
    if (!real_poll) {
        void* found = dlsym(RTLD_NEXT, "SDL_PollEvent");
        memcpy((void*)&real_poll, (const void*)&found, sizeof real_poll);
    }
    if (frame_starts && SDL_WasInit(SDL_INIT_GAMECONTROLLER)) next_command();
    const int got = real_poll(event);
    // A program polls until there is nothing left; its next poll starts another frame.
    frame_starts = event ? !got : frame_starts;
    return got;
}
