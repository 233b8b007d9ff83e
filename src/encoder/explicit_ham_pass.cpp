#include "encoder/explicit_ham_pass.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

constexpr std::uint64_t never = std::numeric_limits<std::uint64_t>::max() / 4;

Rgb4 stateColour(int s)
{
    return Rgb4{static_cast<std::uint8_t>(s >> 8), static_cast<std::uint8_t>(s >> 4 & 15),
                static_cast<std::uint8_t>(s & 15)};
}

enum Way : std::uint8_t { load, setRed, setGreen, setBlue };

// The state index s = r << 8 | g << 4 | b. A change of one component keeps
// the other two, whose pair `kept` indexes where the change came from.
constexpr int strides[3] = {256, 16, 1};
int keptPair(int s, int component)
{
    int r = s >> 8, g = s >> 4 & 15, b = s & 15;
    return component == 0 ? g << 4 | b : component == 1 ? r << 4 | b : r << 4 | g;
}
int firstOfPair(int pair, int component)
{
    int high = pair >> 4, low = pair & 15;
    return component == 0 ? high << 4 | low : component == 1 ? high << 8 | low : high << 8 | low << 4;
}

// How each state of a column was reached, and from where.
struct ColumnWays {
    Way way[4096];
    int cheapest;            // the state a load comes from
    int changedFrom[3][256]; // the state a change of red, green, blue comes from, by kept pair
};

void findCheapestBefore(const std::vector<std::uint64_t>& before, ColumnWays& column)
{
    column.cheapest = static_cast<int>(std::min_element(before.begin(), before.end()) - before.begin());
    for (int c = 0; c < 3; ++c) {
        for (int pair = 0; pair < 256; ++pair) {
            int first = firstOfPair(pair, c), best = first;
            for (int v = 1; v < 16; ++v)
                if (before[first + v * strides[c]] < before[best]) best = first + v * strides[c];
            column.changedFrom[c][pair] = best;
        }
    }
}

int cameFrom(const ColumnWays& column, int s, Way way)
{
    return way == load ? column.cheapest : column.changedFrom[way - 1][keptPair(s, way - 1)];
}

}  // namespace

std::uint64_t explicitBestRow(const WidePixelErrors* errors, int width, HamCode* codes)
{
    std::vector<ColumnWays> columns(static_cast<std::size_t>(width));
    // Before column 0 the border, black: base colours load from it and a
    // change of one component starts from it, at no cost.
    std::vector<std::uint64_t> before(4096, never), cost(4096);
    before[0] = 0;
    for (int x = 0; x < width; ++x) {
        ColumnWays& column = columns[x];
        findCheapestBefore(before, column);
        const auto& e = errors[x].component;
        for (int s = 0; s < 4096; ++s) {
            Rgb4 c = stateColour(s);
            Way best = load;
            std::uint64_t bestCost = isBaseColour(c) ? before[column.cheapest] : never;
            for (Way w : {setGreen, setRed, setBlue}) {
                std::uint64_t wayCost = before[cameFrom(column, s, w)];
                if (wayCost < bestCost) best = w, bestCost = wayCost;
            }
            column.way[s] = best;
            cost[s] = std::min(never, bestCost + e[0][c.red] + e[1][c.green] + e[2][c.blue]);
        }
        std::swap(before, cost);
    }
    int state = static_cast<int>(std::min_element(before.begin(), before.end()) - before.begin());
    std::uint64_t total = before[state];
    for (int x = width - 1; x >= 0; --x) {
        Rgb4 c = stateColour(state);
        Way way = columns[x].way[state];
        static constexpr HamCode controls[3] = {hamSetRed, hamSetGreen, hamSetBlue};
        int value = way == setRed ? c.red : way == setGreen ? c.green : c.blue;
        codes[x] = way == load ? baseColourCode(c) : static_cast<HamCode>(controls[way - 1] | value);
        state = cameFrom(columns[x], state, way);
    }
    return total;
}
