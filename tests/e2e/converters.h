#pragma once

namespace testsupport {
// Both converters, for the tests that hold for each: the program and the
// answers it takes after the output path.

struct Converter {
    const char* program;
    const char* lastAnswers;
};

inline constexpr Converter converters[] = {
    {TARVCONV_PATH, "y\n"},  // the dithering question
    {TARVCONV101_PATH, ""},
};

}  // namespace testsupport
