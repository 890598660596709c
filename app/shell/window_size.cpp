#include "app/shell/window_size.h"

namespace morvane {

WindowSizes window_sizes_for(const QRect& available)
{
    // An unknown screen (no area at all) keeps the preferred sizes.
    if (available.isEmpty()) {
        return {PREFERRED_WINDOW_SIZE, PREFERRED_MINIMUM_WINDOW_SIZE};
    }
    const QSize room = (available.size() - WINDOW_FRAME_ALLOWANCE).expandedTo(QSize(1, 1));
    return {PREFERRED_WINDOW_SIZE.boundedTo(room), PREFERRED_MINIMUM_WINDOW_SIZE.boundedTo(room)};
}

} // namespace morvane
