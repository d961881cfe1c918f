// reduce_angle against the step-by-step reduce_angle_loop: the same bits for every input.
//
// The loop costs |x| / 720 passes, so it is run directly on millions of angles up to 10^6, on a
// few thousand up to 10^10, and on the first steps of animations far from 2015. Everything else
// is compared with end_of_loop below, which runs the loop's last passes only.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "clock/clock.h"

namespace ulm {
namespace {

// The loop's result, starting it a few passes before its end. Below 2^56 the ulp of x divides
// 360, so every pass of the loop is exact and after k passes it holds x - 720k (x + 720k for
// x <= 0), as long as it has not stopped. fmod is exact; with q = trunc(x / 720), the value
// x - 720(q - 2) = fmod(x, 720) + 1440 is at least 1440, so the loop (which stops only once
// x <= 720 + 2^-16) passes through it, and the sum is exact because the loop holds that value.
// The mirror image holds for x <= -1440. The shortcut in reduce_angle gets there another way
// (a rounded quotient, a different k).
double end_of_loop(double x) {
    if (!(std::fabs(x) >= 1440 && std::fabs(x) < 0x1p56)) return reduce_angle_loop(x, 360.0f);
    const double f = std::fmod(x, 720.0);
    return reduce_angle_loop(x > 0 ? f + 1440 : f - 1440, 360.0f);
}

// One pass of the loop where it cannot stop (|x| far above 720).
double one_pass(double x) {
    return x > 0 ? (x - 360.0) - 360.0 : 360.0 + (360.0 + x);
}

bool same_bits(double a, double b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// Compares reduce_angle with an expected value; reports the first few differences only.
class Comparison {
  public:
    void expect(double x, double expected, float m = 360.0f) {
        expect_same(x, m, reduce_angle(x, m), expected);
    }
    // `got` is what some caller made of angle x with modulus m.
    void expect_same(double x, float m, double got, double expected) {
        ++count_;
        if (same_bits(got, expected)) return;
        if (++failures_ <= 10) {
            ADD_FAILURE() << std::hexfloat << "angle " << x << ", modulus " << m << ": got " << got
                          << ", expected " << expected;
        }
    }
    long count() const { return count_; }
    long failures() const { return failures_; }

  private:
    long count_ = 0;
    long failures_ = 0;
};

double signed_log_uniform(std::mt19937_64& rng, double lo_exp, double hi_exp) {
    const double magnitude = std::exp2(std::uniform_real_distribution<double>(lo_exp, hi_exp)(rng));
    return (rng() & 1) ? -magnitude : magnitude;
}

TEST(ReduceAngleFast, MatchesTheLoopOnRandomAnglesUpToAMillion) {
    std::mt19937_64 rng(20260318);
    std::uniform_real_distribution<double> uniform(-1e6, 1e6);
    Comparison cmp;
    for (int i = 0; i < 6'000'000; ++i) {
        const double x = uniform(rng);
        cmp.expect(x, reduce_angle_loop(x, 360.0f));
    }
    // From 10^-12 to 10^6 in magnitude: tiny angles, and the sign handling near 0.
    for (int i = 0; i < 2'000'000; ++i) {
        const double x = signed_log_uniform(rng, -40, 20);
        cmp.expect(x, reduce_angle_loop(x, 360.0f));
    }
    EXPECT_EQ(cmp.failures(), 0) << "of " << cmp.count();
}

TEST(ReduceAngleFast, MatchesTheLoopOnASampleUpToTenBillion) {
    std::mt19937_64 rng(1582);
    std::uniform_real_distribution<double> uniform(-1e10, 1e10);
    Comparison cmp;
    Comparison model;  // end_of_loop, used by the other tests, checked against the loop itself
    auto both = [&](double x) {
        const double loop = reduce_angle_loop(x, 360.0f);
        cmp.expect(x, loop);
        model.expect_same(x, 360.0f, end_of_loop(x), loop);
    };
    for (int i = 0; i < 300; ++i) both(uniform(rng));
    for (int i = 0; i < 1200; ++i) both(signed_log_uniform(rng, 20, 33.22));
    EXPECT_EQ(cmp.failures(), 0) << "of " << cmp.count();
    EXPECT_EQ(model.failures(), 0) << "of " << model.count();
}

TEST(ReduceAngleFast, MatchesAtEveryMultipleOf360AndItsNeighbours) {
    // The loop stops by a single-precision test at 720 + 2^-16 (a tie that rounds to 360), so
    // besides one and two ulps either side the offsets 2^-16 and 2^-17 matter. Below 10^9 the
    // ulp of x is at most 2^-23, so all of them are doubles.
    auto variants = [](double multiple) {
        std::array<double, 26> v;
        std::size_t i = 0;
        for (double sign : {1.0, -1.0}) {
            const double c = sign * multiple;
            const double up = std::nextafter(c, HUGE_VAL), down = std::nextafter(c, -HUGE_VAL);
            for (double x : {c, up, down, std::nextafter(up, HUGE_VAL),
                             std::nextafter(down, -HUGE_VAL), c + 0x1p-17, c - 0x1p-17}) {
                v[i++] = x;
            }
            for (double offset : {0x1p-16, -0x1p-16}) {
                const double o = c + offset;
                for (double x : {o, std::nextafter(o, HUGE_VAL), std::nextafter(o, -HUGE_VAL)}) {
                    v[i++] = x;
                }
            }
        }
        return v;
    };
    Comparison with_loop, with_model;
    // Up to 10^6: every multiple against the loop itself.
    for (long n = 0; n * 360 <= 1'000'000; ++n) {
        for (double x : variants(360.0 * n)) {
            with_loop.expect(x, reduce_angle_loop(x, 360.0f));
            with_model.expect(x, end_of_loop(x));
        }
    }
    // Up to 10^9: every multiple against the loop's last passes, and a sample against the loop.
    for (long n = 1'000'000 / 360 + 1; n * 360 <= 1'000'000'000; ++n) {
        for (double x : variants(360.0 * n)) with_model.expect(x, end_of_loop(x));
    }
    std::mt19937_64 rng(1377);
    std::uniform_int_distribution<long> any_n(1'000'000 / 360 + 1, 1'000'000'000 / 360);
    for (int i = 0; i < 100; ++i) {
        for (double x : variants(360.0 * any_n(rng))) {
            with_loop.expect(x, reduce_angle_loop(x, 360.0f));
        }
    }
    EXPECT_EQ(with_loop.failures(), 0) << "of " << with_loop.count();
    EXPECT_EQ(with_model.failures(), 0) << "of " << with_model.count();
}

TEST(ReduceAngleFast, FollowsTheHandsOfLongAnimations) {
    struct Run {
        double day_count;
        float step_hours;
    };
    auto epoch = [](float year) {
        ClockState s;
        set_epoch(s, year, 1, 1, 13);
        day_count_from_epoch(s);
        return s.day_count;
    };
    const Run runs[] = {
        {epoch(2026), 0.5f}, {epoch(-4000), -0.5f}, {epoch(9000), 0.5f}, {1e6, 0.5f}, {-1e6, -0.5f},
    };
    Comparison with_loop, with_model;
    for (const Run& run : runs) {
        ClockState s;
        s.day_count = run.day_count;
        const bool near = std::fabs(run.day_count) < 1e4;
        for (int step = 0; step < 20'000; ++step) {
            s.day_count = s.day_count + static_cast<double>(run.step_hours / 24.0f);
            compute_hands(s);
            const double t = s.day_count;
            const double raw[] = {kStartAngle + kLunarRate * t, kStartAngle + kSolarRate * t,
                                  (kStartAngle + kDraconicRate * t) - kDraconicOffset};
            const double hands[] = {s.moon_angle, s.sun_angle, s.draconic_angle};
            for (int h = 0; h < 3; ++h) {
                with_model.expect_same(raw[h], 360.0f, hands[h], end_of_loop(raw[h]));
                if (near || step < 300) {
                    with_loop.expect_same(raw[h], 360.0f, hands[h],
                                          reduce_angle_loop(raw[h], 360.0f));
                }
            }
        }
    }
    EXPECT_EQ(with_loop.failures(), 0) << "of " << with_loop.count();
    EXPECT_EQ(with_model.failures(), 0) << "of " << with_model.count();
}

TEST(ReduceAngleFast, HugeAnglesFollowTheLoopsOwnPasses) {
    std::mt19937_64 rng(62);
    Comparison cmp;
    // 2^53..2^56: passes still exact, the last ones stand in for the loop.
    for (int i = 0; i < 100'000; ++i) {
        const double x = signed_log_uniform(rng, 53, 56);
        cmp.expect(x, end_of_loop(x));
    }
    // 2^56..2^62: passes round, and the loop would take up to 10^16 of them. The loop's result
    // is the one function that keeps its value over a pass and agrees with the loop where the
    // loop stops; the second half is checked above, the first here, on any number of passes.
    std::uniform_int_distribution<int> passes(1, 3000);
    for (int i = 0; i < 20'000; ++i) {
        const double x = signed_log_uniform(rng, 56, 62);
        double y = x;
        for (int p = passes(rng); p > 0; --p) y = one_pass(y);
        cmp.expect(x, reduce_angle(y, 360.0f));
        cmp.expect(x, reduce_angle(one_pass(x), 360.0f));
    }
    // Pass by pass across the foot of every binade, where the rounding of a pass changes.
    std::uniform_int_distribution<int> offset(0, 40);
    for (int e = 56; e <= 61; ++e) {
        for (int i = 0; i < 50; ++i) {
            for (double sign : {1.0, -1.0}) {
                const double x = sign * (std::ldexp(1.0, e) + 1024.0 * offset(rng));
                double y = x;
                for (int p = 0; p < 100; ++p) {
                    y = one_pass(y);
                    cmp.expect(x, reduce_angle(y, 360.0f));
                }
            }
        }
    }
    // 2^62 itself still takes a step (to 2^62 - 1024); one ulp above it, no pass moves x.
    for (double sign : {1.0, -1.0}) {
        const double x = sign * 0x1p62;
        cmp.expect(x, reduce_angle(one_pass(x), 360.0f));
        EXPECT_TRUE(std::isnan(reduce_angle(std::nextafter(x, sign * HUGE_VAL), 360.0f)));
    }
    EXPECT_EQ(cmp.failures(), 0) << "of " << cmp.count();
}

TEST(ReduceAngleFast, MatchesTheLoopOnSpecialValuesAndOtherModuli) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double tiny = std::numeric_limits<double>::denorm_min();
    constexpr double max = std::numeric_limits<double>::max();
    const double specials[] = {0.0,  -0.0, tiny, -tiny,         0x1p-1022,      inf,    -inf, nan,
                               -nan, max,  -max, 0x1p62 + 1024, -0x1p62 - 1024, 0x1p63, 1e300};
    Comparison cmp;
    for (float m :
         {360.0f, 0.0f, -0.0f, -360.0f, static_cast<float>(inf), static_cast<float>(nan), 1e-30f}) {
        for (double x : specials) cmp.expect(x, reduce_angle_loop(x, m), m);
    }
    // Other moduli take the loop: steps of 2m, a negative remainder still corrected by 360.
    std::mt19937_64 rng(180);
    std::uniform_real_distribution<double> uniform(-1e4, 1e4);
    for (float m : {180.0f, 1.0f, 0.5f, 359.99998f, 360.00003f, 1000.0f}) {
        for (int i = 0; i < 2000; ++i) {
            const double x = uniform(rng);
            cmp.expect(x, reduce_angle_loop(x, m), m);
        }
    }
    EXPECT_EQ(cmp.failures(), 0) << "of " << cmp.count();
}

}  // namespace
}  // namespace ulm
