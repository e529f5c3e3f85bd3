/*
 * Predicts the value a parameter holds after it is written, through its range and back. Each
 * write-back's normalised value bits and block stretch are packed into one atomic word, and a
 * host's later value is tested against that word to tell an echo from the host's own edit.
 */
#include "processor/LeadingParameters.h"

#include "processor/HostGesture.h"

#include <cstring>

namespace qev::lead
{
    namespace
    {
        std::uint32_t bitsOf (float value) noexcept
        {
            std::uint32_t bits = 0;
            std::memcpy (&bits, &value, sizeof bits);
            return bits;
        }
    }

    float heldAfterSetting (const juce::RangedAudioParameter& parameter, float normalised) noexcept
    {
        // setValue stores convertFrom0to1 (n); the raw value reads that back
        // through getValue (convertTo0to1) and convertFrom0to1 once more.
        const float stored = parameter.convertFrom0to1 (normalised);
        return parameter.convertFrom0to1 (parameter.convertTo0to1 (stored));
    }

    float heldAfterWriting (const juce::RangedAudioParameter& parameter, float plain) noexcept
    {
        return heldAfterSetting (parameter, parameter.convertTo0to1 (plain));
    }

    void WrittenValues::add (float normalised, Boundary now) noexcept
    {
        // A stretch of 0 is kept as 1 so that an entry never reads as empty.
        const auto stretch = (std::uint32_t) now == 0 ? 1u : (std::uint32_t) now;
        // The high 32 bits hold the float's bits and the low 32 bits the stretch, so one atomic
        // store replaces both and a reader never sees a mixed pair.
        latest.store (((std::uint64_t) bitsOf (normalised) << 32) | stretch);
    }

    bool WrittenValues::isEcho (float normalised, Boundary now) const noexcept
    {
        const auto e = latest.load();
        if (e == 0 || (std::uint32_t) (e >> 32) != bitsOf (normalised))
            return false;
        // The unsigned subtraction keeps the age right when the stretch count wraps. A write at
        // 0xFFFFFFFF read at now = 2 gives an age of 3, inside the 16-stretch window.
        const auto age = (std::uint32_t) now - (std::uint32_t) e;
        return age <= echoStretches;
    }

    void WrittenValues::forget() noexcept { latest.store (0); }

    void writeBack (const juce::AudioProcessor& owner, juce::RangedAudioParameter& parameter, WrittenValues& written,
                    float normalised, Boundary now)
    {
        const WriteBack scope (owner);
        written.add (normalised, now);
        writeAsGesture (parameter, normalised);
    }
}
