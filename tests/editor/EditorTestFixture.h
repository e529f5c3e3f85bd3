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
            button's toggling and radio group as the framework applies them,
            and whatever the click posted. */
        void click (juce::Button& button);

        /** Runs the message loop until the delayed initialiser (a 100 ms
            timer) has put the scene into the open window. */
        void waitForScene();

        /** Runs the message loop until the window's reactions have run:
            nothing posted is pending and no parameter change waits for its
            reaction (a change made off the message thread, or left by a
            delivery, waits for the reaction queue's timer). Without a window,
            delivers what was posted. */
        void settle();

        /** Runs the message loop for this many more ticks of the window's
            reaction queue: for asserting that nothing more happens, a
            stretch a busy machine cannot shorten. */
        void runReactionTicks (int ticks);

        /** As runReactionTicks, for the processor's message-thread poller:
            this many more polls, with or without a window. */
        void runProcessorPolls (int polls);

        /** What the window paints (without OpenGL content). */
        juce::Image snapshot() const;

        std::unique_ptr<VstpluginAudioProcessor> processor = std::make_unique<VstpluginAudioProcessor>();
        std::unique_ptr<VstpluginAudioProcessorEditor> editor;
    };

    /** A short name of a size mode for messages and file names. */
    const char* modeName (layout::SizeMode mode);
}
