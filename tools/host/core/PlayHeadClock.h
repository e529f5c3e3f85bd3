// The transport position a host reports: samples and quarter notes since
// the start, advancing while playing and wrapping inside a loop; the host
// may stop and start it and move it elsewhere.
#pragma once

#include "CommandLine.h"

#include <cstdint>

namespace sonarith::host
{

    class PlayHeadClock
    {
    public:
        PlayHeadClock (const PlayHeadOptions& options, double sampleRate);

        double ppq() const { return ppqPosition; }
        std::int64_t samples() const { return samplePosition; }
        double seconds() const { return (double) samplePosition / rate; }
        double lastBarStartPpq() const; // start of the bar holding ppq()

        // Moves on by a processed block (nothing while stopped).
        void advance (int numSamples);

        bool isPlaying() const { return playing; }
        void setPlaying (bool shouldPlay) { playing = shouldPlay; }

        // Jumps to a position in quarter notes (its sample position follows the
        // tempo; without one the sample position stays).
        void locate (double ppq);

        const PlayHeadOptions& options() const { return settings; }

    private:
        PlayHeadOptions settings;
        double rate;
        double ppqPosition;
        std::int64_t samplePosition = 0;
        bool playing;
    };

} // namespace sonarith::host
