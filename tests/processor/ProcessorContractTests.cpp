/*
 * Checks the processor's answers to a host: its fixed replies to host queries and the bus layouts
 * it accepts, and how frame length, output trim, latency and buffers follow the sample rate.
 * Further cases cover the state right after construction, re-preparation with equal or changed
 * block sizes, the low-frequency filter's response, which parameters' gesture ends ask for a
 * rebuild, and output before any preparation. Each test builds its own processors and reads
 * private state through ProcessorProbe, with makeReadyProcessor, noise and render coming from the
 * processor_test helpers.
 */
#include "ProcessorAudioSupport.h"
#include "ProcessorProbe.h"
#include "processor/ParameterIDs.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>

namespace
{
    using Set = juce::AudioChannelSet;

    // Wraps one input set and one output set as a single-bus layout, the only shape the layout
    // cases ask about.
    juce::AudioProcessor::BusesLayout layoutOf (const Set& input, const Set& output)
    {
        juce::AudioProcessor::BusesLayout layout;
        layout.inputBuses.add (input);
        layout.outputBuses.add (output);
        return layout;
    }

    // Gives the position of the ranged parameter with this ID in the host's parameter list, or -1
    // if none matches; entries that are not RangedAudioParameter are skipped.
    int indexOf (VstpluginAudioProcessor& processor, const juce::String& id)
    {
        const auto& parameters = processor.getParameters();
        for (int i = 0; i < parameters.size(); ++i)
            if (auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]); p != nullptr && p->paramID == id)
                return i;
        return -1;
    }
}

TEST (ProcessorContract, HostAnswers)
{
    VstpluginAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "QEV Sonarith");
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "");
    EXPECT_EQ (processor.getInputChannelName (0), "1");
    EXPECT_EQ (processor.getOutputChannelName (1), "2");
    EXPECT_TRUE (processor.isInputChannelStereoPair (0));
    EXPECT_TRUE (processor.isOutputChannelStereoPair (0));
    EXPECT_FALSE (processor.silenceInProducesSilenceOut());
    EXPECT_EQ (processor.getBus (true, 0)->getName(), "Input");
    EXPECT_EQ (processor.getBus (false, 0)->getName(), "Output");
    EXPECT_EQ (processor.getTotalNumInputChannels(), 2);
    EXPECT_EQ (processor.getTotalNumOutputChannels(), 2);
}

TEST (ProcessorContract, BusLayouts)
{
    VstpluginAudioProcessor processor;
    struct Case
    {
        Set input, output;
        bool accepted;
    };
    // Only a stereo output is accepted, fed by a stereo or mono input; a mono output, a disabled
    // input or any 5.1 bus is refused.
    const Case cases[] = {
        { Set::stereo(), Set::stereo(), true },         { Set::mono(), Set::stereo(), true },
        { Set::stereo(), Set::mono(), false },          { Set::mono(), Set::mono(), false },
        { Set::disabled(), Set::stereo(), false },      { Set::stereo(), Set::create5point1(), false },
        { Set::create5point1(), Set::stereo(), false },
    };
    for (const auto& c : cases)
        EXPECT_EQ (processor.isBusesLayoutSupported (layoutOf (c.input, c.output)), c.accepted)
                << c.input.getDescription() << " -> " << c.output.getDescription();
}

TEST (ProcessorContract, FrameLengthTrimAndLatencyFollowTheSampleRate)
{
    struct Case
    {
        double rate;
        int frame;
        float trim;
    };
    // The frame doubles each time the rate reaches a doubling of 88.2 kHz, and the trim is 256
    // divided by the frame: 96 kHz gives 512 and 0.5, 192 kHz gives 1024 and 0.25.
    const Case cases[] = {
        { 22050.0, 256, 1.0f }, // below 44.1 kHz the frame stays at 256
        { 32000.0, 256, 1.0f }, { 44100.0, 256, 1.0f },    { 48000.0, 256, 1.0f },    { 88200.0, 512, 0.5f },
        { 96000.0, 512, 0.5f }, { 176400.0, 1024, 0.25f }, { 192000.0, 1024, 0.25f },
    };
    for (const auto& c : cases)
    {
        VstpluginAudioProcessor processor;
        ProcessorProbe probe (processor);
        processor.prepareToPlay (c.rate, 512);
        EXPECT_EQ (probe.frameSize(), c.frame) << c.rate;
        EXPECT_EQ (probe.outputTrim(), c.trim) << c.rate;
        EXPECT_EQ (processor.getLatencySamples(), c.frame) << c.rate;
        EXPECT_EQ (probe.outputFifo().getNumSamples(), c.frame);
        EXPECT_EQ (probe.engineInput().getNumChannels(), 1);
        EXPECT_EQ (probe.lowFrequencyBuffer().getNumSamples(), c.frame);
        // The fade runs for 10 ms, rounded down: 44100 Hz gives 441 steps and 48000 Hz gives 480.
        EXPECT_EQ (probe.fadeGain().getLength(), (int) std::floor (0.01 * c.rate));
    }
}

TEST (ProcessorContract, ConstructionStartsIdle)
{
    VstpluginAudioProcessor processor;
    ProcessorProbe probe (processor);
    // 2 is the value that a parameter change needing no rebuild also leaves behind; a rebuild
    // request sets 0, as the gesture test below expects.
    EXPECT_EQ (processor.fadeState.load(), 2);
    EXPECT_EQ (probe.frameSize(), 256);
    EXPECT_EQ (probe.sampleRate(), 0.0);
    EXPECT_FALSE (probe.rebuildRequested().load());
    EXPECT_EQ (processor.inputLevelLeft.load(), -49.99f);
    EXPECT_EQ (processor.outputLevelRight.load(), -49.99f);
    // Before preparation the room output and the last block size both hold 2048 samples, while the
    // frame is already 256.
    EXPECT_EQ (probe.roomOutput().getNumSamples(), 2048);
    EXPECT_EQ (probe.lastBlockSize(), 2048);
    EXPECT_EQ (processor.getLatencySamples(), 256); // one frame, before any preparation
}

TEST (ProcessorContract, RepeatedPreparationKeepsBuffersAndRequestsNothing)
{
    // A host that prepares again with the same rate and block size changes
    // nothing that can be heard: the output goes on exactly as that of a
    // twin that was not prepared again (no silent block, no rebuild, the
    // frame being played and its position kept).
    using namespace processor_test;
    // 9600 samples is 32 blocks of 300 at 48 kHz; both instances render the same noise, so they
    // stay in step until one is prepared again.
    const auto input = noise (9600);
    auto prepared = makeReadyProcessor ({ 48000.0, 300 });
    auto twin = makeReadyProcessor ({ 48000.0, 300 });
    render (*prepared, input, 300);
    render (*twin, input, 300);
    prepared->prepareToPlay (48000.0, 300);
    EXPECT_FALSE (ProcessorProbe (*prepared).rebuildRequested().load());
    const auto again = render (*prepared, input, 300);
    const auto uninterrupted = render (*twin, input, 300);
    // A silent pair of outputs would also match sample for sample, so the output must carry some
    // signal first.
    ASSERT_GT (uninterrupted.getMagnitude (0, 0, 9600), 0.0f);
    for (int channel = 0; channel < 2; ++channel)
        for (int i = 0; i < 9600; ++i)
            ASSERT_EQ (again.getSample (channel, i), uninterrupted.getSample (channel, i)) << i;

    // A new block size alone takes the full branch, with a new room built
    // there and then.
    VstpluginAudioProcessor processor;
    ProcessorProbe probe (processor);
    processor.prepareToPlay (48000.0, 512);
    const zqengine_config* firstRoom = probe.active().roomConfig;
    ASSERT_NE (firstRoom, nullptr);

    // The FIFO, its position and the fade target are dirtied so that the full branch can be seen
    // resetting each of them.
    probe.outputFifo().setSample (0, 3, 0.5f);
    probe.fifoPosition() = 7;
    probe.fadeGain().setTarget (1.0f);
    // The rate is kept and only the block size changes, which is enough to build a new room right
    // away without leaving a request pending.
    processor.prepareToPlay (48000.0, 256);
    EXPECT_NE (probe.active().roomConfig, firstRoom);
    EXPECT_FALSE (probe.rebuildRequested().load());
    EXPECT_FALSE (probe.processingSuspended().load());
    EXPECT_EQ (probe.outputFifo().getSample (0, 3), 0.0f);
    EXPECT_EQ (probe.fifoPosition(), 0);
    EXPECT_EQ (probe.fadeGain().getStepsToGo(), 0);
    EXPECT_EQ (probe.lastBlockSize(), 256);
}

TEST (ProcessorContract, LowFrequencyFilterIsAHundredHertzButterworth)
{
    for (double rate : { 44100.0, 48000.0, 96000.0, 192000.0 })
    {
        VstpluginAudioProcessor processor;
        processor.prepareToPlay (rate, 512);
        const auto& f = ProcessorProbe (processor).lowFrequencyFilter();
        ASSERT_TRUE (f.isActive());

        // Evaluates the biquad's transfer function on the unit circle, with z1 standing for the
        // delay term at that frequency, and returns its magnitude in dB.
        auto response = [&] (double hz)
        {
            const std::complex<double> z1 = std::polar (1.0, -2.0 * 3.14159265358979323846 * hz / rate);
            const auto num = (double) f.b0 + (double) f.b1 * z1 + (double) f.b2 * z1 * z1;
            const auto den = 1.0 + (double) f.a1 * z1 + (double) f.a2 * z1 * z1;
            return 20.0 * std::log10 (std::abs (num / den));
        };
        // Coefficients are kept in single precision, which moves the DC gain
        // of such a low corner by a few hundredths of a decibel.
        EXPECT_NEAR (response (0.0), 0.0, 0.1) << rate;
        // -3.0103 dB is the half-power gain that a Butterworth filter has at its corner, here 100
        // Hz.
        EXPECT_NEAR (response (100.0), -3.0103, 0.1) << rate;
        // 1000 Hz is one decade above the corner, where a second-order low-pass has fallen by
        // about 40 dB.
        EXPECT_NEAR (response (1000.0), -40.0, 0.5) << rate; // 12 dB per octave
    }
}

TEST (ProcessorContract, GestureEndsOnRoomParametersRequestARebuildCycle)
{
    namespace ids = qev::ids;
    struct Case
    {
        const char* id;
        bool requests;
    };
    // Room size, the walls, the shelf, the cutoff and standardQuality ask for a rebuild; the
    // gains, the position, highQuality, distScaler and hrtfGain do not.
    const Case cases[] = {
        { ids::width, true },        { ids::length, true },
        { ids::height, true },       { ids::left, true },
        { ids::right, true },        { ids::front, true },
        { ids::back, true },         { ids::ceiling, true },
        { ids::floor, true },        { ids::highShelfGain, true },
        { ids::cutOffFreq, true },   { ids::standardQuality, true },
        { ids::masterGain, false },  { ids::roomGain, false },
        { ids::x, false },           { ids::z, false },
        { ids::highQuality, false }, { ids::distScaler, false },
        { ids::hrtfGain, false },
    };
    for (const auto& c : cases)
    {
        VstpluginAudioProcessor processor;
        auto* parameter = processor.valueTreeState.getParameter (c.id);
        ASSERT_NE (parameter, nullptr) << c.id;
        EXPECT_EQ (parameter->getParameterIndex(), indexOf (processor, c.id));

        // The whole gesture is run, begin, change and end, so a request raised when the gesture
        // ends shows up in fadeState.
        parameter->beginChangeGesture();
        parameter->setValueNotifyingHost (0.3f);
        parameter->endChangeGesture();
        EXPECT_EQ (processor.fadeState.load(), c.requests ? 0 : 2) << c.id;
    }
}

// Before any prepareToPlay the sample rate is 0, and a block of sine input still comes out silent.
TEST (ProcessorContract, ProcessesSilenceBeforeAnyPreparation)
{
    VstpluginAudioProcessor processor;
    juce::AudioBuffer<float> buffer (2, 300);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 300; ++i)
            buffer.setSample (ch, i, std::sin (0.1f * (float) i));
    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);
    EXPECT_EQ (buffer.getMagnitude (0, 300), 0.0f);
}
