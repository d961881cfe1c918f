// Keyboard events and the key buffer.
//
// Threads: key_down / key_up run on the window thread (tests: the test thread) and are the only
// writers of the KeyBuffer's tail; read_key runs on the program thread and is the only writer of
// its head. Slot bytes are stored before the tail that publishes them (release), and read before
// the head that frees them (release). held_keys is guarded by its Runtime's keyboard.held_keys_lock
// because frame_thread's sync_lock_keys changes it too. Alt+Enter asks presentation for the next
// display mode only after that lock is released: presentation takes locks of its own.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "screen/screen.h"

namespace ulm {

struct Runtime;

// KeyCodes: a character is its own code (1..255), an extended key is its scan code times 256
// (0xHH00), and the keys that produce no buffer entry of their own have codes beyond both.
namespace keycode {
// Characters with a key of their own.
inline constexpr std::uint32_t kBackspace = 8;
inline constexpr std::uint32_t kTab = 9;
inline constexpr std::uint32_t kEnter = 13;
inline constexpr std::uint32_t kEscape = 27;
// Extended keys.
inline constexpr std::uint32_t kF1 = 0x3B00;  // F1..F10 follow one scan code apart
inline constexpr std::uint32_t kF4 = 0x3E00;
inline constexpr std::uint32_t kF10 = 0x4400;
inline constexpr std::uint32_t kF11 = 0x8500;
inline constexpr std::uint32_t kF12 = 0x8600;
inline constexpr std::uint32_t kHome = 0x4700;
inline constexpr std::uint32_t kUp = 0x4800;
inline constexpr std::uint32_t kPageUp = 0x4900;
inline constexpr std::uint32_t kLeft = 0x4B00;
inline constexpr std::uint32_t kRight = 0x4D00;
inline constexpr std::uint32_t kEnd = 0x4F00;
inline constexpr std::uint32_t kDown = 0x5000;
inline constexpr std::uint32_t kPageDown = 0x5100;
inline constexpr std::uint32_t kInsert = 0x5200;
inline constexpr std::uint32_t kDelete = 0x5300;
// Keys and states beyond the buffer's codes.
inline constexpr std::uint32_t kPause = 100019;
inline constexpr std::uint32_t kNumLockOn = 100300;
inline constexpr std::uint32_t kCapsLockOn = 100301;
inline constexpr std::uint32_t kScrollLockKey = 100302;
inline constexpr std::uint32_t kRightShift = 100303;
inline constexpr std::uint32_t kLeftShift = 100304;
inline constexpr std::uint32_t kRightCtrl = 100305;
inline constexpr std::uint32_t kLeftCtrl = 100306;
inline constexpr std::uint32_t kRightAlt = 100307;
inline constexpr std::uint32_t kLeftAlt = 100308;
inline constexpr std::uint32_t kSysReq = 100317;
inline constexpr std::uint32_t kBreak = 100318;
inline constexpr std::uint32_t kScrollLockState = 200011;
inline constexpr std::uint32_t kInsertState = 200012;
inline constexpr std::uint32_t kZeroCode = 200013;
}  // namespace keycode

// The emulated PC key buffer in a runtime's low_memory: a ring of 16 two-byte slots (character,
// scan code) with a head and a tail index, all at their BIOS offsets. One slot always stays
// free to tell a full ring from an empty one, so it holds at most kCapacity entries.
//
// One writer per index: push (the window thread) stores the slot bytes, then publishes them
// with a release store of the tail; pop (the program thread) reads the slot, then frees it with
// a release store of the head. Each side reads the other's index with acquire. reset belongs to
// start-up; waiting() may be asked on any thread.
class KeyBuffer {
  public:
    static constexpr int kCapacity = 15;

    explicit KeyBuffer(std::vector<std::uint8_t>& low_memory) : low_(low_memory.data()) {}

    // Empty, both indices on the first slot.
    void reset();
    // Appends one entry; false (and nothing stored) when the ring is full.
    bool push(std::uint8_t character, std::uint8_t scan);
    // Takes the oldest entry; false when there is none.
    bool pop(std::uint8_t& character, std::uint8_t& scan);
    // Entries waiting.
    int waiting() const;

  private:
    std::uint8_t* low_;
};

// The lock and modifier states of the system keyboard (X11: XKB; tests: a fake).
class KeyboardSource {
  public:
    virtual ~KeyboardSource() = default;
    virtual bool caps_lock_on() = 0;
    virtual bool num_lock_on() = 0;
    virtual bool scroll_lock_on() = 0;
    // Which of Scroll Lock, the Shifts, Ctrls and Alts are physically held (KeyCodes).
    virtual bool key_held(std::uint32_t code) = 0;
};

// Which of Scroll Lock, the Shifts, Ctrls and Alts are held, as a window layer's key events say:
// one bit per KeyCode from kScrollLockKey to kLeftAlt (consecutive codes). The thread that sees
// the key events sets them; any thread may read them.
class HeldKeys {
  public:
    bool held(std::uint32_t code) const {
        const int bit = bit_of(code);
        return bit >= 0 && (bits_.load(std::memory_order_acquire) & (1u << bit)) != 0;
    }
    // Codes other than those keys are ignored.
    void set(std::uint32_t code, bool down) {
        const int bit = bit_of(code);
        if (bit < 0) return;
        if (down) {
            bits_.fetch_or(1u << bit, std::memory_order_acq_rel);
        } else {
            bits_.fetch_and(~(1u << bit), std::memory_order_acq_rel);
        }
    }

  private:
    static int bit_of(std::uint32_t code) {
        if (code < keycode::kScrollLockKey || code > keycode::kLeftAlt) return -1;
        return static_cast<int>(code - keycode::kScrollLockKey);
    }
    std::atomic<std::uint32_t> bits_{0};
};

// A window layer's keyboard source: the lock states and held keys as its event thread last saw
// them (from its key events and the system's indicators), stored in atomics by that thread and
// read by frame_thread through sync_lock_keys.
class CachedKeyboardSource final : public KeyboardSource {
  public:
    bool caps_lock_on() override { return caps.load(std::memory_order_acquire); }
    bool num_lock_on() override { return num.load(std::memory_order_acquire); }
    bool scroll_lock_on() override { return scroll.load(std::memory_order_acquire); }
    bool key_held(std::uint32_t code) override { return held_.held(code); }
    // A modifier or Scroll Lock key went down or up; other codes are ignored.
    void set_held(std::uint32_t code, bool down) { held_.set(code, down); }

    std::atomic<bool> caps{false}, num{false}, scroll{false};

  private:
    HeldKeys held_;
};

void key_down(Runtime& rt, std::uint32_t code);
void key_up(Runtime& rt, std::uint32_t code);
void update_keyboard_flags(Runtime& rt);
void sync_lock_keys(Runtime& rt);
RtString read_key(Runtime& rt);
// Start-up: lock and modifier states from `source`, flag bytes, an empty KeyBuffer.
void init_keyboard_state(Runtime& rt, KeyboardSource& source);
void set_keyboard_source(Runtime& rt, KeyboardSource* source);  // used by sync_lock_keys
// A keyboard that reports every lock off and no key held: the state before the window layer
// supplies the real one.
KeyboardSource& no_keyboard();

// The window layer decodes its key events into KeyCodes and hands them over here: key_down /
// key_up for every key, on_system_key for Pause and Break (kPause / kBreak), whose presses and
// releases it sees apart from the others (+1 press, -1 release).
void on_system_key(Runtime& rt, std::uint32_t code, int direction);

}  // namespace ulm
