/*
 * Decodes an 8-bit palette PNG through libpng's C interface. read_indexed_png opens the file and
 * provides room for the row pointers, then decode reads the header, palette and pixels into the
 * IndexedPicture. libpng reports errors by longjmp back to decode's setjmp, which frees libpng's
 * state and returns a message. The caller closes the file on both paths.
 */
#include "png_read.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>

namespace ulm::testing {

namespace {

// Nothing with a destructor lives in this frame across setjmp (libpng reports by longjmp).
bool decode(std::FILE* file, IndexedPicture* out, png_bytep* rows_out[], png_bytep image_out[],
            const char** error) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        *error = "out of memory";
        return false;
    }
    // Any libpng error after this point jumps back here with setjmp returning nonzero; out may
    // then hold a partly filled header or pixels.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        *error = "not a readable PNG";
        return false;
    }
    png_init_io(png, file);
    png_read_info(png, info);
    out->width = png_get_image_width(png, info);
    out->height = png_get_image_height(png, info);
    out->bit_depth = png_get_bit_depth(png, info);
    out->color_type = png_get_color_type(png, info);
    // Heights above 8192 are refused before any row pointer is written, since the caller's row
    // array has 8192 entries.
    if (out->height > 8192) {
        png_destroy_read_struct(&png, &info, nullptr);
        *error = "too many rows";
        return false;
    }
    // No transformations are requested, so only this format decodes to exactly one byte per pixel.
    if (out->color_type != PNG_COLOR_TYPE_PALETTE || out->bit_depth != 8) {
        png_destroy_read_struct(&png, &info, nullptr);
        *error = "not an 8-bit indexed PNG";
        return false;
    }
    png_colorp colours = nullptr;
    int count = 0;
    png_get_PLTE(png, info, &colours, &count);
    out->palette.resize(count);
    for (int i = 0; i < count; ++i) {
        // Colours are packed as 0xFFRRGGBB with full alpha.
        out->palette[i] =
            0xFF000000u | (colours[i].red << 16) | (colours[i].green << 8) | colours[i].blue;
    }
    // The row pointers point into out->pixels, so png_read_image writes the indices straight into
    // place.
    out->pixels.resize(static_cast<std::size_t>(out->width) * out->height);
    *image_out = out->pixels.data();
    for (std::uint32_t y = 0; y < out->height; ++y) {
        (*rows_out)[y] = out->pixels.data() + static_cast<std::size_t>(y) * out->width;
    }
    png_read_image(png, *rows_out);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

}  // namespace

bool read_indexed_png(const std::string& path, IndexedPicture& out, std::string& error) {
    std::FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) {
        error = "cannot open " + path;
        return false;
    }
    // Row pointers for up to 8192 rows, prepared before libpng may longjmp.
    std::vector<png_bytep> rows(8192);
    png_bytep* rows_ptr = rows.data();
    png_bytep image = nullptr;
    const char* message = nullptr;
    const bool ok = decode(file, &out, &rows_ptr, &image, &message);
    std::fclose(file);
    // message points at a string literal, so it stays valid after decode has returned.
    if (!ok) error = message;
    return ok;
}

}  // namespace ulm::testing
