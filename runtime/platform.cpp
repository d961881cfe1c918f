#include "runtime/platform.h"

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <thread>

namespace ulm {

BoxAnswer StderrMessageBoxes::show(const std::string& title, const std::string& text,
                                   BoxButtons buttons, bool /*system_modal*/) {
    std::fprintf(stderr, "[%s]\n%s\n", title.c_str(), text.c_str());
    if (buttons == BoxButtons::YesNo) {
        std::fprintf(stderr, "(no display: answering Yes)\n");
        return BoxAnswer::Yes;
    }
    return BoxAnswer::Ok;
}

namespace {
const auto process_start = std::chrono::steady_clock::now();
}

std::uint32_t SystemClock::run_time_ms() {
    auto elapsed = std::chrono::steady_clock::now() - process_start;
    return static_cast<std::uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void Clock::sleep_until_second(std::int64_t /*t*/) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// The calendar and the sleep read the same clock: time() may follow a coarser clock that turns
// over a scheduler tick late, and the sleep would then wake too early and go round again.
std::int64_t SystemClock::calendar_seconds() {
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return -1;
    return static_cast<std::int64_t>(now.tv_sec);
}

void SystemClock::sleep_until_second(std::int64_t t) {
#if defined(__EMSCRIPTEN__)
    // The browser's C library sleeps an absolute deadline as a relative one (decades long): sleep
    // the time left to the boundary instead, which the loop of the caller checks again.
    timespec now{};
    if (clock_gettime(CLOCK_REALTIME, &now) != 0) return Clock::sleep_until_second(t);
    const std::int64_t left_ns = (t - static_cast<std::int64_t>(now.tv_sec)) * 1000000000 -
                                 static_cast<std::int64_t>(now.tv_nsec);
    if (left_ns > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(left_ns));
#else
    // An absolute sleep on the real-time clock wakes at the boundary itself, also when the
    // clock is set meanwhile; a signal only ends it early.
    const timespec boundary{static_cast<std::time_t>(t), 0};
    const int failed = clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &boundary, nullptr);
    if (failed != 0 && failed != EINTR) Clock::sleep_until_second(t);
#endif
}

bool SystemClock::local_time(std::int64_t t, std::tm& out) {
    std::time_t tt = static_cast<std::time_t>(t);
    return localtime_r(&tt, &out) != nullptr;
}

void sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void SystemSleeper::sleep_ms(int ms) {
    ulm::sleep_ms(ms);
}

StderrMessageBoxes& stderr_message_boxes() {
    static StderrMessageBoxes* const boxes = new StderrMessageBoxes();
    return *boxes;
}

SystemClock& system_clock() {
    static SystemClock* const clock = new SystemClock();
    return *clock;
}

SystemSleeper& system_sleeper() {
    static SystemSleeper* const sleeper = new SystemSleeper();
    return *sleeper;
}

void open_closed_standard_descriptors() {
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
        // open takes the lowest free number, which is this one, since those below are open.
        const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
        if (opened != -1 && opened != fd) close(opened);
    }
    errno = 0;
}

std::string start_failure_line(const char* program, const std::string& failure) {
    const char* slash = program ? std::strrchr(program, '/') : nullptr;
    const char* name = slash ? slash + 1 : (program && *program ? program : "ulmclock");
    return std::string(name) + ": " + failure + "\n";
}

void report_start_failure(const char* program, const std::string& failure) {
    std::fputs(start_failure_line(program, failure).c_str(), stderr);
}

}  // namespace ulm
