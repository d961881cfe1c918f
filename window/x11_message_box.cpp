// Message boxes on X: a small dialog on a connection of its own, run on the calling thread, so
// that any thread may show one while the window thread goes on.
#include <algorithm>
#include <string>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include "window/x11_internal.h"

namespace ulm::x11 {

namespace {

// One box's state from layout to answer: its own connection and window, the GC and font that draw
// it, the text lines, and the parallel labels and answers of its buttons, where `focused` and
// `pressed` index both.
struct Dialog {
    Display* d = nullptr;
    Window window = 0;
    Window owner = 0;  // the clock's window, 0 before it exists
    Atom delete_window = None;
    GC gc = nullptr;
    XFontStruct* font = nullptr;
    // True when the font came from XLoadQueryFont and is freed with XFreeFont; false when it is
    // the default GC's font info, which close_dialog frees with XFreeFontInfo instead.
    bool own_font = false;
    std::vector<std::string> lines;
    std::vector<std::string> labels;
    std::vector<BoxAnswer> answers;
    BoxAnswer escape_answer = BoxAnswer::Ok;
    int x = 0, y = 0, width = 0, height = 0;
    int button_width = 0, button_height = 0, button_y = 0, button_gap = 12;
    // The keyboard focus starts on the first button; `pressed` is the button under the last
    // Button1 press, -1 when none.
    int focused = 0, pressed = -1;
    unsigned long background = 0, foreground = 0, face = 0;

    int button_count() const { return static_cast<int>(labels.size()); }
    int line_height() const { return font->ascent + font->descent; }
    // Centres the whole row in the dialog. With a width of 240, two 75-pixel buttons and the
    // 12-pixel gap, the row is 162 wide, so button 0 starts at 39 and button 1 at 126.
    int button_x(int i) const {
        const int n = button_count();
        const int total = n * button_width + (n - 1) * button_gap;
        return (width - total) / 2 + i * (button_width + button_gap);
    }
    // Half-open ranges, so a pixel on the right or bottom edge belongs to no button; -1 when the
    // point misses every button.
    int button_at(int px, int py) const {
        for (int i = 0; i < button_count(); ++i) {
            if (px >= button_x(i) && px < button_x(i) + button_width && py >= button_y &&
                py < button_y + button_height) {
                return i;
            }
        }
        return -1;
    }
    int text_width(const std::string& s) const {
        return XTextWidth(font, s.data(), static_cast<int>(s.size()));
    }
};

// Each '\n' starts a new line, so "a\nb" gives "a" and "b", an empty text gives one empty line and
// a trailing newline gives a trailing empty line.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t end = text.find('\n', start);
        // When no newline is left, substr with npos takes the rest of the text.
        lines.push_back(text.substr(start, end == std::string::npos ? end : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return lines;
}

// The colour's pixel in the default colormap, or `fallback` when the name is unknown or the colour
// cannot be allocated.
unsigned long named_color(Display* d, const char* name, unsigned long fallback) {
    XColor exact, screen;
    if (XAllocNamedColor(d, DefaultColormap(d, DefaultScreen(d)), name, &screen, &exact)) {
        return screen.pixel;
    }
    return fallback;
}

// Replaces the property with a single 32-bit atom, interning both names if needed.
void set_atom_property(Display* d, Window w, const char* property, const char* value) {
    const Atom prop = XInternAtom(d, property, False);
    const Atom atom = XInternAtom(d, value, False);
    XChangeProperty(d, w, prop, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&atom), 1);
}

// The "fixed" font, else the default GC's; false when there is neither.
bool load_font(Dialog& g) {
    Display* d = g.d;
    g.font = XLoadQueryFont(d, "fixed");
    g.own_font = g.font != nullptr;
    if (!g.font) g.font = XQueryFont(d, XGContextFromGC(DefaultGC(d, DefaultScreen(d))));
    return g.font != nullptr;
}

// Sizes, place and colours: the text above a row of equal buttons, centred on the screen.
void lay_out(Dialog& g) {
    Display* d = g.d;
    const int screen = DefaultScreen(d);
    int text_w = 0;
    for (const std::string& line : g.lines) text_w = std::max(text_w, g.text_width(line));
    int label_w = 0;
    for (const std::string& label : g.labels) label_w = std::max(label_w, g.text_width(label));
    // At least 75 pixels, else the widest label with 12 pixels of padding on each side; every
    // button gets this one width.
    g.button_width = std::max(75, label_w + 24);
    g.button_height = g.line_height() + 12;
    const int n = g.button_count();
    const int buttons_w = n * g.button_width + (n - 1) * g.button_gap;
    // At least 240 pixels, and wide enough for the longest line or the button row with a 16-pixel
    // margin on each side.
    g.width = std::max({240, text_w + 32, buttons_w + 32});
    // A 16-pixel top margin, the text lines, then a 16-pixel gap. With a line height of 13 and two
    // lines, the buttons start at 58 and the dialog is 58 + 25 + 14 = 97 high.
    g.button_y = 16 + static_cast<int>(g.lines.size()) * g.line_height() + 16;
    g.height = g.button_y + g.button_height + 14;
    // Centred on the default screen, clamped to 0 so that a dialog larger than the screen starts
    // at its top left corner.
    g.x = std::max(0, (DisplayWidth(d, screen) - g.width) / 2);
    g.y = std::max(0, (DisplayHeight(d, screen) - g.height) / 2);
    g.background = named_color(d, "gray85", WhitePixel(d, screen));
    g.face = named_color(d, "gray92", WhitePixel(d, screen));
    g.foreground = BlackPixel(d, screen);
}

// The dialog's window with what window managers and tools look at: its name, class, dialog
// type, fixed size, its owner, and above the others when `system_modal`.
void create_window(Dialog& g, const std::string& title, bool system_modal) {
    Display* d = g.d;
    g.window = XCreateSimpleWindow(d, RootWindow(d, DefaultScreen(d)), g.x, g.y,
                                   static_cast<unsigned>(g.width), static_cast<unsigned>(g.height),
                                   1, g.foreground, g.background);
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
    g.delete_window = XInternAtom(d, "WM_DELETE_WINDOW", False);
    XSetWMProtocols(d, g.window, &g.delete_window, 1);
    set_atom_property(d, g.window, "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_DIALOG");
    if (system_modal) set_atom_property(d, g.window, "_NET_WM_STATE", "_NET_WM_STATE_ABOVE");
    if (g.owner != 0) XSetTransientForHint(d, g.window, g.owner);
    // Equal minimum and maximum sizes ask the window manager for a fixed size; the hints are
    // allocated by Xlib and freed right after.
    XSizeHints* size = XAllocSizeHints();
    size->flags = PPosition | PMinSize | PMaxSize;
    size->x = g.x;
    size->y = g.y;
    size->min_width = size->max_width = g.width;
    size->min_height = size->max_height = g.height;
    XSetWMNormalHints(d, g.window, size);
    XFree(size);

    // The GC draws with the same font whose metrics lay_out used, so the measured widths match
    // what is drawn.
    g.gc = XCreateGC(d, g.window, 0, nullptr);
    XSetFont(d, g.gc, g.font->fid);
}

// Repaints everything: background, text and buttons. XFlush sends the requests at once.
void draw(Dialog& g) {
    Display* d = g.d;
    XSetForeground(d, g.gc, g.background);
    XFillRectangle(d, g.window, g.gc, 0, 0, g.width, g.height);
    XSetForeground(d, g.gc, g.foreground);
    // XDrawString takes the baseline, so the first line sits its ascent below the top margin.
    int y = 16 + g.font->ascent;
    for (const std::string& line : g.lines) {
        XDrawString(d, g.window, g.gc, 16, y, line.data(), static_cast<int>(line.size()));
        y += g.line_height();
    }
    for (int i = 0; i < g.button_count(); ++i) {
        const int x = g.button_x(i);
        XSetForeground(d, g.gc, g.face);
        XFillRectangle(d, g.window, g.gc, x, g.button_y, g.button_width, g.button_height);
        XSetForeground(d, g.gc, g.foreground);
        // X outlines a rectangle one pixel wider and taller than the sizes given, hence the minus
        // one.
        XDrawRectangle(d, g.window, g.gc, x, g.button_y, g.button_width - 1, g.button_height - 1);
        // The focused button gets two more outlines inside its border.
        if (i == g.focused) {
            XDrawRectangle(d, g.window, g.gc, x + 1, g.button_y + 1, g.button_width - 3,
                           g.button_height - 3);
            XDrawRectangle(d, g.window, g.gc, x + 3, g.button_y + 3, g.button_width - 7,
                           g.button_height - 7);
        }
        const std::string& label = g.labels[i];
        XDrawString(d, g.window, g.gc, x + (g.button_width - g.text_width(label)) / 2,
                    g.button_y + (g.button_height - g.line_height()) / 2 + g.font->ascent,
                    label.data(), static_cast<int>(label.size()));
    }
    XFlush(d);
}

// Enter and Space answer with the focused button, Escape with the escape answer; Tab and the
// arrows move the focus. Returns true when the key answered.
bool handle_key(Dialog& g, XKeyEvent& key, BoxAnswer& answer) {
    // Index 0 is the unshifted symbol, so Shift+Tab shows up either as Tab with ShiftMask or as
    // ISO_Left_Tab depending on the keymap; both move back.
    const KeySym sym = XLookupKeysym(&key, 0);
    if (sym == XK_Return || sym == XK_KP_Enter || sym == XK_space) {
        answer = g.answers[g.focused];
        return true;
    }
    if (sym == XK_Escape) {
        answer = g.escape_answer;
        return true;
    }
    if (sym == XK_Tab || sym == XK_Right || sym == XK_ISO_Left_Tab || sym == XK_Left) {
        const bool back =
            sym == XK_Left || sym == XK_ISO_Left_Tab || (sym == XK_Tab && (key.state & ShiftMask));
        const int n = g.button_count();
        // Adding n - 1 modulo n steps back. With two buttons, going back from 0 gives 1; with one
        // button the focus stays on 0.
        g.focused = (g.focused + (back ? n - 1 : 1)) % n;
        draw(g);
    }
    return false;
}

// One event of the dialog's window. Returns true when it answered the box.
bool handle_event(Dialog& g, XEvent& ev, BoxAnswer& answer) {
    switch (ev.type) {
        case MapNotify:
            // No window manager gives the dialog the focus: take it.
            XSetInputFocus(g.d, g.window, RevertToPointerRoot, CurrentTime);
            return false;
        case Expose:
            // Only the last Expose of a series redraws, so one exposure costs one repaint.
            if (ev.xexpose.count == 0) draw(g);
            return false;
        case KeyPress:
            return handle_key(g, ev.xkey, answer);
        case ButtonPress:
            if (ev.xbutton.button == Button1) g.pressed = g.button_at(ev.xbutton.x, ev.xbutton.y);
            return false;
        case ButtonRelease: {
            // A click answers when the button is released over the one it was pressed on.
            const bool clicked = ev.xbutton.button == Button1 && g.pressed >= 0 &&
                                 g.button_at(ev.xbutton.x, ev.xbutton.y) == g.pressed;
            if (clicked) answer = g.answers[g.pressed];
            g.pressed = -1;
            return clicked;
        }
        case ClientMessage:
            // The window manager's close button answers like Escape.
            if (static_cast<Atom>(ev.xclient.data.l[0]) == g.delete_window) {
                answer = g.escape_answer;
                return true;
            }
            return false;
        default:
            return false;
    }
}

// Gives the keyboard back to the clock's window if the dialog took it from there, and frees the
// dialog's window, GC and font.
void close_dialog(Dialog& g, Window previous_focus) {
    Display* d = g.d;
    Window focus = None;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    // The focus goes back only when the dialog still holds it and the clock's window had it before
    // the box opened; otherwise it is left where the user put it.
    if (focus == g.window && previous_focus == g.owner && g.owner != 0) {
        XSetInputFocus(d, g.owner, RevertToPointerRoot, CurrentTime);
    }
    XFreeGC(d, g.gc);
    XDestroyWindow(d, g.window);
    if (g.own_font) {
        XFreeFont(d, g.font);
    } else {
        XFreeFontInfo(nullptr, g.font, 1);
    }
    // Waits until the server has handled these requests, so any error they raise arrives while
    // this connection is still open.
    XSync(d, False);
}

// Blocks the calling thread until the box is answered. The font must come first because lay_out
// measures with it, and the previous focus is read before mapping so that close_dialog can restore
// it.
BoxAnswer run_dialog(Dialog& g, const std::string& title, bool system_modal) {
    if (!load_font(g)) return BoxAnswer::Failed;
    lay_out(g);
    create_window(g, title, system_modal);
    Window previous_focus = None;
    int revert = 0;
    XGetInputFocus(g.d, &previous_focus, &revert);
    XMapRaised(g.d, g.window);

    BoxAnswer answer = BoxAnswer::Failed;
    for (bool answered = false; !answered;) {
        XEvent ev;
        // Only this dialog's connection is read, so the window thread's events are untouched.
        XNextEvent(g.d, &ev);
        answered = handle_event(g, ev, answer);
    }
    close_dialog(g, previous_focus);
    return answer;
}

class XlibMessageBoxes final : public MessageBoxes {
  public:
    BoxAnswer show(const std::string& title, const std::string& text, BoxButtons buttons,
                   bool system_modal) override;
};

// Each call opens a display connection of its own and closes it before returning; Failed without a
// connection or a font. The thread is marked as inside a message box for the whole time, so that X
// errors on its connection are forgiven.
BoxAnswer XlibMessageBoxes::show(const std::string& title, const std::string& text,
                                 BoxButtons buttons, bool system_modal) {
    Dialog g;
    g.d = XOpenDisplay(nullptr);
    if (!g.d) return BoxAnswer::Failed;
    set_in_message_box(true);
    // With an owner of 0 there is no transient hint and the focus is not handed back.
    g.owner = x11_state().connection.owner_window.load(std::memory_order_acquire);
    g.lines = split_lines(text);
    if (buttons == BoxButtons::YesNo) {
        g.labels = {"Yes", "No"};
        g.answers = {BoxAnswer::Yes, BoxAnswer::No};
        // Escape and the close button count as No in a Yes/No box.
        g.escape_answer = BoxAnswer::No;
    } else {
        g.labels = {"OK"};
        g.answers = {BoxAnswer::Ok};
        g.escape_answer = BoxAnswer::Ok;
    }
    const BoxAnswer answer = run_dialog(g, title, system_modal);
    XCloseDisplay(g.d);
    set_in_message_box(false);
    return answer;
}

}  // namespace

// Made on first use and shared by every thread.
MessageBoxes& x11_message_boxes() {
    // Never destroyed: a thread may still be in a box while the process's statics go.
    static auto* boxes = new XlibMessageBoxes();
    return *boxes;
}

}  // namespace ulm::x11
