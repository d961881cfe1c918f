// The native half of the browser benchmark (tests/web/bench.sh): the clock on the hosted runtime
// (the real threads, no window), animated forwards from an epoch, Enter at every stop, and the
// time from the Enter at each stop FROM to the prompt of stop FROM + 1, summed over the FROMs, in
// milliseconds. The browser half times the same stretches in the page.
//
//   ulm_native_stretch YEAR MONTH DAY HH:MM FROM...   (FROMs ascending)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "runtime/host.h"
#include "runtime/keyboard.h"

int main(int argc, char** argv) {
    if (argc < 6) {
        std::fprintf(stderr, "usage: ulm_native_stretch YEAR MONTH DAY HH:MM FROM...\n");
        return 2;
    }
    std::vector<int> timed;
    for (int i = 5; i < argc; ++i) timed.push_back(std::atoi(argv[i]));
    using namespace std::chrono;
    const auto deadline = milliseconds(60000);
    ulm::HostedRun run(nullptr, nullptr, ulm::no_keyboard());
    run.start(&ulm::run_clock);
    std::uint32_t prompts = 0;
    auto next_prompt = [&] {
        if (!ulm::HostedRun::wait_until([&] { return run.prompts_begun() > prompts; }, deadline)) {
            std::fprintf(stderr, "ulm_native_stretch: no prompt after %u\n", prompts);
            std::exit(1);
        }
        prompts = run.prompts_begun();
    };
    // Introduction, year, month, day, time, confirmation, the choice, the direction.
    const std::string answers[] = {"", argv[1], argv[2], argv[3], argv[4], "", "a", "+"};
    for (const std::string& text : answers) {
        next_prompt();
        run.type(text);
        run.press_enter();
    }
    double total_ms = 0;
    for (int stop = 1; stop <= timed.back(); ++stop) {
        next_prompt();  // stop `stop` waits for Enter
        const auto start = steady_clock::now();
        run.press_enter();
        if (std::find(timed.begin(), timed.end(), stop) == timed.end()) continue;
        // Until the next stop's prompt begins; the next round takes it.
        if (!ulm::HostedRun::wait_until([&] { return run.prompts_begun() > prompts; }, deadline)) {
            std::fprintf(stderr, "ulm_native_stretch: no stop %d\n", stop + 1);
            return 1;
        }
        total_ms += duration<double, std::milli>(steady_clock::now() - start).count();
    }
    std::printf("%.1f\n", total_ms);
    run.stop(deadline);
    return 0;
}
