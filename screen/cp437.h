// Code page 437 texts written as UTF-8 in the source and converted at compile time.
//
//   constexpr auto title = cp437("Année");  // bytes 'A' 'n' 'n' 0x82 'e'
//
// Only ASCII and the accented letters listed below are accepted; any other character is a
// compile-time error, so no text can reach the screen in the wrong encoding.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace ulm {

namespace cp437_detail {

struct Mapping {
    char32_t code_point;
    unsigned char byte;
};

inline constexpr Mapping kMappings[] = {
    {U'Ç', 0x80}, {U'ü', 0x81}, {U'é', 0x82}, {U'â', 0x83}, {U'ä', 0x84}, {U'à', 0x85},
    {U'ç', 0x87}, {U'ê', 0x88}, {U'ë', 0x89}, {U'è', 0x8A}, {U'ï', 0x8B}, {U'î', 0x8C},
    {U'Ä', 0x8E}, {U'É', 0x90}, {U'ô', 0x93}, {U'ö', 0x94}, {U'û', 0x96}, {U'ù', 0x97},
    {U'Ö', 0x99}, {U'Ü', 0x9A}, {U'ß', 0xE1}, {U'º', 0xA7}, {U'°', 0xF8},
};

consteval unsigned char to_byte(char32_t cp) {
    if (cp < 0x80) return static_cast<unsigned char>(cp);
    for (const Mapping& m : kMappings) {
        if (m.code_point == cp) return m.byte;
    }
    throw "character has no code page 437 mapping in this program";
}

// Number of code points in a UTF-8 literal of N bytes (N includes the terminator).
template <std::size_t N>
consteval std::size_t decoded_length(const char (&utf8)[N]) {
    std::size_t count = 0;
    for (std::size_t i = 0; i + 1 < N; ++i) {
        if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) ++count;
    }
    return count;
}

}  // namespace cp437_detail

// A fixed code page 437 text; converts to std::string (RtString) and std::string_view.
template <std::size_t N>
struct Cp437Text {
    std::array<char, N> bytes{};
    constexpr std::size_t size() const { return N; }
    constexpr std::string_view view() const { return std::string_view(bytes.data(), N); }
    operator std::string() const { return std::string(bytes.data(), N); }
};

template <std::size_t Utf8Size>
struct Utf8Literal {
    char text[Utf8Size];
    consteval Utf8Literal(const char (&s)[Utf8Size]) {
        for (std::size_t i = 0; i < Utf8Size; ++i) text[i] = s[i];
    }
};

template <Utf8Literal lit>
consteval auto cp437_convert() {
    constexpr std::size_t n = cp437_detail::decoded_length(lit.text);
    Cp437Text<n> out{};
    std::size_t o = 0;
    for (std::size_t i = 0; i + 1 < sizeof(lit.text);) {
        unsigned char b = static_cast<unsigned char>(lit.text[i]);
        char32_t cp;
        if (b < 0x80) {
            cp = b;
            i += 1;
        } else if ((b & 0xE0) == 0xC0) {
            cp = (char32_t(b & 0x1F) << 6) | (static_cast<unsigned char>(lit.text[i + 1]) & 0x3F);
            i += 2;
        } else if ((b & 0xF0) == 0xE0) {
            cp = (char32_t(b & 0x0F) << 12) |
                 (char32_t(static_cast<unsigned char>(lit.text[i + 1]) & 0x3F) << 6) |
                 (static_cast<unsigned char>(lit.text[i + 2]) & 0x3F);
            i += 3;
        } else {
            throw "four-byte UTF-8 characters have no code page 437 mapping";
        }
        out.bytes[o++] = static_cast<char>(cp437_detail::to_byte(cp));
    }
    return out;
}

// The literal "Année"_cp437.
template <Utf8Literal lit>
consteval auto operator""_cp437() {
    return cp437_convert<lit>();
}

}  // namespace ulm
