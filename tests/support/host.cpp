#include "host.h"
#include "runtime/lifecycle.h"

#include <dirent.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

namespace ulm::testing {

// ----- RunningClock ----------------------------------------------------------------------------

RunningClock::RunningClock(std::int64_t start_calendar)
    : start_calendar_(start_calendar), start_(std::chrono::steady_clock::now()) {}

std::uint32_t RunningClock::run_time_ms() {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - start_)
                                          .count());
}

std::int64_t RunningClock::calendar_seconds() {
    std::call_once(calendar_started_,
                   [this] { calendar_origin_ = std::chrono::steady_clock::now(); });
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - calendar_origin_)
                        .count();
    return start_calendar_ + (ms + 999) / 1000;
}

bool RunningClock::local_time(std::int64_t t, std::tm& out) {
    std::time_t tt = static_cast<std::time_t>(t);
    return gmtime_r(&tt, &out) != nullptr;
}

// ----- HostMessageBoxes ------------------------------------------------------------------------

BoxAnswer HostMessageBoxes::show(const std::string& title, const std::string& text,
                                 BoxButtons buttons, bool system_modal) {
    open.fetch_add(1);
    while (hold.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    BoxAnswer answer;
    {
        std::lock_guard<std::mutex> guard(lock_);
        answer = script_.show(title, text, buttons, system_modal);
    }
    open.fetch_sub(1);
    return answer;
}

std::size_t HostMessageBoxes::shown_count() {
    std::lock_guard<std::mutex> guard(lock_);
    return script_.shown.size();
}

// ----- Reading text back from pixels -----------------------------------------------------------

namespace {

// Set pixels of each 8 x 16 glyph as 128 bits: rows 0-7 in the first word, 8-15 in the second.
struct GlyphMask {
    std::uint64_t top = 0, bottom = 0;
    bool operator==(const GlyphMask&) const = default;
    GlyphMask inverted() const { return {~top, ~bottom}; }
};

const std::array<GlyphMask, 256>& glyph_masks() {
    static const std::array<GlyphMask, 256> masks = [] {
        std::array<GlyphMask, 256> m{};
        for (int c = 0; c < 256; ++c) {
            for (int i = 0; i < 128; ++i) {
                if (font_8x16[c * 128 + i] == 0) continue;
                (i < 64 ? m[c].top : m[c].bottom) |= std::uint64_t{1} << (i % 64);
            }
        }
        return m;
    }();
    return masks;
}

// Printable ASCII first, so that look-alike glyphs read as the common character.
const std::array<std::uint8_t, 256>& search_order() {
    static const std::array<std::uint8_t, 256> order = [] {
        std::array<std::uint8_t, 256> o{};
        int n = 0;
        for (int c = 32; c < 127; ++c) o[n++] = static_cast<std::uint8_t>(c);
        for (int c = 128; c < 256; ++c) o[n++] = static_cast<std::uint8_t>(c);
        for (int c = 0; c < 32; ++c) o[n++] = static_cast<std::uint8_t>(c);
        o[n++] = 127;
        return o;
    }();
    return order;
}

char read_cell(const std::uint32_t* pixels, int width, int x0, int y0) {
    const std::uint32_t first = pixels[static_cast<std::size_t>(y0) * width + x0];
    std::uint32_t other = first;
    GlyphMask mask;
    for (int i = 0; i < 128; ++i) {
        const std::uint32_t v = pixels[static_cast<std::size_t>(y0 + i / 8) * width + x0 + i % 8];
        if (v == first) continue;
        if (other != first && v != other) return '\0';  // a third colour: not a glyph
        other = v;
        (i < 64 ? mask.top : mask.bottom) |= std::uint64_t{1} << (i % 64);
    }
    if (other == first) return ' ';
    const auto& masks = glyph_masks();
    for (std::uint8_t c : search_order()) {
        if (masks[c] == mask) return static_cast<char>(c);
    }
    for (std::uint8_t c : search_order()) {
        if (masks[c] == mask.inverted()) return static_cast<char>(c);
    }
    return '\0';
}

}  // namespace

std::string read_cells(const std::uint32_t* pixels, int width, int height, int row, int col,
                       int length) {
    std::string text;
    for (int i = 0; i < length; ++i) {
        const int x0 = (col - 1 + i) * 8;
        const int y0 = (row - 1) * 16;
        if (row < 1 || col < 1 || x0 + 8 > width || y0 + 16 > height) {
            text += '\0';
            continue;
        }
        text += read_cell(pixels, width, x0, y0);
    }
    return text;
}

// ----- HeadlessHost ----------------------------------------------------------------------------

HeadlessHost::HeadlessHost() = default;

HeadlessHost::~HeadlessHost() {
    // A box held open would keep its runtime thread from ever reaching the shutdown.
    box_gate.hold = false;
}

void HeadlessHost::start(ProgramBody body, std::vector<std::string> args, PromptWatcher* watcher) {
    {
        // Frame orders start again with the fresh runtime.
        std::lock_guard<std::mutex> guard(cached_frame_lock_);
        cached_frame_ = FrameCopy{};
    }
    run_.start(body, std::move(args), watcher);
}

bool HeadlessHost::answer(std::string_view text) {
    for (char c : text) {
        if (!wait_until([&] { return keys_waiting() == 0; })) return false;
        press(static_cast<unsigned char>(c));
    }
    if (!wait_until([&] { return keys_waiting() == 0; })) return false;
    press_enter();
    return true;
}

namespace {

// How long the threads of this process have been kept from running: runnable, but waiting for a
// processor that other work held. On a loaded machine the runtime can go without a processor for
// many seconds; that time says nothing about a fault, so waits do not count it.
class StarvationMeter {
  public:
    StarvationMeter() : self_(static_cast<long>(syscall(SYS_gettid))), start_(read()) {}

    // Since construction: the longest time any one thread (the waiting one aside) spent waiting
    // for a processor. Zero where the kernel does not tell.
    std::chrono::nanoseconds starved() const {
        std::int64_t most = 0;
        for (const auto& [tid, delay_ns] : read()) {
            if (tid == self_) continue;
            const auto before = start_.find(tid);
            most = std::max(most, delay_ns - (before == start_.end() ? 0 : before->second));
        }
        return std::chrono::nanoseconds(most);
    }

  private:
    // Thread id -> nanoseconds spent waiting on a run queue (second field of schedstat).
    static std::map<long, std::int64_t> read() {
        std::map<long, std::int64_t> delays;
        DIR* tasks = opendir("/proc/self/task");
        if (!tasks) return delays;
        while (const dirent* entry = readdir(tasks)) {
            if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
            std::ifstream stat(std::string("/proc/self/task/") + entry->d_name + "/schedstat");
            std::int64_t on_cpu_ns = 0, waiting_ns = 0;
            if (stat >> on_cpu_ns >> waiting_ns) delays[std::atol(entry->d_name)] = waiting_ns;
        }
        closedir(tasks);
        return delays;
    }

    long self_;
    std::map<long, std::int64_t> start_;
};

}  // namespace

bool HeadlessHost::wait_until(const std::function<bool()>& condition,
                              std::chrono::milliseconds deadline) {
    using std::chrono::steady_clock;
    const auto quiet_limit = scaled(deadline);
    const auto total_limit = quiet_limit * kDeadlinesAtMost;
    const StarvationMeter meter;
    const auto start = steady_clock::now();
    auto last_progress = start;
    auto starved_at_progress = std::chrono::nanoseconds(0);
    Progress seen = progress();
    for (;;) {
        if (condition()) return true;
        const auto now = steady_clock::now();
        const Progress current = progress();
        if (!(current == seen)) {
            seen = current;
            last_progress = now;
            starved_at_progress = meter.starved();
        } else if (now - last_progress > quiet_limit || now - start > total_limit) {
            // Out of time by the clock on the wall; time the runtime spent waiting for a
            // processor since then does not count.
            const auto starved = meter.starved();
            if (now - last_progress - (starved - starved_at_progress) > quiet_limit ||
                now - start - starved > total_limit) {
                return false;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool HeadlessHost::wait_for_text(int row, int col, std::string_view text,
                                 std::chrono::milliseconds deadline) {
    // The text can only change with a new frame: read it again only then.
    std::int64_t read_order = -1;
    return wait_until(
        [&] {
            const std::int64_t order = newest_frame_order();
            if (order == read_order) return false;
            read_order = order;
            return screen_text(row, col, static_cast<int>(text.size())) == text;
        },
        deadline);
}

std::optional<int> HeadlessHost::wait_for_exit(std::chrono::milliseconds deadline) {
    if (!run_.started()) return std::nullopt;
    // The patient wait first; once the run has ended its threads leave within one polling period.
    if (!wait_until([this] { return ended(); }, deadline)) return std::nullopt;
    return run_.wait_for_exit(deadline);
}

bool HeadlessHost::ended() const {
    return run_.ended();
}

FrameCopy HeadlessHost::newest_frame() const {
    return run_.newest_frame();
}

std::int64_t HeadlessHost::newest_frame_order() const {
    return runtime().present.frames.newest_frame_order();
}

HeadlessHost::Progress HeadlessHost::progress() const {
    // A frame is built only when the page changed, so a newer frame means the program drew.
    return {newest_frame_order(), keys_waiting(), ended()};
}

std::string HeadlessHost::screen_text(int row, int col, int length) const {
    std::lock_guard<std::mutex> guard(cached_frame_lock_);
    const std::int64_t order = newest_frame_order();
    if (cached_frame_.empty() || cached_frame_.order != order) cached_frame_ = newest_frame();
    const FrameCopy& frame = cached_frame_;
    if (frame.empty()) return std::string(static_cast<std::size_t>(length), '\0');
    return read_cells(frame.pixels.data(), frame.width, frame.height, row, col, length);
}

std::string HeadlessHost::page_text(int row, int col, int length) const {
    const ScreenImage* page = runtime().pages.display_page;
    if (!page || page->is_text) return std::string(static_cast<std::size_t>(length), '\0');
    std::vector<std::uint32_t> values(
        page->pixels, page->pixels + static_cast<std::size_t>(page->width) * page->height);
    return read_cells(values.data(), page->width, page->height, row, col, length);
}

int HeadlessHost::keys_waiting() const {
    return run_.keys_waiting();
}

}  // namespace ulm::testing
