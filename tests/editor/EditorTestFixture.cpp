/*
 * Drives a processor and its window the way a host and a user do, for the editor tests. The
 * processor exists from the fixture's construction. open or openOnHostThread makes the window
 * through the processor and keeps it in editor, and close hands it back to the processor before
 * destroying it. The other helpers pump the message loop through pumpUntil until a condition
 * holds: the scene is in the window, the reactions have settled, or a number of reaction-queue
 * ticks or processor polls has passed. TearDown closes the window, drops the processor and then
 * delivers whatever those destructions posted.
 */
#include "EditorTestFixture.h"

#include "EditorProbe.h"

#include "tests/processor/ProcessorAudioSupport.h"

#include <atomic>
#include <thread>

namespace qev::test
{
    void EditorFixture::TearDown()
    {
        // The window goes first, because close calls processor->editorBeingDeleted and needs the
        // processor alive; delivering posted messages last flushes what both destructions left
        // behind.
        close();
        processor.reset();
        deliverPosted();
    }

    void EditorFixture::setParameter (const char* id, float value) { processor_test::setValue (*processor, id, value); }

    float EditorFixture::parameter (const char* id) const
    {
        return processor->valueTreeState.getRawParameterValue (id)->load();
    }

    VstpluginAudioProcessorEditor& EditorFixture::open()
    {
        // editor.reset replaces any window held before; when the cast yields null, editor is left
        // empty and the error is thrown.
        auto* created = dynamic_cast<VstpluginAudioProcessorEditor*> (processor->createEditorIfNeeded());
        editor.reset (created);
        if (created == nullptr)
            throw std::runtime_error ("the processor made no window");
        return *created;
    }

    VstpluginAudioProcessorEditor& EditorFixture::openOnHostThread (
            bool probeFirst, const std::function<void (VstpluginAudioProcessorEditor&)>& whileBuilt)
    {
        // Atomic because the host thread writes it while the message thread reads it inside
        // pumpUntil.
        std::atomic<bool> done { false };
        VstpluginAudioProcessorEditor* created = nullptr;
        std::thread host (
                [&]
                {
                    if (probeFirst)
                    {
                        // The lock can only be taken while the message thread is inside pumpUntil
                        // below; the probe is reported gone before it is deleted, so the next
                        // createEditorIfNeeded builds a fresh window.
                        const juce::MessageManagerLock lock;
                        std::unique_ptr<juce::AudioProcessorEditor> probe (processor->createEditorIfNeeded());
                        processor->editorBeingDeleted (probe.get());
                    }
                    {
                        const juce::MessageManagerLock lock;
                        created = dynamic_cast<VstpluginAudioProcessorEditor*> (processor->createEditorIfNeeded());
                        if (created != nullptr && whileBuilt)
                            whileBuilt (*created);
                    }
                    done = true;
                });
        // The host's thread waits for the message thread's lock.
        const bool built = pumpUntil ([&] { return done.load(); });
        // Joined before any throw, because destroying a joinable std::thread calls std::terminate.
        host.join();
        if (! built)
            throw std::runtime_error ("the host's thread never got the message thread's lock");
        editor.reset (created);
        if (created == nullptr)
            throw std::runtime_error ("the processor made no window");
        return *created;
    }

    void EditorFixture::close()
    {
        // The processor lets go while the window still exists; only then is it destroyed.
        if (editor != nullptr)
            processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    void EditorFixture::click (juce::Button& button)
    {
        // triggerClick posts its click as a message, so nothing happens until deliverPosted runs
        // it.
        button.triggerClick();
        EXPECT_TRUE (deliverPosted());
    }

    void EditorFixture::waitForScene()
    {
        ASSERT_NE (editor, nullptr);
        auto& window = *editor;
        // The scene counts as joined once its parent component is this window.
        EXPECT_TRUE (pumpUntil ([&] { return EditorProbe (window).sceneEditor()->getParentComponent() == &window; }))
                << "the scene never joined the window";
    }

    void EditorFixture::settle()
    {
        const auto settled = [this]
        {
            // Posted messages must be delivered first; with a window, its reaction queue must also
            // hold no marks. Without a window, delivery alone settles.
            if (! deliverPosted())
                return false;
            return editor == nullptr || ! EditorProbe (*editor).reactionQueue().hasMarks();
        };
        EXPECT_TRUE (pumpUntil (settled)) << "the window's reactions never came to rest";
    }

    void EditorFixture::runReactionTicks (int ticks)
    {
        ASSERT_NE (editor, nullptr);
        const auto& queue = EditorProbe (*editor).reactionQueue();
        // Counted from the current tick so earlier ticks do not count: asking for 3 at tick 10
        // waits until tick 13.
        const int until = queue.timerTicks() + ticks;
        EXPECT_TRUE (pumpUntil ([&] { return queue.timerTicks() >= until; }));
    }

    void EditorFixture::runProcessorPolls (int polls) { EXPECT_TRUE (processor_test::runPolls (*processor, polls)); }

    // Needs an open window; it captures the window's whole area.
    juce::Image EditorFixture::snapshot() const { return editor->createComponentSnapshot (editor->getLocalBounds()); }

    const char* modeName (layout::SizeMode mode)
    {
        // Any mode other than highResolution is named "regular".
        return mode == layout::SizeMode::highResolution ? "high-resolution" : "regular";
    }
}
