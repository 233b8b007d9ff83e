#include "support/screenshot.h"

#include "support/program_run.h"

#include <cctype>

namespace testsupport {

// The next number of the header, past blanks and comment lines.
static int ppmNumber(const Bytes& bytes, std::size_t& at)
{
    while (at < bytes.size() && (std::isspace(bytes[at]) || bytes[at] == '#')) {
        if (bytes[at] == '#')
            while (at < bytes.size() && bytes[at] != '\n') ++at;
        else
            ++at;
    }
    int value = 0;
    while (at < bytes.size() && std::isdigit(bytes[at])) value = 10 * value + (bytes[at++] - '0');
    return value;
}

Screenshot readPpm(const std::string& path)
{
    Bytes bytes = readFileBytes(path);
    if (bytes.size() < 2 || bytes[0] != 'P' || bytes[1] != '6') return Screenshot{};
    std::size_t at = 2;
    Screenshot shot;
    shot.width = ppmNumber(bytes, at);
    shot.height = ppmNumber(bytes, at);
    if (ppmNumber(bytes, at) != 255 || bytes.size() != at + 1 + 3u * shot.width * shot.height) return Screenshot{};
    shot.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(at + 1), bytes.end());
    return shot;
}

}  // namespace testsupport
