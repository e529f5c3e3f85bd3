/*
 * Builds deterministic test signals by filling each channel according to its kind; noise comes
 * from a SeededRandom seeded per channel, so repeated renders match. SeededRandom scrambles the
 * seed once when constructed and then steps an xorshift32 state, from which the unit and range
 * helpers derive.
 */
#include "TestSignals.h"

#include <cmath>

namespace sonarith::host
{

    SeededRandom::SeededRandom (std::uint32_t seed)
    {
        // splitmix32-style scramble so that neighbouring seeds give unrelated
        // streams; xorshift needs a non-zero state.
        std::uint32_t z = seed + 0x9e3779b9u;
        z = (z ^ (z >> 16)) * 0x85ebca6bu;
        z = (z ^ (z >> 13)) * 0xc2b2ae35u;
        z ^= z >> 16;
        state = z != 0 ? z : 0x6d2b79f5u;
    }

    std::uint32_t SeededRandom::next()
    {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return state;
    }

    // Dividing by 2^32 maps every 32-bit value into [0, 1).
    double SeededRandom::nextUnit() { return (double) next() / 4294967296.0; }

    int SeededRandom::nextInRange (int lo, int hi)
    {
        // The span is formed in 64 bits, so hi - lo + 1 cannot overflow int; for example, lo -2
        // and hi 2 give span 5 and results from -2 to 2.
        const auto span = (std::uint64_t) ((std::int64_t) hi - lo + 1);
        return lo + (int) ((std::uint64_t) next() % span);
    }

    double defaultAmplitude (SignalKind kind)
    {
        return kind == SignalKind::impulse ? 1.0 : (kind == SignalKind::silence ? 0.0 : 0.5);
    }

    std::vector<std::vector<float>> generateSignal (const SignalSpec& wanted)
    {
        // Negative sample or channel counts clamp to zero and give empty output.
        const auto samples = wanted.samples > 0 ? (size_t) wanted.samples : 0;
        const int channels = wanted.channels > 0 ? wanted.channels : 0;
        // Any negative amplitude selects the kind's default: 1 for impulse, 0 for silence, 0.5
        // otherwise.
        const double amp = wanted.amplitude < 0.0 ? defaultAmplitude (wanted.kind) : wanted.amplitude;

        std::vector<std::vector<float>> out ((size_t) channels, std::vector<float> (samples, 0.0f));

        for (int ch = 0; ch < channels; ++ch)
        {
            auto& data = out[(size_t) ch];

            switch (wanted.kind)
            {
                case SignalKind::impulse:
                    // A negative offset or one at or past the end leaves the channel silent.
                    if (wanted.impulseOffset >= 0 && (std::uint64_t) wanted.impulseOffset < samples)
                        data[(size_t) wanted.impulseOffset] = (float) amp;
                    break;

                case SignalKind::sine:
                {
                    // Phase step in radians per sample; 1000 Hz at 44100 Hz gives about 0.1425,
                    // and each channel starts at phase zero.
                    const double step = 2.0 * M_PI * wanted.frequency / wanted.sampleRate;

                    for (size_t i = 0; i < samples; ++i)
                        data[i] = (float) (amp * std::sin (step * (double) i));
                    break;
                }

                case SignalKind::noise:
                {
                    // Spreading the seed with an odd multiplier before adding the channel index
                    // gives each channel its own seed.
                    SeededRandom random (wanted.seed * 2654435761u + (std::uint32_t) ch);

                    for (size_t i = 0; i < samples; ++i)
                        data[i] = (float) (amp * (2.0 * random.nextUnit() - 1.0));
                    break;
                }

                case SignalKind::silence: break;
            }
        }

        return out;
    }

} // namespace sonarith::host
