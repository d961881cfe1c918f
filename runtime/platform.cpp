#include "runtime/platform.h"

#include <chrono>
#include <cstdio>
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

std::int64_t SystemClock::calendar_seconds() {
    std::time_t t = std::time(nullptr);
    return t == static_cast<std::time_t>(-1) ? -1 : static_cast<std::int64_t>(t);
}

bool SystemClock::local_time(std::int64_t t, std::tm& out) {
    std::time_t tt = static_cast<std::time_t>(t);
    return localtime_r(&tt, &out) != nullptr;
}

void SystemSleeper::sleep_ms(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

StderrMessageBoxes& stderr_message_boxes() {
    static StderrMessageBoxes boxes;
    return boxes;
}

SystemClock& system_clock() {
    static SystemClock clock;
    return clock;
}

SystemSleeper& system_sleeper() {
    static SystemSleeper sleeper;
    return sleeper;
}

}  // namespace ulm
