#pragma once

#include <QIcon>
#include <QImage>
#include <array>

namespace kelvo {

/// Number of gauge pictures, one per level 0..10.
constexpr int gaugeLevels = 11;

/// The 16 x 16 gauge picture of a level 0..10.
QImage gaugeImage(int level);

/// The gauge picture of a level as an icon that stays sharp at any size: it is
/// enlarged by the largest whole factor that fits, one block per pixel, and centred.
QIcon gaugeIcon(int level);

/// The icons of all levels, made on first use and kept for the program's life, so
/// switching the picture costs no drawing.
const std::array<QIcon, gaugeLevels>& gaugeIcons();

} // namespace kelvo
