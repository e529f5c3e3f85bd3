// The plug-in's window as a Linux host opens it, and what a host or a
// validator does around it: random values from another thread while it is
// open, a state restore on the message thread, cycles of opening and closing.
#pragma once

#include "HostCommands.h"
#include "core/EditorCycles.h"
#include "core/WritePacer.h"

#include <atomic>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace sonarith::host
{

    // Runs the host's messages (and so the plug-in's window, whose run loop is
    // the host's) for `minimumMs` (the host's own pause), then on until the
    // editor's size has held still over `stillTicks` of the plug-in's own
    // ticks, or 30 seconds have passed. A tick is a frame the plug-in showed
    // with OpenGL together with a run of the host's loop that found the
    // plug-in's messages (its timers' among them) waiting: its clock, which a
    // busy machine slows along with the work the window still has to do.
    // Without OpenGL in the process, runs of the loop that found messages
    // alone.
    void settle (juce::Component& editor, int minimumMs, int stillTicks = 10);

    // The plug-in's window opened as a Linux host opens it. The view is made
    // on the host's thread, which is not the plug-in's message thread until
    // the view is attached, after a hasEditor() probe (which makes a view and
    // drops it again) or without one, and is shown in a host window whose run
    // loop the view joins. The destructor closes it once the view's size has
    // held still: JUCE 7.0.5's hosting posts a message for each resize of the
    // plug-in's X window that must run while the view exists.
    //
    // A busy host may take a while between making the view and attaching it
    // (`attachDelayMs`, during which it runs no messages). A random writer
    // given here keeps the clock's pace while the view is made and attached
    // (the host's thread runs no messages meanwhile). The view's moves
    // and resizes are counted when they come from another thread: a plug-in
    // may call its frame only on the host's thread, and JUCE's host changes
    // its components there without a lock, so such a call races with the
    // host's own work on the same components (whose listener lists it
    // corrupts).
    class RandomWriter;

    class OpenWindow
    {
    public:
        OpenWindow (juce::AudioPluginInstance& instance, bool probeFirst, int attachDelayMs = 0,
                    RandomWriter* writer = nullptr);
        ~OpenWindow();

        // Null when the plug-in made no editor.
        juce::AudioProcessorEditor* editor() const noexcept { return view.get(); }

        // Moves and resizes of the view made off the host's message thread so far.
        int movesOffHostThread() const noexcept { return offThread.moves.load(); }

    private:
        struct OffThreadMoves : juce::ComponentListener
        {
            void componentMovedOrResized (juce::Component&, bool, bool) override;
            std::atomic<int> moves { 0 };
        };

        OffThreadMoves offThread;
        std::unique_ptr<juce::AudioProcessorEditor> view;
        std::unique_ptr<juce::DocumentWindow> window;
    };

    // Fails with a message when the plug-in moved or resized an open window's
    // view from a thread other than the host's.
    bool checkHostThreadMoves (const OpenWindow& window, std::string& error);

    // While it lives, a thread of its own sets every parameter to a random
    // value every 10 ms, as the validator's editor automation does, but never
    // more than one round ahead of the host's message thread (WritePacer.h).
    class RandomWriter
    {
    public:
        RandomWriter (juce::AudioPluginInstance& instance, std::uint32_t seed);
        ~RandomWriter();

        // While one lives, the writer keeps the 10 ms pace alone: the host's
        // thread runs no messages then on purpose.
        class ClockPaced
        {
        public:
            explicit ClockPaced (RandomWriter* writer);
            ~ClockPaced();

        private:
            RandomWriter* const writer;
        };

    private:
        // Shared with the messages the writer posts, which may run after it has gone.
        const std::shared_ptr<WritePacer> pacer;
        std::thread thread;
    };

    // Every parameter at a random value, set on this thread as a host does.
    void setRandomValues (juce::AudioPluginInstance& instance, std::uint32_t seed);

    // The saved parameters as (id, value as written) pairs, in saved order.
    using SavedValues = std::vector<std::pair<std::string, std::string>>;
    SavedValues savedValues (juce::AudioPluginInstance& instance);

    // Restores a state as getStateInformation gave it, on the host's message
    // thread, as a host recalls a project.
    void restoreState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& saved);

    // One cycle (EditorCycles.h) around the window. False with a message
    // when the plug-in made no editor.
    bool runEditorCycle (PluginLoader& loader, HostedPlugin& plugin, const EditorCycle& cycle,
                         const juce::MemoryBlock& saved, std::uint32_t seed, std::string& error);

} // namespace sonarith::host
