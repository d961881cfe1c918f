// A seeded source of test values from raw engine bits only: the distributions of <random>
// differ between standard libraries, and recorded results must not.
#pragma once

#include <cstdint>
#include <random>

namespace ulm::testing {

class TestRandom {
  public:
    explicit TestRandom(std::uint32_t seed) : engine_(seed) {}
    std::uint32_t bits() { return engine_(); }
    int below(int n) { return static_cast<int>(engine_() % static_cast<std::uint32_t>(n)); }
    double uniform(double lo, double hi) { return lo + (hi - lo) * (engine_() / 4294967296.0); }
    bool chance(int percent) { return below(100) < percent; }

  private:
    std::mt19937 engine_;
};

}  // namespace ulm::testing
