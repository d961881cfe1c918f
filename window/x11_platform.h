// The X11 layer under freeglut, private to window/: what window.cpp asks of it. Its parts live
// in separate files (window/x11_internal.h lists them) and its state in the window layer's
// WindowState.
//
// What freeglut does not give: close requests that keep the window, Pause and Break presses and
// releases, the lock-key states, PC-like key repeat, a full screen that covers the screen without
// a window manager, and message boxes. Everything here runs on the window thread except the
// message boxes (any thread, each on its own display connection) and the keyboard source's
// getters (frame_thread reads cached atomics).
#pragma once

#include <string>

namespace ulm::x11 {

// Before freeglut starts, with the window state installed: false when there is no display to open,
// with `failure` saying why. On success the X11 message boxes become the runtime's boxes.
bool open_display_services(std::string& failure);
// Once freeglut has its own connection (after glutInit): closes the one that checked the display.
void close_display_check();
// Until attach_window, X errors on the window thread are the start's: none is reported by Xlib,
// and the first one is kept. start_error returns it ("" while there was none).
const std::string& start_error();
bool starting();

// After glutCreateWindow, with the window's GL context current: hooks the close request and the
// key events on freeglut's connection, turns on detectable key repeat, installs the keyboard
// source and tells the message boxes their owner window.
void attach_window();

// Window thread, from the redisplay timer: hands the queued Pause/Break events to the runtime and
// refreshes the lock-key states.
void service_window();
// Window thread, first thing in every freeglut key callback: hands over the queued key events up
// to the one being reported, so that Pause and Break keep their place among the other keys.
void drain_before_key_callback();
// Window thread, in a freeglut key callback after drain_before_key_callback: the key symbol of
// the event being reported (Shift applied, Ctrl not), or 0 (NoSymbol) when it is not known.
unsigned long reported_key_symbol();

// Full screen and back, at most one window change per frame (freeglut loses changes made
// together). begin_* make the first change now; advance_geometry makes the next one.
void begin_full_screen();
void begin_windowed(int width, int height);
bool geometry_pending();
// Returns true when it asked for a new client size (a reshape will follow).
bool advance_geometry();

}  // namespace ulm::x11
