// Running a program body on the runtime without a window (see runtime/host.h).
#include "runtime/host.h"
#include "runtime/keyboard.h"
#include "runtime/lifecycle.h"

#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <thread>

namespace ulm {

namespace {

// How long the destructor gives a run that is still going to end after the close request: far
// beyond the few polling periods the shutdown takes even on a loaded machine under sanitizers.
constexpr std::chrono::milliseconds kStopDeadline{60000};

}  // namespace

HostedRun::HostedRun(MessageBoxes* boxes, Clock* clock, KeyboardSource& keyboard, Sleeper* sleeper)
    : boxes_(boxes),
      clock_(clock),
      keyboard_(keyboard),
      sleeper_(sleeper),
      runtime_(std::make_unique<Runtime>(boxes, clock, sleeper)) {}

HostedRun::~HostedRun() {
    if (started_ && !joined_ && !stop(kStopDeadline)) {
        std::fprintf(stderr, "the runtime threads did not stop\n");
        std::abort();
    }
}

void HostedRun::start(ProgramBody body, std::vector<std::string> args, PromptWatcher* watcher) {
    args_ = std::move(args);
    argv_.clear();
    for (std::string& a : args_) argv_.push_back(a.data());
    argv_.push_back(nullptr);
    // A run begins on a fresh Runtime; the one of an earlier run is replaced only once its
    // threads are gone.
    if (started_) {
        if (!joined_ && !stop(kStopDeadline)) {
            std::fprintf(stderr, "the runtime threads did not stop\n");
            std::abort();
        }
        runtime_ = std::make_unique<Runtime>(boxes_, clock_, sleeper_);
    }
    threads_ = start_hosted_runtime(*runtime_, static_cast<int>(args_.size()), argv_.data(), body,
                                    keyboard_, watcher);
    started_ = true;
    joined_ = false;
}

void HostInput::press(std::uint32_t code) {
    key_down(runtime(), code);
    key_up(runtime(), code);
}

void HostInput::chord(std::initializer_list<std::uint32_t> codes) {
    for (std::uint32_t code : codes) key_down(runtime(), code);
    for (auto it = std::rbegin(codes); it != std::rend(codes); ++it) key_up(runtime(), *it);
}

void HostInput::type(std::string_view text) {
    for (char c : text) press(static_cast<unsigned char>(c));
}

void HostInput::press_enter() {
    press(13);
}

void HostInput::close_window() {
    on_window_close(runtime());
}

bool HostedRun::wait_until(const std::function<bool()>& condition,
                           std::chrono::milliseconds deadline, std::chrono::microseconds period) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
        if (condition()) return true;
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(period);
    }
}

std::optional<int> HostedRun::wait_for_exit(std::chrono::milliseconds deadline) {
    if (!started_) return std::nullopt;
    if (!joined_) {
        if (!wait_until([this] { return ended(); }, deadline)) return std::nullopt;
        // Every thread leaves within one of its polling periods once the run has ended.
        join_hosted_runtime(*runtime_, threads_);
        joined_ = true;
    }
    return runtime_->life.exit_code.load();
}

bool HostedRun::stop(std::chrono::milliseconds deadline) {
    if (!started_) return true;
    if (!joined_) close_window();
    return wait_for_exit(deadline).has_value();
}

bool HostedRun::ended() const {
    return runtime_->life.exit_code.load() != -1;
}

std::uint32_t HostedRun::prompts_begun() const {
    return runtime_->prompts.begun.load(std::memory_order_acquire);
}

FrameCopy HostedRun::newest_frame() const {
    return runtime_->present.frames.newest_frame();
}

int HostedRun::keys_waiting() const {
    return KeyBuffer(runtime_->low_memory).waiting();
}

}  // namespace ulm
