// The window: freeglut start-up, the redisplay timer and the drawing of the newest frame.
//
// Runs on the window thread only, which owns the OpenGL context. The frame table is shared with
// frame_thread: the choice of the frame to show and the marking of states happen under
// frame_choice_lock, and only the Showing frame's pixels are read here.
#include <GL/glew.h>
// glew.h first: it must come before the other OpenGL headers.
#include <GL/freeglut.h>
#include <GL/glu.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

DestinationRect destination_rectangle(std::int32_t ww, std::int32_t wh, std::int32_t fw,
                                      std::int32_t fh, std::int32_t display_mode,
                                      std::int32_t smooth_scaling) {
    DestinationRect r;
    const bool scaling = display_mode == FullScreenStretched || display_mode == FullScreenAspect;
    const bool aspect = display_mode == FullScreenAspect;
    r.right = fw - 1;
    r.bottom = fh - 1;
    // A window without area (minimised) or an empty frame: show the page unscaled.
    if ((ww == fw && wh == fh) || ww <= 0 || wh <= 0 || fw <= 0 || fh <= 0) return r;
    r.linear = scaling && smooth_scaling != 0;

    const float window_ratio = static_cast<float>(ww) / static_cast<float>(wh);
    const float frame_ratio = static_cast<float>(fw) / static_cast<float>(fh);
    if (!scaling) {
        r.linear = false;
    } else if (aspect && window_ratio != frame_ratio) {
        if (window_ratio > frame_ratio) {
            const float used = frame_ratio * static_cast<float>(wh);
            const std::int32_t u = static_cast<std::int32_t>(used);
            r.left = ww / 2 - u / 2;
            r.right = r.left + u - 1;
            r.top = 0;
            r.bottom = wh - 1;
            r.bar_mode = 1;
        } else {
            const float used = static_cast<float>(ww) / frame_ratio;
            const std::int32_t u = static_cast<std::int32_t>(used);
            r.top = wh / 2 - u / 2;
            r.bottom = r.top + u - 1;
            r.left = 0;
            r.right = ww - 1;
            r.bar_mode = 2;
        }
    } else {
        r.right = ww - 1;
        r.bottom = wh - 1;
    }
    r.scale_x = static_cast<float>(r.right - r.left + 1) / static_cast<float>(fw);
    r.scale_y = static_cast<float>(r.bottom - r.top + 1) / static_cast<float>(fh);
    return r;
}

std::int32_t next_power_of_two(std::int32_t n) {
    std::int32_t p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

PaddedPixels pad_to_power_of_two(const std::uint32_t* pixels, std::int32_t width,
                                 std::int32_t height) {
    PaddedPixels out;
    // A side above 2^30 has no power of two to widen to within the integer: nothing to upload.
    constexpr std::int32_t kLargestSide = 1 << 30;
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) return out;
    out.width = next_power_of_two(width);
    out.height = next_power_of_two(height);
    const std::size_t tw = static_cast<std::size_t>(out.width);
    out.pixels.assign(tw * static_cast<std::size_t>(out.height), 0);
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint32_t* src = pixels + static_cast<std::size_t>(y) * width;
        std::uint32_t* dst = out.pixels.data() + static_cast<std::size_t>(y) * tw;
        std::copy(src, src + width, dst);
        if (width < out.width) dst[width] = src[width - 1];
    }
    if (height < out.height) {
        const std::uint32_t* last = out.pixels.data() + static_cast<std::size_t>(height - 1) * tw;
        std::copy(last, last + tw, out.pixels.data() + static_cast<std::size_t>(height) * tw);
    }
    return out;
}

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

// freeglut's fatal errors: while the process ends they are a consequence of the ending.
void on_freeglut_error(const char* format, va_list args) {
    park_if_exiting();
    std::fprintf(stderr, "freeglut: ");
    std::vfprintf(stderr, format, args);
    std::fputc('\n', stderr);
    std::exit(1);
}

void show_alert(const std::string& text) {
    rt().boxes.load(std::memory_order_acquire)->show("Alert", text, BoxButtons::Ok, false);
}

// Uploads the frame as the page texture: as it is, else widened to powers of two, else through
// gluBuild2DMipmaps.
void create_page_texture(const DisplayFrame& frame) {
    PresentState& p = rt().present;
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glGetError();
    p.page_texture = texture;
    p.texture_width = frame.width;
    p.texture_height = frame.height;
    window_state().texture_mipmapped = false;
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, frame.width, frame.height, 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 frame.pixels.data());
    if (glGetError() == GL_NO_ERROR) return;

    PaddedPixels padded = pad_to_power_of_two(frame.pixels.data(), frame.width, frame.height);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, padded.width, padded.height, 0, GL_BGRA,
                 GL_UNSIGNED_BYTE, padded.pixels.data());
    if (glGetError() == GL_NO_ERROR && !padded.pixels.empty()) {
        p.texture_width = padded.width;
        p.texture_height = padded.height;
        return;
    }

    const GLint result = gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, frame.width, frame.height,
                                           GL_BGRA, GL_UNSIGNED_BYTE, frame.pixels.data());
    if (result == 0) {
        window_state().texture_mipmapped = true;
        return;
    }
    const GLenum gl_error = glGetError();
    show_alert("gluBuild2DMipmaps failed");
    show_alert(std::to_string(gl_error != GL_NO_ERROR ? static_cast<long>(gl_error)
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

void draw_page(const DestinationRect& r, int fw, int fh) {
    const PresentState& p = rt().present;
    glBindTexture(GL_TEXTURE_2D, p.page_texture);
    const GLint filter = (r.linear || window_state().texture_mipmapped) ? GL_LINEAR : GL_NEAREST;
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
    const float tw = static_cast<float>(p.texture_width);
    const float th = static_cast<float>(p.texture_height);
    glEnable(GL_TEXTURE_2D);
    glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    draw_quad(static_cast<float>(left), static_cast<float>(top),
              static_cast<float>(left + mapped_w), static_cast<float>(top + mapped_h), 0.01f / tw,
              0.01f / th, (static_cast<float>(fw) - 1.0f + 0.99f) / tw,
              (static_cast<float>(fh) - 1.0f + 0.99f) / th);
}

void draw_bars(const DestinationRect& r, int ww, int wh) {
    if (r.bar_mode == 0) return;
    glDisable(GL_TEXTURE_2D);
    glColor4f(0.0f, 0.0f, 0.0f, 1.0f);
    const float w = static_cast<float>(ww), h = static_cast<float>(wh);
    if (r.bar_mode == 1) {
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
void apply_mode_request(PresentState& p, int fw, int fh) {
    if (x11::geometry_pending()) {
        if (x11::advance_geometry()) {
            p.reshape_pending = 1;
            glutPostRedisplay();
        }
        return;
    }
    const std::int32_t request = p.mode_request.load(std::memory_order_acquire);
    if (p.reshape_pending != 0 || request == -1) return;
    const std::int32_t mode = p.display_mode.load(std::memory_order_relaxed);
    if (request == Windowed) {
        if (mode != Windowed) {
            p.reshape_pending = 1;
            x11::begin_windowed(fw, fh);
            glutPostRedisplay();
        }
        p.display_mode.store(Windowed, std::memory_order_relaxed);
    } else {
        if (mode == Windowed) {
            x11::begin_full_screen();
            glutPostRedisplay();
        }
        p.display_mode.store(request, std::memory_order_relaxed);
    }
    p.mode_request.store(-1, std::memory_order_release);
}

void deliver_key(std::optional<std::uint32_t> code, bool down) {
    if (!code) return;
    if (down) {
        key_down(*code);
    } else {
        key_up(*code);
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
            fail_out_of_memory();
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
    PresentState& p = rt().present;
    p.window_width = width;
    p.window_height = height;
    p.reshape_pending = 0;
    p.window_resized = 1;
    window_state().projection_valid = false;
}

int take_frame_to_show(PresentState& p, bool& is_new) {
    std::lock_guard<std::mutex> guard(p.frame_choice_lock);
    int shown = -1;
    for (int i = 0; i < 3; ++i) {
        if (p.frames[i].state.load(std::memory_order_acquire) == Showing) shown = i;
    }
    int best = -1;
    std::int64_t best_order = shown >= 0 ? p.frames[shown].order : 0;
    for (int i = 0; i < 3; ++i) {
        if (p.frames[i].state.load(std::memory_order_acquire) == Ready &&
            p.frames[i].order > best_order) {
            best = i;
            best_order = p.frames[i].order;
        }
    }
    if (best < 0) best = shown;
    is_new = best != shown;
    if (best < 0 || !is_new) return best;
    const std::int64_t order = p.frames[best].order;
    for (auto& frame : p.frames) {
        const std::int32_t state = frame.state.load(std::memory_order_acquire);
        if (frame.order < order && (state == Ready || state == Showing)) {
            frame.state.store(Empty, std::memory_order_release);
        }
    }
    p.frames[best].state.store(Showing, std::memory_order_release);
    return best;
}

// Redrawing an unchanged picture would cost the idle process a quarter of a core under a
// software renderer, for nothing visible; the window system asks for the redraws it needs
// itself (it calls present_frame on an expose).
bool redraw_needed(PresentState& p, bool suspended) {
    if (p.mode_request.load(std::memory_order_acquire) != -1 || p.window_resized != 0) return true;
    if (p.unswapped_picture && !suspended) return true;
    std::lock_guard<std::mutex> guard(p.frame_choice_lock);
    std::int64_t shown_order = -1;
    for (const DisplayFrame& frame : p.frames) {
        if (frame.state.load(std::memory_order_acquire) == Showing) {
            shown_order = std::max(shown_order, frame.order);
        }
    }
    for (const DisplayFrame& frame : p.frames) {
        if (frame.state.load(std::memory_order_acquire) == Ready && frame.order > shown_order) {
            return true;
        }
    }
    return false;
}

bool finish_presentation(PresentState& p, std::int64_t built_order, bool suspended) {
    p.last_shown_order = built_order;
    p.unswapped_picture = suspended;
    return !suspended;
}

void redisplay_tick(int) {
    park_if_exiting();
    x11::service_window();
    const bool suspended = (rt().life.suspended.load(std::memory_order_acquire) & 1) != 0;
    if (x11::geometry_pending() || redraw_needed(rt().present, suspended)) glutPostRedisplay();
    const int period = static_cast<int>(1000.0 / 60.0);
    std::this_thread::sleep_for(std::chrono::milliseconds(4));
    int next = period - 4;
    if (next <= 0) next = 1;
    glutTimerFunc(static_cast<unsigned>(next), Guarded<redisplay_tick>::call, 0);
}

void present_frame() {
    park_if_exiting();
    PresentState& p = rt().present;
    if (p.busy) return;
    p.busy = true;

    bool is_new = false;
    const int best = take_frame_to_show(p, is_new);
    if (best < 0) {
        p.busy = false;
        return;
    }
    // Every call draws: redisplay_tick asks only when there is something new, and the window
    // system calls when the window's contents were lost.
    const std::int64_t built = p.last_built_order.load(std::memory_order_acquire);
    p.window_resized = 0;
    const DisplayFrame& frame = p.frames[best];
    const int fw = frame.width, fh = frame.height;

    // A window resized by hand snaps back to the page size.
    if (p.display_mode.load(std::memory_order_relaxed) == Windowed &&
        p.mode_request.load(std::memory_order_acquire) == -1 && !x11::geometry_pending() &&
        (fw != p.window_width || fh != p.window_height)) {
        glutReshapeWindow(fw, fh);
        glutPostRedisplay();
        p.reshape_pending = 1;
    }
    apply_mode_request(p, fw, fh);

    const int ww = p.window_width, wh = p.window_height;
    const DestinationRect r =
        destination_rectangle(ww, wh, fw, fh, p.display_mode.load(std::memory_order_relaxed),
                              p.smooth_scaling.load(std::memory_order_relaxed));

    // Pass 0: the window's own framebuffer, cleared to black.
    if (window_state().has_framebuffer_object) glBindFramebufferEXT(GL_FRAMEBUFFER_EXT, 0);
    if (!window_state().projection_valid) set_up_projection(ww, wh);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // Pass 1: the page. Passes 2 to 4 would draw image layers, which nothing here creates.
    if (is_new && p.page_texture != 0) {
        const GLuint old = p.page_texture;
        glDeleteTextures(1, &old);
        p.page_texture = 0;
    }
    if (p.page_texture == 0) create_page_texture(frame);
    draw_page(r, fw, fh);
    // Pass 5: the bars beside or above and below a page that keeps its aspect.
    draw_bars(r, ww, wh);

    const bool suspended = (rt().life.suspended.load(std::memory_order_acquire) & 1) != 0;
    if (finish_presentation(p, built, suspended)) glutSwapBuffers();
    p.busy = false;
}

// A start that cannot show the window ends with exit code 1 and says why in one line, since a
// user started from a menu or through make would otherwise see nothing at all.
static int start_failed(const char* program, const std::string& failure) {
    const char* slash = program ? std::strrchr(program, '/') : nullptr;
    const char* name = slash ? slash + 1 : (program && *program ? program : "ulmclock");
    std::fprintf(stderr, "%s: %s\n", name, failure.c_str());
    return 1;
}

int run_window(int argc, char** argv) {
    const char* program = argc > 0 ? argv[0] : nullptr;
    std::string failure;
    // The start-up made the runtime fresh; the window's state goes in before anything that
    // other threads may reach (the message boxes, the exit handler).
    install_window_state();
    window_state().window_thread = std::this_thread::get_id();
    if (!x11::open_display_services(failure)) return start_failed(program, failure);
    glutInitErrorFunc(on_freeglut_error);
    glutInit(&argc, argv);
    glutInitDisplayMode(GLUT_DOUBLE | GLUT_RGBA | GLUT_DEPTH | GLUT_MULTISAMPLE);
    glutInitWindowSize(640, 400);
    // Without a window manager an unplaced window sits at (-1, -1).
    glutInitWindowPosition(0, 0);
    if (!glutGet(GLUT_DISPLAY_MODE_POSSIBLE)) {
        const char* display = std::getenv("DISPLAY");
        return start_failed(program, std::string("display '") + (display ? display : "") +
                                         "' offers no double-buffered RGBA OpenGL visual");
    }
    glutCreateWindow("Untitled");
    set_window_identity();

    const GLenum glew = glewInit();
    if (glew != GLEW_OK) {
        show_alert(reinterpret_cast<const char*>(glewGetErrorString(glew)));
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

}  // namespace ulm
