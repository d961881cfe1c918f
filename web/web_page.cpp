// The page: WebGL drawing of the newest frame, keys, the HTML message box and the end of the run.
// See web/web_page.h for the threads. The page's script (web/index.html) owns the HTML side: the
// dialog, the presentation sizes and full screen, and the lock-key states.
#include "web/web_page.h"

#include <GLES2/gl2.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "present/present.h"
#include "runtime/keyboard.h"
#include "runtime/platform.h"
#include "runtime/runtime.h"
#include "web/web_keys.h"

namespace ulm {

namespace {

using web::DecodedKey;

// The lock states and held modifiers, as the page last saw them.
using WebKeyboard = CachedKeyboardSource;

// One box at a time: the asking thread posts it and waits in its worker; the main thread shows
// it at its next animation frame and stores the answer the dialog's button gives.
class WebMessageBoxes final : public MessageBoxes {
  public:
    enum Phase : int { kIdle, kAsked, kShown, kAnswered };

    BoxAnswer show(const std::string& title, const std::string& text, BoxButtons buttons,
                   bool /*system_modal*/) override {
        std::lock_guard<std::mutex> one_at_a_time(asking);
        {
            std::lock_guard<std::mutex> guard(lock);
            asked_title = title;
            asked_text = text;
            asked_buttons = buttons;
        }
        phase.store(kAsked, std::memory_order_release);
        while (phase.load(std::memory_order_acquire) != kAnswered) sleep_ms(10);
        const BoxAnswer result = answer.load(std::memory_order_acquire);
        phase.store(kIdle, std::memory_order_release);
        return result;
    }

    std::mutex asking;  // held by the asking thread for the whole box
    std::mutex lock;    // guards asked_title, asked_text, asked_buttons
    std::string asked_title, asked_text;
    BoxButtons asked_buttons = BoxButtons::Ok;
    std::atomic<int> phase{kIdle};
    std::atomic<BoxAnswer> answer{BoxAnswer::Ok};
};

struct WebPage final : WindowLayerState {
    explicit WebPage(Runtime& r) : rt(r) {}
    Runtime& rt;
    WebKeyboard keyboard;
    WebMessageBoxes boxes;
    // Set by the starter thread once the run's threads are joined (release).
    std::atomic<bool> ended{false};

    // Main thread only.
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context = 0;
    GLuint texture = 0;
    std::int64_t uploaded_order = -1;
    std::int32_t canvas_width = 0, canvas_height = 0;
    DisplayMode presented_mode = DisplayMode::Windowed;
    bool presented_smooth = false;
    // What each physical key sent at its press, for its release.
    std::map<std::string, DecodedKey> pressed;
};

// ----- drawing --------------------------------------------------------------------------------

constexpr const char* kVertexShader =
    "attribute vec2 corner;\n"
    "varying vec2 place;\n"
    "void main() {\n"
    "  place = vec2(corner.x, 1.0 - corner.y);\n"
    "  gl_Position = vec4(corner * 2.0 - 1.0, 0.0, 1.0);\n"
    "}\n";
// The frame's pixels are uploaded as they lie in memory (blue, green, red): WebGL takes no BGRA.
constexpr const char* kFragmentShader =
    "precision mediump float;\n"
    "varying vec2 place;\n"
    "uniform sampler2D page;\n"
    "void main() { gl_FragColor = vec4(texture2D(page, place).bgr, 1.0); }\n";

GLuint compile(GLenum type, const char* source) {
    const GLuint shader = glCreateShader(type);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

bool set_up_gl(WebPage& page) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.alpha = false;
    attributes.depth = false;
    attributes.stencil = false;
    attributes.antialias = false;
    attributes.majorVersion = 1;
    page.context = emscripten_webgl_create_context("#screen", &attributes);
    if (page.context <= 0) return false;
    emscripten_webgl_make_context_current(page.context);
    const GLuint program = glCreateProgram();
    glAttachShader(program, compile(GL_VERTEX_SHADER, kVertexShader));
    glAttachShader(program, compile(GL_FRAGMENT_SHADER, kFragmentShader));
    glBindAttribLocation(program, 0, "corner");
    glLinkProgram(program);
    glUseProgram(program);
    GLuint buffer = 0;
    glGenBuffers(1, &buffer);
    glBindBuffer(GL_ARRAY_BUFFER, buffer);
    const GLfloat corners[] = {0, 0, 1, 0, 0, 1, 1, 1};
    glBufferData(GL_ARRAY_BUFFER, sizeof corners, corners, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
    glGenTextures(1, &page.texture);
    glBindTexture(GL_TEXTURE_2D, page.texture);
    // The canvas has the frame's size: each pixel is one texel. The page's CSS scales it.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    return true;
}

// Tells the page's script how to present the canvas: its pixel size, the display mode (it enters
// or leaves full screen) and whether scaling is smooth.
void present_canvas(WebPage& page) {
    // clang-format off
    EM_ASM({ ulmPage.present($0, $1, $2, $3); }, page.canvas_width, page.canvas_height,
           static_cast<int>(page.presented_mode), page.presented_smooth ? 1 : 0);
    // clang-format on
}

// A pending Alt+Enter: the next presentation, shown by the page's script.
void apply_mode_request(WebPage& page) {
    PresentState& p = page.rt.present;
    const DisplayMode request = p.mode_request.load(std::memory_order_acquire);
    if (request == kNoModeRequest) return;
    p.display_mode.store(request, std::memory_order_relaxed);
    p.mode_request.store(kNoModeRequest, std::memory_order_release);
    page.presented_mode = request;
    page.presented_smooth = p.smooth_scaling.load(std::memory_order_relaxed);
    present_canvas(page);
}

void draw_newest_frame(WebPage& page) {
    Runtime& rt = page.rt;
    PresentState& p = rt.present;
    const bool suspended = (rt.life.suspended.load(std::memory_order_acquire) & 1) != 0;
    if (!redraw_needed(p, suspended, false)) return;
    bool is_new = false;
    const DisplayFrame* frame = p.frames.take_frame_to_show(is_new);
    if (!frame) return;
    // While suspended the canvas keeps the picture it has, as the desktop's window does.
    if (!suspended && frame->order != page.uploaded_order) {
        if (frame->width != page.canvas_width || frame->height != page.canvas_height) {
            page.canvas_width = frame->width;
            page.canvas_height = frame->height;
            emscripten_set_canvas_element_size("#screen", frame->width, frame->height);
            present_canvas(page);
        }
        glViewport(0, 0, frame->width, frame->height);
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, frame->width, frame->height, 0, GL_RGBA,
                     GL_UNSIGNED_BYTE, frame->pixels.data());
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        page.uploaded_order = frame->order;
    }
    finish_presentation(p, suspended);
}

// ----- message boxes ----------------------------------------------------------------------------

void show_asked_box(WebPage& page) {
    WebMessageBoxes& boxes = page.boxes;
    if (boxes.phase.load(std::memory_order_acquire) != WebMessageBoxes::kAsked) return;
    std::string title, text;
    BoxButtons buttons;
    {
        std::lock_guard<std::mutex> guard(boxes.lock);
        title = boxes.asked_title;
        text = boxes.asked_text;
        buttons = boxes.asked_buttons;
    }
    boxes.phase.store(WebMessageBoxes::kShown, std::memory_order_release);
    // clang-format off
    EM_ASM({ ulmPage.showBox(UTF8ToString($0), UTF8ToString($1), $2); }, title.c_str(),
           text.c_str(), buttons == BoxButtons::YesNo ? 1 : 0);
    // clang-format on
}

// ----- keys -------------------------------------------------------------------------------------

void press(WebPage& page, const DecodedKey& key, bool down) {
    Runtime& rt = page.rt;
    switch (key.route) {
        case web::KeyRoute::None:
            return;
        case web::KeyRoute::System:
            on_system_key(rt, key.code, down ? +1 : -1);
            return;
        case web::KeyRoute::Modifier:
            page.keyboard.set_held(key.code, down);
            // Scroll Lock's state is the keyboard source's; the others are keys as well.
            if (key.code == keycode::kScrollLockKey) return;
            break;
        case web::KeyRoute::Key:
            break;
    }
    if (down) {
        key_down(rt, key.code);
    } else {
        key_up(rt, key.code);
    }
}

EM_BOOL on_key(int event_type, const EmscriptenKeyboardEvent* event, void* user_data) {
    auto& page = *static_cast<WebPage*>(user_data);
    if (page.ended.load(std::memory_order_acquire)) return EM_FALSE;
    // While a box is up the keys are the dialog's, as the desktop's box has the focus.
    if (page.boxes.phase.load(std::memory_order_acquire) != WebMessageBoxes::kIdle) return EM_FALSE;
    try {
        const std::string code = event->code;
        if (event_type == EMSCRIPTEN_EVENT_KEYDOWN) {
            const DecodedKey key = web::decode_key(event->key, event->code, event->ctrlKey);
            if (key.route == web::KeyRoute::None) return EM_FALSE;
            page.pressed[code] = key;
            press(page, key, true);
            return EM_TRUE;
        }
        const auto found = page.pressed.find(code);
        if (found == page.pressed.end()) return EM_FALSE;
        const DecodedKey key = found->second;
        page.pressed.erase(found);
        press(page, key, false);
        return EM_TRUE;
    } catch (const std::bad_alloc&) {
        // The main thread may not wait for a box: the key is lost.
        return EM_FALSE;
    }
}

// ----- the page's life
// ----------------------------------------------------------------------------

EM_BOOL on_animation_frame(double /*time*/, void* user_data) {
    auto& page = *static_cast<WebPage*>(user_data);
    try {
        show_asked_box(page);
        apply_mode_request(page);
        draw_newest_frame(page);
    } catch (const std::bad_alloc&) {
        // Nothing drawn this time; the next frame tries again.
    }
    if (!page.ended.load(std::memory_order_acquire)) return EM_TRUE;
    // The canvas keeps its last picture; the page says the clock has stopped.
    emscripten_html5_remove_all_event_listeners();
    EM_ASM({ ulmPage.ended(); });
    return EM_FALSE;
}

void run_on_starter_thread(WebPage* page, ProgramBody body) {
    Runtime& rt = page->rt;
    static char program_name[] = "ulmclock";
    char* argv[] = {program_name, nullptr};
    HostedThreads threads = start_hosted_runtime(rt, 1, argv, body, page->keyboard);
    join_hosted_runtime(rt, threads);
    page->ended.store(true, std::memory_order_release);
}

}  // namespace

int run_web_page(Runtime& rt, ProgramBody body) {
    auto owned = std::make_unique<WebPage>(rt);
    WebPage& page = *owned;
    rt.window = std::move(owned);
    if (!set_up_gl(page)) {
        EM_ASM({ ulmPage.fail("webgl"); });
        return 1;
    }
    rt.boxes.store(&page.boxes, std::memory_order_release);
    set_keyboard_source(rt, &page.keyboard);
    EM_ASM({ ulmPage.attach($0); }, &page);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, &page, EM_TRUE, on_key);
    emscripten_set_keyup_callback(EMSCRIPTEN_EVENT_TARGET_DOCUMENT, &page, EM_TRUE, on_key);
    emscripten_request_animation_frame_loop(on_animation_frame, &page);
    std::thread(run_on_starter_thread, &page, body).detach();
    return 0;
}

}  // namespace ulm

// Called by the page's script (web/index.html) on the main thread.
extern "C" {

EMSCRIPTEN_KEEPALIVE void ulm_web_box_answer(void* page, int answer) {
    ulm::WebMessageBoxes& boxes = static_cast<ulm::WebPage*>(page)->boxes;
    boxes.answer.store(answer == 1   ? ulm::BoxAnswer::Yes
                       : answer == 2 ? ulm::BoxAnswer::No
                                     : ulm::BoxAnswer::Ok,
                       std::memory_order_release);
    boxes.phase.store(ulm::WebMessageBoxes::kAnswered, std::memory_order_release);
}

EMSCRIPTEN_KEEPALIVE void ulm_web_lock_states(void* page, int caps, int num, int scroll) {
    ulm::WebKeyboard& keyboard = static_cast<ulm::WebPage*>(page)->keyboard;
    keyboard.caps.store(caps != 0, std::memory_order_release);
    keyboard.num.store(num != 0, std::memory_order_release);
    keyboard.scroll.store(scroll != 0, std::memory_order_release);
}

// Line inputs the program has begun: the browser benchmark follows the animation's stops by it
// without reading the canvas back.
EMSCRIPTEN_KEEPALIVE unsigned ulm_web_prompts_begun(void* page) {
    return static_cast<ulm::WebPage*>(page)->rt.prompts.begun.load(std::memory_order_acquire);
}

// Full screen was left through the browser (Escape): the page is windowed again.
EMSCRIPTEN_KEEPALIVE void ulm_web_left_full_screen(void* page) {
    auto& web_page = *static_cast<ulm::WebPage*>(page);
    web_page.rt.present.display_mode.store(ulm::DisplayMode::Windowed, std::memory_order_relaxed);
    web_page.presented_mode = ulm::DisplayMode::Windowed;
}
}
