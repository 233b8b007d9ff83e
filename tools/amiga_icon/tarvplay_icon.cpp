// Writes TarvPlay's Workbench icon, TarvPlay.info: a strip of film with a
// play sign, in the four pens of any Workbench.
//
//   tarvplay_icon OUTPUT.info

#include "tool_icon.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

using amiga_icon::IconPicture;

// 48 x 21 hires pixels, which show twice as tall as wide on a Workbench
// screen: the play sign is drawn twice as wide as high for it.
const IconPicture tarvPlayPicture{{
    "111111111111111111111111111111111111111111111111",
    "112222111122221111222211112222111122221111222211",
    "111111111111111111111111111111111111111111111111",
    "113333333333333333333333333333333333333333333311",
    "113333333333332233333333333333333333333333333311",
    "113333333333332222233333333333333333333333333311",
    "113333333333332222222233333333333333333333333311",
    "113333333333332222222222233333333333333333333311",
    "113333333333332222222222222233333333333333333311",
    "113333333333332222222222222222233333333333333311",
    "113333333333332222222222222222222233333333333311",
    "113333333333332222222222222222233333333333333311",
    "113333333333332222222222222233333333333333333311",
    "113333333333332222222222233333333333333333333311",
    "113333333333332222222233333333333333333333333311",
    "113333333333332222233333333333333333333333333311",
    "113333333333332233333333333333333333333333333311",
    "113333333333333333333333333333333333333333333311",
    "111111111111111111111111111111111111111111111111",
    "112222111122221111222211112222111122221111222211",
    "111111111111111111111111111111111111111111111111",
}};

// The Shell's own default, which TarvPlay is written for.
constexpr std::int32_t stackBytes = 4096;

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: tarvplay_icon OUTPUT.info\n");
        return 2;
    }
    std::vector<std::uint8_t> bytes = amiga_icon::toolIconFile(tarvPlayPicture, stackBytes);
    std::FILE* file = std::fopen(argv[1], "wb");
    bool written = file && std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file && std::fclose(file) != 0) written = false;
    if (written) return 0;
    std::fprintf(stderr, "tarvplay_icon: cannot write %s: %s\n", argv[1], std::strerror(errno));
    std::remove(argv[1]);
    return 1;
}
