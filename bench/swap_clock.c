// Times any OpenGL program from outside, at its buffer swaps, so the game itself and the
// programs it is compared with are measured by the same clock, none of them changed for it:
//   LD_PRELOAD=.../libmvx_swap_clock.so MVX_SWAP_FRAMES=2000 program
// A frame ends when glXSwapBuffers returns. After the first swap and MVX_SWAP_FRAMES more
// (2000 unless set) it prints one line in bench/frame_stats.h's format, to MVX_SWAP_LOG
// (appended) or else stdout, and ends the process there with _exit(0).
//   MVX_SWAP_NAME        the line's first word; the program's name unless set
//   MVX_LAUNCH_NS        CLOCK_REALTIME nanoseconds taken just before exec, the start of
//                        first_frame_ms; the kernel's process start time otherwise (10 ms fine)
//   MVX_SWAP_FIRST_FRAME a PPM file for the back buffer as it is about to be shown the first
//                        time: the very frame the first-frame time ends with

#define _GNU_SOURCE
#include <GL/glx.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include "clocks.h"

typedef void (*swap_fn)(Display*, GLXDrawable);
typedef __GLXextFuncPtr (*get_proc_fn)(const GLubyte*);

// ISO C has no cast from an object pointer to a function pointer; dlsym's answer is copied.
static __GLXextFuncPtr from_dlsym(void* symbol) {
    __GLXextFuncPtr f;
    memcpy(&f, &symbol, sizeof f);
    return f;
}

// The C library's own dlsym. This library's dlsym below stands in for it, so that a program that
// opens libGL by itself and asks it for the swap (GLFW does, and so raylib) is handed ours; every
// look-up here goes past it.
static void* real_dlsym(void* handle, const char* name) {
    typedef void* (*dlsym_fn)(void*, const char*);
    static dlsym_fn real;
    if (!real) {
        // Its version differs by architecture; the newest one the C library has is taken.
        static const char* const versions[] = {"GLIBC_2.34", "GLIBC_2.17", "GLIBC_2.2.5"};
        for (size_t i = 0; i < sizeof versions / sizeof *versions && !real; ++i) {
            void* found = dlvsym(RTLD_NEXT, "dlsym", versions[i]);
            memcpy(&real, &found, sizeof real);
        }
    }
    return real ? real(handle, name) : NULL;
}

static get_proc_fn next_get_proc(const char* name) {
    __GLXextFuncPtr f = from_dlsym(real_dlsym(RTLD_NEXT, name));
    get_proc_fn g;
    memcpy(&g, &f, sizeof g);
    return g;
}

static swap_fn real_swap;

void glXSwapBuffers(Display* dpy, GLXDrawable drawable);

// A program may ask libGL for the swap by name instead of linking to it; it is handed ours, and
// the real one is kept.
static __GLXextFuncPtr intercept(get_proc_fn real, const GLubyte* name) {
    __GLXextFuncPtr f = real ? real(name) : NULL;
    if (f && strcmp((const char*)name, "glXSwapBuffers") == 0) {
        if (!real_swap) real_swap = (swap_fn)f;
        return (__GLXextFuncPtr)glXSwapBuffers;
    }
    return f;
}

__GLXextFuncPtr glXGetProcAddressARB(const GLubyte* name) {
    static get_proc_fn real;
    if (!real) real = next_get_proc("glXGetProcAddressARB");
    return intercept(real, name);
}

__GLXextFuncPtr glXGetProcAddress(const GLubyte* name) {
    static get_proc_fn real;
    if (!real) real = next_get_proc("glXGetProcAddress");
    return intercept(real, name);
}

// GL's own entry points, found through libGL's lookup where it has one.
static __GLXextFuncPtr gl_function(const char* name) {
    static get_proc_fn lookup;
    if (!lookup) lookup = next_get_proc("glXGetProcAddressARB");
    __GLXextFuncPtr f = lookup ? lookup((const GLubyte*)name) : NULL;
    return f ? f : from_dlsym(real_dlsym(RTLD_DEFAULT, name));
}

// As bench/frame_stats.h counts it: from the launch moment the caller passed, or else from the
// kernel's start time of the process.
static double seconds_since_launch(void) {
    const char* launch = getenv("MVX_LAUNCH_NS");
    if (launch) return clock_seconds(CLOCK_REALTIME) - strtod(launch, NULL) / 1e9;
    char line[1024] = "";
    FILE* stat = fopen("/proc/self/stat", "r");
    if (stat) {
        if (!fgets(line, sizeof line, stat)) line[0] = '\0';
        fclose(stat);
    }
    // Field 22, counted after the parenthesised command name, which may hold spaces.
    const char* p = strrchr(line, ')');
    for (int field = 2; field < 22 && p; ++field) p = strchr(p + 1, ' ');
    if (!p) return 0;
    return clock_seconds(CLOCK_BOOTTIME) - strtod(p + 1, NULL) / (double)sysconf(_SC_CLK_TCK);
}

typedef void (*get_integer_fn)(GLenum, GLint*);
typedef void (*enum_fn)(GLenum);
typedef void (*enum_int_fn)(GLenum, GLint);
typedef void (*bind_fn)(GLenum, GLuint);
typedef void (*read_pixels_fn)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
typedef void (*query_drawable_fn)(Display*, GLXDrawable, int, unsigned int*);

// The back buffer as RGB, top row first. The program's GL state is put back as it was, so the
// frame it shows is the one it drew. Returns the seconds spent writing the file, which are no
// part of the program's start-up.
static double save_back_buffer(Display* dpy, GLXDrawable drawable, const char* path) {
    get_integer_fn get_integer = (get_integer_fn)gl_function("glGetIntegerv");
    enum_fn read_buffer = (enum_fn)gl_function("glReadBuffer");
    enum_int_fn pixel_store = (enum_int_fn)gl_function("glPixelStorei");
    bind_fn bind_framebuffer = (bind_fn)gl_function("glBindFramebuffer");
    bind_fn bind_buffer = (bind_fn)gl_function("glBindBuffer");
    read_pixels_fn read_pixels = (read_pixels_fn)gl_function("glReadPixels");
    query_drawable_fn query_drawable = (query_drawable_fn)gl_function("glXQueryDrawable");
    if (!get_integer || !read_buffer || !pixel_store || !read_pixels || !query_drawable) return 0;

    unsigned int width = 0, height = 0;
    query_drawable(dpy, drawable, GLX_WIDTH, &width);
    query_drawable(dpy, drawable, GLX_HEIGHT, &height);
    const size_t row = (size_t)width * 3;
    unsigned char* pixels = malloc(row * height);
    if (!pixels || width == 0 || height == 0) {
        free(pixels);
        return 0;
    }

    GLint framebuffer = 0, pack_buffer = 0, buffer = GL_BACK, alignment = 4, row_length = 0, skip_rows = 0,
          skip_pixels = 0;
    get_integer(GL_READ_FRAMEBUFFER_BINDING, &framebuffer);
    get_integer(GL_PIXEL_PACK_BUFFER_BINDING, &pack_buffer);
    if (framebuffer && bind_framebuffer) bind_framebuffer(GL_READ_FRAMEBUFFER, 0);
    if (pack_buffer && bind_buffer) bind_buffer(GL_PIXEL_PACK_BUFFER, 0);
    get_integer(GL_READ_BUFFER, &buffer);
    get_integer(GL_PACK_ALIGNMENT, &alignment);
    get_integer(GL_PACK_ROW_LENGTH, &row_length);
    get_integer(GL_PACK_SKIP_ROWS, &skip_rows);
    get_integer(GL_PACK_SKIP_PIXELS, &skip_pixels);
    read_buffer(GL_BACK);
    pixel_store(GL_PACK_ALIGNMENT, 1);
    pixel_store(GL_PACK_ROW_LENGTH, 0);
    pixel_store(GL_PACK_SKIP_ROWS, 0);
    pixel_store(GL_PACK_SKIP_PIXELS, 0);
    read_pixels(0, 0, (GLsizei)width, (GLsizei)height, GL_RGB, GL_UNSIGNED_BYTE, pixels);
    read_buffer((GLenum)buffer);
    pixel_store(GL_PACK_ALIGNMENT, alignment);
    pixel_store(GL_PACK_ROW_LENGTH, row_length);
    pixel_store(GL_PACK_SKIP_ROWS, skip_rows);
    pixel_store(GL_PACK_SKIP_PIXELS, skip_pixels);
    if (pack_buffer && bind_buffer) bind_buffer(GL_PIXEL_PACK_BUFFER, (GLuint)pack_buffer);
    if (framebuffer && bind_framebuffer) bind_framebuffer(GL_READ_FRAMEBUFFER, (GLuint)framebuffer);

    const double start = clock_seconds(CLOCK_MONOTONIC);
    FILE* out = fopen(path, "wb");
    if (out) {
        fprintf(out, "P6\n%u %u\n255\n", width, height);
        for (unsigned int y = height; y-- > 0;) fwrite(pixels + row * y, 1, row, out);
        fclose(out);
    } else {
        fprintf(stderr, "swap_clock: cannot write %s: %s\n", path, strerror(errno));
    }
    free(pixels);
    return clock_seconds(CLOCK_MONOTONIC) - start;
}

static long wanted = -1;  // frames after the first
static long swaps;
static double* ends;  // CLOCK_MONOTONIC at each swap's return
static double first_frame, cpu_at_first, not_start_up;
static int reported;

static int by_value(const void* a, const void* b) {
    const double x = *(const double*)a, y = *(const double*)b;
    return (x > y) - (x < y);
}

// Frames after the first; the first carries the start-up.
static void report(void) {
    if (reported || swaps < 2) return;
    reported = 1;
    const double cpu = cpu_seconds() - cpu_at_first;
    const size_t n = (size_t)swaps - 1;
    double* ms = malloc(n * sizeof *ms);
    if (!ms) return;
    for (size_t i = 0; i < n; ++i) ms[i] = (ends[i + 1] - ends[i]) * 1e3;
    qsort(ms, n, sizeof *ms, by_value);
    const double median = ms[n / 2];
    size_t p99_at = (size_t)((double)n * 0.99);
    if (p99_at > n - 1) p99_at = n - 1;
    const double p99 = ms[p99_at];
    free(ms);
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);

    const char* name = getenv("MVX_SWAP_NAME");
    if (!name || !*name) name = program_invocation_short_name;
    char line[512];
    const int length =
        snprintf(line, sizeof line,
                 "%s frames=%zu first_frame_ms=%.1f fps=%.2f cpu_ms_per_frame=%.3f median_ms=%.3f p99_ms=%.3f "
                 "p99_over_median=%.3f peak_rss_kb=%ld\n",
                 name, n, first_frame * 1e3, (double)n / (ends[n] - ends[0]), cpu * 1e3 / (double)n, median, p99,
                 p99 / median, u.ru_maxrss);
    if (length <= 0) return;
    const char* log = getenv("MVX_SWAP_LOG");
    const int fd = log && *log ? open(log, O_WRONLY | O_CREAT | O_APPEND, 0644) : STDOUT_FILENO;
    if (fd < 0) {
        fprintf(stderr, "swap_clock: cannot write %s: %s\n", log, strerror(errno));
        return;
    }
    const size_t size = (size_t)length < sizeof line ? (size_t)length : sizeof line - 1;
    if (write(fd, line, size) != (ssize_t)size) fprintf(stderr, "swap_clock: short write\n");
    if (fd != STDOUT_FILENO) close(fd);
}

void* dlsym(void* handle, const char* name) {
    void* found = real_dlsym(handle, name);
    if (found && strcmp(name, "glXSwapBuffers") == 0 && handle != RTLD_NEXT) {
        if (!real_swap) memcpy(&real_swap, &found, sizeof real_swap);
        void (*ours)(Display*, GLXDrawable) = glXSwapBuffers;
        memcpy(&found, &ours, sizeof found);
    }
    return found;
}

// A program that ends by itself before the frames are counted still leaves its line.
__attribute__((destructor)) static void report_at_exit(void) {
    if (ends) report();
}

void glXSwapBuffers(Display* dpy, GLXDrawable drawable) {
    if (!real_swap) real_swap = (swap_fn)from_dlsym(real_dlsym(RTLD_NEXT, "glXSwapBuffers"));
    if (!real_swap) {
        fprintf(stderr, "swap_clock: no glXSwapBuffers to call\n");
        abort();
    }
    if (wanted < 0) {
        const char* frames = getenv("MVX_SWAP_FRAMES");
        wanted = frames && atol(frames) > 0 ? atol(frames) : 2000;
        ends = malloc(((size_t)wanted + 1) * sizeof *ends);
        const char* path = getenv("MVX_SWAP_FIRST_FRAME");
        if (path && *path) not_start_up = save_back_buffer(dpy, drawable, path);
    }
    real_swap(dpy, drawable);
    if (!ends || swaps > wanted) return;
    ends[swaps] = clock_seconds(CLOCK_MONOTONIC);
    if (swaps == 0) {
        first_frame = seconds_since_launch() - not_start_up;
        cpu_at_first = cpu_seconds();
    }
    if (++swaps <= wanted) return;
    report();
    _exit(0);
}
