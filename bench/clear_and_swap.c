// The most any program can show on this display: a window of the given size that only clears
// and swaps, with no vsync, as fast as it can. Beside the game at the same size it is the floor
// of what a frame costs there: the clear, and the driver and the X server putting the pixels on
// the screen.
//   mvx_clear_and_swap [frames] [width height [upscale]]   (2000 frames, 1280x720 unless given)
// With "upscale" each frame also clears a texture of half the width and height and spreads it
// over the window bilinearly (glBlitFramebuffer, GL_LINEAR): the least a view drawn at half size
// costs on top of the floor, before any of the view is drawn.
// It prints one line in bench/frame_stats.h's format; bench/swap_clock.c may time it instead.

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>

#include "clocks.h"

static int by_value(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

int main(int argc, char** argv) {
    const int frames = argc > 1 && atoi(argv[1]) > 0 ? atoi(argv[1]) : 2000;
    const int width = argc > 3 ? atoi(argv[2]) : 1280, height = argc > 3 ? atoi(argv[3]) : 720;
    const int upscale = argc > 4 && strcmp(argv[4], "upscale") == 0;
    Display* display = XOpenDisplay(NULL);
    if (!display) {
        fprintf(stderr, "mvx_clear_and_swap: no display\n");
        return 1;
    }
    int attributes[] = {GLX_RGBA, GLX_DOUBLEBUFFER, GLX_RED_SIZE, 8,   GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE,
                        8,        GLX_DEPTH_SIZE,   24,           None};
    XVisualInfo* visual = glXChooseVisual(display, DefaultScreen(display), attributes);
    if (!visual) {
        fprintf(stderr, "mvx_clear_and_swap: no double-buffered visual\n");
        return 1;
    }
    XSetWindowAttributes set = {0};
    set.colormap = XCreateColormap(display, RootWindow(display, visual->screen), visual->visual, AllocNone);
    set.event_mask = StructureNotifyMask;
    Window window = XCreateWindow(display, RootWindow(display, visual->screen), 0, 0, (unsigned)width, (unsigned)height,
                                  0, visual->depth, InputOutput, visual->visual, CWColormap | CWEventMask, &set);
    XStoreName(display, window, "mvx_clear_and_swap");
    XMapWindow(display, window);
    for (XEvent event;;) {
        XNextEvent(display, &event);
        if (event.type == MapNotify) break;
    }
    GLXContext context = glXCreateContext(display, visual, NULL, True);
    glXMakeCurrent(display, window, context);
    glViewport(0, 0, width, height);
    GLuint view = 0;
    PFNGLBINDFRAMEBUFFERPROC bind_framebuffer = NULL;
    PFNGLBLITFRAMEBUFFERPROC blit_framebuffer = NULL;
    if (upscale) {
        PFNGLGENFRAMEBUFFERSPROC gen_framebuffers =
            (PFNGLGENFRAMEBUFFERSPROC)glXGetProcAddress((const GLubyte*)"glGenFramebuffers");
        PFNGLFRAMEBUFFERTEXTURE2DPROC framebuffer_texture =
            (PFNGLFRAMEBUFFERTEXTURE2DPROC)glXGetProcAddress((const GLubyte*)"glFramebufferTexture2D");
        bind_framebuffer = (PFNGLBINDFRAMEBUFFERPROC)glXGetProcAddress((const GLubyte*)"glBindFramebuffer");
        blit_framebuffer = (PFNGLBLITFRAMEBUFFERPROC)glXGetProcAddress((const GLubyte*)"glBlitFramebuffer");
        if (!gen_framebuffers || !framebuffer_texture || !bind_framebuffer || !blit_framebuffer) {
            fprintf(stderr, "mvx_clear_and_swap: no framebuffer objects to upscale from\n");
            return 1;
        }
        GLuint texture = 0;
        glGenTextures(1, &texture);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width / 2, height / 2, 0, GL_RGBA, GL_UNSIGNED_BYTE, NULL);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gen_framebuffers(1, &view);
        bind_framebuffer(GL_FRAMEBUFFER, view);
        framebuffer_texture(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
        bind_framebuffer(GL_FRAMEBUFFER, 0);
    }

    double* ms = malloc(sizeof(double) * (size_t)frames);
    double cpu_at_first = 0, first = 0, last = 0, start_real = clock_seconds(CLOCK_REALTIME);
    const char* launch = getenv("MVX_LAUNCH_NS");
    if (launch) start_real = strtod(launch, NULL) / 1e9;
    for (int i = 0; i <= frames; ++i) {
        // A colour that changes, so that no layer of the driver can skip a frame as unchanged.
        glClearColor(0.72f, 0.84f, (float)(i % 2) * 0.05f + 0.9f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        if (upscale) {
            bind_framebuffer(GL_FRAMEBUFFER, view);
            glViewport(0, 0, width / 2, height / 2);
            glClear(GL_COLOR_BUFFER_BIT);
            bind_framebuffer(GL_READ_FRAMEBUFFER, view);
            bind_framebuffer(GL_DRAW_FRAMEBUFFER, 0);
            blit_framebuffer(0, 0, width / 2, height / 2, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
            bind_framebuffer(GL_FRAMEBUFFER, 0);
            glViewport(0, 0, width, height);
        }
        glXSwapBuffers(display, window);
        const double t = clock_seconds(CLOCK_MONOTONIC);
        if (i == 0) {
            first = clock_seconds(CLOCK_REALTIME) - start_real;
            cpu_at_first = cpu_seconds();
        } else {
            ms[i - 1] = (t - last) * 1e3;
        }
        last = t;
    }
    const double cpu = cpu_seconds() - cpu_at_first;
    double total = 0;
    for (int i = 0; i < frames; ++i) total += ms[i];
    qsort(ms, (size_t)frames, sizeof *ms, by_value);
    const int p99_at = (int)((double)frames * 0.99) < frames ? (int)((double)frames * 0.99) : frames - 1;
    const double median = ms[frames / 2], p99 = ms[p99_at];
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    printf(
        "%s frames=%d first_frame_ms=%.1f fps=%.2f cpu_ms_per_frame=%.3f median_ms=%.3f p99_ms=%.3f "
        "p99_over_median=%.3f peak_rss_kb=%ld\n",
        upscale ? "clear_upscale_and_swap" : "clear_and_swap", frames, first * 1e3, frames / (total / 1e3),
        cpu * 1e3 / frames, median, p99, p99 / median, u.ru_maxrss);
    free(ms);
    glXMakeCurrent(display, None, NULL);
    glXDestroyContext(display, context);
    XDestroyWindow(display, window);
    XCloseDisplay(display);
    return 0;
}
