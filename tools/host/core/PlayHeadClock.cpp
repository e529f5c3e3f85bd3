/*
 * Keeps quarter-note and sample positions in step. locate derives samples from ppq at the set
 * tempo, and advance moves both while playing, wrapping ppq back into the loop.
 */
#include "PlayHeadClock.h"

#include <cmath>

namespace sonarith::host
{

    PlayHeadClock::PlayHeadClock (const PlayHeadOptions& options, double sampleRate)
        : settings (options), rate (sampleRate), ppqPosition (options.ppqStart), playing (options.playing)
    {
        locate (options.ppqStart);
    }

    void PlayHeadClock::locate (double ppq)
    {
        ppqPosition = ppq;
        if (settings.bpm > 0.0)
            samplePosition = (std::int64_t) std::llround (ppqPosition * 60.0 * rate / settings.bpm);
    }

    double PlayHeadClock::lastBarStartPpq() const
    {
        // In quarter notes, so 3/4 gives 3 and 6/8 gives 3.
        const double barLength = 4.0 * settings.timeSigNumerator / settings.timeSigDenominator;
        return std::floor (ppqPosition / barLength) * barLength;
    }

    void PlayHeadClock::advance (int numSamples)
    {
        if (! playing)
            return;

        samplePosition += numSamples;

        if (settings.bpm <= 0.0)
            return; // no tempo: the musical position stands still

        ppqPosition += numSamples * settings.bpm / (60.0 * rate);

        if (settings.looping && ppqPosition >= settings.loopEndPpq)
        {
            const double length = settings.loopEndPpq - settings.loopStartPpq;
            // fmod keeps the overshoot, so a block crossing the loop end lands the same distance
            // past the loop start; locate then recomputes the sample position from it.
            locate (settings.loopStartPpq + std::fmod (ppqPosition - settings.loopStartPpq, length));
        }
    }

} // namespace sonarith::host
