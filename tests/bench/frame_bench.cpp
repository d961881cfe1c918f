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

void mode12_page(Runtime& rt) {
    screen_mode(rt, 12, 0, 0, 0, 0, 1);
    build_frame(rt);
}

void BM_BuildFrameUnchanged(benchmark::State& state) {
    Runtime rt;
    mode12_page(rt);
    for (auto _ : state) {
        build_frame(rt);
        benchmark::DoNotOptimize(rt.present.frames.last_built_order());
    }
}
BENCHMARK(BM_BuildFrameUnchanged);

void BM_BuildFrameChanged(benchmark::State& state) {
    Runtime rt;
    mode12_page(rt);
    ScreenImage& page = *rt.pages.display_page;
    std::uint8_t v = 0;
    for (auto _ : state) {
        page.pixels[640 * 240 + 320] = static_cast<std::uint8_t>(++v & 15);
        build_frame(rt);
        // A window takes each frame as it is built, so that the next build always finds an
        // Empty one as it would on screen.
        bool is_new = false;
        rt.present.frames.take_frame_to_show(is_new);
    }
}
BENCHMARK(BM_BuildFrameChanged);

void BM_KeyThroughTheBuffer(benchmark::State& state) {
    Runtime rt;
    NoKeys keys;
    init_keyboard_state(rt, keys);
    for (auto _ : state) {
        key_down(rt, 'a');
        key_up(rt, 'a');
        benchmark::DoNotOptimize(read_key(rt));
    }
    set_keyboard_source(rt, nullptr);
}
BENCHMARK(BM_KeyThroughTheBuffer);

}  // namespace
}  // namespace ulm
