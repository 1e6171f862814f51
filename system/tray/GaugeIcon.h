#pragma once

#include <QIcon>
#include <QImage>
#include <array>

namespace kelvo {

/// Number of gauge pictures, one per level 0..10.
constexpr int gaugeLevels = 11;

/// The sides of the pictures the icon offers a tray that asks which there are
/// (the D-Bus tray sends exactly these). Trays that pick the nearest size find
/// the usual ones drawn for them. Some trays (xfce4-panel, waybar) take the
/// largest and scale it to their own size: the largest is 44, twice the common
/// 22 px slot, so that halving it is exact.
constexpr std::array<int, 5> gaugeOfferedSides = {16, 22, 24, 32, 44};

/// The gauge picture of a level 0..10 in a square of the given side: enlarged by
/// the largest whole factor that fits, one block per pixel, and centred; below
/// the picture's own 16 pixels, reduced smoothly.
QImage gaugeImage(int level, int side = 16);

/// The gauge picture of a level as an icon, drawn for whatever size is asked.
QIcon gaugeIcon(int level);

/// The icons of all levels, made on first use and kept for the program's life, so
/// switching the picture costs no drawing.
const std::array<QIcon, gaugeLevels>& gaugeIcons();

} // namespace kelvo
