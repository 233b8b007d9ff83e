#include "expected_output.h"

#include "encoder/picture.h"

#include <random>
#include <utility>

namespace testsupport {

Picture evenPicture(int height, unsigned seed)
{
    std::mt19937 random(seed);
    Picture picture(static_cast<std::size_t>(rowPixels * height));
    for (std::uint16_t& word : picture) word = static_cast<std::uint16_t>(random() & 0x7FFF & ~0x0421u);
    return picture;
}

// RGB555 word to its three 4-bit components, each dropping its lowest bit.
static Rgb4 truncatedComponents(std::uint16_t word)
{
    return Rgb4{static_cast<std::uint8_t>(word >> 11 & 15), static_cast<std::uint8_t>(word >> 6 & 15),
                static_cast<std::uint8_t>(word >> 1 & 15)};
}

Components truncatedPicture(const Picture& picture)
{
    Components components;
    for (std::uint16_t word : picture) components.push_back(truncatedComponents(word));
    return components;
}

Bytes noise(std::size_t n, unsigned seed)
{
    std::mt19937 random(seed);
    Bytes bytes(n);
    for (std::uint8_t& byte : bytes) byte = static_cast<std::uint8_t>(random());
    return bytes;
}

static std::string shiftCase(std::string text, char from, char to)
{
    for (char& c : text)
        if (c >= from && c <= from + 25) c = static_cast<char>(c - from + to);
    return text;
}

std::string lowerCase(std::string text) { return shiftCase(std::move(text), 'A', 'a'); }
std::string upperCase(std::string text) { return shiftCase(std::move(text), 'a', 'A'); }

}  // namespace testsupport
