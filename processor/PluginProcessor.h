#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>

#include "processor/EngineSet.h"
#include "processor/FiniteParameter.h"
#include "processor/LinearGainRamp.h"
#include "processor/LowFrequencyFilter.h"
#include "processor/RuleKeeper.h"
#include "processor/Transport.h"
#include "processor/SavedStateReader.h"
#include "processor/TimelineAnchor.h"
#include "processor/motionProcessor.h"
#include "shared/HostValueGate.h"
#include "shared/RoomFrame.h"
#include "shared/StateRestoreOutcome.h"

/** The audio processor the VST3 client creates for every plug-in instance.

    Its public face is what the host, the editor and the scene use: the host
    contract below, the parameters (valueTreeState), the motion state, the
    published levels, the low-frequency sample and the room preset index, the
    rebuild request (fadeState) and the editor's distance bound. Everything
    else is the processor's own.

    Threads: construction, destruction, state calls and handleAsyncUpdate run
    on the message thread; processBlock runs on the host's audio thread and
    never allocates, locks or waits. Everything both threads touch is atomic.
    prepareToPlay resizes the frame buffers and relies on no block running
    while it does. reset may come from any thread at any time: it only asks,
    and the next block clears the history (see restartHistory).

    History and timeline. What the plug-in carries from earlier audio (the
    frames being gathered and read out, the engine instances' input and
    output history, the equaliser's, the low-frequency filter's, the ramps
    and fades in progress, the bypass's delay line) is cleared at the start
    of a block when the host asked for it (reset, as JUCE's VST3 layer calls
    it when a host stops processing) or when the host's transport started.
    Where the host gives a position in samples, that block also places the
    frame grid on the timeline: frames begin at multiples of the frame
    length, so that a render does not depend on how many blocks were
    processed before it. A jump of the play head while the transport rolls
    (a locate, a loop back) clears nothing and leaves the grid where it is:
    the frame rendered but not yet heard plays on, and the output is the
    rendering of the input as it comes. The latency stays one frame.

    The rebuild cycle. Three engine sets take part: `active` (rendered by the
    audio thread), `pending` (finished by a rebuild, not yet taken over) and
    `retired` (taken out of use, waiting to be freed). Each step names the
    thread that takes it and the flags it moves:

    | step      | thread  | when                                  | does                                                      |
    |-----------|---------|---------------------------------------|-----------------------------------------------------------|
    | prepare   | host's  | prepareToPlay with a new rate or      | rebuild and hand over at once: the first block renders    |
    |           |         | block size (no block runs meanwhile)  |                                                           |
    | request   | any     | a room parameter's gesture ends, an   | fadeState = 0                                             |
    |           |         | editor reaction, a restored room      |                                                           |
    | fade out  | audio   | fadeState 0, each frame               | fadeGain towards 0; below 0.01: rebuildRequested,         |
    |           |         |                                       | fadeState 1                                               |
    | post      | audio   | rebuildRequested at a block's start   | silent block; processingSuspended, rebuildPosted;         |
    |           |         |                                       | rebuildRequested cleared                                  |
    | rebuild   | message | the poller finds rebuildPosted        | recreateRoom builds `pending`, then swapPending;          |
    |           |         |                                       | processingSuspended cleared                               |
    | hand over | audio   | swapPending, pending complete and     | active -> retired, pending -> active; retiredWaiting      |
    |           |         | retiredWaiting clear                  |                                                           |
    | fade in   | audio   | fadeState 1, rebuildRequested clear   | fadeState 2; fadeGain towards 1                           |
    | release   | message | the poller finds retiredWaiting       | `retired` freed; retiredWaiting cleared                   |

    Non-realtime processing (an offline render) never waits for the message
    thread: the frame whose fade-out ends rebuilds and hands over in place
    and fades straight back in, and a block that finds a rebuild requested,
    posted or running performs it or waits for it, so an offline render has
    no gap that real-time playing would not have.

    Blocks that start while processingSuspended is set are silent and touch
    no engine object, so the rebuild never overlaps the engine calls of a
    block. A rebuild that finds an untaken pending set discards it first.
    Rebuilds and the freeing of retired objects hold rebuildLock, which the
    real-time audio thread never takes. */
class VstpluginAudioProcessor
    : public juce::AudioProcessor
    , public juce::AudioProcessorListener
    , public juce::AsyncUpdater
    , public qev::state::StateRestoreOutcome
    , public qev::host::HostValueGate
{
public:
    VstpluginAudioProcessor();
    ~VstpluginAudioProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlock; // the double-precision overload stays the framework's

    /** Bypassed: the input passes through delayed by the latency, so that a
        host's latency compensation keeps it aligned with the other tracks. */
    void processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) override;
    using juce::AudioProcessor::processBlockBypassed;

    /** Clears what the plug-in carries from earlier audio, from the next
        block on, which also starts a frame grid of its own (placed on the
        timeline where the host gives a position). Any thread; allocates,
        locks and waits for nothing, and never touches what a block or a
        rebuild uses. */
    void reset() override;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;
    const juce::String getInputChannelName (int channelIndex) const override;
    const juce::String getOutputChannelName (int channelIndex) const override;
    bool isInputChannelStereoPair (int index) const override;
    bool isOutputChannelStereoPair (int index) const override;
    bool silenceInProducesSilenceOut() const override;

    void audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float newValue) override;
    void audioProcessorChanged (juce::AudioProcessor*, const juce::AudioProcessorListener::ChangeDetails&) override;
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex) override;
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex) override;

    /** Runs the room rebuild a block has posted, if one is still posted
        (message thread; the poller calls it). */
    void handleAsyncUpdate() override;

    //==============================================================================
    /** The parameters in host order (qev::ids::order). */
    juce::AudioProcessorValueTreeState valueTreeState;

    /** The motion state with its sixteen paths. */
    std::unique_ptr<motionProcessor> motion;

    // Peak levels in decibels, published once per host block.
    std::atomic<float> inputLevelLeft { -49.99f };
    std::atomic<float> inputLevelRight { -49.99f };
    std::atomic<float> outputLevelLeft { -49.99f };
    std::atomic<float> outputLevelRight { -49.99f };

    /** First sample of each frame's 100 Hz low-passed mono mix. */
    std::atomic<float> lowFrequencySample { 0.0f };

    /** "roomPreset" truncated to an integer, stored once per engine frame. */
    std::atomic<int> roomPresetIndex { 0 };

    /** The rebuild cycle's fade: 2 running, 0 fade-out towards a rebuild
        requested, 1 waiting for the rebuild. Other threads only ever store
        0, which asks for a new room. */
    std::atomic<int> fadeState { 2 };

    /** Upper end of the editor's distance slider range while an editor with
        its spherical panel is open, else 0. The distance text conversions
        read it instead of reaching into an editor that may be closing. */
    std::atomic<float> editorDistanceSliderMaximum { 0.0f };

    /** A host's value on its way to a parameter (see RuleKeeper): the
        echo of an edit of the plug-in's own is kept out, and a value equal to
        what the parameter holds is heard as the host's input. Any thread. */
    bool takesHostValue (qev::HostPath path, int parameterIndex, float normalised,
                         float heldNormalised) noexcept override
    {
        return ruleKeeper.takesHostValue (path, parameterIndex, normalised, heldNormalised);
    }

    /** The end of a gesture of the user's on the window's x, y, z or
        distance-scale dial: the scaled source keeps at least 1 m from the
        listener (the processor's rule, written by its writer). Message
        thread. */
    void sourceGestureEnded() noexcept { ruleKeeper.userGestureEnded(); }

    /** Whether the last setStateInformation took its state: the VST3 layer
        restores its own trailer (the bypass) only along with a state taken. */
    bool lastStateApplied() const noexcept override { return lastStateTaken.load(); }

private:
    std::atomic<bool> lastStateTaken { false };

    friend class ProcessorProbe; // the processor tests' view of the inside

    /** Polls, on the message thread, the flags the audio thread raises: a
        posted rebuild and retired objects to free. Posting through an atomic
        keeps the audio thread free of the message queue's lock. It also
        marks idle stretches and writes derived values back; nothing heard
        depends on when it runs. */
    struct MessageThreadPoller : juce::Timer
    {
        explicit MessageThreadPoller (VstpluginAudioProcessor& p) : owner (p) {}
        void timerCallback() override;
        VstpluginAudioProcessor& owner;

        /** Polls finished so far: how the tests wait for the poller's
            writes, or for "nothing more happens", rather than for a length of time. */
        std::atomic<std::uint64_t> polls { 0 };
    };

    /** A source position in the plug-in's frame, metres. */
    using Position = qev::frame::Triple<float>;

    //==============================================================================
    /** Builds the parameters in host order (qev::ids::order). The text
        conversions of the position and distance parameters read the room
        size, the distance scale and the editor's distance bound of the
        processor given (none for a null one). */
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (
            VstpluginAudioProcessor* processor);

    /** Engine frame length for a sample rate: 256 samples per whole multiple
        of 44.1 kHz, and never less than 256 (lower rates use 256 too). */
    static int frameSizeForSampleRate (double sampleRate) noexcept;

    void fetchParameterPointers();

    /** The one writer's round (RuleKeeper::writeDerivedValues), then the
        report of the position a motion path wrote (the host hears of an
        audio-thread write only as an output change: see
        motionProcessor::reportWrittenPosition), window open or not. The
        caller holds writeBackLock (so no restore runs): the poller, and
        getStateInformation before it copies the state. */
    void writeDerivedValues();

    //==============================================================================
    // The audio callback's steps (AudioCallback.cpp).

    /** One engine frame of frameSize samples, the length the block's
        buffers were checked against; false when no engine instances exist.
        Sliced (host blocks shorter than a frame): the frame is finished at
        read-out (see ReadOut), else at once. */
    bool runFrame (juce::AudioBuffer<float>& buffer, int completingSample, int frameSize, const float* bandGains,
                   bool sliced);

    /** Finishes the frame in outputFifo up to sample end (exclusive), from
        where it was finished last; nothing once it is finished there. */
    void finishReadOut (int end);

    /** Samples first..end-1 of the frame in outputFifo: its direct path
        when sliced, the gains and fade, the mix and the equaliser. */
    void finishFrameSlice (int first, int end);

    /** Takes a reset asked for since the last block and the host's play
        head for this block: a reset or a transport start marks the history
        to be cleared. */
    void followTimeline();

    /** Clears the history for a block that renders (see "History and
        timeline" above): a freshly prepared plug-in's state, with the
        frame grid placed on the timeline where the transport rolls. */
    void restartHistory (int frameSize);

    /** At a block's start: a room value an input changed (the host's with
        this block, or any since the last block) asks for the rebuild cycle,
        unless a user's gesture on a room dial is open (its end asks). */
    void requestRebuildForRoomInputs() noexcept;

    /** Filters the half sum of the first frameSize samples of the host
        buffer as they stand and publishes its first sample. */
    void publishLowFrequencySample (const juce::AudioBuffer<float>& buffer, int frameSize);

    /** The source for this frame: the position heard (the rules') times
        the distance scale, pushed out to the 1 m sphere, then kept 1 m
        inside each wall of the active set's room (the room of the last
        rebuild, not the current parameters). Needs the active set's
        instances. */
    Position sourcePositionForFrame() noexcept;

    /** Advances the fade-out, rebuild and fade-in cycle by one frame. */
    void advanceRebuildFade() noexcept;

    /** Standard quality: the room instance (fixed source) and the direct
        instance (moving source) render into roomOutput and directOutput;
        each path's distance gain is set. finishFrameSlice then applies the
        gains and the fade and equalises the sum into outputFifo. */
    void renderStandardQualityFrame (const Position& source, float master, float hrtfGain);

    /** High quality: the room instance renders everything with the moving
        source into outputFifo; finishFrameSlice then equalises it and scales
        it by the master gain and the fade. */
    void renderHighQualityFrame (float master, float hrtfGain);

    /** Filters count samples of each channel in place with the equaliser as
        last updated; nothing while there is no equaliser. */
    void equaliseOutput (float* left, float* right, int count);

    /** Host blocks shorter than a frame, in a callback that completes no
        frame: sums one slice of the next frame's static part (the
        partitions that meet input already taken) into the room instance,
        so that the callback completing the frame has little or none of it
        left. The output stays bit for bit the same. */
    void spreadNextFrame (int numSamples, int frameSize) noexcept;

    /** One engine frame of one instance: submit, support and output. */
    void renderInstance (zqengine_config* config, zqengine_work_area* work, const float* input, float* left,
                         float* right);

    /** What a hand-over does with the input frame being collected. */
    enum class CollectedInput
    {
        discard, // cleared: it holds input from before processing was suspended
        fadeIn   // kept, faded in from its first sample: the frame is about to render
    };

    /** Takes the pending set over as the active one and retires the old. */
    void takeOverPendingSet (CollectedInput collected = CollectedInput::discard);

    /** The active set starting from silence: the input fades in from its
        first sample, the frame being collected is dropped or faded in, and
        the direct instance is primed with one silent frame. */
    void startFromSilence (CollectedInput collected);

    /** Non-realtime only, at a block's start: performs a rebuild that was
        requested or posted, or waits for the one the message thread runs,
        and frees retired objects, so that the block renders. */
    void finishRebuildBeforeBlock();

    /** Non-realtime only, in the frame whose fade-out has ended: rebuilds,
        hands over and fades back in within this frame. */
    void rebuildWithinFrame();

    //==============================================================================
    // The room rebuild (RoomRebuild.cpp).

    /** Takes the HRTF set for the rate and frame length (shared through
        HrtfSetCache) and builds a new equaliser and engine instances from
        the current parameters into the pending set. Holds rebuildLock; runs while no
        block touches engine objects (the audio callback suspended, no block
        running during preparation, or the non-realtime block itself). */
    void recreateRoom (double sampleRate, int frameSize);

    /** prepareToPlay's rebuild for a new rate or block size: built and
        handed over at once, so that the first block already renders. */
    void rebuildBeforePlaying();

    /** Frees the set the audio thread retired at a hand-over. Takes
        rebuildLock. */
    void releaseRetiredObjects();

    /** The same, for a caller that holds rebuildLock. */
    void freeRetiredSet();

    /** Releases an untaken pending set, reporting failed clean-ups. */
    void discardPendingSet();

    /** The twelve room values a rebuild reads, in a fixed order: the rules'
        room (what is heard) and the quality chosen. Any thread. */
    void roomParameters (double* values) const;

    /** Whether the room values differ from those of the last rebuild (never
        before the first: it reads them). Any thread. */
    bool roomDiffersFromBuilt() const noexcept;

    /** Asks for the rebuild cycle when the room values differ from those of
        the last rebuild. */
    void rebuildIfTheRoomChanged();

    /** Whether a gesture on the parameter, begun or ended on this thread now,
        is the writer's own (which holds no rebuild back and asks for none). */
    bool isTheWritersOwn (int parameterIndex) const noexcept;

    /** Every parameter's ID and current value, which a restored state
        keeps where it names none that can be read. */
    std::vector<qev::state::CurrentValue> currentParameterValues() const;

    //==============================================================================
    // Parameter values the callback and the rebuild read, fetched once by ID
    // in the constructor, each in its own units and never outside its range
    // (see FiniteParameter). The source position, its scale and the band
    // gains come from the rules (heardNow).
    FiniteParameter distScalerValue;
    FiniteParameter widthValue;
    FiniteParameter lengthValue;
    FiniteParameter heightValue;
    FiniteParameter leftValue;
    FiniteParameter rightValue;
    FiniteParameter frontValue;
    FiniteParameter backValue;
    FiniteParameter ceilingValue;
    FiniteParameter floorValue;
    FiniteParameter masterGainValue;
    FiniteParameter inputBalanceValue;
    FiniteParameter roomGainValue;
    FiniteParameter hrtfGainValue;
    FiniteParameter highShelfGainValue;
    FiniteParameter cutOffFreqValue;
    FiniteParameter standardQualityValue;
    FiniteParameter roomPresetValue;

    /** A room rebuild is wanted; the next audio block posts it. */
    std::atomic<bool> rebuildRequested { false };

    /** Set by the audio callback instead of triggering the update; the
        poller runs handleAsyncUpdate when it finds it. */
    std::atomic<bool> rebuildPosted { false };

    /** While set the audio callback outputs silence and touches no engine
        object. */
    std::atomic<bool> processingSuspended { false };

    /** Held by whoever rebuilds or frees retired objects: the message
        thread's poller, prepareToPlay on the host's thread, a non-realtime
        block. The real-time audio thread never takes it. */
    std::mutex rebuildLock;

    /** N, the engine frame length in samples. */
    std::atomic<int> engineFrameSize { 256 };

    /** Output scale 1/k, k = N/256. */
    std::atomic<float> outputTrim { 1.0f };

    /** Hz of the last prepareToPlay. Atomic: the host may prepare on its own
        thread while a rebuild runs on the plug-in's message thread. */
    std::atomic<double> sampleRate { 0.0 };

    juce::AudioBuffer<float> roomOutput;
    juce::AudioBuffer<float> directOutput;
    juce::AudioBuffer<float> primingInput;
    juce::AudioBuffer<float> primingOutput;
    juce::AudioBuffer<float> engineInput;
    juce::AudioBuffer<float> outputFifo;
    int fifoPosition = 0;

    /** The frame in outputFifo as it is read out. For host blocks shorter
        than a frame the direct path rendered sample by sample (the direct
        instance's in standard quality, the room instance's in high quality)
        is rendered as the host plays it, a block's worth per callback, and
        the gains, the mix and the equaliser follow it: the callback that
        completes a frame does only the work that needs the newest input.
        The output is the same to the bit and the latency still one frame:
        a frame's input is all there when its first sample is played, and
        the frame is finished before the next one is submitted (or the set
        that rendered it is handed over). */
    struct ReadOut
    {
        int finished = 0;            // samples 0..finished-1 are finished
        int frameSize = 0;           // N of the frame
        bool sliced = false;         // its direct path comes in slices
        bool standardQuality = true; // the quality of the set that rendered it
        float trim = 1.0f;           // outputTrim when it was rendered
    };
    ReadOut readOut;

    /** Whether blocks shorter than a frame finish it at read-out; off, they
        render whole frames as longer blocks do (the same output: the tests
        compare the two). */
    bool sliceAtReadOut = true;

    /** The rebuild cycle's fade over the whole output. */
    LinearGainRamp fadeGain;

    /** The direct path's gain in standard quality (master over distance). In
        high quality the direct path is part of the room instance's output and
        this same ramp carries the master gain over that whole output, so that
        a change of quality continues from its value. */
    LinearGainRamp directPathGain;

    /** The room path's gain in standard quality (master times its distance
        law). */
    LinearGainRamp roomPathGain;

    /** Fades the engine's input in after a hand-over. A new set starts with
        an empty history, so the input would otherwise begin with a step
        that every reflection repeats as a click; the output fade alone
        cannot hide steps that arrive after it has ended. */
    LinearGainRamp inputFadeGain;

    int lastBlockSize = 2048;

    Transport transport;

    /** Counts reset calls; a block that finds a count it has not seen clears
        the history. */
    std::atomic<std::uint32_t> resetRequests { 0 };
    std::uint32_t resetsTaken = 0;

    /** The host's transport as the blocks saw it (audio thread). */
    TimelineAnchor timeline;

    /** The history is to be cleared: by the next block that renders, and
        the bypass's delay line by the next bypassed block (audio thread;
        set by followTimeline). */
    bool restartPending = false;
    bool bypassRestartPending = false;

    // The engine sets of the rebuild cycle (see the table above).
    EngineSet active;
    EngineSet pending;
    EngineSet retired;

    /** The pending set is complete and waits for the audio thread. */
    std::atomic<bool> swapPending { false };

    /** The retired set holds objects the message thread has yet to free. */
    std::atomic<bool> retiredWaiting { false };

    /** The bypass's delay line: one frame per channel, and where it is. */
    juce::AudioBuffer<float> bypassDelay;
    int bypassPosition = 0;

    juce::AudioBuffer<float> lowFrequencyBuffer;
    LowFrequencyFilter lowFrequencyFilter;

    /** The room values the last rebuild read, so that a room that an input or
        a restore changes asks for a new one and one that stands asks for
        none. Written by the rebuild, read by the audio thread and the host's
        state calls. */
    static constexpr int roomParameterCount = 12;
    std::array<std::atomic<double>, roomParameterCount> builtRoom {};
    std::atomic<bool> roomBuiltOnce { false };

    /** The stretches between block boundaries that inputs fall into:
        which set of a pair leads depends on them (qev::rules::LeadingPair),
        and how long the host may take to hand an edit back. The audio thread
        marks every block's start and end, the poller notices a host that
        processes nothing. */
    qev::rules::BlockClock blockClock;

    /** Held by a state restore while it replaces the parameters and by the
        writer while it writes derived values, so that a restore on the
        host's thread and a write on the message thread never interleave.
        The audio thread never takes it. */
    std::recursive_mutex writeBackLock;

    /** Every value derived from another parameter: the rules, the gate a
        host's values pass, and the one writer. */
    qev::rules::RuleKeeper ruleKeeper { *this, blockClock };

    /** Gestures on the parameters that shape the room begun and not ended
        (the window's dials, the writer's edits): the room is rebuilt at their
        end. */
    std::atomic<int> roomGesturesOpen { 0 };

    /** What the rules have the audio hear, as the audio thread read it last
        (audio thread). */
    qev::rules::Heard heardNow;

    MessageThreadPoller poller { *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VstpluginAudioProcessor)
};
