#include <cmath>

#include "runtime/atomic_byte.h"
#include "runtime/runtime.h"

namespace ulm {

std::uint32_t run_time_ms(Runtime& rt) {
    return rt.clock->run_time_ms();
}

void establish_time_base(Runtime& rt) {
    Clock& clock = *rt.clock;
    std::int64_t t0 = clock.calendar_seconds();
    std::int64_t t1 = 0;
    if (t0 != -1) {
        // Start exactly on a whole second so that the tick count agrees with the wall clock.
        // Sleeping until the boundary, not reading the calendar in a tight loop: that cost a
        // whole core for up to a second at every start.
        do {
            clock.sleep_until_second(t0 + 1);
            t1 = clock.calendar_seconds();
        } while (t1 == t0);
    }
    rt.time.start_clock = clock.run_time_ms();
    std::tm local{};
    if (clock.local_time(t1, local)) {
        rt.time.start_ms_of_day =
            static_cast<std::uint32_t>(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec) *
            1000u;
    } else {
        rt.time.start_ms_of_day = 0;
    }
}

void update_tick_count(Runtime& rt) {
    std::uint32_t t = rt.clock->run_time_ms() - rt.time.start_clock + rt.time.start_ms_of_day;
    t %= 86400000u;
    auto ticks = static_cast<std::uint32_t>(static_cast<double>(t) * 0.0182);
    for (int i = 0; i < 3; ++i) {
        AtomicByteRef(rt.low_memory[lowmem::kTickCount + i])
            .store(static_cast<std::uint8_t>(ticks >> (8 * i)), std::memory_order_relaxed);
    }
}

RtString date_text(Runtime& rt) {
    RtString s(10, ' ');
    s[2] = '-';
    s[5] = '-';
    Clock& clock = *rt.clock;
    std::int64_t t = clock.calendar_seconds();
    std::tm local{};
    if (t == -1 || !clock.local_time(t, local)) {
        raise_error(rt, kIllegalFunctionCall);
        return RtString();
    }
    auto digit = [](int v) { return static_cast<char>('0' + v % 10); };
    int month = local.tm_mon + 1;
    int day = local.tm_mday;
    int year = local.tm_year + 1900;
    s[0] = digit(month / 10);
    s[1] = digit(month);
    s[3] = digit(day / 10);
    s[4] = digit(day);
    s[6] = digit(year / 1000);
    s[7] = digit(year / 100);
    s[8] = digit(year / 10);
    s[9] = digit(year);
    return s;
}

}  // namespace ulm
