#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace qev
{
    /** Sets a parameter to a normalised value (0..1) as an edit of the
        plug-in's own, wrapped in one gesture as a host expects of it: the
        gesture begins, the value is set and the host told, the gesture ends.
        Every value the plug-in writes into a parameter goes this way (the
        window's dials brought to their ranges, the motion path, the
        write-backs of derived values). Any thread the framework lets set a
        parameter from; it allocates nothing of its own. */
    inline void writeAsGesture (juce::AudioProcessorParameter& parameter, float normalised)
    {
        parameter.beginChangeGesture();
        parameter.setValueNotifyingHost (normalised);
        parameter.endChangeGesture();
    }
}
