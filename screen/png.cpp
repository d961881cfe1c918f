// Pages as PNG: 8-bit indexed, the page's palette entries as the PNG palette, each page pixel a
// K x K block, encoded in memory; where the bytes go is the caller's choice (write_page_png: a
// file written beside its target under a temporary name and renamed into place only when
// complete, so a failure never leaves half a picture behind). And PNG bytes in memory decoded to
// RGBA, for the window's icons.
#include <png.h>

#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "screen/screen.h"

namespace ulm {

namespace {

// Where the encoder's bytes go, and what libpng said when it gave up. libpng's default handlers
// print their own line ("libpng error: ...") on standard error; a caller reports a failure in
// its own words, so the handlers here only keep the message.
struct PngSink {
    std::vector<std::uint8_t>* bytes;
    char message[200];
};

void append_bytes(png_structp png, png_bytep data, png_size_t length) {
    auto* sink = static_cast<PngSink*>(png_get_io_ptr(png));
    sink->bytes->insert(sink->bytes->end(), data, data + length);
}

void flush_nothing(png_structp) {}

[[noreturn]] void keep_error(png_structp png, png_const_charp message) {
    auto* sink = static_cast<PngSink*>(png_get_error_ptr(png));
    std::snprintf(sink->message, sizeof sink->message, "%s", message);
    png_longjmp(png, 1);
}

void ignore_warning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp: nothing with a destructor may live in this frame between
// setjmp and the end of the writing. The rows and palette are prepared by the caller; a vector
// that grows inside append_bytes is the caller's too.
bool encode_indexed_png(PngSink& sink, std::uint32_t width, std::uint32_t height,
                        const png_color* palette, int palette_size, png_bytep* rows) {
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, keep_error, ignore_warning);
    if (png == nullptr) {
        std::snprintf(sink.message, sizeof sink.message, "out of memory");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(sink.message, sizeof sink.message, "out of memory");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &sink, append_bytes, flush_nothing);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_PLTE(png, info, palette, palette_size);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool write_all(int fd, const std::vector<std::uint8_t>& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

bool encode_page_png(const ScreenImage& page, int scale, std::vector<std::uint8_t>& bytes,
                     std::string& error) {
    if (page.pixels == nullptr || page.palette == nullptr || page.is_text || page.width == 0 ||
        page.height == 0) {
        error = "the page holds no picture";
        return false;
    }
    if (scale < 1 || scale > 16) {
        error = "the scale must be 1 to 16";
        return false;
    }
    // The palette in use: as many entries as the page's colour mask can address.
    const int colours = static_cast<int>(std::min<std::uint32_t>(page.color_mask, 255) + 1);
    std::vector<png_color> palette(colours);
    for (int i = 0; i < colours; ++i) {
        const std::uint32_t argb = page.palette[i];
        palette[i] = png_color{static_cast<png_byte>(argb >> 16), static_cast<png_byte>(argb >> 8),
                               static_cast<png_byte>(argb)};
    }
    const std::size_t out_width = static_cast<std::size_t>(page.width) * scale;
    const std::size_t out_height = static_cast<std::size_t>(page.height) * scale;
    std::vector<png_byte> image(out_width * out_height);
    for (std::size_t y = 0; y < out_height; ++y) {
        const std::uint8_t* source = page.pixels + (y / scale) * page.width;
        png_byte* row = image.data() + y * out_width;
        for (std::size_t x = 0; x < out_width; ++x) {
            row[x] = static_cast<png_byte>(source[x / scale] & page.color_mask);
        }
    }
    std::vector<png_bytep> rows(out_height);
    for (std::size_t y = 0; y < out_height; ++y) rows[y] = image.data() + y * out_width;

    bytes.clear();
    PngSink sink{&bytes, {}};
    if (!encode_indexed_png(sink, static_cast<std::uint32_t>(out_width),
                            static_cast<std::uint32_t>(out_height), palette.data(), colours,
                            rows.data())) {
        error = std::string("the picture could not be encoded: ") + sink.message;
        return false;
    }
    return true;
}

bool write_page_png(const ScreenImage& page, const std::string& path, int scale,
                    std::string& error) {
    std::vector<std::uint8_t> bytes;
    if (!encode_page_png(page, scale, bytes, error)) return false;

    // A temporary file in the target's folder, so that the rename stays on one file system.
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0) {
        error = "cannot write " + path + ": " + std::strerror(errno);
        return false;
    }
    bool ok = write_all(fd, bytes);
    int saved = errno;
    // mkstemp creates the file 0600; a picture is an ordinary file for everyone to read.
    const mode_t mask = umask(0);
    umask(mask);
    fchmod(fd, 0666 & ~mask);
    if (::close(fd) != 0 && ok) {
        ok = false;
        saved = errno;
    }
    if (ok && std::rename(temp.c_str(), path.c_str()) != 0) {
        ok = false;
        saved = errno;
    }
    if (!ok) {
        unlink(temp.c_str());
        error = "cannot write " + path + ": " + std::strerror(saved);
    }
    return ok;
}

bool decode_png_rgba(const unsigned char* bytes, std::size_t size, RgbaPicture& picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes, size)) return false;
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> rgba(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
        png_image_free(&image);
        return false;
    }
    picture.width = image.width;
    picture.height = image.height;
    picture.rgba = std::move(rgba);
    return true;
}

}  // namespace ulm
