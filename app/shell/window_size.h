// The window's initial and minimum size: 1280 x 920 and 1120 x 780 where the screen has room, and
// never more than the screen's available area leaves beside the window frame, so a 1280 x 800 or
// 1366 x 768 screen shows the whole window (the page then scrolls).
#pragma once

#include <QRect>
#include <QSize>

namespace morvane {

inline constexpr QSize PREFERRED_WINDOW_SIZE{1280, 920};
inline constexpr QSize PREFERRED_MINIMUM_WINDOW_SIZE{1120, 780};
// Room kept for the title bar and borders the window manager adds around the window.
inline constexpr QSize WINDOW_FRAME_ALLOWANCE{16, 48};

struct WindowSizes {
    QSize initial;
    QSize minimum;
};

// The sizes of the window's contents for a screen whose available area is `available`.
WindowSizes window_sizes_for(const QRect& available);

} // namespace morvane
