// The X11 layer under freeglut: close requests, Pause and Break, lock keys, key repeat, full
// screen and message boxes. See window/x11_platform.h.
//
// Two kinds of code run inside Xlib here: the wire-to-event hooks on freeglut's connection, which
// run while Xlib holds that connection's lock and so only copy events or set atomics, and the
// error handlers. Everything that talks to the server again happens outside them.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <GL/freeglut.h>
#include <GL/glx.h>
#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#undef min
#undef max

#include "window/x11_keys.h"
#include "window/key_queue.h"
#include "window/x11_platform.h"
#include "runtime/keyboard.h"
#include "runtime/lifecycle.h"
#include "runtime/runtime.h"

namespace ulm::x11 {

namespace {

using WireHook = Bool (*)(Display*, XEvent*, xEvent*);

Display* glut_display = nullptr;  // freeglut's connection (window thread only)
Window glut_window = 0;
std::atomic<unsigned long> owner_window{0};  // read by message boxes on any thread
Atom wm_protocols = None;
Atom wm_delete_window = None;
WireHook original_client_message = nullptr;
WireHook original_key_press = nullptr;
WireHook original_key_release = nullptr;
WireHook original_destroy_notify = nullptr;
XErrorHandler original_error_handler = nullptr;
std::atomic<bool> window_destroyed{false};

// ---------------------------------------------------------------------------------------------
// Close request: WM_DELETE_WINDOW is taken out of the event stream before freeglut, which would
// destroy the window, can see it.
// ---------------------------------------------------------------------------------------------
Bool client_message_hook(Display* d, XEvent* re, xEvent* ev) {
    const Bool keep = original_client_message(d, re, ev);
    if (keep && re->xclient.message_type == wm_protocols && re->xclient.format == 32 &&
        static_cast<Atom>(re->xclient.data.l[0]) == wm_delete_window) {
        on_window_close();  // sets a flag, nothing else
        return False;
    }
    return keep;
}

// A window destroyed from outside (e.g. xdotool windowclose) ends the program like a close.
Bool destroy_notify_hook(Display* d, XEvent* re, xEvent* ev) {
    const Bool keep = original_destroy_notify(d, re, ev);
    if (keep && re->xdestroywindow.window == glut_window) {
        window_destroyed.store(true, std::memory_order_release);
        on_window_close();
    }
    return keep;
}

// ---------------------------------------------------------------------------------------------
// Key events: copied in order from inside Xlib, translated later on a glut timer.
// ---------------------------------------------------------------------------------------------
// Window thread only (the hook runs on it too).
KeyEventQueue<XKeyEvent, 128> key_queue;
// Keycodes whose unshifted symbol is Pause or Break, found when the window is attached: the hook
// runs under Xlib's lock and cannot look symbols up itself.
std::array<bool, 256> system_keycode{};

Bool key_hook(Display* d, XEvent* re, xEvent* ev) {
    const int type = ev->u.u.type & 0x7f;
    const Bool keep = (type == KeyPress ? original_key_press : original_key_release)(d, re, ev);
    if (keep) key_queue.push(re->xkey, system_keycode[re->xkey.keycode & 0xff]);
    return keep;
}

bool pop_key_event(XKeyEvent& ev) {
    return key_queue.pop(ev);
}

void find_system_keycodes(Display* d) {
    int first = 0, last = 0;
    XDisplayKeycodes(d, &first, &last);
    for (int code = std::max(first, 0); code <= std::min(last, 255); ++code) {
        const KeySym sym = XkbKeycodeToKeysym(d, static_cast<KeyCode>(code), 0, 0);
        system_keycode[static_cast<std::size_t>(code)] = sym == XK_Pause || sym == XK_Break;
    }
}

// ---------------------------------------------------------------------------------------------
// Keyboard source: states cached in atomics by the window thread, read by frame_thread.
// ---------------------------------------------------------------------------------------------
class X11KeyboardSource final : public KeyboardSource {
  public:
    bool caps_lock_on() override { return caps.load(std::memory_order_acquire); }
    bool num_lock_on() override { return num.load(std::memory_order_acquire); }
    bool scroll_lock_on() override { return scroll.load(std::memory_order_acquire); }
    bool key_held(std::uint32_t code) override {
        const int bit = held_bit(code);
        return bit >= 0 && (held.load(std::memory_order_acquire) & (1u << bit)) != 0;
    }

    static int held_bit(std::uint32_t code) {
        if (code < keycode::kScrollLockKey || code > keycode::kLeftAlt) return -1;
        return static_cast<int>(code - keycode::kScrollLockKey);
    }
    void set_held(std::uint32_t code, bool down) {
        const int bit = held_bit(code);
        if (bit < 0) return;
        if (down) {
            held.fetch_or(1u << bit, std::memory_order_acq_rel);
        } else {
            held.fetch_and(~(1u << bit), std::memory_order_acq_rel);
        }
    }

    std::atomic<bool> caps{false}, num{false}, scroll{false};
    std::atomic<std::uint32_t> held{0};
};

X11KeyboardSource keyboard_source;
int caps_indicator = -1, num_indicator = -1;       // XKB indicator indices, -1 when not named
std::array<std::uint32_t, 256> system_key_down{};  // keycode -> Pause/Break code sent at press
std::array<bool, 256> keycode_down{};
unsigned poll_countdown = 0;

int named_indicator(Display* d, const char* name, bool* on) {
    const Atom atom = XInternAtom(d, name, True);
    int index = -1;
    Bool state = False;
    if (atom == None || !XkbGetNamedIndicator(d, atom, &index, &state, nullptr, nullptr)) {
        return -1;
    }
    if (on) *on = state;
    return index;
}

void poll_lock_states() {
    unsigned int bits = 0;
    if (caps_indicator >= 0 && num_indicator >= 0 &&
        XkbGetIndicatorState(glut_display, XkbUseCoreKbd, &bits) == Success) {
        keyboard_source.caps.store(((bits >> caps_indicator) & 1) != 0, std::memory_order_release);
        keyboard_source.num.store(((bits >> num_indicator) & 1) != 0, std::memory_order_release);
        return;
    }
    // A keymap without those indicator names: the locked modifiers say the same.
    XkbStateRec state;
    if (XkbGetState(glut_display, XkbUseCoreKbd, &state) != Success) return;
    const unsigned num_mask = XkbKeysymToModifiers(glut_display, XK_Num_Lock);
    keyboard_source.caps.store((state.locked_mods & LockMask) != 0, std::memory_order_release);
    keyboard_source.num.store(num_mask != 0 && (state.locked_mods & num_mask) != 0,
                              std::memory_order_release);
}

std::uint32_t modifier_code(KeySym sym) {
    switch (sym) {
        case XK_Shift_L:
            return keycode::kLeftShift;
        case XK_Shift_R:
            return keycode::kRightShift;
        case XK_Control_L:
            return keycode::kLeftCtrl;
        case XK_Control_R:
            return keycode::kRightCtrl;
        case XK_Alt_L:
        case XK_Meta_L:
            return keycode::kLeftAlt;
        case XK_Alt_R:
        case XK_Meta_R:
        case XK_ISO_Level3_Shift:
            return keycode::kRightAlt;
        case XK_Scroll_Lock:
            return keycode::kScrollLockKey;
        default:
            return 0;
    }
}

// Whether freeglut calls a keyboard or special callback for the event: it does when the key
// gives characters or is one of its special keys.
bool reported_by_freeglut(int characters, KeySym sym) {
    if (characters > 0) return true;
    if (sym >= XK_F1 && sym <= XK_F12) return true;
    switch (sym) {
        case XK_Left:
        case XK_Up:
        case XK_Right:
        case XK_Down:
        case XK_Prior:
        case XK_Next:
        case XK_Home:
        case XK_End:
        case XK_Insert:
        case XK_Delete:
        case XK_KP_Left:
        case XK_KP_Up:
        case XK_KP_Right:
        case XK_KP_Down:
        case XK_KP_Prior:
        case XK_KP_Next:
        case XK_KP_Home:
        case XK_KP_End:
        case XK_KP_Insert:
        case XK_KP_Delete:
        case XK_KP_Begin:
        case XK_Num_Lock:
        case XK_Shift_L:
        case XK_Shift_R:
        case XK_Control_L:
        case XK_Control_R:
        case XK_Alt_L:
        case XK_Alt_R:
        case XK_Super_L:
        case XK_Super_R:
            return true;
        default:
            return false;
    }
}

struct Translated {
    bool lock_changed = false;  // the event may have changed a lock state
    bool reported = false;      // freeglut calls one of its key callbacks for it
    KeySym sym = NoSymbol;      // the symbol X chose for it (Shift applied, Ctrl not)
};

// The symbol of the key event freeglut is reporting now, NoSymbol when it was not found.
KeySym reported_sym = NoSymbol;

// Hands the runtime what freeglut does not: Pause, Break and Shift+Tab; keeps the lock and
// modifier states.
Translated translate_key_event(XKeyEvent& ev) {
    const unsigned code = ev.keycode & 0xff;
    const bool press = ev.type == KeyPress;
    const bool repeat = press && keycode_down[code];  // detectable repeat: presses only
    keycode_down[code] = press;
    const KeySym sym = XLookupKeysym(&ev, 0);
    char text[8];
    KeySym shifted = NoSymbol;
    const int characters = XLookupString(&ev, text, sizeof text, &shifted, nullptr);
    Translated result;
    result.reported = reported_by_freeglut(characters, shifted);
    result.lock_changed = sym == XK_Caps_Lock || sym == XK_Num_Lock;
    result.sym = shifted;

    if (shifted == XK_ISO_Left_Tab && !result.reported) {
        // Shift+Tab gives no characters on X, so freeglut drops it; a PC keyboard gives Tab.
        const std::uint32_t tab = character_key_code(shifted, 9, ev.state).value_or(9);
        if (press) {
            key_down(tab);
        } else {
            key_up(tab);
        }
        return result;
    }

    if (const std::uint32_t system_code = press ? system_key_code(sym, shifted, ev.state) : 0) {
        // Break is decided at the press: Ctrl may well be released first.
        system_key_down[code] = system_code;
        on_system_key(system_code, +1);
        return result;
    }
    if (!press && system_key_down[code] != 0) {
        const std::uint32_t system_code = system_key_down[code];
        system_key_down[code] = 0;
        on_system_key(system_code, -1);
        return result;
    }
    if (const std::uint32_t modifier = modifier_code(sym)) {
        keyboard_source.set_held(modifier, press);
        if (modifier == keycode::kScrollLockKey && press && !repeat) {
            // The usual keymap gives Scroll Lock no lock action: keep its toggle here.
            keyboard_source.scroll.store(!keyboard_source.scroll.load(), std::memory_order_release);
        }
    }
    return result;
}

// ---------------------------------------------------------------------------------------------
// Errors: a message box's connection must never end the process through Xlib's default
// handlers, nor must freeglut's after its window was destroyed from outside.
// ---------------------------------------------------------------------------------------------
thread_local bool in_message_box = false;  // this thread is running a dialog

int error_handler(Display* d, XErrorEvent* error) {
    if (in_message_box) return 0;
    if (d == glut_display && window_destroyed.load(std::memory_order_acquire)) return 0;
    return original_error_handler ? original_error_handler(d, error) : 0;
}

// The server went away: end like a close request, with exit code 0. Returning would let Xlib
// exit with 1, so wait here for the shutdown and end the process if it cannot finish.
int io_error_handler(Display*) {
    on_window_close();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    std::_Exit(0);
}

// Xlib's handlers are global: ours go in before freeglut starts and again after it installed
// its own, which then get the errors that are not ours to forgive.
void install_error_handlers() {
    const XErrorHandler previous = XSetErrorHandler(error_handler);
    if (previous != error_handler) original_error_handler = previous;
    XSetIOErrorHandler(io_error_handler);
}

// ---------------------------------------------------------------------------------------------
// Full screen and back, one window change per frame.
// ---------------------------------------------------------------------------------------------
enum class GeometryStep { Idle, FullScreen, Restore };
GeometryStep next_step = GeometryStep::Idle;
bool window_manager = false;
int saved_x = 0, saved_y = 0;
int restore_width = 0, restore_height = 0;

bool window_manager_running(Display* d) {
    const Atom check = XInternAtom(d, "_NET_SUPPORTING_WM_CHECK", True);
    if (check == None) return false;
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    const int status = XGetWindowProperty(d, DefaultRootWindow(d), check, 0, 1, False, XA_WINDOW,
                                          &type, &format, &count, &after, &data);
    const bool found = status == Success && type == XA_WINDOW && count == 1;
    if (data) XFree(data);
    return found;
}

// ---------------------------------------------------------------------------------------------
// Message boxes: a small dialog on its own connection, on the calling thread.
// ---------------------------------------------------------------------------------------------
class XlibMessageBoxes final : public MessageBoxes {
  public:
    BoxAnswer show(const std::string& title, const std::string& text, BoxButtons buttons,
                   bool system_modal) override;
};

XlibMessageBoxes message_boxes;

struct Dialog {
    Display* d = nullptr;
    Window window = 0;
    GC gc = nullptr;
    XFontStruct* font = nullptr;
    bool own_font = false;
    std::vector<std::string> lines;
    std::vector<std::string> labels;
    std::vector<BoxAnswer> answers;
    BoxAnswer escape_answer = BoxAnswer::Ok;
    int width = 0, height = 0;
    int button_width = 0, button_height = 0, button_y = 0, button_gap = 12;
    int focused = 0, pressed = -1;
    unsigned long background = 0, foreground = 0, face = 0;

    int button_x(int i) const {
        const int n = static_cast<int>(labels.size());
        const int total = n * button_width + (n - 1) * button_gap;
        return (width - total) / 2 + i * (button_width + button_gap);
    }
    int button_at(int x, int y) const {
        for (int i = 0; i < static_cast<int>(labels.size()); ++i) {
            if (x >= button_x(i) && x < button_x(i) + button_width && y >= button_y &&
                y < button_y + button_height) {
                return i;
            }
        }
        return -1;
    }
    int text_width(const std::string& s) const {
        return XTextWidth(font, s.data(), static_cast<int>(s.size()));
    }

    void draw() {
        XSetForeground(d, gc, background);
        XFillRectangle(d, window, gc, 0, 0, width, height);
        XSetForeground(d, gc, foreground);
        const int line_height = font->ascent + font->descent;
        int y = 16 + font->ascent;
        for (const std::string& line : lines) {
            XDrawString(d, window, gc, 16, y, line.data(), static_cast<int>(line.size()));
            y += line_height;
        }
        for (int i = 0; i < static_cast<int>(labels.size()); ++i) {
            const int x = button_x(i);
            XSetForeground(d, gc, face);
            XFillRectangle(d, window, gc, x, button_y, button_width, button_height);
            XSetForeground(d, gc, foreground);
            XDrawRectangle(d, window, gc, x, button_y, button_width - 1, button_height - 1);
            if (i == focused) {
                XDrawRectangle(d, window, gc, x + 1, button_y + 1, button_width - 3,
                               button_height - 3);
                XDrawRectangle(d, window, gc, x + 3, button_y + 3, button_width - 7,
                               button_height - 7);
            }
            const std::string& label = labels[i];
            XDrawString(d, window, gc, x + (button_width - text_width(label)) / 2,
                        button_y + (button_height - line_height) / 2 + font->ascent, label.data(),
                        static_cast<int>(label.size()));
        }
        XFlush(d);
    }
};

std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

unsigned long named_color(Display* d, const char* name, unsigned long fallback) {
    XColor exact, screen;
    if (XAllocNamedColor(d, DefaultColormap(d, DefaultScreen(d)), name, &screen, &exact)) {
        return screen.pixel;
    }
    return fallback;
}

void set_atom_property(Display* d, Window w, const char* property, const char* value) {
    const Atom prop = XInternAtom(d, property, False);
    const Atom atom = XInternAtom(d, value, False);
    XChangeProperty(d, w, prop, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&atom), 1);
}

BoxAnswer run_dialog(Dialog& g, const std::string& title, bool system_modal) {
    Display* d = g.d;
    const int screen = DefaultScreen(d);
    const Window root = RootWindow(d, screen);
    g.font = XLoadQueryFont(d, "fixed");
    g.own_font = g.font != nullptr;
    if (!g.font) g.font = XQueryFont(d, XGContextFromGC(DefaultGC(d, screen)));
    if (!g.font) return BoxAnswer::Failed;

    const int line_height = g.font->ascent + g.font->descent;
    int text_w = 0;
    for (const std::string& line : g.lines) text_w = std::max(text_w, g.text_width(line));
    int label_w = 0;
    for (const std::string& label : g.labels) label_w = std::max(label_w, g.text_width(label));
    g.button_width = std::max(75, label_w + 24);
    g.button_height = line_height + 12;
    const int n = static_cast<int>(g.labels.size());
    const int buttons_w = n * g.button_width + (n - 1) * g.button_gap;
    g.width = std::max({240, text_w + 32, buttons_w + 32});
    g.button_y = 16 + static_cast<int>(g.lines.size()) * line_height + 16;
    g.height = g.button_y + g.button_height + 14;
    g.background = named_color(d, "gray85", WhitePixel(d, screen));
    g.face = named_color(d, "gray92", WhitePixel(d, screen));
    g.foreground = BlackPixel(d, screen);

    const int x = std::max(0, (DisplayWidth(d, screen) - g.width) / 2);
    const int y = std::max(0, (DisplayHeight(d, screen) - g.height) / 2);
    g.window = XCreateSimpleWindow(d, root, x, y, static_cast<unsigned>(g.width),
                                   static_cast<unsigned>(g.height), 1, g.foreground, g.background);
    XSelectInput(
        d, g.window,
        ExposureMask | KeyPressMask | ButtonPressMask | ButtonReleaseMask | StructureNotifyMask);

    // A STRING name, so that tools searching by name find it, and the EWMH name as well.
    XStoreName(d, g.window, title.c_str());
    XChangeProperty(d, g.window, XInternAtom(d, "_NET_WM_NAME", False),
                    XInternAtom(d, "UTF8_STRING", False), 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(title.data()),
                    static_cast<int>(title.size()));
    XClassHint class_hint;
    std::string res_name = "ulmclock", res_class = "Ulmclock";
    class_hint.res_name = res_name.data();
    class_hint.res_class = res_class.data();
    XSetClassHint(d, g.window, &class_hint);
    Atom delete_window = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, g.window, &delete_window, 1);
    set_atom_property(d, g.window, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG");
    if (system_modal) set_atom_property(d, g.window, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE");
    const Window owner = owner_window.load(std::memory_order_acquire);
    if (owner != 0) XSetTransientForHint(d, g.window, owner);
    XSizeHints* size = XAllocSizeHints();
    size->flags = PPosition | PMinSize | PMaxSize;
    size->x = x;
    size->y = y;
    size->min_width = size->max_width = g.width;
    size->min_height = size->max_height = g.height;
    XSetWMNormalHints(d, g.window, size);
    XFree(size);

    g.gc = XCreateGC(d, g.window, 0, nullptr);
    XSetFont(d, g.gc, g.font->fid);
    Window previous_focus = None;
    int revert = 0;
    XGetInputFocus(d, &previous_focus, &revert);
    XMapRaised(d, g.window);

    BoxAnswer answer = BoxAnswer::Failed;
    bool answered = false;
    while (!answered) {
        XEvent ev;
        XNextEvent(d, &ev);
        switch (ev.type) {
            case MapNotify:
                // No window manager gives the dialog the focus: take it.
                XSetInputFocus(d, g.window, RevertToPointerRoot, CurrentTime);
                break;
            case Expose:
                if (ev.xexpose.count == 0) g.draw();
                break;
            case KeyPress: {
                const KeySym sym = XLookupKeysym(&ev.xkey, 0);
                if (sym == XK_Return || sym == XK_KP_Enter || sym == XK_space) {
                    answer = g.answers[g.focused];
                    answered = true;
                } else if (sym == XK_Escape) {
                    answer = g.escape_answer;
                    answered = true;
                } else if (sym == XK_Tab || sym == XK_Right || sym == XK_ISO_Left_Tab ||
                           sym == XK_Left) {
                    const bool back = sym == XK_Left || sym == XK_ISO_Left_Tab ||
                                      (sym == XK_Tab && (ev.xkey.state & ShiftMask));
                    g.focused = (g.focused + (back ? n - 1 : 1)) % n;
                    g.draw();
                }
                break;
            }
            case ButtonPress:
                if (ev.xbutton.button == Button1)
                    g.pressed = g.button_at(ev.xbutton.x, ev.xbutton.y);
                break;
            case ButtonRelease:
                if (ev.xbutton.button == Button1 && g.pressed >= 0 &&
                    g.button_at(ev.xbutton.x, ev.xbutton.y) == g.pressed) {
                    answer = g.answers[g.pressed];
                    answered = true;
                }
                g.pressed = -1;
                break;
            case ClientMessage:
                if (static_cast<Atom>(ev.xclient.data.l[0]) == delete_window) {
                    answer = g.escape_answer;
                    answered = true;
                }
                break;
            default:
                break;
        }
    }

    // Give the keyboard back to the clock window if the dialog took it from there.
    Window focus = None;
    XGetInputFocus(d, &focus, &revert);
    if (focus == g.window && previous_focus == owner && owner != 0) {
        XSetInputFocus(d, owner, RevertToPointerRoot, CurrentTime);
    }
    XFreeGC(d, g.gc);
    XDestroyWindow(d, g.window);
    if (g.own_font) {
        XFreeFont(d, g.font);
    } else {
        XFreeFontInfo(nullptr, g.font, 1);
    }
    XSync(d, False);
    return answer;
}

BoxAnswer XlibMessageBoxes::show(const std::string& title, const std::string& text,
                                 BoxButtons buttons, bool system_modal) {
    Dialog g;
    g.d = XOpenDisplay(nullptr);
    if (!g.d) return BoxAnswer::Failed;
    in_message_box = true;
    g.lines = split_lines(text);
    if (buttons == BoxButtons::YesNo) {
        g.labels = {"Yes", "No"};
        g.answers = {BoxAnswer::Yes, BoxAnswer::No};
        g.escape_answer = BoxAnswer::No;
    } else {
        g.labels = {"OK"};
        g.answers = {BoxAnswer::Ok};
        g.escape_answer = BoxAnswer::Ok;
    }
    const BoxAnswer answer = run_dialog(g, title, system_modal);
    XCloseDisplay(g.d);
    in_message_box = false;
    return answer;
}

}  // namespace

bool open_display_services(std::string& failure) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) {
        failure = "no display: DISPLAY is not set";
        return false;
    }
    Display* d = XOpenDisplay(name);
    if (!d) {
        failure = std::string("cannot open display '") + name + "'";
        return false;
    }
    XCloseDisplay(d);
    install_error_handlers();
    // The pointer is read by other threads; store it as one atomic word.
    rt().boxes.store(&message_boxes, std::memory_order_release);
    return true;
}

void attach_window() {
    glut_display = glXGetCurrentDisplay();
    glut_window = glXGetCurrentDrawable();
    if (!glut_display || !glut_window) return;
    Display* d = glut_display;
    owner_window.store(glut_window, std::memory_order_release);

    install_error_handlers();
    find_system_keycodes(d);

    wm_protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    wm_delete_window = XInternAtom(d, "WM_DELETE_WINDOW", False);
    original_client_message = XESetWireToEvent(d, ClientMessage, client_message_hook);
    original_destroy_notify = XESetWireToEvent(d, DestroyNotify, destroy_notify_hook);
    original_key_press = XESetWireToEvent(d, KeyPress, key_hook);
    original_key_release = XESetWireToEvent(d, KeyRelease, key_hook);

    // A held key repeats as presses with one release at the end, like a PC keyboard.
    Bool supported = False;
    XkbSetDetectableAutoRepeat(d, True, &supported);

    bool scroll_on = false;
    caps_indicator = named_indicator(d, "Caps Lock", nullptr);
    num_indicator = named_indicator(d, "Num Lock", nullptr);
    named_indicator(d, "Scroll Lock", &scroll_on);
    keyboard_source.scroll.store(scroll_on, std::memory_order_release);
    poll_lock_states();
    set_keyboard_source(&keyboard_source);

    window_manager = window_manager_running(d);
}

void service_window() {
    if (!glut_display) return;
    bool lock_changed = false;
    XKeyEvent ev;
    while (pop_key_event(ev)) lock_changed |= translate_key_event(ev).lock_changed;
    // Lock states also change while another window has the keyboard: look now and then.
    if (lock_changed || poll_countdown == 0) {
        poll_lock_states();
        poll_countdown = 16;
    }
    --poll_countdown;
}

void drain_before_key_callback() {
    if (!glut_display) return;
    // The queue holds the event being reported now, perhaps after events freeglut has no
    // callback for (Pause, Break, the lock keys): hand those over first, so that a Pause
    // typed just before a key is seen before it.
    reported_sym = NoSymbol;
    XKeyEvent ev;
    while (pop_key_event(ev)) {
        const Translated translated = translate_key_event(ev);
        if (translated.reported) {
            reported_sym = translated.sym;
            break;
        }
    }
}

unsigned long reported_key_symbol() {
    return reported_sym;
}

void begin_full_screen() {
    next_step = GeometryStep::Idle;
    if (window_manager) {
        glutFullScreen();
        return;
    }
    // Without a window manager freeglut moves the window by minus its position: start at (0, 0).
    saved_x = glutGet(GLUT_WINDOW_X);
    saved_y = glutGet(GLUT_WINDOW_Y);
    if (saved_x == 0 && saved_y == 0) {
        glutFullScreen();
        return;
    }
    glutPositionWindow(0, 0);
    next_step = GeometryStep::FullScreen;
}

void begin_windowed(int width, int height) {
    glutLeaveFullScreen();
    restore_width = width;
    restore_height = height;
    next_step = GeometryStep::Restore;
}

bool geometry_pending() {
    return next_step != GeometryStep::Idle;
}

bool advance_geometry() {
    const GeometryStep step = next_step;
    next_step = GeometryStep::Idle;
    switch (step) {
        case GeometryStep::FullScreen:
            glutFullScreen();
            return true;
        case GeometryStep::Restore:
            if (!window_manager) glutPositionWindow(saved_x, saved_y);
            glutReshapeWindow(restore_width, restore_height);
            return true;
        case GeometryStep::Idle:
            break;
    }
    return false;
}

}  // namespace ulm::x11
