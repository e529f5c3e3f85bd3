#pragma once

// A processor and its window, driven as a host and a user drive them:
// parameters set through the host's side, clicks delivered through the
// message loop, snapshots of what the window paints.

#include "tests/support/GuiTestSupport.h"

#include "editor/PluginEditor.h"

#include <functional>
#include <memory>

namespace qev::test
{
    class EditorFixture : public ::testing::Test
    {
    protected:
        void TearDown() override;

        /** Sets a parameter in its own units, as a host does. */
        void setParameter (const char* id, float value);
        float parameter (const char* id) const;

        /** Opens the window as a host does (through the processor). */
        VstpluginAudioProcessorEditor& open();

        /** Opens the window as a Linux VST3 host does: on a thread of the
            host's that holds the message manager's lock, while the message
            thread waits, so that the attachments hand their controls their
            first values later, from the message thread. With `probeFirst`
            a window is made and dropped there first, as a JUCE host's
            hasEditor() does. `whileBuilt` runs on that thread, under the
            lock, right after the window is made: before any message. */
        VstpluginAudioProcessorEditor& openOnHostThread (
                bool probeFirst = false, const std::function<void (VstpluginAudioProcessorEditor&)>& whileBuilt = {});

        /** Closes the window as a host does: the processor lets it go, then it
            is destroyed. */
        void close();

        /** A user's click: delivered through the message loop, with the
            button's toggling and radio group as the framework applies them. */
        void click (juce::Button& button);

        /** What the window paints (without OpenGL content). */
        juce::Image snapshot() const;

        std::unique_ptr<VstpluginAudioProcessor> processor = std::make_unique<VstpluginAudioProcessor>();
        std::unique_ptr<VstpluginAudioProcessorEditor> editor;
    };

    /** A short name of a size mode for messages and file names. */
    const char* modeName (layout::SizeMode mode);
}
