// How desktops recognise the clock's window (window/window_identity.cpp), private to window/.
//
// A task bar or dock matches a window to its application by WM_CLASS (the desktop entry's
// StartupWMClass), finds the process by _NET_WM_PID and shows _NET_WM_ICON. freeglut sets none
// of these, so the window would appear as an anonymous "Untitled". The title itself stays
// "Untitled": that is the program's own.
#pragma once

#include <cstddef>
#include <vector>

namespace ulm {

// Both halves of WM_CLASS; the desktop entry's StartupWMClass names it too.
inline constexpr char kWindowClass[] = "ulmclock";

// A PNG file built into the program.
struct EmbeddedPng {
    const unsigned char* bytes;
    std::size_t size;
};
// The window icons at several sizes, generated at configure time from data/icons (may be empty).
extern const EmbeddedPng kWindowIcons[];
extern const std::size_t kWindowIconCount;

// The _NET_WM_ICON value for a set of PNGs: for each image its width, its height, then its
// pixels row by row as 0xAARRGGBB, one per unsigned long (Xlib's format-32 element). An image
// that does not decode is left out.
std::vector<unsigned long> window_icon_property(const EmbeddedPng* pngs, std::size_t count);

// Window thread, right after glutCreateWindow with the window's GL context current: sets
// WM_CLASS, _NET_WM_PID (with WM_CLIENT_MACHINE, which gives it its meaning) and _NET_WM_ICON.
// freeglut maps the window inside glutCreateWindow, so these follow the map request by a few
// requests; window managers read them again when they change.
void set_window_identity();

}  // namespace ulm
