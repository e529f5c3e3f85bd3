/*
 * Opens a plug-in's editor the way a Linux host does and drives it through one cycle. The cycle
 * can optionally set random values and restore saved state first. It then assigns the switches,
 * optionally runs a writer thread that sets random values while the window is made and open,
 * optionally restores state while the window is open, and finally closes the window once it
 * settles. settle() is the clock: it pumps the host's messages until the editor's size holds still
 * over a count of ticks. OpenWindow owns the view and the host window and tears them down in an
 * order that lets posted messages run while the view lives. RandomWriter's thread shares a
 * WritePacer with the messages it posts, so its rounds track the message thread.
 */
#include "EditorSession.h"

#include "GLFrames.h"
#include "HostWindow.h"
#include "core/TestSignals.h"

namespace sonarith::host
{

    namespace
    {

        // Pause between the writer's rounds, given to WritePacer in milliseconds.
        constexpr int writeIntervalMs = 10;

        // The longest a settle waits for the window's size to hold still.
        constexpr int settleLimitMs = 30000;

        // A switch parameter as 1 or 0; for example, switchValue ("bassBoost", false) carries 0.0.
        Assignment switchValue (const char* id, bool on) { return { id, on ? 1.0 : 0.0, true }; }

    } // namespace

    void settle (juce::Component& editor, int minimumMs, int stillTicks)
    {
        // The minimum pause comes first; ticks only count after it.
        settleMessages (minimumMs);

        const bool frames = glFrames::openGLLoaded();
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) settleLimitMs;
        auto size = editor.getBounds().getBottomRight();
        // Both counts hold ticks since the size last changed; lastSwaps lets each pass add only
        // the frames swapped since the previous pass.
        long framesStill = 0, runsStill = 0, lastSwaps = glFrames::swaps();

        while (juce::Time::getMillisecondCounter() < end)
        {
            // A pass that found messages is one tick; an idle pass sleeps 1 ms rather than
            // spinning.
            if (runPendingMessages() > 0)
                ++runsStill;
            else
                juce::Thread::sleep (1);

            const long swaps = glFrames::swaps();
            framesStill += swaps - lastSwaps;
            lastSwaps = swaps;

            // Any change of the bottom-right corner restarts both counts, so with stillTicks 2 a
            // resize needs two more busy passes (and two frames under OpenGL) before returning.
            if (editor.getBounds().getBottomRight() != size)
            {
                size = editor.getBounds().getBottomRight();
                framesStill = runsStill = 0;
            }

            // Without OpenGL, frames are not required. When the 30 s limit passes, the loop ends
            // and the function returns without a signal.
            if (runsStill >= stillTicks && (! frames || framesStill >= stillTicks))
                return;
        }
    }

    void OpenWindow::OffThreadMoves::componentMovedOrResized (juce::Component&, bool, bool)
    {
        // Called from any thread, which is why the counter is atomic.
        if (! juce::MessageManager::existsAndIsCurrentThread())
            ++moves;
    }

    OpenWindow::OpenWindow (juce::AudioPluginInstance& instance, bool probeFirst, int attachDelayMs,
                            RandomWriter* writer)
    {
        // Held for the whole constructor, since the host thread runs no messages while the view is
        // made and attached.
        const RandomWriter::ClockPaced noMessagesRun (writer);

        // With no editor, view and window stay null and editor() reports that.
        if (probeFirst && ! instance.hasEditor())
            return;

        view.reset (instance.createEditorIfNeeded());

        if (view == nullptr)
            return;

        // Added before the attach delay and the window, so moves during attachment are counted.
        view->addComponentListener (&offThread);
        if (attachDelayMs > 0)
            juce::Thread::sleep (attachDelayMs);
        window = std::make_unique<HostWindow> (*view);
    }

    OpenWindow::~OpenWindow()
    {
        constexpr int stillTicksBeforeClosing = 2;

        // Waits for two still ticks with no minimum pause before tearing down.
        if (view != nullptr)
            settle (*view, 0, stillTicksBeforeClosing);

        if (window != nullptr)
            window->clearContentComponent();

        window.reset();

        // JUCE's embedding answers each configure event of the plug-in's
        // window with a posted call that holds a raw pointer to the embedding;
        // those posted until now run while the view still lives.
        runPendingMessages();
        // Removed before the view is destroyed, since the listener would otherwise outlive its
        // registration.
        if (view != nullptr)
            view->removeComponentListener (&offThread);
        view.reset();
        // Runs what the view's destruction posted.
        runPendingMessages();
    }

    bool checkHostThreadMoves (const OpenWindow& window, std::string& error)
    {
        if (const int moves = window.movesOffHostThread(); moves > 0)
        {
            error = "the plug-in moved or resized its view " + std::to_string (moves)
                    + " time(s) from a thread other than the host's";
            return false;
        }
        return true;
    }

    RandomWriter::RandomWriter (juce::AudioPluginInstance& instance, std::uint32_t seed)
        : pacer (std::make_shared<WritePacer> (std::chrono::milliseconds (writeIntervalMs))),
          thread (
                  [pacer = pacer, &instance, seed]
                  {
                      // The sequence runs on across rounds, so one seed reproduces the whole
                      // series.
                      SeededRandom random (seed);

                      do
                      {
                          for (auto* parameter : instance.getParameters())
                              parameter->setValue ((float) random.nextUnit());

                          // The message carries its round's ticket and its own pointer to the
                          // pacer, so it can run after the writer is gone; the loop ends when
                          // waitForNextRound() returns false.
                          juce::MessageManager::callAsync ([pacer, ticket = pacer->roundWritten()]
                                                           { pacer->roundHandled (ticket); });
                      } while (pacer->waitForNextRound());
                  })
    {
    }

    RandomWriter::~RandomWriter()
    {
        // Stopping first lets the thread leave its loop, and join then waits for that exit.
        pacer->stop();
        thread.join();
    }

    RandomWriter::ClockPaced::ClockPaced (RandomWriter* w) : writer (w)
    {
        // A null writer makes the guard do nothing.
        if (writer != nullptr)
            writer->pacer->setClockPaced (true);
    }

    RandomWriter::ClockPaced::~ClockPaced()
    {
        if (writer != nullptr)
            writer->pacer->setClockPaced (false);
    }

    void setRandomValues (juce::AudioPluginInstance& instance, std::uint32_t seed)
    {
        SeededRandom random (seed);

        for (auto* parameter : instance.getParameters())
            setParameterAsHost (*parameter, (float) random.nextUnit());
    }

    SavedValues savedValues (juce::AudioPluginInstance& instance)
    {
        SavedValues values;

        for (const auto& p : readProcessorState (instance).params)
            values.emplace_back (p.id.toStdString(), p.hasValue ? p.valueText.toStdString() : std::string());

        return values;
    }

    void restoreState (juce::AudioPluginInstance& instance, const juce::MemoryBlock& saved)
    {
        instance.setStateInformation (saved.getData(), (int) saved.getSize());
        // Runs the messages the restore posted.
        runPendingMessages();
    }

    bool runEditorCycle (PluginLoader& loader, HostedPlugin& plugin, const EditorCycle& cycle,
                         const juce::MemoryBlock& saved, std::uint32_t seed, std::string& error)
    {
        auto& instance = *plugin.instance;

        if (cycle.restoreFirst)
        {
            // Random values first, so the restore visibly overwrites them.
            setRandomValues (instance, seed);
            restoreState (instance, saved);
        }

        // The two size switches are always opposite; for example, highResolution true gives
        // regularSize 1 and HiResSize 0.
        const std::vector<Assignment> before { switchValue ("regularSize", cycle.highResolution),
                                               switchValue ("HiResSize", ! cycle.highResolution),
                                               switchValue ("trebleBoost", cycle.trebleBoost),
                                               switchValue ("bassBoost", cycle.bassBoost) };

        if (! applyAssignments (loader, plugin, before, error))
            return false;

        // The writes start before the window is made, so that they race with
        // its construction, and stop before it closes (see OpenWindow).
        std::unique_ptr<RandomWriter> writer;

        if (cycle.randomWrites)
            writer = std::make_unique<RandomWriter> (instance, seed);

        const OpenWindow window (instance, cycle.probe, 0, writer.get());

        if (window.editor() == nullptr)
        {
            error = "the plug-in made no editor";
            return false;
        }

        // The open time is split around the restore; openMs 101 gives 50 then 51.
        settleMessages (cycle.openMs / 2);

        if (cycle.restoreWhileOpen)
            restoreState (instance, saved);

        settleMessages (cycle.openMs - cycle.openMs / 2);
        // The writer stops here, before the window's destructor runs at scope end, and the check
        // runs before closing, so moves made while closing are not counted.
        writer.reset();
        return checkHostThreadMoves (window, error);
    }

} // namespace sonarith::host
