#include "processor/PluginProcessor.h"

#include "editor/PluginEditor.h"

#include "processor/ParameterIDs.h"
#include "processor/AudioMath.h"
#include "processor/motionPresetPositions.h"

#include <cmath>
#include <limits>

namespace
{
    constexpr int initialBufferLength = 2048;
    constexpr float initialLevel = -49.99f;
    constexpr int pollerIntervalMs = 10;
}

//==============================================================================
VstpluginAudioProcessor::VstpluginAudioProcessor()
    : juce::AudioProcessor (BusesProperties()
                                    .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                    .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      valueTreeState (*this, nullptr, "zqMH3DParams2", createParameterLayout (this))
{
    addListener (this);

    inputLevelLeft = initialLevel;
    inputLevelRight = initialLevel;
    outputLevelLeft = initialLevel;
    outputLevelRight = initialLevel;
    lowFrequencySample = 0.0f;

    fetchParameterPointers();

    sampleRate = 0.0;
    rebuildRequested = false;
    fifoPosition = 0;
    engineFrameSize = 256;
    outputTrim = 1.0f;

    for (auto* buffer : { &roomOutput, &directOutput, &primingInput, &primingOutput })
    {
        buffer->setSize (2, initialBufferLength);
        buffer->clear();
    }
    lastBlockSize = initialBufferLength;

    processingSuspended = false;

    // Hosts may ask for the latency before the first prepareToPlay; the
    // frame length below 88.2 kHz is the best answer until then.
    setLatencySamples (engineFrameSize.load());

    motion = std::make_unique<motionProcessor> (valueTreeState);
    motion->presets = qev::createMotionPresets();

    // The path map is published once, here, so that a path moves the source
    // whether or not the window is ever opened; the motion panel takes its
    // menu from it.
    motion->fillPresetMap();

    poller.startTimer (pollerIntervalMs);
}

VstpluginAudioProcessor::~VstpluginAudioProcessor()
{
    poller.stopTimer();
    removeListener (this);
    cancelPendingUpdate();

    const std::lock_guard<std::mutex> lock (rebuildLock);
    freeRetiredSet();
    discardPendingSet();
    active.release (false);
}

void VstpluginAudioProcessor::MessageThreadPoller::timerCallback()
{
    if (owner.rebuildPosted.load())
        owner.handleAsyncUpdate();
    if (owner.retiredWaiting.load())
        owner.releaseRetiredObjects();

    // A restore running on another thread goes first; this poll's writes
    // wait for the next one.
    {
        // While a host renders offline (an export), the writes, which follow
        // the clock, wait for its end: the edits a host hears of, and may hand
        // back or answer with its automation, then come at no block of the
        // render that another render would not see (getStateInformation
        // still writes first).
        const std::unique_lock<std::recursive_mutex> lock (owner.writeBackLock, std::try_to_lock);
        if (lock.owns_lock() && ! owner.isNonRealtime())
            owner.writeDerivedValues();
    }
    ++polls;
}

void VstpluginAudioProcessor::writeDerivedValues()
{
    ruleKeeper.writeDerivedValues();

    // The report repeats the values held: no input.
    const qev::ScopedWriteOrigin writer (this, { qev::WriteSource::writer });
    motion->reportWrittenPosition();
}

void VstpluginAudioProcessor::fetchParameterPointers()
{
    namespace ids = qev::ids;
    auto finite = [this] (const char* id) { return FiniteParameter::of (valueTreeState, id); };
    distScalerValue = finite (ids::distScaler);
    widthValue = finite (ids::width);
    lengthValue = finite (ids::length);
    heightValue = finite (ids::height);
    leftValue = finite (ids::left);
    rightValue = finite (ids::right);
    frontValue = finite (ids::front);
    backValue = finite (ids::back);
    ceilingValue = finite (ids::ceiling);
    floorValue = finite (ids::floor);
    masterGainValue = finite (ids::masterGain);
    inputBalanceValue = finite (ids::inputBalance);
    roomGainValue = finite (ids::roomGain);
    hrtfGainValue = finite (ids::hrtfGain);
    highShelfGainValue = finite (ids::highShelfGain);
    cutOffFreqValue = finite (ids::cutOffFreq);
    standardQualityValue = finite (ids::standardQuality);
    roomPresetValue = finite (ids::roomPreset);
}

//==============================================================================
const juce::String VstpluginAudioProcessor::getName() const { return "QEV Sonarith"; }
double VstpluginAudioProcessor::getTailLengthSeconds() const { return 0.0; }
bool VstpluginAudioProcessor::acceptsMidi() const { return false; }
bool VstpluginAudioProcessor::producesMidi() const { return false; }
int VstpluginAudioProcessor::getNumPrograms() { return 1; }
int VstpluginAudioProcessor::getCurrentProgram() { return 0; }
void VstpluginAudioProcessor::setCurrentProgram (int) {}
const juce::String VstpluginAudioProcessor::getProgramName (int) { return {}; }
void VstpluginAudioProcessor::changeProgramName (int, const juce::String&) {}
void VstpluginAudioProcessor::releaseResources() {}
bool VstpluginAudioProcessor::isInputChannelStereoPair (int) const { return true; }
bool VstpluginAudioProcessor::isOutputChannelStereoPair (int) const { return true; }
bool VstpluginAudioProcessor::silenceInProducesSilenceOut() const { return false; }

const juce::String VstpluginAudioProcessor::getInputChannelName (int channelIndex) const
{
    return juce::String (channelIndex + 1);
}

const juce::String VstpluginAudioProcessor::getOutputChannelName (int channelIndex) const
{
    return juce::String (channelIndex + 1);
}

bool VstpluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    return layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
            && (input == juce::AudioChannelSet::stereo() || input == juce::AudioChannelSet::mono());
}

bool VstpluginAudioProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* VstpluginAudioProcessor::createEditor()
{
    return new VstpluginAudioProcessorEditor (*this, valueTreeState);
}

//==============================================================================
int VstpluginAudioProcessor::frameSizeForSampleRate (double rate) noexcept
{
    // Whole multiples of 44.1 kHz; below 44.1 kHz (and for a rate that is not
    // a finite positive number) the frame stays at 256 samples so that nothing
    // divides by zero or works on empty frames.
    int multiple = 1;
    if (std::isfinite (rate) && rate >= 44100.0 && rate < 2147483647.0)
        multiple = std::max (1, (int) rate / 44100);
    return 256 * multiple;
}

void VstpluginAudioProcessor::prepareToPlay (double newSampleRate, int samplesPerBlock)
{
    const int frameSize = frameSizeForSampleRate (newSampleRate);
    engineFrameSize = frameSize;
    outputTrim = 256.0f / (float) frameSize;

    // The output lags the input by exactly one engine frame; hosts need to
    // know to keep the track aligned with the others.
    setLatencySamples (frameSize);

    const bool rateChanged = ! (newSampleRate == sampleRate);
    const bool needsNewRoom = rateChanged || samplesPerBlock != lastBlockSize;
    if (needsNewRoom)
    {
        lowFrequencyBuffer.setSize (1, frameSize);
        if (std::isfinite (newSampleRate) && newSampleRate > 0.0)
            lowFrequencyFilter.design (newSampleRate);

        for (auto* buffer : { &roomOutput, &directOutput, &primingInput, &primingOutput, &outputFifo, &bypassDelay })
        {
            buffer->setSize (2, frameSize);
            buffer->clear();
        }
        engineInput.setSize (1, frameSize);
        engineInput.clear();
        lowFrequencyBuffer.clear();

        lastBlockSize = samplesPerBlock;
        fifoPosition = 0;
        readOut = {};
        bypassPosition = 0;

        // The first block that rolls places the frame grid on the timeline.
        timeline.forget();
        restartPending = false;
        bypassRestartPending = false;

        const int rampLength = std::isfinite (newSampleRate) ? (int) std::floor (0.01 * newSampleRate) : 0;
        fadeGain.reset (rampLength);
        directPathGain.reset (rampLength);
        roomPathGain.reset (rampLength);
        inputFadeGain.reset (rampLength);

        // The frames cleared here end the old sound abruptly; the new set
        // fades in from silence.
        fadeGain.setImmediate (0.0f);
    }

    sampleRate = newSampleRate;

    // The free-running clock restarts; the tempo list gets room for a block
    // so that the audio thread never has to grow it.
    motion->previousTime = 0.0;
    transport.samplesPerMinute = newSampleRate * 60.0;
    transport.ppqPerSample.reserve ((size_t) std::max (samplesPerBlock, 8192));

    if (needsNewRoom)
        rebuildBeforePlaying();
}

void VstpluginAudioProcessor::rebuildBeforePlaying()
{
    // No block runs while the host prepares, and this is not the audio
    // thread: the rebuild is done here instead of after the first blocks,
    // which would otherwise be silent (all of an offline render's, when the
    // message thread never runs between them). Whatever was requested or
    // posted before is part of this rebuild.
    const std::lock_guard<std::mutex> lock (rebuildLock);
    rebuildRequested = false;
    rebuildPosted = false;
    recreateRoom (sampleRate.load(), engineFrameSize.load());
    processingSuspended = false;
    takeOverPendingSet();
    freeRetiredSet();
}

//==============================================================================
void VstpluginAudioProcessor::audioProcessorParameterChanged (juce::AudioProcessor*, int, float) {}
void VstpluginAudioProcessor::audioProcessorChanged (juce::AudioProcessor*,
                                                     const juce::AudioProcessorListener::ChangeDetails&)
{
}
bool VstpluginAudioProcessor::isTheWritersOwn (int parameterIndex) const noexcept
{
    return qev::ScopedWriteOrigin::of (this, parameterIndex).source == qev::WriteSource::writer;
}

void VstpluginAudioProcessor::audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int parameterIndex)
{
    // Only the user's gestures hold rebuilds back: the writer's own come and
    // go at the message thread's pace, and must not decide when a room an
    // input changed is rebuilt.
    if (qev::ids::roomShapingIndices.contains (parameterIndex) && ! isTheWritersOwn (parameterIndex))
        ++roomGesturesOpen;
}

void VstpluginAudioProcessor::audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int parameterIndex)
{
    if (qev::ids::roomShapingIndices.contains (parameterIndex) && ! isTheWritersOwn (parameterIndex))
    {
        if (roomGesturesOpen.load() > 0)
            --roomGesturesOpen;
        fadeState = 0;
    }
}

void VstpluginAudioProcessor::handleAsyncUpdate()
{
    // A non-realtime block may have claimed the posted rebuild meanwhile and
    // performed it itself; the claim is made under the lock.
    const std::lock_guard<std::mutex> lock (rebuildLock);
    if (! rebuildPosted.exchange (false))
        return;
    recreateRoom (sampleRate.load(), engineFrameSize.load());
    processingSuspended = false;
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter() { return new VstpluginAudioProcessor(); }
