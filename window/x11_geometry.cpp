// Full screen and back, one window change per frame: freeglut loses changes made together. Without
// a window manager freeglut's full screen moves the window by minus its position, so the window
// first goes to (0, 0) and keeps its old place for the way back.
#include <GL/freeglut.h>
#include <X11/Xatom.h>

#include "window/x11_internal.h"
#include "window/x11_platform.h"

namespace ulm::x11 {

namespace {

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

}  // namespace

void detect_window_manager(Display* d) {
    x11_state().geometry.window_manager = window_manager_running(d);
}

void begin_full_screen() {
    Geometry& g = x11_state().geometry;
    g.next_step = Geometry::Step::Idle;
    if (g.window_manager) {
        glutFullScreen();
        return;
    }
    g.saved_x = glutGet(GLUT_WINDOW_X);
    g.saved_y = glutGet(GLUT_WINDOW_Y);
    if (g.saved_x == 0 && g.saved_y == 0) {
        glutFullScreen();
        return;
    }
    glutPositionWindow(0, 0);
    g.next_step = Geometry::Step::FullScreen;
}

void begin_windowed(int width, int height) {
    Geometry& g = x11_state().geometry;
    glutLeaveFullScreen();
    g.restore_width = width;
    g.restore_height = height;
    g.next_step = Geometry::Step::Restore;
}

bool geometry_pending() {
    return x11_state().geometry.next_step != Geometry::Step::Idle;
}

bool advance_geometry() {
    Geometry& g = x11_state().geometry;
    const Geometry::Step step = g.next_step;
    g.next_step = Geometry::Step::Idle;
    switch (step) {
        case Geometry::Step::FullScreen:
            glutFullScreen();
            return true;
        case Geometry::Step::Restore:
            if (!g.window_manager) glutPositionWindow(g.saved_x, g.saved_y);
            glutReshapeWindow(g.restore_width, g.restore_height);
            return true;
        case Geometry::Step::Idle:
            break;
    }
    return false;
}

}  // namespace ulm::x11
