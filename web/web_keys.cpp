// Browser key events to the emulated keyboard's KeyCodes. See web/web_keys.h.
#include "web/web_keys.h"

#include "runtime/keyboard.h"

namespace ulm::web {

namespace {

using namespace keycode;

// Code page 437 from 0x80 on, as Unicode.
constexpr char32_t kUpperHalf[128] = {
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç',      U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä',
    U'Å', U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û',      U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥',
    U'₧', U'ƒ', U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ',      U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼',
    U'¡', U'«', U'»', U'░', U'▒', U'▓', U'│', U'┤',      U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗',
    U'╝', U'╜', U'╛', U'┐', U'└', U'┴', U'┬', U'├',      U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩',
    U'╦', U'╠', U'═', U'╬', U'╧', U'╨', U'╤', U'╥',      U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘',
    U'┌', U'█', U'▄', U'▌', U'▐', U'▀', U'α', U'ß',      U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ',
    U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩', U'≡',      U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈',
    U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00a0',
};

// A name paired with the KeyCode it sends. Both tables use it: kNamedKeys is matched against
// `key`, and kModifierKeys against `code`.
struct NamedKey {
    std::string_view name;
    std::uint32_t code;
};

// Keys by their `key` name: the keypad gives these too while Num Lock is off.
constexpr NamedKey kNamedKeys[] = {
    {"Backspace", kBackspace},
    {"Tab", kTab},
    {"Enter", kEnter},
    {"Escape", kEscape},
    {"F1", kF1},
    {"F2", kF1 + 0x100},
    {"F3", kF1 + 0x200},
    {"F4", kF4},
    {"F5", kF1 + 0x400},
    {"F6", kF1 + 0x500},
    {"F7", kF1 + 0x600},
    {"F8", kF1 + 0x700},
    {"F9", kF1 + 0x800},
    {"F10", kF10},
    {"F11", kF11},
    {"F12", kF12},
    {"ArrowLeft", kLeft},
    {"ArrowUp", kUp},
    {"ArrowRight", kRight},
    {"ArrowDown", kDown},
    {"PageUp", kPageUp},
    {"PageDown", kPageDown},
    {"Home", kHome},
    {"End", kEnd},
    {"Insert", kInsert},
    {"Delete", kDelete},
};

// Modifiers by their physical key, which tells left from right. AltGr is the right Alt, as the
// desktop's ISO_Level3_Shift.
constexpr NamedKey kModifierKeys[] = {
    {"ShiftLeft", kLeftShift},    {"ShiftRight", kRightShift}, {"ControlLeft", kLeftCtrl},
    {"ControlRight", kRightCtrl}, {"AltLeft", kLeftAlt},       {"AltRight", kRightAlt},
};

// The first code point of UTF-8 text and whether it is the only one.
bool single_code_point(std::string_view text, char32_t& out) {
    if (text.empty()) return false;
    const auto b0 = static_cast<unsigned char>(text[0]);
    // The lead byte gives the sequence length: below 0x80 is 1, 110xxxxx is 2, 1110xxxx is 3 and
    // 11110xxx is 4. A continuation byte or any other lead gives 0. For example, "é" arrives as C3
    // A9, and 0xC3 >> 5 is 6, so the length is 2.
    std::size_t length = b0 < 0x80           ? 1
                         : (b0 >> 5) == 0x6  ? 2
                         : (b0 >> 4) == 0xE  ? 3
                         : (b0 >> 3) == 0x1E ? 4
                                             : 0;
    // The whole text must be exactly one sequence. A name such as "Shift" has a first-byte length
    // of 1 but a size of 5, so it is rejected here.
    if (length == 0 || length != text.size()) return false;
    char32_t c = length == 1   ? b0
                 : length == 2 ? (b0 & 0x1F)
                 : length == 3 ? (b0 & 0x0F)
                               : (b0 & 0x07);
    for (std::size_t i = 1; i < length; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        // Each following byte must be 10xxxxxx and adds its low 6 bits. For C3 A9 the result is
        // (0x03 << 6) | 0x29 = 0xE9.
        if ((b & 0xC0) != 0x80) return false;
        c = (c << 6) | (b & 0x3F);
    }
    out = c;
    return true;
}

}  // namespace

std::uint8_t cp437_byte(char32_t c) {
    // Printable ASCII is its own byte. Control characters and 0x7F fall through to the table
    // search.
    if (c >= 0x20 && c < 0x7F) return static_cast<std::uint8_t>(c);
    for (int i = 0; i < 128; ++i) {
        // A match at index i is the byte 0x80 + i.
        if (kUpperHalf[i] == c) return static_cast<std::uint8_t>(0x80 + i);
    }
    // 0 means "no byte", which lets decode_key test the result as a condition.
    return 0;
}

DecodedKey decode_key(std::string_view key, std::string_view code, bool ctrl) {
    // The Break checks come first, so Ctrl+Pause and Ctrl+Scroll Lock never reach the plain Pause
    // and Scroll Lock branches below.
    if (key == "Cancel" || (code == "Pause" && ctrl) || (code == "ScrollLock" && ctrl)) {
        return {KeyRoute::System, kBreak};
    }
    if (code == "Pause") return {KeyRoute::System, kPause};
    if (code == "ScrollLock") return {KeyRoute::Modifier, kScrollLockKey};
    // Modifiers match on `code`, the physical key, so left and right stay apart whatever `key`
    // says.
    for (const NamedKey& m : kModifierKeys) {
        if (m.name == code) return {KeyRoute::Modifier, m.code};
    }
    for (const NamedKey& k : kNamedKeys) {
        // Matching on `key` lets a keypad key with Num Lock off, which reports "ArrowLeft", act as
        // the arrow.
        if (k.name == key) return {KeyRoute::Key, k.code};
    }
    char32_t c = 0;
    // Otherwise the text must be one character with a code page 437 byte, and that byte is the
    // KeyCode. For example, "a" gives 0x61.
    if (single_code_point(key, c)) {
        if (const std::uint8_t byte = cp437_byte(c)) return {KeyRoute::Key, byte};
    }
    // The default DecodedKey: route None, code 0.
    return {};
}

}  // namespace ulm::web
