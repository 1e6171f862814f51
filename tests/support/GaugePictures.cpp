/*
 * Loads the gauge pictures from the path compiled in as KELVO_GAUGE_PICTURES and hands them to
 * tests by level and by pixel character. Both lookups go through one cached Fixture, so the text
 * is parsed at the first call and the same data serves the rest of the process.
 */
#include "support/GaugePictures.h"

#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>

namespace kelvo::test {

namespace {

struct Fixture {
    std::map<char, Rgba> colours;
    std::vector<std::vector<std::string>> pictures;
};

// Reads the file once. A "level" line is followed by its 16 rows; other lines are
// colours, comments or blank. A malformed file throws, so every test using it fails.
Fixture read()
{
    std::ifstream file(KELVO_GAUGE_PICTURES);
    if (!file)
        throw std::runtime_error("cannot read " KELVO_GAUGE_PICTURES);
    Fixture fixture;
    std::string line;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        std::string keyword;
        words >> keyword;
        if (keyword == "colour") {
            char pixel = 0;
            int r = 0, g = 0, b = 0, a = 0;
            words >> pixel >> r >> g >> b >> a;
            fixture.colours[pixel] = {static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                      static_cast<std::uint8_t>(b), static_cast<std::uint8_t>(a)};
        } else if (keyword == "level") {
            int level = -1;
            words >> level;
            // A picture's index in the vector is its level, so levels must run 0, 1, 2 without
            // gaps. A bare "level" leaves -1 here and is refused.
            if (level != static_cast<int>(fixture.pictures.size()))
                throw std::runtime_error("gauge pictures out of order at: " + line);
            std::vector<std::string> rows(16);
            for (std::string& row : rows) {
                // Rows are taken raw, so blanks count as pixels and a trailing carriage return
                // would make 17.
                if (!std::getline(file, row) || row.size() != 16)
                    throw std::runtime_error("a gauge row without 16 pixels in " + line);
            }
            fixture.pictures.push_back(rows);
        }
    }
    return fixture;
}

const Fixture& fixture()
{
    // Initialised at the first call. If read() throws, it stays uninitialised and the next call
    // reads again, so the error repeats for each caller.
    static const Fixture loaded = read();
    return loaded;
}

} // namespace

const std::vector<std::string>& gaugePicture(int level)
{
    // A level of -1 becomes a huge index, which at() turns into std::out_of_range.
    return fixture().pictures.at(static_cast<size_t>(level));
}

Rgba gaugeColour(char pixel)
{
    return fixture().colours.at(pixel);
}

} // namespace kelvo::test
