#pragma once
// The movie's pixel words and the packer's groups of eight codes are
// little-endian in memory, whatever the host. The row passes load them with
// one memcpy, which gives the host's order, and put it right here: nothing
// on a little-endian host, a byte swap on a big-endian one. The host's order
// is a parameter so that the tests run both forms on any machine.

#include <bit>
#include <cstdint>
#include <cstring>

template <std::endian Host = std::endian::native>
constexpr std::uint16_t fromLittleEndian(std::uint16_t loaded)
{
    if constexpr (Host == std::endian::big) return static_cast<std::uint16_t>(loaded >> 8 | loaded << 8);
    return loaded;
}

template <std::endian Host = std::endian::native>
constexpr std::uint64_t fromLittleEndian(std::uint64_t loaded)
{
    if constexpr (Host == std::endian::big) return __builtin_bswap64(loaded);
    return loaded;
}

// A vector of 16-bit words, each put right as above.
template <std::endian Host = std::endian::native, class Words>
constexpr Words fromLittleEndianLanes(Words loaded)
{
    if constexpr (Host == std::endian::big) return loaded >> 8 | loaded << 8;
    return loaded;
}

// Eight bytes, byte 0 the lowest.
inline std::uint64_t loadLittleEndian64(const std::uint8_t* bytes)
{
    std::uint64_t loaded;
    std::memcpy(&loaded, bytes, sizeof loaded);
    return fromLittleEndian(loaded);
}
