#include "processor/BoostCurveFollower.h"

#include "processor/BoostCurves.h"
#include "processor/ParameterIDs.h"

namespace
{
    bool isOn (const std::atomic<float>* value) { return value->load() >= 0.5f; }
}

BoostCurveFollower::BoostCurveFollower (juce::AudioProcessor& owner, juce::AudioProcessorValueTreeState& state)
    : processor (owner), trebleValue (state.getRawParameterValue (qev::ids::trebleBoost)),
      bassValue (state.getRawParameterValue (qev::ids::bassBoost))
{
    jassert (trebleValue != nullptr && bassValue != nullptr);
    for (size_t band = 0; band < bands.size(); ++band)
    {
        bands[band] = state.getParameter (qev::ids::eqBand[band]);
        jassert (bands[band] != nullptr);
    }

    // A new processor's bands hold the curve of its switches (all off).
    writtenTreble = isOn (trebleValue);
    writtenBass = isOn (bassValue);
}

void BoostCurveFollower::poll()
{
    const bool treble = isOn (trebleValue), bass = isOn (bassValue);
    if ((treble == writtenTreble && bass == writtenBass) || processor.getActiveEditor() != nullptr)
        return;

    const auto& curve = qev::boost::curveFor (treble, bass);
    for (size_t band = 0; band < bands.size(); ++band)
    {
        auto* parameter = bands[band];
        const float target = parameter->convertTo0to1 (curve[band]);
        if (parameter->getValue() == target)
            continue;
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (target);
        parameter->endChangeGesture();
    }
    writtenTreble = treble;
    writtenBass = bass;
}
