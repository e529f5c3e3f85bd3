// What a host sees of an edit the plug-in makes itself: a gesture begins,
// the value arrives, the gesture ends, for the parameter written and in that
// order, with the value as the host's 0..1 form.
#include "processor/HostGesture.h"
#include "processor/PluginProcessor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    /** Every parameter event that reaches the processor's listeners, as text. */
    struct HostView : juce::AudioProcessorListener
    {
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float value) override
        {
            events.push_back ("value " + std::to_string (index) + " " + std::to_string (value));
        }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override
        {
            events.push_back ("begin " + std::to_string (index));
        }
        void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override
        {
            events.push_back ("end " + std::to_string (index));
        }
        std::vector<std::string> events;
    };
}

TEST (HostGesture, TheHostSeesOneGestureAroundTheNormalisedValue)
{
    struct Case
    {
        const char* id;
        float plain;        // in the parameter's units
        float expected0to1; // what the host is told
    };
    const Case cases[] = {
        { "x", 3.0f, 0.51f },           // metres, -150 .. 150
        { "z", -150.0f, 0.0f },         // the lower end
        { "distance", 40.0f, 1.0f },    // metres, the upper end
        { "width", 9.0f, 0.25f },       // metres, 2 .. 30: a room value
        { "eq_band_3", -5.0f, 0.375f }, // dB, -20 .. 20
    };

    VstpluginAudioProcessor processor;
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        auto* parameter = processor.valueTreeState.getParameter (c.id);
        ASSERT_NE (parameter, nullptr);
        const auto index = std::to_string (parameter->getParameterIndex());

        HostView host;
        processor.addListener (&host);
        qev::writeAsGesture (*parameter, parameter->convertTo0to1 (c.plain));
        processor.removeListener (&host);

        const std::vector<std::string> expected { "begin " + index,
                                                  "value " + index + " " + std::to_string (c.expected0to1),
                                                  "end " + index };
        EXPECT_EQ (host.events, expected);
        EXPECT_NEAR (processor.valueTreeState.getRawParameterValue (c.id)->load(), c.plain, 1e-4f);
    }
}
