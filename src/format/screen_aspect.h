#pragma once
// The screens a Tarvex file is made for. The file does not say which: lores
// pixels on a 4:3 screen are not square, 320 x 200 fills an NTSC screen and
// 320 x 256 a PAL one, and whoever makes or shows a file names the screen.

#include <optional>
#include <string_view>

enum class Aspect { ntsc, pal, square };

// Most Amigas are PAL machines.
inline constexpr Aspect defaultAspect = Aspect::pal;

// Width over height of one lores pixel as the screen shows it.
constexpr double pixelAspect(Aspect aspect)
{
    switch (aspect) {
    case Aspect::ntsc: return (4.0 / 3) / (320.0 / 200);
    case Aspect::pal: return (4.0 / 3) / (320.0 / 256);
    case Aspect::square: break;
    }
    return 1;
}

// "ntsc", "pal" or "square"; nothing for any other name.
constexpr std::optional<Aspect> aspectNamed(std::string_view name)
{
    if (name == "ntsc") return Aspect::ntsc;
    if (name == "pal") return Aspect::pal;
    if (name == "square") return Aspect::square;
    return std::nullopt;
}
