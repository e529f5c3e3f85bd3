#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>

/** A parameter's raw value as the audio and the rebuild use it: never
    outside the parameter's range, and its default where it is not a number.

    A parameter can hold NaN (JUCE passes a normalised NaN through its range
    unchanged), and whatever reads it per block feeds filters, ramps and the
    engine's history, where one NaN would stay for seconds. Every per-block
    value is read through one of these, so that a non-finite value never
    reaches the audio beyond the block it is set in. Any thread; reading
    neither allocates nor locks. */
class FiniteParameter
{
public:
    FiniteParameter() = default;

    FiniteParameter (const std::atomic<float>* rawValue, float minimum, float maximum, float fallback) noexcept
        : raw (rawValue), lowest (minimum), highest (maximum), substitute (fallback)
    {
    }

    /** The parameter of that ID in the state: its raw value, range and
        default. Unset when there is none. */
    static FiniteParameter of (juce::AudioProcessorValueTreeState& state, const char* parameterID)
    {
        auto* parameter = state.getParameter (parameterID);
        const auto* value = state.getRawParameterValue (parameterID);
        jassert (parameter != nullptr && value != nullptr);
        if (parameter == nullptr || value == nullptr)
            return {};
        const auto& range = parameter->getNormalisableRange();
        return { value, range.start, range.end, parameter->convertFrom0to1 (parameter->getDefaultValue()) };
    }

    float load() const noexcept
    {
        if (raw == nullptr)
            return 0.0f;
        const float v = raw->load();
        if (v >= lowest)
            return v <= highest ? v : highest;
        return v < lowest ? lowest : substitute; // NaN compares false both ways
    }

    bool isSet() const noexcept { return raw != nullptr; }

private:
    const std::atomic<float>* raw = nullptr;
    float lowest = 0.0f, highest = 0.0f, substitute = 0.0f;
};
