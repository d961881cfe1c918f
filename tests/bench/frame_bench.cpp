// Cost of one build_frame on a mode-12 page: unchanged (the comparison only), changed (the
// conversion of 640 x 480 pixels), and one key's way through the buffer.
#include <benchmark/benchmark.h>

#include "present/present.h"
#include "runtime/keyboard.h"
#include "runtime/lifecycle.h"
#include "runtime/runtime.h"
#include "runtime/text.h"

namespace ulm {
namespace {

class NoKeys final : public KeyboardSource {
  public:
    bool caps_lock_on() override { return false; }
    bool num_lock_on() override { return false; }
    bool scroll_lock_on() override { return false; }
    bool key_held(std::uint32_t) override { return false; }
};

void mode12_page() {
    reset_runtime();
    screen_mode(12, 0, 0, 0, 0, 1);
    build_frame();
}

void BM_BuildFrameUnchanged(benchmark::State& state) {
    mode12_page();
    for (auto _ : state) {
        build_frame();
        benchmark::DoNotOptimize(rt().present.frames.last_built_order());
    }
}
BENCHMARK(BM_BuildFrameUnchanged);

void BM_BuildFrameChanged(benchmark::State& state) {
    mode12_page();
    ScreenImage& page = *rt().pages.display_page;
    std::uint8_t v = 0;
    for (auto _ : state) {
        page.pixels[640 * 240 + 320] = static_cast<std::uint8_t>(++v & 15);
        build_frame();
        // A window takes each frame as it is built, so that the next build always finds an
        // Empty one as it would on screen.
        bool is_new = false;
        rt().present.frames.take_frame_to_show(is_new);
    }
}
BENCHMARK(BM_BuildFrameChanged);

void BM_KeyThroughTheBuffer(benchmark::State& state) {
    reset_runtime();
    NoKeys keys;
    init_keyboard_state(keys);
    for (auto _ : state) {
        key_down('a');
        key_up('a');
        benchmark::DoNotOptimize(read_key());
    }
    set_keyboard_source(nullptr);
}
BENCHMARK(BM_KeyThroughTheBuffer);

}  // namespace
}  // namespace ulm
