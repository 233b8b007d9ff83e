#pragma once
// What the tests of revision 1.01 add to the shared movie fixture.

#include "encoder/picture.h"
#include "support/movie_fixture.h"
#include "support/program_run.h"

#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// Random pixels whose 5-bit components are all even: no rounding applies.
Picture evenPicture(int height, unsigned seed);
Components truncatedPicture(const Picture& picture);

// Random bytes.
Bytes noise(std::size_t n, unsigned seed);

// ASCII letters in small letters, or in capitals.
std::string lowerCase(std::string text);
std::string upperCase(std::string text);

}  // namespace testsupport
