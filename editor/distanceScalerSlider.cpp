/*
 * Calls the owner's gesture-end callback, if one is set.
 */
#include "editor/distanceScalerSlider.h"

void distanceScalerSlider::stoppedDragging()
{
    if (onGestureEnding != nullptr)
        onGestureEnding();
}
