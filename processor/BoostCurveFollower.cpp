#include "processor/BoostCurveFollower.h"

#include "processor/BoostCurves.h"
#include "processor/ParameterIDs.h"

namespace
{
    bool isOn (const std::atomic<float>* value) { return value->load() >= 0.5f; }
}

BoostCurveFollower::BoostCurveFollower (juce::AudioProcessor& owner, juce::AudioProcessorValueTreeState& state)
    : processor (owner), trebleValue (state.getRawParameterValue (qev::ids::trebleBoost)),
      bassValue (state.getRawParameterValue (qev::ids::bassBoost)), bands (bandsOf (state))
{
    jassert (trebleValue != nullptr && bassValue != nullptr);

    // A new processor's bands hold the curve of its switches (all off).
    writtenTreble = isOn (trebleValue);
    writtenBass = isOn (bassValue);
}

void BoostCurveFollower::poll()
{
    const bool treble = isOn (trebleValue), bass = isOn (bassValue);
    if ((treble == writtenTreble && bass == writtenBass) || processor.getActiveEditor() != nullptr)
        return;

    writeCurve (bands, qev::boost::curveFor (treble, bass));
    writtenTreble = treble;
    writtenBass = bass;
}

BoostCurveFollower::Bands BoostCurveFollower::bandsOf (juce::AudioProcessorValueTreeState& state)
{
    Bands bands {};
    for (size_t band = 0; band < bands.size(); ++band)
    {
        bands[band] = state.getParameter (qev::ids::eqBand[band]);
        jassert (bands[band] != nullptr);
    }
    return bands;
}

void BoostCurveFollower::writeCurve (const Bands& bands, const qev::boost::Curve& curve)
{
    for (size_t band = 0; band < bands.size(); ++band)
    {
        auto* parameter = bands[band];
        if (parameter == nullptr)
            continue;
        const float target = parameter->convertTo0to1 (curve[band]);
        if (parameter->getValue() == target)
            continue;
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (target);
        parameter->endChangeGesture();
    }
}
