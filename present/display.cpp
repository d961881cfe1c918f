// The window thread's side of presentation that needs no window: the display-mode cycle, when
// to redraw, and where a frame goes in a window of a given size.
#include <algorithm>

#include "present/present.h"

namespace ulm {

void request_next_display_mode(PresentState& p) {
    const DisplayMode request = p.mode_request.load(std::memory_order_acquire);
    const DisplayMode shown = p.display_mode.load(std::memory_order_acquire);
    const DisplayMode current = request != kNoModeRequest ? request : shown;
    const bool smooth = p.smooth_scaling.load(std::memory_order_acquire);
    // 0 windowed, 1/2 stretched nearest/linear, 3/4 preserved aspect nearest/linear.
    int combination = current == DisplayMode::Windowed              ? 0
                      : current == DisplayMode::FullScreenStretched ? 1 + (smooth ? 1 : 0)
                                                                    : 3 + (smooth ? 1 : 0);
    combination = (combination + 1) % 5;
    const DisplayMode mode = combination == 0   ? DisplayMode::Windowed
                             : combination <= 2 ? DisplayMode::FullScreenStretched
                                                : DisplayMode::FullScreenAspect;
    p.smooth_scaling.store(combination == 2 || combination == 4, std::memory_order_release);
    // Back to the mode on show: a request still pending from a quicker press is dropped.
    p.mode_request.store(mode != shown ? mode : kNoModeRequest, std::memory_order_release);
    p.force_rebuild.store(true, std::memory_order_release);
}

// Redrawing an unchanged picture would cost the idle process a quarter of a core under a
// software renderer, for nothing visible; the window system asks for the redraws it needs
// itself (an expose).
bool redraw_needed(PresentState& p, bool suspended, bool window_resized) {
    if (p.mode_request.load(std::memory_order_acquire) != kNoModeRequest || window_resized) {
        return true;
    }
    if (p.unswapped_picture && !suspended) return true;
    return p.frames.newer_frame_ready();
}

bool finish_presentation(PresentState& p, bool suspended) {
    p.unswapped_picture = suspended;
    return !suspended;
}

DestinationRect destination_rectangle(std::int32_t ww, std::int32_t wh, std::int32_t fw,
                                      std::int32_t fh, DisplayMode display_mode,
                                      bool smooth_scaling) {
    DestinationRect r;
    const bool scaling = display_mode == DisplayMode::FullScreenStretched ||
                         display_mode == DisplayMode::FullScreenAspect;
    const bool aspect = display_mode == DisplayMode::FullScreenAspect;
    r.right = fw - 1;
    r.bottom = fh - 1;
    // A window without area (minimised) or an empty frame: show the page unscaled.
    if ((ww == fw && wh == fh) || ww <= 0 || wh <= 0 || fw <= 0 || fh <= 0) return r;
    r.linear = scaling && smooth_scaling;

    const float window_ratio = static_cast<float>(ww) / static_cast<float>(wh);
    const float frame_ratio = static_cast<float>(fw) / static_cast<float>(fh);
    if (!scaling) {
        r.linear = false;
    } else if (aspect && window_ratio != frame_ratio) {
        // The page fills the window along one axis and is centred along the other, where `used`
        // window pixels of `side` show it.
        auto centre = [](std::int32_t side, float used, std::int32_t& first, std::int32_t& last) {
            const std::int32_t u = static_cast<std::int32_t>(used);
            first = side / 2 - u / 2;
            last = first + u - 1;
        };
        if (window_ratio > frame_ratio) {
            centre(ww, frame_ratio * static_cast<float>(wh), r.left, r.right);
            r.top = 0;
            r.bottom = wh - 1;
            r.bars = DestinationRect::Bars::LeftAndRight;
        } else {
            centre(wh, static_cast<float>(ww) / frame_ratio, r.top, r.bottom);
            r.left = 0;
            r.right = ww - 1;
            r.bars = DestinationRect::Bars::AboveAndBelow;
        }
    } else {
        r.right = ww - 1;
        r.bottom = wh - 1;
    }
    r.scale_x = static_cast<float>(r.right - r.left + 1) / static_cast<float>(fw);
    r.scale_y = static_cast<float>(r.bottom - r.top + 1) / static_cast<float>(fh);
    return r;
}

std::int32_t next_power_of_two(std::int32_t n) {
    std::int32_t p = 1;
    while (p < n && p < (1 << 30)) p <<= 1;
    return p;
}

PaddedPixels pad_to_power_of_two(const std::uint32_t* pixels, std::int32_t width,
                                 std::int32_t height) {
    PaddedPixels out;
    // A side above 2^30 has no power of two to widen to within the integer: nothing to upload.
    constexpr std::int32_t kLargestSide = 1 << 30;
    if (width <= 0 || height <= 0 || width > kLargestSide || height > kLargestSide) return out;
    out.width = next_power_of_two(width);
    out.height = next_power_of_two(height);
    const std::size_t tw = static_cast<std::size_t>(out.width);
    out.pixels.assign(tw * static_cast<std::size_t>(out.height), 0);
    for (std::int32_t y = 0; y < height; ++y) {
        const std::uint32_t* src = pixels + static_cast<std::size_t>(y) * width;
        std::uint32_t* dst = out.pixels.data() + static_cast<std::size_t>(y) * tw;
        std::copy(src, src + width, dst);
        if (width < out.width) dst[width] = src[width - 1];
    }
    if (height < out.height) {
        const std::uint32_t* last = out.pixels.data() + static_cast<std::size_t>(height - 1) * tw;
        std::copy(last, last + tw, out.pixels.data() + static_cast<std::size_t>(height) * tw);
    }
    return out;
}

}  // namespace ulm
