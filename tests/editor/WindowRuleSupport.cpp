/*
 * Reads every parameter's raw value in ids::order, reports which of two such snapshots differ as
 * text, counts the value-change callbacks each parameter index sends, and pumps the message loop
 * until the processor and an optional window have settled. ParameterWrites adds itself as a
 * listener to every parameter on construction and removes itself on destruction, so it counts only
 * changes made while it exists. It also reads its atomic counters by load, so writes from any
 * thread are counted.
 */
#include "WindowRuleSupport.h"

#include "EditorProbe.h"

#include "tests/processor/ProcessorProbe.h"
#include "tests/support/MessageLoop.h"

namespace qev::test
{
    Snapshot allValues (VstpluginAudioProcessor& processor)
    {
        Snapshot values {};
        for (int i = 0; i < ids::parameterCount; ++i)
            values[(size_t) i] = processor.valueTreeState.getRawParameterValue (ids::order[i])->load();
        return values;
    }

    std::string differences (const Snapshot& got, const Snapshot& want)
    {
        std::string text;
        for (int i = 0; i < ids::parameterCount; ++i)
            if (got[(size_t) i] != want[(size_t) i])
                text += std::string (ids::order[i]) + " " + std::to_string (got[(size_t) i]) + " (want "
                        + std::to_string (want[(size_t) i]) + ")\n";
        return text;
    }

    ParameterWrites::ParameterWrites (VstpluginAudioProcessor& p) : processor (p)
    {
        for (auto* parameter : processor.getParameters())
            parameter->addListener (this);
    }

    ParameterWrites::~ParameterWrites()
    {
        for (auto* parameter : processor.getParameters())
            parameter->removeListener (this);
    }

    void ParameterWrites::parameterValueChanged (int index, float)
    {
        // An index outside the counter array is ignored rather than counted.
        if (index >= 0 && index < ids::parameterCount)
            ++counts[(size_t) index];
    }

    int ParameterWrites::of (const char* id) const { return counts[(size_t) ids::indexOf (id)].load(); }

    int ParameterWrites::total() const
    {
        int sum = 0;
        for (const auto& count : counts)
            sum += count.load();
        return sum;
    }

    std::string ParameterWrites::writtenMoreThan (int most) const
    {
        std::string text;
        for (int i = 0; i < ids::parameterCount; ++i)
            if (counts[(size_t) i].load() > most)
                text += std::string (ids::order[i]) + " written " + std::to_string (counts[(size_t) i].load())
                        + " times\n";
        return text;
    }

    bool settleAll (VstpluginAudioProcessor& processor, VstpluginAudioProcessorEditor* window)
    {
        // The target is three polls past the count at entry, so polls that ran before this call do
        // not count toward it.
        const auto until = ProcessorProbe (processor).polls() + 3;
        return pumpUntil (
                [&]
                {
                    // Posted messages are delivered on each pass, and the wait ends only when all
                    // three conditions hold together.
                    return deliverPosted() && ProcessorProbe (processor).polls() >= until
                            && (window == nullptr || ! EditorProbe (*window).reactionQueue().hasMarks());
                });
    }
}
