/*
 * Calls the owner's gesture-end callback, if one is set.
 */
#include "editor/cartesianSlider.h"

namespace qev
{
    void cartesianSlider::stoppedDragging()
    {
        if (onGestureEnding != nullptr)
            onGestureEnding();
    }
}
