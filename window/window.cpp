// The window: freeglut start-up, the redisplay timer and the drawing of the newest frame.
//
// Runs on the window thread only, which owns the OpenGL context. The frame table is shared with
// frame_thread: the choice of the frame to show happens in the table under its lock, and only
// the Showing frame's pixels are read here.
#include <GL/glew.h>
// glew.h first: it must come before the other OpenGL headers.
#include <GL/freeglut.h>
#include <GL/glu.h>
#include <pthread.h>
#include <unistd.h>

#include <csignal>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <optional>
#include <string>
#include <thread>

#include "window/window.h"

#include "present/present.h"
#include "runtime/keyboard.h"
#include "runtime/platform.h"
#include "runtime/runtime.h"
#include "window/glut_keys.h"
#include "window/window_identity.h"
#include "window/window_state.h"
#include "window/x11_keys.h"
#include "window/x11_platform.h"

namespace ulm {

namespace {

// The process may end from another thread (shutdown on frame_thread, a critical error on the
// program thread) while this thread is inside freeglut. The exit handlers of the GL driver then
// pull the context away under freeglut, which answers with its own exit(1). So at exit the
// window thread is parked first, at the top of its next callback.
void park_if_exiting() {
    std::atomic<ExitPhase>& phase = window_state().exit_phase;
    if (phase.load(std::memory_order_acquire) == ExitPhase::Running) return;
    phase.store(ExitPhase::Parked, std::memory_order_release);
    for (;;) sleep_ms(100);
}

void on_process_exit() {
    WindowState* state = find_window_state();
    if (!state || std::this_thread::get_id() == state->window_thread) return;
    state->exit_phase.store(ExitPhase::ProcessEnding, std::memory_order_release);
    // The next redisplay timer comes within 16 ms; a thread held up in a message box is not
    // waited for longer than this.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    while (state->exit_phase.load(std::memory_order_acquire) != ExitPhase::Parked &&
           std::chrono::steady_clock::now() < deadline) {
        sleep_ms(1);
    }
}

// The one line of a start that found a display it cannot use: `what` went wrong there.
std::string unusable_display(const std::string& what) {
    const char* display = std::getenv("DISPLAY");
    return std::string("display '") + (display ? display : "") + "' cannot be used: " + what;
}

const char* program_path() {
    const auto& args = window_runtime().process.args;
    return args.empty() ? nullptr : args[0].c_str();
}

// freeglut's fatal errors: while the process ends they are a consequence of the ending. During
// the start (a GL driver that cannot load, a context the server refuses) they are the start's
// one-line failure, with the X error that came with them.
void on_freeglut_error(const char* format, va_list args) {
    park_if_exiting();
    char message[512];
    std::vsnprintf(message, sizeof message, format, args);
    if (x11::starting()) {
        std::string what = std::string("freeglut: ") + message;
        if (!x11::start_error().empty()) what += "; X error: " + x11::start_error();
        report_start_failure(program_path(), unusable_display(what));
    } else {
        std::fprintf(stderr, "freeglut: %s\n", message);
    }
    std::exit(1);
}

// The GL driver can crash when the address space is nearly exhausted (seen with llvmpipe under
// an address-space limit): a fault, or glibc's abort on a heap the driver corrupted, inside the
// creation of the window's context or inside its first drawing, which compiles its shaders.
// That is a display that cannot be used, and the program says so in its one line instead of
// ending without a word. Only a crash on the window thread while a guard stands counts; any
// other gets the default action.
struct DriverCrashGuard {
    static inline char line[512] = "";
    static inline std::size_t length = 0;
    static inline pthread_t window_thread{};
    static constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGABRT};
    struct sigaction previous[std::size(kSignals)]{};

    DriverCrashGuard(const char* program, const char* what) {
        const std::string text = start_failure_line(program, unusable_display(what));
        length = std::min(text.size(), sizeof line);
        std::memcpy(line, text.data(), length);
        window_thread = pthread_self();
        struct sigaction action {};
        action.sa_handler = &on_crash;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESETHAND;
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            sigaction(kSignals[i], &action, &previous[i]);
        }
    }
    ~DriverCrashGuard() {
        for (std::size_t i = 0; i < std::size(kSignals); ++i) {
            sigaction(kSignals[i], &previous[i], nullptr);
        }
    }
    DriverCrashGuard(const DriverCrashGuard&) = delete;
    DriverCrashGuard& operator=(const DriverCrashGuard&) = delete;

    static void on_crash(int) {
        // SA_RESETHAND put back the default action: a fault elsewhere happens again, and an
        // abort raises its signal again, ending the process as it would have.
        if (!pthread_equal(pthread_self(), window_thread)) return;
        if (write(STDERR_FILENO, line, length) < 0) _exit(1);
        _exit(1);
    }
};

// Reads every pending OpenGL error; true when one of them was GL_OUT_OF_MEMORY.
bool gl_out_of_memory() {
    bool out_of_memory = false;
    for (int i = 0; i < 16; ++i) {
        const GLenum error = glGetError();
        if (error == GL_NO_ERROR) break;
        out_of_memory = out_of_memory || error == GL_OUT_OF_MEMORY;
    }
    return out_of_memory;
}

void show_alert(Runtime& rt, const std::string& text) {
    rt.boxes.load(std::memory_order_acquire)->show("Alert", text, BoxButtons::Ok, false);
}

// Uploads the frame as the page texture: as it is, else widened to powers of two, else through
// gluBuild2DMipmaps.
void create_page_texture(Runtime& rt, WindowState& w, const DisplayFrame& frame) {
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetError();
    w.page_texture = texture;
    w.texture_width = frame.width;
    w.texture_height = frame.height;
    w.texture_mipmapped = false;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, frame.width, frame.height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 frame.pixels.data());
    if (glGetError() == GL_NO_ERROR) return;

    PaddedPixels padded = pad_to_power_of_two(frame.pixels.data(), frame.width, frame.height);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, padded.width, padded.height, 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, padded.pixels.data());
    if (glGetError() == GL_NO_ERROR && !padded.pixels.empty()) {
        w.texture_width = padded.width;
        w.texture_height = padded.height;
        return;
    }

    const GLint result = gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, frame.width, frame.height,
                                           GL_BGRA, GL_UNSIGNED_BYTE, frame.pixels.data());
    if (result == 0) {
        w.texture_mipmapped = true;
        return;
    }
    const GLenum gl_error = glGetError();
    show_alert(rt, "gluBuild2DMipmaps failed");
    show_alert(rt, std::to_string(gl_error != GL_NO_ERROR ? static_cast<long>(gl_error)
                                                          : static_cast<long>(result)));
}

// Orthographic projection with window pixel (0, 0) at the top-left corner, and the fixed
// drawing state of the page pass.
void set_up_projection(int ww, int wh) {
    glViewport(0, 0, ww, wh);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, ww, 0.0, wh, -1.0, 1.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glScalef(1.0f, -1.0f, 1.0f);
    glTranslatef(0.0f, static_cast<float>(-wh), 0.0f);

    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glDisable(GL_COLOR_MATERIAL);
    glDisable(GL_LIGHTING);
    glEnable(GL_TEXTURE_2D);
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glCullFace(GL_BACK);
    glDisable(GL_CULL_FACE);
    glDisable(GL_DEPTH_TEST);
    glAlphaFunc(GL_ALWAYS, 0.0f);
    window_state().projection_valid = true;
}

// Two triangles over (x0, y0)-(x1, y1), window pixels, exclusive right and bottom edges.
void draw_quad(float x0, float y0, float x1, float y1, float s0, float t0, float s1, float t1) {
    const GLfloat vertices[] = {x0, y0, x1, y0, x0, y1, x0, y1, x1, y0, x1, y1};
    const GLfloat coords[] = {s0, t0, s1, t0, s0, t1, s0, t1, s1, t0, s1, t1};
    glVertexPointer(2, GL_FLOAT, 0, vertices);
    glTexCoordPointer(2, GL_FLOAT, 0, coords);
    glDrawArrays(GL_TRIANGLES, 0, 6);
}

void draw_page(const WindowState& w, const DestinationRect& r, int fw, int fh) {
    glBindTexture(GL_TEXTURE_2D, w.page_texture);
    const GLint filter = (r.linear || w.texture_mipmapped) ? GL_LINEAR : GL_NEAREST;
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glDisable(GL_BLEND);

    // Frame corners to window pixels: products rounded half to even, the size rounded up from
    // 0.01 below a whole pixel.
    const int left = static_cast<int>(std::nearbyint(0.0f * r.scale_x + r.left));
    const int top = static_cast<int>(std::nearbyint(0.0f * r.scale_y + r.top));
    const int mapped_w = static_cast<int>(0.99 + static_cast<double>(fw * r.scale_x));
    const int mapped_h = static_cast<int>(0.99 + static_cast<double>(fh * r.scale_y));
    const float tw = static_cast<float>(w.texture_width);
    const float th = static_cast<float>(w.texture_height);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    draw_quad(static_cast<float>(left), static_cast<float>(top),
              static_cast<float>(left + mapped_w), static_cast<float>(top + mapped_h), 0.01f / tw,
              0.01f / th, (static_cast<float>(fw) - 1.0f + 0.99f) / tw,
              (static_cast<float>(fh) - 1.0f + 0.99f) / th);
}

void draw_bars(const DestinationRect& r, int ww, int wh) {
    if (r.bars == DestinationRect::Bars::Neither) return;
    glDisable(GL_TEXTURE_2D);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    const float w = static_cast<float>(ww), h = static_cast<float>(wh);
    if (r.bars == DestinationRect::Bars::LeftAndRight) {
        draw_quad(0.0f, 0.0f, static_cast<float>(r.left), h, 0, 0, 0, 0);
        draw_quad(static_cast<float>(r.right + 1), 0.0f, w, h, 0, 0, 0, 0);
    } else {
        draw_quad(0.0f, 0.0f, w, static_cast<float>(r.top), 0, 0, 0, 0);
        draw_quad(0.0f, static_cast<float>(r.bottom + 1), w, h, 0, 0, 0, 0);
    }
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    glEnable(GL_TEXTURE_2D);
}

// Carries out a pending display-mode request; at most one window change per frame.
void apply_mode_request(PresentState& p, WindowState& w, int fw, int fh) {
    if (x11::geometry_pending()) {
        if (x11::advance_geometry()) {
            w.reshape_pending = true;
            glutPostRedisplay();
        }
        return;
    }
    const DisplayMode request = p.mode_request.load(std::memory_order_acquire);
    if (w.reshape_pending || request == kNoModeRequest) return;
    const DisplayMode mode = p.display_mode.load(std::memory_order_relaxed);
    if (request == DisplayMode::Windowed) {
        if (mode != DisplayMode::Windowed) {
            w.reshape_pending = true;
            x11::begin_windowed(fw, fh);
            glutPostRedisplay();
        }
        p.display_mode.store(DisplayMode::Windowed, std::memory_order_relaxed);
    } else {
        if (mode == DisplayMode::Windowed) {
            x11::begin_full_screen();
            glutPostRedisplay();
        }
        p.display_mode.store(request, std::memory_order_relaxed);
    }
    p.mode_request.store(kNoModeRequest, std::memory_order_release);
}

void deliver_key(std::optional<std::uint32_t> code, bool down) {
    if (!code) return;
    if (down) {
        key_down(window_runtime(), *code);
    } else {
        key_up(window_runtime(), *code);
    }
}

// A character key: the key it was, from the X event freeglut is reporting, since the character
// it passes has Ctrl applied already.
void on_character(unsigned char c, bool down) {
    x11::drain_before_key_callback();
    const int mods = glutGetModifiers();
    const unsigned state = ((mods & GLUT_ACTIVE_CTRL) != 0 ? x11::kControlBit : 0u) |
                           ((mods & GLUT_ACTIVE_SHIFT) != 0 ? x11::kShiftBit : 0u);
    deliver_key(x11::character_key_code(x11::reported_key_symbol(), c, state), down);
}
void on_keyboard(unsigned char c, int, int) {
    park_if_exiting();
    on_character(c, true);
}
void on_keyboard_up(unsigned char c, int, int) {
    park_if_exiting();
    on_character(c, false);
}
void on_special_key(int key, bool down) {
    x11::drain_before_key_callback();
    deliver_key(special_key_code(key), down);
}
void on_special(int key, int, int) {
    park_if_exiting();
    on_special_key(key, true);
}
void on_special_up(int key, int, int) {
    park_if_exiting();
    on_special_key(key, false);
}

// freeglut calls the callbacks from C: an exception must not travel through it. An allocation that
// fails in one (the padded copy of a texture, a frame's texture) ends the process the way the
// runtime's other out-of-memory failures do.
template <auto Callback>
struct Guarded;
template <class... Args, void (*Callback)(Args...)>
struct Guarded<Callback> {
    static void call(Args... args) {
        try {
            Callback(args...);
        } catch (const std::bad_alloc&) {
            fail_out_of_memory(window_runtime());
        }
    }
};

// The clock asks no mouse questions; the callbacks exist so that freeglut reports nothing else.
void on_mouse(int, int, int, int) {}
void on_motion(int, int) {}
void on_wheel(int, int, int, int) {}

}  // namespace

void on_reshape(int width, int height) {
    park_if_exiting();
    WindowState& w = window_state();
    w.window_width = width;
    w.window_height = height;
    w.reshape_pending = false;
    w.window_resized = true;
    w.projection_valid = false;
}

void redisplay_tick(int) {
    park_if_exiting();
    x11::service_window();
    Runtime& rt = window_runtime();
    const bool suspended = (rt.life.suspended.load(std::memory_order_acquire) & 1) != 0;
    if (x11::geometry_pending() ||
        redraw_needed(rt.present, suspended, window_state().window_resized)) {
        glutPostRedisplay();
    }
    const int period = static_cast<int>(1000.0 / 60.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
    int next = period - 4;
    if (next <= 0) next = 1;
    glutTimerFunc(static_cast<unsigned>(next), Guarded<redisplay_tick>::call, 0);
}

void present_frame() {
    park_if_exiting();
    Runtime& rt = window_runtime();
    PresentState& p = rt.present;
    WindowState& w = window_state();
    if (w.presenting) return;
    w.presenting = true;

    bool is_new = false;
    const DisplayFrame* shown = p.frames.take_frame_to_show(is_new);
    if (!shown) {
        w.presenting = false;
        return;
    }
    // Every call draws: redisplay_tick asks only when there is something new, and the window
    // system calls when the window's contents were lost.
    w.window_resized = false;
    const DisplayFrame& frame = *shown;
    const int fw = frame.width, fh = frame.height;

    // A window resized by hand snaps back to the page size.
    if (p.display_mode.load(std::memory_order_relaxed) == DisplayMode::Windowed &&
        p.mode_request.load(std::memory_order_acquire) == kNoModeRequest &&
        !x11::geometry_pending() && (fw != w.window_width || fh != w.window_height)) {
        glutReshapeWindow(fw, fh);
        glutPostRedisplay();
        w.reshape_pending = true;
    }
    apply_mode_request(p, w, fw, fh);

    const int ww = w.window_width, wh = w.window_height;
    const DestinationRect r =
        destination_rectangle(ww, wh, fw, fh, p.display_mode.load(std::memory_order_relaxed),
                              p.smooth_scaling.load(std::memory_order_relaxed));

    std::optional<DriverCrashGuard> guard;
    if (!w.frame_drawn) {
        guard.emplace(program_path(), "the GL driver crashed drawing the first frame");
    }

    // The window's own framebuffer, cleared to black.
    if (w.has_framebuffer_object) glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    if (!w.projection_valid) set_up_projection(ww, wh);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // The driver allocates the window's buffers for a new size at the first drawing after it;
    // when it cannot, nothing drawn from then on may show (seen at 320 MB after the first
    // reshape): the same ending as the context that got no buffers at all.
    if (gl_out_of_memory()) fail_out_of_memory(rt);
    // The page. Image layers above it would come next; nothing here creates any.
    if (is_new && w.page_texture != 0) {
        const GLuint old = w.page_texture;
        glDeleteTextures(1, &old);
        w.page_texture = 0;
    }
    if (w.page_texture == 0) create_page_texture(rt, w, frame);
    draw_page(w, r, fw, fh);
    // Last, the bars beside or above and below a page that keeps its aspect.
    draw_bars(r, ww, wh);

    const bool suspended = (rt.life.suspended.load(std::memory_order_acquire) & 1) != 0;
    if (finish_presentation(p, suspended)) glutSwapBuffers();
    w.frame_drawn = true;
    w.presenting = false;
}

// A start that cannot show the window ends with exit code 1 and says why in one line, since a
// user started from a menu or through make would otherwise see nothing at all.
static int start_failed(const char* program, const std::string& failure) {
    report_start_failure(program, failure);
    return 1;
}

namespace {

int start_window(Runtime& rt, int argc, char** argv) {
    const char* program = argc > 0 ? argv[0] : nullptr;
    std::string failure;
    // The start-up made the runtime fresh; the window layer keeps it and its state goes in
    // before anything that other threads may reach (the message boxes, the exit handler).
    install_window_state(rt);
    window_state().window_thread = std::this_thread::get_id();
    if (!x11::open_display_services(failure)) return start_failed(program, failure);
    glutInitErrorFunc(on_freeglut_error);
    glutInit(&argc, argv);
    x11::close_display_check();
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH | GLUT_MULTISAMPLE);
    glutInitWindowSize(640, 400);
    // Without a window manager an unplaced window sits at (-1, -1).
    glutInitWindowPosition(0, 0);
    if (!glutGet(GLUT_DISPLAY_MODE_POSSIBLE)) {
        const char* display = std::getenv("DISPLAY");
        return start_failed(program, std::string("display '") + (display ? display : "") +
                                         "' offers no double-buffered RGBA OpenGL visual");
    }
    {
        DriverCrashGuard guard(program, "the GL driver crashed creating its context");
        glutCreateWindow("Untitled");
    }
    if (!x11::start_error().empty()) {
        return start_failed(program, unusable_display("X error: " + x11::start_error()));
    }
    // With the address space nearly used up the driver makes the context but cannot allocate the
    // window's colour and depth buffers: it says out of memory once, here, and every later draw
    // goes nowhere, so the window would stay black for good with the program waiting behind it.
    if (gl_out_of_memory()) fail_out_of_memory(rt);
    set_window_identity();

    const GLenum glew = glewInit();
    if (glew != GLEW_OK) {
        show_alert(rt, reinterpret_cast<const char*>(glewGetErrorString(glew)));
    }
    window_state().has_framebuffer_object = glew == GLEW_OK &&
                                            glewIsSupported("GL_EXT_framebuffer_object") != 0 &&
                                            glBindFramebufferEXT != nullptr;
    x11::attach_window();
    // After the GL driver registered its own exit handlers, so that this one runs before them.
    std::atexit(on_process_exit);

    glutDisplayFunc(Guarded<present_frame>::call);
    glutTimerFunc(8, Guarded<redisplay_tick>::call, 0);
    glutKeyboardFunc(Guarded<on_keyboard>::call);
    glutKeyboardUpFunc(Guarded<on_keyboard_up>::call);
    glutSpecialFunc(Guarded<on_special>::call);
    glutSpecialUpFunc(Guarded<on_special_up>::call);
    glutMouseFunc(on_mouse);
    glutMotionFunc(on_motion);
    glutPassiveMotionFunc(on_motion);
    glutMouseWheelFunc(on_wheel);
    glutReshapeFunc(Guarded<on_reshape>::call);
    glutMainLoop();
    return 0;
}

}  // namespace

int run_window(Runtime& rt, int argc, char** argv) {
    // The callbacks guard themselves (freeglut is C); this catches what the start-up itself
    // could not allocate (the window's icons, its texts).
    try {
        return start_window(rt, argc, argv);
    } catch (const std::bad_alloc&) {
        fail_out_of_memory(rt);
    }
}

}  // namespace ulm
