// What the fuzz targets share: a quiet runtime to run the operations on, a reader that takes the
// typed values out of the input bytes, and the check that stops the run on a broken invariant.
//
// Each target is one LLVMFuzzerTestOneInput, built twice: with libFuzzer for `make fuzz`, and
// with replay_main.cpp into a test that runs every file of its committed corpus.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "runtime/runtime.h"

namespace ulm::fuzz {

// A broken invariant: say which, then abort, which both libFuzzer and the replay report with
// the input that did it.
#define ULM_FUZZ_CHECK(condition, ...)                                                   \
    do {                                                                                 \
        if (!(condition)) {                                                              \
            std::fprintf(stderr, "invariant broken: %s (%s:%d)\n", #condition, __FILE__, \
                         __LINE__);                                                      \
            std::fprintf(stderr, __VA_ARGS__);                                           \
            std::fputc('\n', stderr);                                                    \
            std::abort();                                                                \
        }                                                                                \
    } while (0)

// Boxes that answer at once without a word: errors are expected by the thousand.
class SilentBoxes final : public MessageBoxes {
  public:
    BoxAnswer show(const std::string&, const std::string&, BoxButtons buttons, bool) override {
        return buttons == BoxButtons::YesNo ? BoxAnswer::Yes : BoxAnswer::Ok;
    }
};

// The runtime of a fuzz target, made once per process: libFuzzer calls the target with nothing
// but the input, so the target finds its runtime here. A critical error ends the process from
// inside an operation, which no input may cause: the exit handler reports it as a finding.
inline Runtime& fuzz_runtime() {
    static Runtime* const runtime = [] {
        static SilentBoxes boxes;
        auto* made = new Runtime(&boxes);
        made->life.exit_handler = [](Runtime&, int code) {
            std::fprintf(stderr, "the process was ended with code %d\n", code);
            std::abort();
        };
        return made;
    }();
    return *runtime;
}

// Every operation starts as a new statement would: no error pending.
inline void clear_error() {
    fuzz_runtime().errors.pending_error.store(0);
    fuzz_runtime().life.pending_event.store(0);
}

// Takes typed values from the front of the input; past its end every value is zero.
class Reader {
  public:
    Reader(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    template <class T>
    T take() {
        T value{};
        unsigned char bytes[sizeof(T)] = {};
        const std::size_t n = std::min(sizeof(T), size_ - pos_);
        if (n > 0) std::memcpy(bytes, data_ + pos_, n);
        pos_ += n;
        std::memcpy(&value, bytes, sizeof(T));
        return value;
    }
    std::uint8_t byte() { return take<std::uint8_t>(); }
    // A string of up to `max` bytes, its length given by the next byte.
    std::string text(std::size_t max) {
        const std::size_t want = std::min<std::size_t>(byte(), max);
        const std::size_t n = std::min(want, size_ - pos_);
        std::string s(reinterpret_cast<const char*>(data_ + pos_), n);
        pos_ += n;
        return s;
    }
    // Everything that is left.
    std::string rest() {
        std::string s(reinterpret_cast<const char*>(data_ + pos_), size_ - pos_);
        pos_ = size_;
        return s;
    }
    bool empty() const { return pos_ >= size_; }

  private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

}  // namespace ulm::fuzz
