// Keyboard events and the emulated PC key buffer.
//
// Key events arrive on the window thread, are translated through key_table and appended to the
// KeyBuffer in low_memory; the program thread takes them out with read_key. The buffer has one
// writer per index: the tail belongs to key_down, the head to read_key. Each side stores its
// slot bytes before it publishes its index (release) and reads the other's index with acquire.
#include <algorithm>
#include <array>
#include <atomic>

#include "present/present.h"
#include "runtime/atomic_byte.h"
#include "runtime/keyboard.h"
#include "runtime/runtime.h"

namespace ulm {

namespace {

using namespace keycode;

// One row of key_table: the key's scan code and what it produces with no modifier, Shift, Ctrl
// and Alt. A produced code is a character (1..255), an extended code 0xHH00 or 0 (nothing).
struct KeyRow {
    bool present = false;
    std::uint8_t scan = 0;
    std::uint16_t normal = 0, shift = 0, ctrl = 0, alt = 0;
};

// Rows 0..255 by character, rows 256 + HH by extended code 0xHH00.
using KeyTable = std::array<KeyRow, 512>;

constexpr std::uint16_t ext(int scan) {
    return static_cast<std::uint16_t>(scan << 8);
}

constexpr KeyTable make_key_table() {
    KeyTable t{};
    auto row = [&t](int index, int scan, int normal, int shift, int ctrl, int alt) {
        t[index] = KeyRow{true,
                          static_cast<std::uint8_t>(scan),
                          static_cast<std::uint16_t>(normal),
                          static_cast<std::uint16_t>(shift),
                          static_cast<std::uint16_t>(ctrl),
                          static_cast<std::uint16_t>(alt)};
    };
    auto same = [&row](int c, int scan, int ctrl, int alt) { row(c, scan, c, c, ctrl, alt); };

    row(8, 14, 8, 8, 127, ext(14));       // Backspace
    row(9, 15, 9, ext(15), ext(148), 0);  // Tab
    same(13, 28, 10, 0);                  // Enter
    same(27, 1, 27, 0);                   // Escape
    same(32, 57, 32, 0);                  // space

    constexpr int letter_scan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                     49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    for (int i = 0; i < 26; ++i) {
        same('a' + i, letter_scan[i], i + 1, ext(letter_scan[i]));
        same('A' + i, letter_scan[i], i + 1, ext(letter_scan[i]));
    }

    // The digit keys 1..9, 0 with the symbols that share them on a US layout.
    constexpr char digits[] = "1234567890";
    constexpr char symbols[] = "!@#$%^&*()";
    for (int i = 0; i < 10; ++i) {
        const int scan = 2 + i;
        const int ctrl = digits[i] == '2' ? ext(3) : digits[i] == '6' ? 30 : 0;
        same(digits[i], scan, ctrl, ext(120 + i));
        same(symbols[i], scan, ctrl, ext(120 + i));
    }

    struct Pair {
        char a, b;
        int scan, ctrl, alt;
    };
    constexpr Pair pairs[] = {
        {'-', '_', 12, 31, ext(130)}, {'=', '+', 13, 0, ext(131)},  {'[', '{', 26, 27, ext(26)},
        {']', '}', 27, 29, ext(27)},  {';', ':', 39, 0, ext(39)},   {'\'', '"', 40, 0, ext(40)},
        {'`', '~', 41, 0, ext(41)},   {'\\', '|', 43, 28, ext(43)}, {',', '<', 51, 0, ext(51)},
        {'.', '>', 52, 0, ext(52)},   {'/', '?', 53, 0, ext(53)},
    };
    for (const Pair& p : pairs) {
        same(p.a, p.scan, p.ctrl, p.alt);
        same(p.b, p.scan, p.ctrl, p.alt);
    }

    auto extended = [&row](int hh, int normal, int shift, int ctrl, int alt) {
        row(256 + hh, hh, ext(normal), ext(shift), ext(ctrl), ext(alt));
    };
    for (int i = 0; i < 10; ++i) extended(0x3B + i, 59 + i, 84 + i, 94 + i, 104 + i);  // F1..F10
    extended(0x85, 133, 133, 137, 139);                                                // F11
    extended(0x86, 134, 134, 138, 140);                                                // F12
    extended(0x47, 71, 71, 119, 151);                                                  // Home
    extended(0x48, 72, 72, 141, 152);                                                  // Up
    extended(0x49, 73, 73, 132, 153);                                                  // Page Up
    extended(0x4B, 75, 75, 115, 155);                                                  // Left
    extended(0x4D, 77, 77, 116, 157);                                                  // Right
    extended(0x4F, 79, 79, 117, 159);                                                  // End
    extended(0x50, 80, 80, 145, 160);                                                  // Down
    extended(0x51, 81, 81, 118, 161);                                                  // Page Down
    extended(0x52, 82, 82, 146, 162);                                                  // Insert
    extended(0x53, 83, 83, 147, 163);                                                  // Delete
    return t;
}

constexpr KeyTable key_table = make_key_table();

class NoKeyboard final : public KeyboardSource {
  public:
    bool caps_lock_on() override { return false; }
    bool num_lock_on() override { return false; }
    bool scroll_lock_on() override { return false; }
    bool key_held(std::uint32_t) override { return false; }
};

NoKeyboard no_keyboard_source;

AtomicByteRef low_byte(Runtime& rt, std::size_t offset) {
    return AtomicByteRef(rt.low_memory[offset]);
}

// ----- held_keys, always with held_keys_lock taken --------------------------------------------

bool held(const std::vector<std::uint32_t>& keys, std::uint32_t code) {
    return std::find(keys.begin(), keys.end(), code) != keys.end();
}

void hold(std::vector<std::uint32_t>& keys, std::uint32_t code) {
    if (!held(keys, code)) keys.push_back(code);
}

void release(std::vector<std::uint32_t>& keys, std::uint32_t code) {
    keys.erase(std::remove(keys.begin(), keys.end(), code), keys.end());
}

void toggle(std::vector<std::uint32_t>& keys, std::uint32_t code) {
    if (held(keys, code)) {
        release(keys, code);
    } else {
        keys.push_back(code);
    }
}

void update_flags_locked(Runtime& rt, const std::vector<std::uint32_t>& keys) {
    auto bit = [&keys](std::uint32_t code, int n) {
        return held(keys, code) ? static_cast<std::uint8_t>(1u << n) : std::uint8_t{0};
    };
    const bool ctrl = held(keys, kRightCtrl) || held(keys, kLeftCtrl);
    const bool alt = held(keys, kRightAlt) || held(keys, kLeftAlt);
    std::uint8_t flags0 = bit(kRightShift, 0) | bit(kLeftShift, 1) | (ctrl ? 4 : 0) |
                          (alt ? 8 : 0) | bit(kScrollLockState, 4) | bit(kNumLockOn, 5) |
                          bit(kCapsLockOn, 6) | bit(kInsertState, 7);
    std::uint8_t flags1 = bit(kLeftCtrl, 0) | bit(kLeftAlt, 1) | bit(kSysReq, 2) | bit(kPause, 3) |
                          bit(kScrollLockKey, 4) | bit(kInsert, 7);
    std::uint8_t flags2 = bit(kRightCtrl, 0) | bit(kRightAlt, 1) | 0x10;
    low_byte(rt, lowmem::kKeyboardFlags0).store(flags0, std::memory_order_relaxed);
    low_byte(rt, lowmem::kKeyboardFlags1).store(flags1, std::memory_order_relaxed);
    low_byte(rt, lowmem::kKeyboardFlags2).store(flags2, std::memory_order_relaxed);
}

// Appends one entry; a full buffer drops it.
void store_entry(Runtime& rt, std::uint8_t character, std::uint8_t scan) {
    static_cast<void>(KeyBuffer(rt.low_memory).push(character, scan));
}

struct Modifiers {
    bool shift = false, ctrl = false, alt = false;
};

Modifiers held_modifiers(const std::vector<std::uint32_t>& keys) {
    return Modifiers{held(keys, kRightShift) || held(keys, kLeftShift),
                     held(keys, kRightCtrl) || held(keys, kLeftCtrl),
                     held(keys, kRightAlt) || held(keys, kLeftAlt)};
}

// What a row gives with the modifiers held: Alt over Ctrl over Shift.
std::uint16_t column(const KeyRow& row, const Modifiers& m) {
    if (m.alt) return row.alt;
    if (m.ctrl) return row.ctrl;
    if (m.shift) return row.shift;
    return row.normal;
}

// Stores what the row gives with the modifiers held: a character with the row's scan code, an
// extended code as its scan code alone, nothing for 0.
void store_row(Runtime& rt, const KeyRow& row, const Modifiers& m) {
    const std::uint16_t produced = column(row, m);
    if (produced == 0) return;
    if (produced > 255) {
        store_entry(rt, 0, static_cast<std::uint8_t>(produced >> 8));
    } else {
        store_entry(rt, static_cast<std::uint8_t>(produced), row.scan);
    }
}

// What a key press may still have to do once the keyboard's lock is released.
enum class KeyEffect { None, NextDisplayMode };

// The keys that act on the program itself instead of reaching it. Break, Ctrl+Scroll Lock and
// Alt+F4 end it even while it is suspended; Pause and Ctrl+Num Lock suspend it; while it is
// suspended, the key that resumes it is not delivered; Alt+Enter switches the display mode.
// Returns true when `code` was one of them.
bool act_on_program(Runtime& rt, std::uint32_t code, const Modifiers& m, KeyEffect& effect) {
    Lifecycle& life = rt.life;
    if (code == kBreak || (code == kScrollLockKey && m.ctrl) || (code == kF4 && m.alt)) {
        life.exit_requested.store(1, std::memory_order_release);
        return true;
    }
    if (code == kPause || (code == kNumLockOn && m.ctrl)) {
        life.suspended.fetch_or(1, std::memory_order_acq_rel);
        life.pending_event.store(1, std::memory_order_release);
        return true;
    }
    if (life.suspended.load(std::memory_order_acquire) & 1) {
        life.suspended.fetch_and(static_cast<std::uint8_t>(~1u), std::memory_order_acq_rel);
        return true;
    }
    if (code == kEnter && m.alt) {
        effect = KeyEffect::NextDisplayMode;
        return true;
    }
    return false;
}

// A character: its row in the key table, or the character alone when it has no key of its own.
void character_key_down(Runtime& rt, std::uint32_t code, const Modifiers& m) {
    const KeyRow& row = key_table[code];
    if (row.scan == 0) {
        store_entry(rt, static_cast<std::uint8_t>(code), 0);
        return;
    }
    store_row(rt, row, m);
}

// A lock or modifier key changes only the flag bytes; Scroll Lock toggles its state once per
// press, not on repeats, and not as the Ctrl+Scroll Lock that ends the program.
void lock_or_modifier_key_down(Runtime& rt, std::vector<std::uint32_t>& keys, std::uint32_t code,
                               bool was_held, const Modifiers& m) {
    if (code == kScrollLockKey && !was_held && !m.ctrl) toggle(keys, kScrollLockState);
    update_flags_locked(rt, keys);
}

bool is_extended(std::uint32_t code) {
    return (code & 0xFF) == 0 && code >= 0x100 && code <= 0xFF00;
}

// An extended key: its row, or its scan code alone when the table has none. Insert toggles the
// insert state once per press when no modifier is held.
void extended_key_down(Runtime& rt, std::vector<std::uint32_t>& keys, std::uint32_t code,
                       bool was_held, const Modifiers& m) {
    const std::uint8_t hh = static_cast<std::uint8_t>(code >> 8);
    const KeyRow& row = key_table[256 + hh];
    if (!row.present) {
        store_entry(rt, 0, hh);
        return;
    }
    if (code == kInsert && !was_held && !m.shift && !m.ctrl && !m.alt) {
        toggle(keys, kInsertState);
        update_flags_locked(rt, keys);
    }
    store_row(rt, row, m);
}

[[nodiscard]] KeyEffect key_down_locked(Runtime& rt, std::vector<std::uint32_t>& keys,
                                        std::uint32_t code) {
    // The NUL character is held as kZeroCode, the code the held-key list knows it by.
    if (code == 0) code = kZeroCode;
    const bool was_held = held(keys, code);
    hold(keys, code);
    const Modifiers m = held_modifiers(keys);

    KeyEffect effect = KeyEffect::None;
    if (act_on_program(rt, code, m, effect)) return effect;
    if (code == kZeroCode) code = 0;

    if (code <= 255) {
        character_key_down(rt, code, m);
    } else if (code >= kNumLockOn && code <= kLeftAlt) {
        lock_or_modifier_key_down(rt, keys, code, was_held, m);
    } else if (is_extended(code)) {
        extended_key_down(rt, keys, code, was_held, m);
    }
    // No other code stands for a key that could be stored.
    return effect;
}

// Called with the keyboard's lock released.
void carry_out(Runtime& rt, KeyEffect effect) {
    if (effect == KeyEffect::NextDisplayMode) request_next_display_mode(rt.present);
}

void key_up_locked(Runtime& rt, std::vector<std::uint32_t>& keys, std::uint32_t code) {
    if (code == 0) code = kZeroCode;
    release(keys, code);
    if ((code >= kNumLockOn && code <= kLeftAlt) || code == kInsert) update_flags_locked(rt, keys);
}

KeyboardSource& current_source(Runtime& rt) {
    KeyboardSource* source = rt.keyboard.source.load(std::memory_order_acquire);
    return source ? *source : no_keyboard_source;
}

}  // namespace

namespace {
// The slot after `index`, round the ring.
std::uint8_t next_slot(std::uint8_t index) {
    return index == lowmem::kKeyBufferLastSlot
               ? static_cast<std::uint8_t>(lowmem::kKeyBufferFirstSlot)
               : static_cast<std::uint8_t>(index + 2);
}
}  // namespace

void KeyBuffer::reset() {
    low_[lowmem::kKeyBufferHead + 1] = 0;
    low_[lowmem::kKeyBufferTail + 1] = 0;
    AtomicByteRef(low_[lowmem::kKeyBufferHead])
        .store(lowmem::kKeyBufferFirstSlot, std::memory_order_release);
    AtomicByteRef(low_[lowmem::kKeyBufferTail])
        .store(lowmem::kKeyBufferFirstSlot, std::memory_order_release);
}

bool KeyBuffer::push(std::uint8_t character, std::uint8_t scan) {
    AtomicByteRef head(low_[lowmem::kKeyBufferHead]);
    AtomicByteRef tail(low_[lowmem::kKeyBufferTail]);
    const std::uint8_t at = tail.load(std::memory_order_relaxed);
    const std::uint8_t next = next_slot(at);
    if (next == head.load(std::memory_order_acquire)) return false;
    low_[lowmem::kBiosBase + at] = character;
    low_[lowmem::kBiosBase + at + 1] = scan;
    tail.store(next, std::memory_order_release);
    return true;
}

bool KeyBuffer::pop(std::uint8_t& character, std::uint8_t& scan) {
    AtomicByteRef head(low_[lowmem::kKeyBufferHead]);
    AtomicByteRef tail(low_[lowmem::kKeyBufferTail]);
    const std::uint8_t at = head.load(std::memory_order_relaxed);
    if (at == tail.load(std::memory_order_acquire)) return false;
    character = low_[lowmem::kBiosBase + at];
    scan = low_[lowmem::kBiosBase + at + 1];
    head.store(next_slot(at), std::memory_order_release);
    return true;
}

int KeyBuffer::waiting() const {
    const int head = AtomicByteRef(low_[lowmem::kKeyBufferHead]).load(std::memory_order_acquire);
    const int tail = AtomicByteRef(low_[lowmem::kKeyBufferTail]).load(std::memory_order_acquire);
    constexpr int kRingBytes = lowmem::kKeyBufferLastSlot + 2 - lowmem::kKeyBufferFirstSlot;
    return (tail - head + kRingBytes) % kRingBytes / 2;
}

void key_down(Runtime& rt, std::uint32_t code) {
    KeyboardState& k = rt.keyboard;
    KeyEffect effect = KeyEffect::None;
    {
        std::lock_guard<std::mutex> lock(k.held_keys_lock);
        effect = key_down_locked(rt, k.held_keys, code);
    }
    carry_out(rt, effect);
}

void key_up(Runtime& rt, std::uint32_t code) {
    KeyboardState& k = rt.keyboard;
    std::lock_guard<std::mutex> lock(k.held_keys_lock);
    key_up_locked(rt, k.held_keys, code);
}

void update_keyboard_flags(Runtime& rt) {
    KeyboardState& k = rt.keyboard;
    std::lock_guard<std::mutex> lock(k.held_keys_lock);
    update_flags_locked(rt, k.held_keys);
}

void sync_lock_keys(Runtime& rt) {
    KeyboardSource& source = current_source(rt);
    // Asked before taking the lock: the source may talk to the window system.
    const bool scroll = source.scroll_lock_on();
    const bool caps = source.caps_lock_on();
    const bool num = source.num_lock_on();
    KeyboardState& k = rt.keyboard;
    KeyEffect effect = KeyEffect::None;
    std::unique_lock<std::mutex> lock(k.held_keys_lock);
    if (scroll != held(k.held_keys, kScrollLockState)) {
        toggle(k.held_keys, kScrollLockState);
        update_flags_locked(rt, k.held_keys);
    }
    for (auto [on, code] : {std::pair{caps, kCapsLockOn}, std::pair{num, kNumLockOn}}) {
        if (on == held(k.held_keys, code)) continue;
        if (on) {
            effect = key_down_locked(rt, k.held_keys, code);
        } else {
            key_up_locked(rt, k.held_keys, code);
        }
        update_flags_locked(rt, k.held_keys);
    }
    lock.unlock();
    carry_out(rt, effect);
}

RtString read_key(Runtime& rt) {
    if (error_pending(rt)) return RtString();
    std::uint8_t character = 0, scan = 0;
    if (!KeyBuffer(rt.low_memory).pop(character, scan)) return RtString();
    const char c = static_cast<char>(character);
    const char s = static_cast<char>(scan);
    return (c != 0 || s == 0) ? RtString(1, c) : RtString{'\0', s};
}

void set_keyboard_source(Runtime& rt, KeyboardSource* source) {
    rt.keyboard.source.store(source, std::memory_order_release);
}

void init_keyboard_state(Runtime& rt, KeyboardSource& source) {
    set_keyboard_source(rt, &source);
    KeyboardState& k = rt.keyboard;
    {
        std::lock_guard<std::mutex> lock(k.held_keys_lock);
        if (source.scroll_lock_on()) hold(k.held_keys, kScrollLockState);
        for (std::uint32_t code : {kScrollLockKey, kLeftShift, kRightShift, kLeftCtrl, kRightCtrl,
                                   kLeftAlt, kRightAlt}) {
            // Before the threads start: a held key here cannot be a display-mode request.
            if (source.key_held(code)) static_cast<void>(key_down_locked(rt, k.held_keys, code));
        }
        if (source.caps_lock_on()) static_cast<void>(key_down_locked(rt, k.held_keys, kCapsLockOn));
        if (source.num_lock_on()) static_cast<void>(key_down_locked(rt, k.held_keys, kNumLockOn));
        update_flags_locked(rt, k.held_keys);
    }
    KeyBuffer(rt.low_memory).reset();
}

void on_system_key(Runtime& rt, std::uint32_t code, int direction) {
    if (direction > 0) {
        key_down(rt, code);
    } else if (direction < 0) {
        key_up(rt, code);
    }
}

KeyboardSource& no_keyboard() {
    return no_keyboard_source;
}

}  // namespace ulm
