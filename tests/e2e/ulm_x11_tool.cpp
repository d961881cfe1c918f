// Small X11 helper for the end-to-end scripts.
//
//   ulm_x11_tool close WINDOW            send a close request (WM_DELETE_WINDOW) like a window
//                                        manager does
//   ulm_x11_tool geometry WINDOW         print "x y width height" of the window on the screen
//   ulm_x11_tool compare WINDOW FILE     compare the window's client area with a binary PPM
//                                        (P6); exit 0 when equal pixel for pixel, else 1 and the
//                                        first difference on stderr
//   ulm_x11_tool wait-match WINDOW FILE TIMEOUT_MS
//                                        compare again and again (re-reading FILE) until equal;
//                                        print the milliseconds it took, or exit 1 at the timeout
//                                        with the last difference on stderr
//   ulm_x11_tool pixel WINDOW X Y        print the pixel as rrggbb
//   ulm_x11_tool grab WINDOW FILE        write the client area as a binary PPM
//   ulm_x11_tool wait-change WINDOW X Y W H TIMEOUT_MS
//                                        wait until the given area differs from how it looked
//                                        at the start; print the milliseconds it took
//   ulm_x11_tool launch TIMEOUT_MS FILE PROGRAM ARGS...
//                                        start PROGRAM, wait for its window "Untitled" and then
//                                        until the window equals FILE; print "pid window_ms
//                                        match_ms" (from the start) and leave it running
//   ulm_x11_tool key-echo WINDOW X Y W H TIMEOUT_MS KEY
//                                        run "xdotool key KEY" and print the milliseconds until
//                                        the given area of the window changes
//   ulm_x11_tool watch-windows FILE      write to FILE a line for every top-level window that
//                                        maps from now on: its name, "(unnamed)", or "(gone)"
//                                        when it was destroyed before its name could be read;
//                                        the first line, "watching", says that none can be
//                                        missed any more. Runs until killed.
//
// WINDOW is a decimal or 0x-prefixed window id. Exit code 2 means a usage or X error.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

bool x_error = false;
int on_x_error(Display*, XErrorEvent*) {
    x_error = true;
    return 0;
}

struct Rgb {
    std::vector<unsigned char> bytes;  // width * height * 3
    int width = 0, height = 0;
};

// One colour channel of a TrueColor pixel, scaled to 8 bits.
unsigned char channel(unsigned long pixel, unsigned long mask) {
    if (mask == 0) return 0;
    const int shift = __builtin_ctzl(mask);
    const unsigned long max = mask >> shift;
    return static_cast<unsigned char>(((pixel & mask) >> shift) * 255 / max);
}

bool grab(Display* d, Window w, int x, int y, int width, int height, Rgb& out) {
    XImage* image = XGetImage(d, w, x, y, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), AllPlanes, ZPixmap);
    XSync(d, False);
    if (!image || x_error) return false;
    out.width = width;
    out.height = height;
    out.bytes.resize(static_cast<std::size_t>(width) * height * 3);
    for (int row = 0; row < height; ++row) {
        for (int col = 0; col < width; ++col) {
            const unsigned long pixel = XGetPixel(image, col, row);
            unsigned char* p = &out.bytes[(static_cast<std::size_t>(row) * width + col) * 3];
            p[0] = channel(pixel, image->red_mask);
            p[1] = channel(pixel, image->green_mask);
            p[2] = channel(pixel, image->blue_mask);
        }
    }
    XDestroyImage(image);
    return true;
}

bool grab_window(Display* d, Window w, Rgb& out) {
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(d, w, &attributes) || x_error) return false;
    return grab(d, w, 0, 0, attributes.width, attributes.height, out);
}

bool read_ppm(const std::string& path, Rgb& out) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int max_value = 0;
    in >> magic >> out.width >> out.height >> max_value;
    if (!in || magic != "P6" || max_value != 255 || out.width <= 0 || out.height <= 0) {
        return false;
    }
    in.get();
    out.bytes.resize(static_cast<std::size_t>(out.width) * out.height * 3);
    in.read(reinterpret_cast<char*>(out.bytes.data()),
            static_cast<std::streamsize>(out.bytes.size()));
    return static_cast<bool>(in);
}

bool write_ppm(const std::string& path, const Rgb& image) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << image.width << " " << image.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(image.bytes.data()),
              static_cast<std::streamsize>(image.bytes.size()));
    return static_cast<bool>(out);
}

int send_close(Display* d, Window w) {
    XEvent ev{};
    ev.xclient.type = ClientMessage;
    ev.xclient.window = w;
    ev.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    ev.xclient.format = 32;
    ev.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    ev.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &ev);
    XSync(d, False);
    return x_error ? 2 : 0;
}

int print_geometry(Display* d, Window w) {
    XWindowAttributes attributes;
    Window child = 0;
    int x = 0, y = 0;
    if (!XGetWindowAttributes(d, w, &attributes) ||
        !XTranslateCoordinates(d, w, attributes.root, 0, 0, &x, &y, &child) || x_error) {
        return 2;
    }
    std::printf("%d %d %d %d\n", x, y, attributes.width, attributes.height);
    return 0;
}

// 0 equal, 1 different (the difference in `why`), 2 error.
int compare_once(Display* d, Window w, const std::string& path, std::string& why) {
    Rgb expected, actual;
    if (!read_ppm(path, expected)) {
        why = "cannot read " + path;
        return 2;
    }
    if (!grab_window(d, w, actual)) {
        why = "cannot grab the window";
        return 2;
    }
    char text[160];
    if (actual.width != expected.width || actual.height != expected.height) {
        std::snprintf(text, sizeof text, "size %dx%d, expected %dx%d", actual.width, actual.height,
                      expected.width, expected.height);
        why = text;
        return 1;
    }
    for (std::size_t i = 0; i < actual.bytes.size(); i += 3) {
        if (std::memcmp(&actual.bytes[i], &expected.bytes[i], 3) != 0) {
            const std::size_t pixel = i / 3;
            std::snprintf(text, sizeof text,
                          "first difference at (%zu, %zu): %02x%02x%02x, expected %02x%02x%02x",
                          pixel % actual.width, pixel / actual.width, actual.bytes[i],
                          actual.bytes[i + 1], actual.bytes[i + 2], expected.bytes[i],
                          expected.bytes[i + 1], expected.bytes[i + 2]);
            why = text;
            return 1;
        }
    }
    return 0;
}

int compare(Display* d, Window w, const std::string& path) {
    std::string why;
    const int rc = compare_once(d, w, path, why);
    if (rc != 0) std::fprintf(stderr, "%s\n", why.c_str());
    return rc;
}

int wait_match(Display* d, Window w, const std::string& path, int timeout_ms) {
    const auto start = std::chrono::steady_clock::now();
    std::string why;
    for (;;) {
        const int rc = compare_once(d, w, path, why);
        const double ms =
            std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
                .count();
        if (rc == 0) {
            std::printf("%.1f\n", ms);
            return 0;
        }
        if (ms > timeout_ms) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 1;
        }
        x_error = false;  // a window still being set up may not be grabbable yet
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

int print_pixel(Display* d, Window w, int x, int y) {
    Rgb image;
    if (!grab(d, w, x, y, 1, 1, image)) return 2;
    std::printf("%02x%02x%02x\n", image.bytes[0], image.bytes[1], image.bytes[2]);
    return 0;
}

int wait_change(Display* d, Window w, int x, int y, int width, int height, int timeout_ms) {
    Rgb before, now;
    const auto start = std::chrono::steady_clock::now();
    if (!grab(d, w, x, y, width, height, before)) return 2;
    for (;;) {
        if (!grab(d, w, x, y, width, height, now)) return 2;
        const auto elapsed = std::chrono::steady_clock::now() - start;
        const double ms = std::chrono::duration<double, std::milli>(elapsed).count();
        if (now.bytes != before.bytes) {
            std::printf("%.1f\n", ms);
            return 0;
        }
        if (ms > timeout_ms) return 1;
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
}

double ms_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// Starts argv; its standard output goes to standard error, so that ours carries only figures.
pid_t spawn(char** argv) {
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(2, 1);
        execvp(argv[0], argv);
        _exit(127);
    }
    return pid;
}

Window find_named(Display* d, const char* name) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root, &parent, &children, &count)) return 0;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* window_name = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(d, children[i], &window_name) && window_name &&
            std::strcmp(window_name, name) == 0 &&
            XGetWindowAttributes(d, children[i], &attributes) &&
            attributes.map_state == IsViewable) {
            found = children[i];
        }
        if (window_name) XFree(window_name);
    }
    if (children) XFree(children);
    return found;
}

int launch(Display* d, int timeout_ms, const std::string& path, char** program) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = spawn(program);
    Window w = 0;
    double window_ms = 0;
    std::string why;
    for (;;) {
        x_error = false;
        if (!w && (w = find_named(d, "Untitled")) != 0) window_ms = ms_since(start);
        if (w && compare_once(d, w, path, why) == 0) break;
        if (ms_since(start) > timeout_ms) {
            std::fprintf(stderr, "%s\n", why.c_str());
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
    std::printf("%d %.1f %.1f\n", static_cast<int>(pid), window_ms, ms_since(start));
    return 0;
}

int key_echo(Display* d, Window w, int x, int y, int width, int height, int timeout_ms,
             const char* key) {
    Rgb before, now;
    if (!grab(d, w, x, y, width, height, before)) return 2;
    const auto start = std::chrono::steady_clock::now();
    char xdotool[] = "xdotool", command[] = "key";
    std::string key_copy = key;
    char* argv[] = {xdotool, command, key_copy.data(), nullptr};
    const pid_t pid = spawn(argv);
    int rc = 1;
    while (ms_since(start) < timeout_ms) {
        if (!grab(d, w, x, y, width, height, now)) break;
        if (now.bytes != before.bytes) {
            std::printf("%.1f\n", ms_since(start));
            rc = 0;
            break;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    waitpid(pid, nullptr, 0);
    return rc;
}

// A window that shows only for a moment (a message box answered by a key already on its way) is
// still seen: the server queues its map event for us, and its name is read right then.
int watch_windows(Display* d, const char* path) {
    std::FILE* out = std::fopen(path, "w");
    if (!out) return 2;
    const Window root = DefaultRootWindow(d);
    XSelectInput(d, root, SubstructureNotifyMask);
    XSync(d, False);
    std::fputs("watching\n", out);
    std::fflush(out);
    for (;;) {
        XEvent ev;
        XNextEvent(d, &ev);
        if (ev.type != MapNotify || ev.xmap.event != root) continue;
        x_error = false;
        char* name = nullptr;
        const bool named = XFetchName(d, ev.xmap.window, &name) != 0 && name != nullptr;
        std::fprintf(out, "%s\n", named ? name : x_error ? "(gone)" : "(unnamed)");
        if (name) XFree(name);
        if (std::fflush(out) != 0) return 2;
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr,
                     "usage: %s close|geometry|compare|wait-match|pixel|grab|wait-change WINDOW "
                     "...|watch-windows FILE\n",
                     argv[0]);
        return 2;
    }
    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    XSetErrorHandler(on_x_error);
    const std::string command = argv[1];
    if (command == "launch" && argc >= 5) {
        const int rc = launch(d, std::atoi(argv[2]), argv[3], argv + 4);
        XCloseDisplay(d);
        return rc;
    }
    if (command == "watch-windows") return watch_windows(d, argv[2]);
    const Window w = static_cast<Window>(std::strtoul(argv[2], nullptr, 0));
    int rc = 2;
    if (command == "close") {
        rc = send_close(d, w);
    } else if (command == "geometry") {
        rc = print_geometry(d, w);
    } else if (command == "compare" && argc == 4) {
        rc = compare(d, w, argv[3]);
    } else if (command == "wait-match" && argc == 5) {
        rc = wait_match(d, w, argv[3], std::atoi(argv[4]));
    } else if (command == "pixel" && argc == 5) {
        rc = print_pixel(d, w, std::atoi(argv[3]), std::atoi(argv[4]));
    } else if (command == "key-echo" && argc == 9) {
        rc = key_echo(d, w, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                      std::atoi(argv[6]), std::atoi(argv[7]), argv[8]);
    } else if (command == "grab" && argc == 4) {
        Rgb image;
        rc = grab_window(d, w, image) && write_ppm(argv[3], image) ? 0 : 2;
    } else if (command == "wait-change" && argc == 8) {
        rc = wait_change(d, w, std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]),
                         std::atoi(argv[6]), std::atoi(argv[7]));
    }
    XCloseDisplay(d);
    return rc;
}
