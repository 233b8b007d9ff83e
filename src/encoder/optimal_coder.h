#pragma once
// The row-optimal HAM6 coder: of all code sequences of a row, one whose
// shown colours have the least total error. The display shows the border
// colour, black, left of column 0, so column 0 may load a base colour or
// change one component of black.
//
// A dynamic programme over the 4096 shown colours, without visiting them.
// The cost of showing (r, g, b) at column x splits as
//     E_R[r] + E_G[g] + E_B[b] + min(A_R[g][b], A_G[r][b], A_B[r][g], P)
// where A_R[g][b] is the least cost at column x - 1 of any state (., g, b)
// (set red), likewise A_G and A_B, and P the least cost of all when
// (r, g, b) is a base colour (load it). Column x's own tables follow from
// column x - 1's by six min-plus products of a component's 16 errors with
// a 16 x 16 table, two per table:
//     new A_R[g][b] = E_G[g] + E_B[b] + min(A_R[g][b] + min_r E_R[r],
//                     min_r (E_R[r] + A_G[r][b]), min_r (E_R[r] + A_B[r][g]), base)
// and so on, about 16 x 256 operations a column. Costs are 16-bit: each
// column's tables are kept less the least cost of the column before, so a
// table holds at most three columns' errors (any state is three changes
// from the cheapest one), below 3 x 2^14, and no sum of the step overflows.
// Column 0's and column 1's tables still hold unreachable states, kept at
// 0xFFFF by saturating sums and left there. The row's total is the sum of
// the least costs taken off.
//
// The codes come from a trace back through the tables, which are kept for
// every column (1.5 KiB each): from a cheapest state of the last column,
// each column's way in is found again from the tables before it. In a run
// of equal pixels the tables soon repeat from column to column; they are
// computed and kept once for the run.

#include "encoder/source_errors.h"

#include <array>
#include <memory>

// The least costs after one column.
struct StateTables {
    alignas(32) std::uint16_t overRed[16][16];    // [g][b]: the least over r of (r, g, b)
    alignas(32) std::uint16_t overGreen[16][16];  // [r][b]
    alignas(32) std::uint16_t overBlue[16][16];   // [r][g]
    std::uint16_t least;                          // the least of all
};

inline constexpr std::uint16_t unreachable = 0xFFFF;

// The forward pass's steps: the same sums in AVX2 instructions, or in the
// compiler's vectors for any processor. AVX2 only where fastestKernel()
// gives it; a build for another processor takes the portable steps for both.
enum class OptimalKernel { portable, avx2 };

// AVX2 where the processor has it.
OptimalKernel fastestKernel();

class OptimalCoder {
public:
    explicit OptimalCoder(OptimalKernel kernel = fastestKernel());

    // The forward pass over the first `width` columns (1 to 320): returns the
    // least total error of the row and keeps the tables.
    std::uint32_t forwardPass(const RowErrors& errors, int width);
    // After forwardPass on the same errors and width: the codes of a
    // sequence with that total, and what the display shows.
    void traceBack(const RowErrors& errors, int width, CodeRow& codes, ShownRow& shown) const;

    // Both passes, and their total. A row that is base colours only (the
    // black bars around a picture) needs neither: it loads each pixel's own,
    // at no error, as the trace would.
    std::uint32_t codeRow(const RowErrors& errors, int width, CodeRow& codes, ShownRow& shown);

    // Of the row last coded, the columns whose tables repeated those of the
    // column before (0 for a row that needed no pass).
    int sharedColumns() const { return sharedColumns_; }

private:
    OptimalKernel kernel_;
    std::unique_ptr<StateTables[]> storage_;  // room for every column's tables
    // Each column's tables: its own in storage_, or those of the column
    // before, which they repeat.
    std::array<const StateTables*, rowPixels> tables_{};
    int sharedColumns_ = 0;

    const StateTables& tablesBefore(int x) const;
    Rgb4 cheapestState(const RowErrors& errors, int x) const;
    bool repeatsTheStepAfter(int x, int width, Rgb4 state, const ShownRow& shown) const;
};
