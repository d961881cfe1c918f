// make_icons PICTURE OUTDIR: the application icons, cut from a picture of the dial.
//
// PICTURE is a 640 x 480 page as `ulmclock-cli picture --no-prompt` writes it. The dial is the
// disc of radius 226 around (320, 240): the ring of radius 210 and the hour labels on it. The
// disc becomes an opaque round icon on a transparent square, written as OUTDIR/NxN.png for each
// hicolor size. Scaling averages whole areas in linear light, so that the one-pixel hands and
// spokes fade evenly instead of vanishing or flickering between sizes.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr double kCentreX = 320, kCentreY = 240;
constexpr double kRadius = 226;
constexpr int kSizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

double to_linear(double c) {
    return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}
double to_srgb(double c) {
    return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1.0 / 2.4) - 0.055;
}

// Premultiplied linear RGBA, row by row.
struct Image {
    int width = 0, height = 0;
    std::vector<double> rgba;
    double* at(int x, int y) { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
};

// Fraction of the pixel (x, y) inside the disc, from 8 x 8 samples.
double disc_coverage(int x, int y, double cx, double cy, double r) {
    int inside = 0;
    for (int sy = 0; sy < 8; ++sy) {
        for (int sx = 0; sx < 8; ++sx) {
            const double dx = x + (sx + 0.5) / 8 - cx, dy = y + (sy + 0.5) / 8 - cy;
            if (dx * dx + dy * dy <= r * r) ++inside;
        }
    }
    return inside / 64.0;
}

// Area-weighted resampling of one axis: out[i] averages the source interval [i*f, (i+1)*f).
Image resample(Image& src, int out_width, int out_height) {
    Image out;
    out.width = out_width;
    out.height = out_height;
    out.rgba.assign(static_cast<std::size_t>(out_width) * out_height * 4, 0.0);
    const double fx = static_cast<double>(src.width) / out_width;
    const double fy = static_cast<double>(src.height) / out_height;
    for (int oy = 0; oy < out_height; ++oy) {
        for (int ox = 0; ox < out_width; ++ox) {
            double* o = out.at(ox, oy);
            const double x0 = ox * fx, x1 = (ox + 1) * fx, y0 = oy * fy, y1 = (oy + 1) * fy;
            for (int y = static_cast<int>(y0); y < src.height && y < y1; ++y) {
                const double wy = std::min<double>(y + 1, y1) - std::max<double>(y, y0);
                for (int x = static_cast<int>(x0); x < src.width && x < x1; ++x) {
                    const double w = wy * (std::min<double>(x + 1, x1) - std::max<double>(x, x0));
                    const double* s = src.at(x, y);
                    for (int c = 0; c < 4; ++c) o[c] += w * s[c];
                }
            }
            for (int c = 0; c < 4; ++c) o[c] /= fx * fy;
        }
    }
    return out;
}

bool write_png(Image& image, const std::string& path) {
    std::vector<png_byte> bytes(static_cast<std::size_t>(image.width) * image.height * 4);
    for (int y = 0; y < image.height; ++y) {
        for (int x = 0; x < image.width; ++x) {
            const double* p = image.at(x, y);
            png_byte* b = &bytes[(static_cast<std::size_t>(y) * image.width + x) * 4];
            const double a = std::min(1.0, p[3]);
            for (int c = 0; c < 3; ++c) {
                const double linear = a > 0 ? std::min(1.0, p[c] / p[3]) : 0.0;
                b[c] = static_cast<png_byte>(std::lround(to_srgb(linear) * 255));
            }
            b[3] = static_cast<png_byte>(std::lround(a * 255));
        }
    }
    png_image out{};
    out.version = PNG_IMAGE_VERSION;
    out.width = image.width;
    out.height = image.height;
    out.format = PNG_FORMAT_RGBA;
    return png_image_write_to_file(&out, path.c_str(), 0, bytes.data(), 0, nullptr) != 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icons PICTURE.png OUTDIR\n");
        return 2;
    }
    png_image in{};
    in.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&in, argv[1])) {
        std::fprintf(stderr, "make_icons: %s: %s\n", argv[1], in.message);
        return 1;
    }
    in.format = PNG_FORMAT_RGB;
    std::vector<png_byte> rgb(PNG_IMAGE_SIZE(in));
    if (!png_image_finish_read(&in, nullptr, rgb.data(), 0, nullptr)) {
        std::fprintf(stderr, "make_icons: %s: %s\n", argv[1], in.message);
        return 1;
    }
    if (in.width != 640 || in.height != 480) {
        std::fprintf(stderr, "make_icons: %s is %ux%u, not a 640x480 page\n", argv[1], in.width,
                     in.height);
        return 1;
    }

    // The disc's bounding square, premultiplied by its coverage.
    const int side = static_cast<int>(2 * kRadius);
    const int left = static_cast<int>(kCentreX - kRadius),
              top = static_cast<int>(kCentreY - kRadius);
    Image dial;
    dial.width = dial.height = side;
    dial.rgba.resize(static_cast<std::size_t>(side) * side * 4);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const png_byte* s = &rgb[(static_cast<std::size_t>(top + y) * in.width + left + x) * 3];
            const double a = disc_coverage(x, y, kRadius, kRadius, kRadius);
            double* d = dial.at(x, y);
            for (int c = 0; c < 3; ++c) d[c] = a * to_linear(s[c] / 255.0);
            d[3] = a;
        }
    }

    for (int size : kSizes) {
        Image icon = resample(dial, size, size);
        const std::string path =
            std::string(argv[2]) + "/" + std::to_string(size) + "x" + std::to_string(size) + ".png";
        if (!write_png(icon, path)) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
