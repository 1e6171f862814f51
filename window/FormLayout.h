#pragma once

#include <QRect>

namespace kelvo::layout {

// The window as it has always been laid out: client area 383 x 123 with its
// top-left corner 3 + 19 pixels inside the window at 440, 329, on screen.
constexpr QPoint windowPosition{440, 329};
constexpr int frameWidth = 3;
constexpr int captionHeight = 18;
constexpr QRect captionBar{frameWidth, frameWidth, 383, captionHeight};
constexpr QRect clientArea{frameWidth, frameWidth + captionHeight + 1, 383, 123};
constexpr QSize windowSize{clientArea.width() + 2 * frameWidth,
                           clientArea.bottom() + 1 + frameWidth};

// Controls, relative to the client area.
constexpr QRect lmdLabel1{1, -1, 165, 23};
constexpr QRect sysRes{0, 20, 305, 21};
constexpr QRect lmdLabel2{1, 39, 144, 23};
constexpr QRect useRes{0, 60, 305, 21};
constexpr QRect lmdLabel3{1, 79, 139, 23};
constexpr QRect gdiRes{0, 100, 305, 21};
constexpr QRect listBox1{320, 0, 49, 69};
constexpr QRect sbOk{320, 68, 25, 25};
constexpr QRect sbCancel{344, 68, 25, 25};
constexpr QRect bbAlarm{307, 72, 75, 25};
constexpr QRect bbOk{307, 96, 75, 25};

constexpr int listItemHeight = 13;

} // namespace kelvo::layout
