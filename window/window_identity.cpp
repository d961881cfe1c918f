// The window's WM_CLASS, process id and icon. See window/window_identity.h.
#include "window/window_identity.h"

#include <unistd.h>

#include <climits>
#include <cstdint>

#include <GL/glx.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "screen/screen.h"

namespace ulm {

// Each decoded image adds 2 + width×height elements, so a 2×2 icon contributes 6 and two such
// icons give 12.
std::vector<unsigned long> window_icon_property(const EmbeddedPng* pngs, std::size_t count) {
    std::vector<unsigned long> property;
    for (std::size_t i = 0; i < count; ++i) {
        RgbaPicture picture;
        if (!decode_png_rgba(pngs[i].bytes, pngs[i].size, picture)) continue;
        property.push_back(picture.width);
        property.push_back(picture.height);
        const std::vector<std::uint8_t>& rgba = picture.rgba;
        // Stepping by four while p + 3 is in range drops any trailing partial pixel.
        for (std::size_t p = 0; p + 3 < rgba.size(); p += 4) {
            // Reorders RGBA bytes to ARGB: R 0x11, G 0x22, B 0x33, A 0xFF gives 0xFF112233.
            property.push_back(static_cast<unsigned long>(rgba[p + 3]) << 24 |
                               static_cast<unsigned long>(rgba[p]) << 16 |
                               static_cast<unsigned long>(rgba[p + 1]) << 8 | rgba[p + 2]);
        }
    }
    return property;
}

void set_window_identity() {
    Display* d = glXGetCurrentDisplay();
    const Window w = glXGetCurrentDrawable();
    // Without a current GL drawable there is no window to label, so nothing is set.
    if (!d || !w) return;

    XClassHint hint;
    hint.res_name = const_cast<char*>(kWindowClass);
    hint.res_class = const_cast<char*>(kWindowClass);
    XSetClassHint(d, w, &hint);

    // A process id means something only together with the machine it runs on.
    XTextProperty machine_property;
    // A client machine already set is kept; only the returned copy is freed.
    if (XGetWMClientMachine(d, w, &machine_property)) {
        XFree(machine_property.value);
    } else {
        // Passing one byte less than the zeroed buffer keeps a terminator even if the name is
        // truncated.
        char host[HOST_NAME_MAX + 1] = {};
        char* list[] = {host};
        if (gethostname(host, sizeof host - 1) == 0 &&
            XStringListToTextProperty(list, 1, &machine_property)) {
            XSetWMClientMachine(d, w, &machine_property);
            XFree(machine_property.value);
        }
    }
    // Xlib reads format-32 data as unsigned long elements, so the pid is widened first.
    const unsigned long pid = static_cast<unsigned long>(getpid());
    XChangeProperty(d, w, XInternAtom(d, "_NET_WM_PID", False), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&pid), 1);

    const std::vector<unsigned long> icon = window_icon_property(kWindowIcons, kWindowIconCount);
    // Empty when nothing is embedded or no image decodes; the icon property is then left unset.
    if (!icon.empty()) {
        XChangeProperty(d, w, XInternAtom(d, "_NET_WM_ICON", False), XA_CARDINAL, 32,
                        PropModeReplace, reinterpret_cast<const unsigned char*>(icon.data()),
                        static_cast<int>(icon.size()));
    }
    XFlush(d);
}

}  // namespace ulm
