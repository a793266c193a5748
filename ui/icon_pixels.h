// The window icon's images as pixels, made at build time from the installed
// icon images (packaging/icons) by the build step in icon_pixels.cpp.
#pragma once

#include <cstdint>
#include <span>

namespace corvatel::ui {

struct IconPixels {
    int size;  // width and height
    // size * size pixels 0xAARRGGBB, the colours premultiplied by alpha, row by
    // row from the top
    const std::uint32_t* argb;
};

extern const std::span<const IconPixels> kIconPixels;

}  // namespace corvatel::ui
