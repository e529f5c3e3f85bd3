#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <atomic>
#include <mutex>

#include "engine/zqengine.h"
#include "equaliser/quillorant_equalizer.h"
#include "processor/HRTFData.h"
#include "processor/LinearGainRamp.h"
#include "processor/LowFrequencyFilter.h"
#include "processor/Transport.h"
#include "processor/motionProcessor.h"

/** The audio processor the VST3 client creates for every plug-in instance.

    Threads: construction, destruction, state calls and handleAsyncUpdate run
    on the message thread; processBlock runs on the host's audio thread and
    never allocates, locks or waits. Everything both threads touch is atomic.
    prepareToPlay resizes the frame buffers and relies on no block running
    while it does. */
class VstpluginAudioProcessor : public juce::AudioProcessor,
                                public juce::AudioProcessorListener,
                                public juce::AsyncUpdater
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

    void handleAsyncUpdate() override;

    //==============================================================================
    /** Builds the 58 parameters in host order. The text conversions of the
        position and distance parameters keep the processor pointer to read
        the room size, the distance scale and the editor's distance bound. */
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout (VstpluginAudioProcessor* processor);

    /** Engine frame length for a sample rate: 256 samples per whole multiple
        of 44.1 kHz, and never less than 256 (lower rates use 256 too). */
    static int frameSizeForSampleRate (double sampleRate) noexcept;

    /** Builds a new HRTF set, equaliser and engine instances from the current
        parameters into the pending members. Message thread, while the audio
        callback is suspended. */
    void recreateRoom (double sampleRate, int frameSize);

    /** Frees engine objects and an equaliser that the audio thread retired at
        a hand-over. Message thread. */
    void releaseRetiredObjects();

    /** True while objects retired by the audio thread wait to be freed. */
    bool hasRetiredObjects() const noexcept { return retiredWaiting.load(); }

    //==============================================================================
    // Raw parameter values, fetched once by ID in the constructor; each points
    // at the parameter's current value in its own units.
    std::atomic<float>* xValue = nullptr;
    std::atomic<float>* yValue = nullptr;
    std::atomic<float>* zValue = nullptr;
    std::atomic<float>* distScalerValue = nullptr;
    std::atomic<float>* widthValue = nullptr;
    std::atomic<float>* lengthValue = nullptr;
    std::atomic<float>* heightValue = nullptr;
    std::atomic<float>* leftValue = nullptr;
    std::atomic<float>* rightValue = nullptr;
    std::atomic<float>* frontValue = nullptr;
    std::atomic<float>* backValue = nullptr;
    std::atomic<float>* ceilingValue = nullptr;
    std::atomic<float>* floorValue = nullptr;
    std::atomic<float>* masterGainValue = nullptr;
    std::atomic<float>* inputBalanceValue = nullptr;
    std::atomic<float>* roomGainValue = nullptr;
    std::atomic<float>* hrtfGainValue = nullptr;
    std::atomic<float>* highShelfGainValue = nullptr;
    std::atomic<float>* cutOffFreqValue = nullptr;
    std::atomic<float>* standardQualityValue = nullptr;
    std::atomic<float>* roomPresetValue = nullptr;
    std::atomic<float>* sphericalValue = nullptr;
    std::atomic<float>* cartesianValue = nullptr;
    std::array<std::atomic<float>*, 10> eqBandValues {};

    // Peak levels in decibels, published once per host block.
    std::atomic<float> inputLevelLeft { -49.99f };
    std::atomic<float> inputLevelRight { -49.99f };
    std::atomic<float> outputLevelLeft { -49.99f };
    std::atomic<float> outputLevelRight { -49.99f };

    /** A room rebuild is wanted; the next audio block posts it. */
    std::atomic<bool> rebuildRequested { false };

    /** First sample of each frame's 100 Hz low-passed mono mix. */
    std::atomic<float> lowFrequencySample { 0.0f };

    std::atomic<float>* motionFlipValue = nullptr;
    std::atomic<float>* motionRunValue = nullptr;
    std::atomic<float>* motionScalerValue = nullptr;
    std::atomic<float>* motionSpeedValue = nullptr;
    std::atomic<float>* motionPresetValue = nullptr;
    std::atomic<float>* motionFreeValue = nullptr;
    std::atomic<float>* motionSyncValue = nullptr;
    std::atomic<float>* motionBeatSpeedValue = nullptr;

    juce::AudioProcessorValueTreeState valueTreeState;

    /** The motion state with its sixteen paths. */
    std::unique_ptr<motionProcessor> motion;

    /** "roomPreset" truncated to an integer, stored once per engine frame. */
    std::atomic<int> roomPresetIndex { 0 };

    /** Rebuild cycle: 2 running, 0 fade-out towards a rebuild requested,
        1 waiting for the rebuild. Other threads only ever store 0. */
    std::atomic<int> fadeState { 2 };

    /** N, the engine frame length in samples. */
    std::atomic<int> engineFrameSize { 256 };

    /** Output scale 1/k, k = N/256. */
    std::atomic<float> outputTrim { 1.0f };

    /** Upper end of the editor's distance slider range while an editor with
        its spherical panel is open, else 0. The distance text conversions
        read it instead of reaching into an editor that may be closing. */
    std::atomic<float> editorDistanceSliderMaximum { 0.0f };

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

    LinearGainRamp fadeGain;
    LinearGainRamp directPathGain;
    LinearGainRamp roomPathGain;

    /** Fades the engine's input in after a hand-over. A new set starts with
        an empty history, so the input would otherwise begin with a step
        that every reflection repeats as a click; the output fade alone
        cannot hide steps that arrive after it has ended. */
    LinearGainRamp inputFadeGain;

    int lastBlockSize = 2048;

    Transport transport;

    // The engine instances in use and those built by the last rebuild. The
    // rebuild writes the pending ones while the callback is suspended and
    // publishes them through swapPending; the callback takes them over.
    zqengine_config* directConfig = nullptr;
    zqengine_work_area* directWorkArea = nullptr;
    zqengine_config* pendingDirectConfig = nullptr;
    zqengine_work_area* pendingDirectWorkArea = nullptr;
    zqengine_config* roomConfig = nullptr;
    zqengine_work_area* roomWorkArea = nullptr;
    zqengine_config* pendingRoomConfig = nullptr;
    zqengine_work_area* pendingRoomWorkArea = nullptr;
    quillorant_equalizer_handle* equalizer = nullptr;
    quillorant_equalizer_handle* pendingEqualizer = nullptr;
    std::atomic<bool> swapPending { false };

    /** The quality each set was built for: the callback renders the active
        set the way it was built, whatever the parameter says meanwhile. */
    bool pendingIsStandardQuality = true;
    bool activeIsStandardQuality = true;

    /** While set the audio callback outputs silence and touches no engine
        object. */
    std::atomic<bool> processingSuspended { false };

    juce::MemoryBlock hrtfBankData;
    HRTFData hrtfHolder;

    juce::AudioBuffer<float> lowFrequencyBuffer;
    LowFrequencyFilter lowFrequencyFilter;

private:
    /** Polls, on the message thread, the flags the audio thread raises: a
        posted rebuild and retired objects to free. Posting through an atomic
        keeps the audio thread free of the message queue's lock. */
    struct MessageThreadPoller : juce::Timer
    {
        explicit MessageThreadPoller (VstpluginAudioProcessor& p) : owner (p) {}
        void timerCallback() override;
        VstpluginAudioProcessor& owner;
    };

    /** One engine frame of frameSize samples, the length the block's
        buffers were checked against; false when no engine instances exist. */
    bool runFrame (juce::AudioBuffer<float>& buffer, int completingSample, int frameSize, const float* bandGains);
    void takeOverPendingSet();
    void discardPendingSet();
    void releaseActivePairs();
    /** Redesigns the equaliser for the band gains and filters outputFifo in
        place; nothing while there is no equaliser. */
    void equaliseOutputFifo (const float* bandGains);
    void renderInstance (zqengine_config* config, zqengine_work_area* work, const float* input, float* left, float* right);
    void roomParameters (double* values) const;

    /** Set by the audio callback instead of triggering the update; the
        poller runs handleAsyncUpdate when it finds it. */
    std::atomic<bool> rebuildPosted { false };

    // Objects the audio thread took out of use at a hand-over, freed by the
    // message thread (retiredWaiting tells it there are some).
    zqengine_config* retiredDirectConfig = nullptr;
    zqengine_work_area* retiredDirectWorkArea = nullptr;
    zqengine_config* retiredRoomConfig = nullptr;
    zqengine_work_area* retiredRoomWorkArea = nullptr;
    quillorant_equalizer_handle* retiredEqualizer = nullptr;
    std::atomic<bool> retiredWaiting { false };

    /** The room parameters the last rebuild read, so that a restored state
        that changes the room asks for a new one. The rebuild and the host's
        state calls can run on different threads, hence the lock (neither is
        the audio thread). */
    static constexpr int roomParameterCount = 12;
    std::mutex builtRoomLock;
    double builtRoomParameters[roomParameterCount] {};
    bool roomBuiltOnce = false;

    MessageThreadPoller poller { *this };
    void fetchParameterPointers();
    std::atomic<float>* rawValue (const char* parameterID);

    /** Fills in every parameter that a restored tree lacks or holds without a
        complete finite value with the parameter's current value, so that a
        restore never resets a parameter to its default and the next save
        writes every value. */
    void completeRestoredTree (juce::ValueTree& restored) const;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VstpluginAudioProcessor)
};
