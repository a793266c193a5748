// The window icon's images as pixels, made at build time from the installed
// icon images (packaging/icons) by the build step in icon_pixels.cpp.
#pragma once

#include <cstdint>
#include <span>

namespace corvatel::ui {

struct IconPixels {
    int size;                   // width and height
    const std::uint32_t* argb;  // size * size pixels 0xAARRGGBB, row by row from the top
};

extern const std::span<const IconPixels> kIconPixels;

}  // namespace corvatel::ui
