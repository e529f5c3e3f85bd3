// The host's window around a plug-in's editor, as the host's commands open it.
#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace sonarith::host
{

    /** The host's window around the plug-in's editor, at the screen's top-left
        corner; it follows the editor's size when the plug-in resizes its view.
        Closing it only hides it: the command closes the editor itself. */
    class HostWindow : public juce::DocumentWindow
    {
    public:
        explicit HostWindow (juce::AudioProcessorEditor& editor)
            : juce::DocumentWindow ("sonarith-host editor", juce::Colours::black, 0, true)
        {
            setUsingNativeTitleBar (true);
            setContentNonOwned (&editor, true);
            setTopLeftPosition (0, 0);
            setVisible (true);
        }

        void closeButtonPressed() override { setVisible (false); }
    };

} // namespace sonarith::host
