#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>

/** Moves the source when a host changes its spherical parameters
    ("azimuth", "elevation", "distance") while no window is open.

    The processor renders from "x", "y" and "z". An open window turns every
    change of the spherical set into x, y and z itself; without one, nothing
    would, and automating the spherical set would move nothing. This does
    the same conversion, with the same room constraint, on the message
    thread: the processor's poller calls poll(), which compares the
    parameters with what it saw at the last poll.

    As the window does, it acts whichever tab is chosen, but only when the
    spherical set moved while the cartesian set stood still: a host that
    sets both, a restored state, or a motion path moving x and z keeps its
    x, y, z. */
class SphericalPositionSync
{
public:
    SphericalPositionSync (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& state);

    /** One poll; message thread. */
    void poll();

private:
    struct Seen
    {
        std::array<float, 3> spherical {}, cartesian {};
    };

    Seen read() const noexcept;
    void write (juce::RangedAudioParameter& parameter, double value);

    juce::AudioProcessor& processor;
    juce::RangedAudioParameter* x = nullptr;
    juce::RangedAudioParameter* y = nullptr;
    juce::RangedAudioParameter* z = nullptr;
    const std::atomic<float>* azimuth = nullptr;
    const std::atomic<float>* elevation = nullptr;
    const std::atomic<float>* distance = nullptr;
    const std::atomic<float>* xValue = nullptr;
    const std::atomic<float>* yValue = nullptr;
    const std::atomic<float>* zValue = nullptr;
    const std::atomic<float>* width = nullptr;
    const std::atomic<float>* height = nullptr;
    const std::atomic<float>* length = nullptr;
    const std::atomic<float>* distScaler = nullptr;
    bool complete = false;
    Seen seen;

    JUCE_DECLARE_NON_COPYABLE (SphericalPositionSync)
};
