/*
 * Computes first window frames from a screen's free area. The main window gets 55% of the width
 * and 92% of the height at the top-left corner. The side frame is sized to the room right of it
 * and slid left until it fits on screen. Each size is clamped: at least the minimum, but never
 * more than the available size.
 */
#include "app/WindowPlacement.h"

#include <algorithm>

QRect FirstMainWindowFrame(const QRect& available, const QSize& minimum) {
    // For example, 1920 free pixels give 1056, and an 800-pixel minimum on a 1000-pixel screen
    // gives 800.
    const int width = std::min(available.width(),
                               std::max(minimum.width(), available.width() * 55 / 100));
    const int height = std::min(available.height(),
                                std::max(minimum.height(), available.height() * 92 / 100));
    return {available.topLeft(), QSize(width, height)};
}

QRect FrameBeside(const QRect& available, const QRect& mainFrame, const QSize& preferred,
                  const QSize& minimum) {
    // QRect::right() is inclusive, so this counts the columns after the main frame's last one.
    const int room = available.right() - mainFrame.right();
    const int width = std::min(available.width(),
                               std::max(minimum.width(), std::min(preferred.width(), room)));
    // Right of the main window, pushed back onto the screen when too wide.
    const int left = std::max(available.left(), std::min(mainFrame.right() + 1,
                                                         available.right() + 1 - width));
    const int height = std::min(available.height(),
                                std::max(minimum.height(), mainFrame.height()));
    const int top = std::max(available.top(), std::min(mainFrame.top(),
                                                       available.bottom() + 1 - height));
    return {left, top, width, height};
}
