#pragma once
// HAM6 coding pixel by pixel at the least error of each pixel alone: every
// column takes the best of five codes, the dark or the bright base colour
// nearest the source (each component at the nearer of its half's two
// values), or a change of red, green or blue to that component's best value.
// Column 0 starts from the border's black. About three times greedy's cost,
// and no fringes where one component's change reaches the colour.

#include "encoder/source_errors.h"

// Codes the first `width` columns (1 to 320) of a row.
void codePixelByPixel(const RowErrors& errors, int width, CodeRow& codes, ShownRow& shown);
