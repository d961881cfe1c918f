// Keyboard events and the key buffer.
//
// Threads: key_down / key_up run on the window thread (tests: the test thread) and are the only
// writers of the KeyBuffer's tail; read_key runs on the program thread and is the only writer of
// its head. Slot bytes are stored before the tail that publishes them (release), and read before
// the head that frees them (release). held_keys is guarded by rt().keyboard.held_keys_lock
// because frame_thread's sync_lock_keys changes it too.
#pragma once

#include <cstdint>

#include "screen/screen.h"

namespace ulm {

// KeyCodes beyond the characters (1..255) and extended keys (0xHH00).
namespace keycode {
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

void key_down(std::uint32_t code);
void key_up(std::uint32_t code);
void update_keyboard_flags();
void sync_lock_keys();
RtString read_key();
// Start-up: lock and modifier states from `source`, flag bytes, an empty KeyBuffer.
void init_keyboard_state(KeyboardSource& source);
void set_keyboard_source(KeyboardSource* source);  // used by sync_lock_keys
// A keyboard that reports every lock off and no key held: the state before the window layer
// supplies the real one.
KeyboardSource& no_keyboard();

// Window-layer entry points (freeglut callbacks translate into these).
void on_char_key(unsigned char c, bool ctrl, bool shift, bool down);
void on_special_key(int glut_key, bool down);
void on_system_key(std::uint32_t code, int direction);  // Pause 100019 / Break 100318, +1/-1

}  // namespace ulm
