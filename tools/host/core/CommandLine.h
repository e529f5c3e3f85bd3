// Command line of the headless host: the three commands, their options and
// the parameter assignments they carry. Parsing is plain C++ so that it can be
// tested without loading any plug-in.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace sonarith::host
{

    enum class Command
    {
        help,
        version,
        info,
        render,
        state
    };

    // "id=value" on the command line. `parameter` is a parameter ID, a display
    // name or "#<index>"; `value` is in the parameter's own units unless
    // `normalised` is set, in which case it is the host's 0..1 form.
    struct Assignment
    {
        std::string parameter;
        double value = 0.0;
        bool normalised = false;
    };

    // A change during a render: applied at `atSeconds`, or at `atSample` when
    // that is not negative.
    struct TimedAssignment
    {
        double atSeconds = 0.0;
        std::int64_t atSample = -1;
        Assignment assignment;
    };

    // A saved component state restored during a render, as a DAW recalls a
    // preset while it plays.
    struct TimedStateLoad
    {
        double atSeconds = 0.0;
        std::string path;
    };

    // What a host does to the plug-in's transport or history during a render,
    // before the block at its time: a flush (the plug-in's reset, as a host
    // stops processing and starts again), the transport stopping or starting,
    // a jump of the play head (a locate), or a save of the plug-in's state (as
    // a DAW saves its session while it plays or exports).
    enum class HostEventKind
    {
        reset,
        stop,
        play,
        locate,
        save
    };

    struct TimedHostEvent
    {
        double atSeconds = 0.0;
        HostEventKind kind = HostEventKind::reset;
        double ppq = 0.0; // locate: the position moved to, in quarter notes
    };

    enum class SignalKind
    {
        impulse,
        sine,
        noise,
        silence
    };

    struct PlayHeadOptions
    {
        bool present = true; // false: the plug-in gets no play head at all
        bool playing = true;
        double bpm = 120.0;
        double ppqStart = 0.0; // quarter notes at the first sample
        bool looping = false;
        double loopStartPpq = 0.0;
        double loopEndPpq = 0.0;
        int timeSigNumerator = 4;
        int timeSigDenominator = 4;
    };

    enum class BlockMode
    {
        fixed,
        pattern,
        random
    };

    struct BlockOptions
    {
        BlockMode mode = BlockMode::fixed;
        int size = 512;           // fixed size, samples
        std::vector<int> pattern; // cycled in order
        int randomMin = 1;        // random sizes, inclusive bounds
        int randomMax = 512;
        std::uint32_t seed = 1;
    };

    struct InfoOptions
    {
        std::vector<double> sampleRates { 44100.0 };
        int blockSize = 512;
        bool probeRanges = true; // learn each parameter's range in units
    };

    struct RenderOptions
    {
        double sampleRate = 0.0; // 0: the input file's rate, else 44100
        BlockOptions blocks;
        int preparedBlockSize = -1; // told to prepareToPlay; negative: the plan's largest block
        int setupBlockSize = -1;    // set up again after preparing, not activated again; negative: not

        std::string inputPath; // empty: a generated signal
        SignalKind signal = SignalKind::sine;
        int channels = 2;               // generated signals only
        double frequency = 1000.0;      // Hz, sine only
        double amplitude = -1.0;        // negative: the signal's own default
        std::uint32_t seed = 1;         // noise only
        std::int64_t impulseOffset = 0; // samples

        double lengthSeconds = -1.0; // negative: not given
        std::int64_t lengthSamples = -1;
        double tailSeconds = 0.0; // silence appended to the input

        std::string outputPath;        // empty: no file written
        double silenceThreshold = 0.0; // |sample| above this counts as sound
        bool splitAtChanges = true;    // end a block exactly where a change falls
        bool offline = false;          // process in the host's offline mode
        int prerollBlocks = 0;         // silent blocks processed (and discarded) first
        int settleMs = 0;              // wall-clock wait after each preroll block
        bool realtime = false;         // pace the blocks at the speed of the audio

        std::vector<std::string> traced; // parameters whose values the plug-in reports are traced
        int traceEvery = 1;              // blocks between trace points

        PlayHeadOptions playHead;
        std::vector<Assignment> assignments;
        std::vector<TimedAssignment> changes;
        std::vector<TimedStateLoad> stateLoads;
        std::vector<TimedHostEvent> hostEvents; // in the order given
    };

    struct StateOptions
    {
        std::vector<Assignment> assignments;
        std::string saveFile;  // write the plug-in's state here
        std::string loadFile;  // apply this blob instead of a round trip
        int settleMs = 0;      // --load: wall-clock wait after applying it, and after the blocks that follow
        bool handBack = false; // --load: the plug-in's edits before it reach its processor after it
    };

    struct ParsedCommand
    {
        Command command = Command::help;
        Command helpTopic = Command::help; // "help render" → render
        std::string bundlePath;
        bool json = false;
        InfoOptions info;
        RenderOptions render;
        StateOptions state;
    };

    // Fills `out` from argv-style arguments (without the program name). Returns
    // false with a one-line message in `error` when the command line is wrong.
    bool parseCommandLine (const std::vector<std::string>& args, ParsedCommand& out, std::string& error);

    // Parses "id=value" (the value as a complete finite number).
    bool parseAssignment (const std::string& text, bool normalised, Assignment& out, std::string& error);

    // Complete-string number parsers: no trailing characters, finite values only.
    bool parseFiniteDouble (const std::string& text, double& out);
    bool parseInteger (const std::string& text, std::int64_t& out);

    // "a,b,c" with every item read by `parseItem` (bool (const std::string&, T&));
    // an empty item fails like any other unreadable one.
    template <typename T, typename ParseItem>
    bool parseCommaList (const std::string& text, std::vector<T>& out, ParseItem parseItem)
    {
        out.clear();
        size_t start = 0;

        for (;;)
        {
            const auto comma = text.find (',', start);
            const auto item = text.substr (start, comma == std::string::npos ? std::string::npos : comma - start);
            T v {};

            if (! parseItem (item, v))
                return false;

            out.push_back (v);

            if (comma == std::string::npos)
                return true;

            start = comma + 1;
        }
    }

    std::string usageText();
    std::string commandUsage (Command command);
    const char* commandName (Command command);
    const char* signalName (SignalKind kind);
    const char* hostEventName (HostEventKind kind);

} // namespace sonarith::host
