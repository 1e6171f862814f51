#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace kelvo::test {

/// Red, green, blue and alpha of a pixel, 0..255 each.
using Rgba = std::array<std::uint8_t, 4>;

/// The expected 16 x 16 gauge picture of a level 0..10, as written in
/// tests/fixtures/gauge-pictures.txt: 16 rows of 16 characters, one a pixel.
const std::vector<std::string>& gaugePicture(int level);

/// The colour the pictures give a character: '#' black, '-' unlit, 'R', 'Y', 'G'.
Rgba gaugeColour(char pixel);

} // namespace kelvo::test
