// The native half of the browser benchmark (tests/web/bench.sh): the clock on the hosted runtime
// (the real threads, no window), animated forwards from an epoch, Enter at every stop, and the
// time from the Enter at stop FROM to the prompt of stop FROM + 1 in milliseconds. The browser
// half times the same stretch in the page.
//
//   ulm_native_stretch YEAR MONTH DAY HH:MM FROM
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "clock/clock.h"
#include "runtime/host.h"
#include "runtime/keyboard.h"

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fprintf(stderr, "usage: ulm_native_stretch YEAR MONTH DAY HH:MM FROM\n");
        return 2;
    }
    const int from = std::atoi(argv[5]);
    using namespace std::chrono;
    const auto deadline = milliseconds(60000);
    ulm::HostedRun run(nullptr, nullptr, ulm::no_keyboard());
    run.start(&ulm::run_clock);
    std::uint32_t prompts = 0;
    // Waits for the next prompt, types `text` and Enter; false when none comes.
    auto answer = [&](const std::string& text) {
        if (!ulm::HostedRun::wait_until([&] { return run.prompts_begun() > prompts; }, deadline)) {
            return false;
        }
        prompts = run.prompts_begun();
        run.type(text);
        run.press_enter();
        return true;
    };
    // Introduction, year, month, day, time, confirmation, the choice, the direction.
    const std::string answers[] = {"", argv[1], argv[2], argv[3], argv[4], "", "a", "+"};
    for (const std::string& text : answers) {
        if (!answer(text)) {
            std::fprintf(stderr, "ulm_native_stretch: no prompt\n");
            return 1;
        }
    }
    for (int stop = 1; stop < from; ++stop) {
        if (!answer("")) {
            std::fprintf(stderr, "ulm_native_stretch: no stop %d\n", stop);
            return 1;
        }
    }
    if (!ulm::HostedRun::wait_until([&] { return run.prompts_begun() > prompts; }, deadline)) {
        std::fprintf(stderr, "ulm_native_stretch: no stop %d\n", from);
        return 1;
    }
    prompts = run.prompts_begun();
    const auto start = steady_clock::now();
    run.press_enter();
    if (!ulm::HostedRun::wait_until([&] { return run.prompts_begun() > prompts; }, deadline)) {
        std::fprintf(stderr, "ulm_native_stretch: no stop %d\n", from + 1);
        return 1;
    }
    const auto ms = duration<double, std::milli>(steady_clock::now() - start).count();
    std::printf("%.1f\n", ms);
    run.stop(deadline);
    return 0;
}
