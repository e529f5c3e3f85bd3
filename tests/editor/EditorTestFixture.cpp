#include "EditorTestFixture.h"

#include "tests/processor/ProcessorAudioSupport.h"

#include <atomic>
#include <thread>

namespace qev::test
{
    void EditorFixture::TearDown()
    {
        close();
        processor.reset();
        pump (20);
    }

    void EditorFixture::setParameter (const char* id, float value) { processor_test::setValue (*processor, id, value); }

    float EditorFixture::parameter (const char* id) const
    {
        return processor->valueTreeState.getRawParameterValue (id)->load();
    }

    VstpluginAudioProcessorEditor& EditorFixture::open()
    {
        auto* created = dynamic_cast<VstpluginAudioProcessorEditor*> (processor->createEditorIfNeeded());
        editor.reset (created);
        if (created == nullptr)
            throw std::runtime_error ("the processor made no window");
        return *created;
    }

    VstpluginAudioProcessorEditor& EditorFixture::openOnHostThread (
            bool probeFirst, const std::function<void (VstpluginAudioProcessorEditor&)>& whileBuilt)
    {
        std::atomic<bool> done { false };
        VstpluginAudioProcessorEditor* created = nullptr;
        std::thread host (
                [&]
                {
                    if (probeFirst)
                    {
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
        while (! done.load())
            pump (1);
        host.join();
        editor.reset (created);
        if (created == nullptr)
            throw std::runtime_error ("the processor made no window");
        return *created;
    }

    void EditorFixture::close()
    {
        if (editor != nullptr)
            processor->editorBeingDeleted (editor.get());
        editor.reset();
    }

    void EditorFixture::click (juce::Button& button)
    {
        button.triggerClick();
        pump (30);
    }

    juce::Image EditorFixture::snapshot() const { return editor->createComponentSnapshot (editor->getLocalBounds()); }

    const char* modeName (layout::SizeMode mode)
    {
        return mode == layout::SizeMode::highResolution ? "high-resolution" : "regular";
    }
}
