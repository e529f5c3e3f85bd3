// What a block renders comes from the parameters given for it: the source
// position from the coordinate set changed last, the band gains from the
// boost switches the moment one changes, whatever the message thread has or
// has not written back yet; and a restored state keeps every value it holds.

#include "EqualiserBands.h"
#include "ProcessorAudioSupport.h"
#include "ProcessorProbe.h"

#include "processor/LeadingParameters.h"
#include "processor/ParameterIDs.h"
#include "shared/RoomFrame.h"
#include "shared/SourceCoordinates.h"
#include "tests/support/ParameterTable.h"
#include "tests/support/RestoredStates.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace processor_test;

namespace
{
    struct Change
    {
        const char* id;
        float value;
    };

    /** One host block's worth of parameter changes, made before it. */
    using Changes = std::vector<Change>;

    void applyChanges (VstpluginAudioProcessor& processor, const Changes& changes)
    {
        for (const auto& c : changes)
            setValue (processor, c.id, c.value);
    }

    float raw (VstpluginAudioProcessor& processor, const char* id)
    {
        return processor.valueTreeState.getRawParameterValue (id)->load();
    }

    /** What a parameter holds as set, before its listeners have run (the
        raw value follows in one of them). */
    float held (VstpluginAudioProcessor& processor, const char* id)
    {
        const auto& parameter = *processor.valueTreeState.getParameter (id);
        return parameter.convertFrom0to1 (parameter.getValue());
    }

    /** Where the last frame put the source, back in the plug-in frame. */
    qev::frame::Triple<double> renderedSource (VstpluginAudioProcessor& processor)
    {
        const auto* config = ProcessorProbe (processor).active().directConfig;
        const auto* p = config->geometry.source_position;
        return qev::frame::pluginFromEngine (qev::frame::Triple<double> { p[0], p[1], p[2] });
    }

    void renderBlock (VstpluginAudioProcessor& processor) { render (processor, noise (256), 256); }

    /** The value a parameter holds after being written v. */
    float heldAfterWriting (VstpluginAudioProcessor& processor, const char* id, float v)
    {
        return qev::lead::heldAfterWriting (*processor.valueTreeState.getParameter (id), v);
    }

    /** The parameters of a saved state, by ID. */
    std::map<std::string, double> savedValues (VstpluginAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        std::map<std::string, double> values;
        if (auto xml = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize()))
            for (auto* child : xml->getChildIterator())
                values[child->getStringAttribute ("id").toStdString()] = child->getDoubleAttribute ("value");
        return values;
    }

    /** A state block holding a fresh processor's values with these changed. */
    juce::MemoryBlock stateWith (const std::map<std::string, double>& values)
    {
        VstpluginAudioProcessor fresh;
        auto tree = fresh.valueTreeState.copyState();
        for (auto child : tree)
        {
            const auto id = child.getProperty ("id").toString().toStdString();
            if (const auto found = values.find (id); found != values.end())
                child.setProperty ("value", found->second, nullptr);
        }
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*tree.createXml(), block);
        return block;
    }
}

TEST (HeardValues, TheSourceComesFromTheCoordinateSetChangedLast)
{
    // Blocks of changes, each made before a block, then the position the
    // last frame renders. Default position: x 0, y 0, z 2; the room is large
    // enough that no row is clamped.
    struct Row
    {
        const char* what;
        std::vector<Changes> blocks;
        float x, y, z;
        bool sphericalLeads; // the write-back carries the heard values into x, y, z
    };
    const std::vector<Row> rows {
        { "spherical changed", { { { "azimuth", 90.0f }, { "distance", 2.5f } } }, 2.5f, 0.0f, 0.0f, true },
        { "elevation changed", { { { "elevation", 90.0f }, { "distance", 3.0f } } }, 0.0f, 3.0f, 0.0f, true },
        { "cartesian changed", { { { "x", -1.5f }, { "z", 3.0f } } }, -1.5f, 0.0f, 3.0f, false },
        { "both in one block", { { { "x", -1.5f }, { "azimuth", 90.0f } } }, -1.5f, 0.0f, 2.0f, false },
        { "both in one block, spherical first",
          { { { "azimuth", 90.0f }, { "x", -1.5f } } },
          -1.5f,
          0.0f,
          2.0f,
          false },
        { "spherical, then one cartesian member a block later",
          { { { "azimuth", 90.0f }, { "distance", 2.5f } }, { { "y", 1.0f } } },
          2.5f,
          1.0f,
          0.0f,
          false },
        { "cartesian, then spherical a block later",
          { { { "x", -1.5f } }, { { "azimuth", -90.0f }, { "distance", 3.0f } } },
          -3.0f,
          0.0f,
          0.0f,
          true },
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.what);
        auto processor = makeReadyProcessor ({});
        renderBlock (*processor);
        for (const auto& changes : row.blocks)
        {
            applyChanges (*processor, changes);
            renderBlock (*processor);
        }

        // Heard at once, before the message thread has run.
        const auto heard = renderedSource (*processor);
        EXPECT_NEAR (heard.x, row.x, 1.0e-6);
        EXPECT_NEAR (heard.y, row.y, 1.0e-6);
        EXPECT_NEAR (heard.z, row.z, 1.0e-6);

        // The write-back brings x, y, z to exactly what is heard, and hearing
        // it changes nothing.
        EXPECT_TRUE (pumpUntil (
                [&]
                {
                    return raw (*processor, "x") == (float) heard.x && raw (*processor, "y") == (float) heard.y
                            && raw (*processor, "z") == (float) heard.z;
                }));
        renderBlock (*processor);
        const auto after = renderedSource (*processor);
        EXPECT_EQ (after.x, heard.x);
        EXPECT_EQ (after.y, heard.y);
        EXPECT_EQ (after.z, heard.z);
        if (row.sphericalLeads)
        {
            const auto converted = qev::coords::cartesianFromSpherical (
                    { raw (*processor, "azimuth"), raw (*processor, "elevation"), raw (*processor, "distance") });
            EXPECT_EQ ((float) heard.x, heldAfterWriting (*processor, "x", converted.x));
            EXPECT_EQ ((float) heard.z, heldAfterWriting (*processor, "z", converted.z));
        }
    }
}

TEST (HeardValues, ARunningMotionPathLeadsAndASphericalChangeDoesNotOutliveItsBlock)
{
    auto processor = makeReadyProcessor ({},
                                         [] (VstpluginAudioProcessor& p)
                                         {
                                             setValue (p, "spherical", 0.0f);
                                             setValue (p, "cartesian", 0.0f);
                                             setValue (p, "motionPreset", 1.0f);
                                             setValue (p, "motionRun", 1.0f);
                                         });
    for (int block = 0; block < 4; ++block)
        renderBlock (*processor);
    setValue (*processor, "azimuth", 90.0f);
    renderBlock (*processor);

    // The path wrote x and z in every frame of that block, after the host's
    // change: x, y, z lead, as the path wrote them (pushed out to 1 m).
    const auto heard = renderedSource (*processor);
    const double x = raw (*processor, "x"), y = raw (*processor, "y"), z = raw (*processor, "z");
    const double length = std::sqrt (x * x + y * y + z * z), r = length < 1.0 ? length : 1.0;
    EXPECT_NEAR (heard.x, x / r, 1.0e-6);
    EXPECT_NEAR (heard.y, y / r, 1.0e-6);
    EXPECT_NEAR (heard.z, z / r, 1.0e-6);
    EXPECT_GT (std::abs (heard.x - 2.0), 1.0e-3) << "not the spherical set's position";
}

TEST (HeardValues, TheBandsFollowASwitchFromItsBlockOnAndABandSetAfterwardsFromItsBlock)
{
    auto processor = makeReadyProcessor ({});
    renderBlock (*processor);

    auto heardBands = [&] { return ProcessorProbe (*processor).heardBands(); };
    setValue (*processor, "trebleBoost", 1.0f);
    renderBlock (*processor);
    EXPECT_EQ (heardBands(), qev::boost::treble) << "before the message thread has run";

    // The host sets one band: the others stay on the curve.
    setValue (*processor, "eq_band_3", 7.0f);
    renderBlock (*processor);
    auto expected = qev::boost::treble;
    expected[2] = 7.0f;
    EXPECT_EQ (heardBands(), expected);

    // Both switches and a band in one block: the bands are taken as given.
    setValue (*processor, "bassBoost", 1.0f);
    setValue (*processor, "eq_band_5", -2.0f);
    renderBlock (*processor);
    expected[4] = -2.0f;
    EXPECT_EQ (heardBands(), expected);

    // The bands written back are those heard.
    setValue (*processor, "bassBoost", 0.0f);
    renderBlock (*processor);
    EXPECT_EQ (heardBands(), qev::boost::treble);
    EXPECT_TRUE (pumpUntil ([&] { return bool (bandsAre (*processor, qev::boost::treble)); }));
    EXPECT_EQ (bandsOf (*processor), qev::boost::treble);
}

// A host hands back what the plug-in wrote, and its own later value replaces
// that: once the host has set a band to something else, setting it back to
// the value written earlier is the host's own change, heard and kept.
TEST (HeardValues, AHostValueEqualToAnEarlierWriteBackIsHeardOnceTheHostSetAnother)
{
    auto processor = makeReadyProcessor ({});
    renderBlock (*processor);
    setValue (*processor, "trebleBoost", 1.0f);
    renderBlock (*processor);
    ASSERT_TRUE (pumpUntil ([&] { return bool (bandsAre (*processor, qev::boost::treble)); }));

    const float written = qev::boost::treble[9];
    ASSERT_NE (written, 0.0f);
    for (const float v : { 0.0f, written })
    {
        std::thread ([&] { setValue (*processor, "eq_band_10", v); }).join();
        renderBlock (*processor);
    }
    EXPECT_EQ (ProcessorProbe (*processor).heardBands(), qev::boost::treble);
    ASSERT_TRUE (runPolls (*processor, qev::lead::BlockClock::pollsUntilIdle + 2));
    EXPECT_EQ (raw (*processor, "eq_band_10"), written);
    EXPECT_EQ (bandsOf (*processor), qev::boost::treble);
}

TEST (HeardValues, TheOutputIsTheSameWhetherOrNotTheMessageThreadHasWrittenBack)
{
    // Automation of both coordinate sets and both switches, block by block:
    // steps, a sweep, one cartesian member after the spherical set led.
    std::map<int, Changes> automation {
        { 20, { { "azimuth", 90.0f } } },
        { 40, { { "elevation", 30.0f } } },
        { 60, { { "distance", 4.0f } } },
        { 70, { { "trebleBoost", 1.0f } } },
        { 90, { { "y", -1.0f } } },
        { 110, { { "bassBoost", 1.0f } } },
        { 130, { { "x", 2.0f }, { "azimuth", -45.0f } } },
    };
    for (int step = 0; step < 40; ++step)
        automation[150 + step].push_back ({ "azimuth", -180.0f + 9.0f * (float) step });
    automation[200] = { { "trebleBoost", 0.0f }, { "distance", 2.5f } };
    constexpr int blocks = 240;

    // How often the message thread runs between the blocks.
    struct Run
    {
        const char* what;
        int pumpEvery;
    };
    const Run runs[] = { { "never", 0 }, { "after every other block", 2 }, { "after every seventh", 7 } };
    constexpr int blockSize = 256;
    std::vector<juce::AudioBuffer<float>> outputs;
    const auto input = noise (blocks * 256, 2, 0.3f, 11);
    for (const auto& run : runs)
    {
        SCOPED_TRACE (run.what);
        auto processor = makeReadyProcessor ({ 48000.0, blockSize });
        juce::AudioBuffer<float> output (2, input.getNumSamples());
        juce::AudioBuffer<float> block (2, blockSize);
        juce::MidiBuffer midi;
        for (int b = 0; b < blocks; ++b)
        {
            if (const auto found = automation.find (b); found != automation.end())
                applyChanges (*processor, found->second);
            for (int channel = 0; channel < 2; ++channel)
                block.copyFrom (channel, 0, input, channel, b * blockSize, blockSize);
            processor->processBlock (block, midi);
            for (int channel = 0; channel < 2; ++channel)
                output.copyFrom (channel, b * blockSize, block, channel, 0, blockSize);
            if (run.pumpEvery > 0 && b % run.pumpEvery == 0)
            {
                ASSERT_TRUE (runPolls (*processor, 1)); // a poll between these blocks
            }
        }
        ASSERT_TRUE (allFinite (output));
        outputs.push_back (output);
    }

    for (size_t r = 1; r < outputs.size(); ++r)
        for (int channel = 0; channel < 2; ++channel)
        {
            int firstDifference = -1;
            for (int i = 0; i < outputs[0].getNumSamples() && firstDifference < 0; ++i)
                if (outputs[r].getSample (channel, i) != outputs[0].getSample (channel, i))
                    firstDifference = i;
            EXPECT_EQ (firstDifference, -1) << runs[r].what << ", channel " << channel;
        }
}

TEST (HeardValues, ARestoredStateKeepsEveryValueAfterTheMessageThreadHasRun)
{
    // States a host may hold, and what is pending when the restore comes:
    // nothing, a host's change of the spherical set and of a switch whose
    // write-backs have not run yet, blocks playing throughout.
    struct Pending
    {
        const char* what;
        Changes changes;
        bool playing;
    };
    const Pending pendings[] = {
        { "nothing pending, no audio", {}, false },
        { "a spherical change and a switch pending, no audio",
          { { "azimuth", -30.0f }, { "trebleBoost", 1.0f } },
          false },
        { "a spherical change and a switch pending, playing",
          { { "elevation", -20.0f }, { "bassBoost", 0.0f }, { "bassBoost", 1.0f } },
          true },
    };

    for (const auto& state : qev::test::restoredStateCases())
        for (const auto& pending : pendings)
        {
            SCOPED_TRACE (state.what + "; " + pending.what);
            auto processor = pending.playing ? makeReadyProcessor ({}) : std::make_unique<VstpluginAudioProcessor>();
            if (pending.playing)
                renderBlock (*processor);
            applyChanges (*processor, pending.changes);

            const auto block = stateWith (state.values);
            processor->setStateInformation (block.getData(), (int) block.getSize());
            const auto restored = savedValues (*processor);
            for (const auto& [id, value] : state.values)
                EXPECT_NEAR (restored.at (id), value, 1.0e-5 * std::max (1.0, std::abs (value))) << id;

            for (int round = 0; round < 2; ++round)
            {
                if (pending.playing)
                    renderBlock (*processor);
                ASSERT_TRUE (runPolls (*processor, 2));
            }
            const auto later = savedValues (*processor);
            for (const auto& [id, value] : restored)
                EXPECT_EQ (later.at (id), value) << id << " changed after the restore";
        }
}

namespace
{
    /** Restores a state once, from inside the listener calls of the first
        change of one parameter: the plug-in's own listener hears of that
        change only after the restore has run, as it does when the host's
        thread is held up between setting the value and calling the
        listeners while a restore runs on another thread. (JUCE calls a
        parameter's newest listener first.) */
    class RestoreBeforeTheListenersHear : private juce::AudioProcessorParameter::Listener
    {
    public:
        RestoreBeforeTheListenersHear (VstpluginAudioProcessor& p, const char* id, juce::MemoryBlock stateBlock)
            : processor (p), parameter (*p.valueTreeState.getParameter (id)), block (std::move (stateBlock))
        {
            parameter.addListener (this);
        }

        ~RestoreBeforeTheListenersHear() override { parameter.removeListener (this); }

    private:
        void parameterValueChanged (int, float) override
        {
            if (std::exchange (restored, true))
                return;
            processor.setStateInformation (block.getData(), (int) block.getSize());
        }

        void parameterGestureChanged (int, bool) override {}

        VstpluginAudioProcessor& processor;
        juce::RangedAudioParameter& parameter;
        juce::MemoryBlock block;
        bool restored = false;
    };
}

TEST (HeardValues, AChangeMadeBeforeARestoreStartsNothingWhenItsListenersRunAfterIt)
{
    // A host's change (a spherical member, a switch, a position, a band),
    // made on the message thread or on a host thread of its own, blocks
    // playing or not; the restore runs between the value being set and the
    // plug-in's listener hearing of it. Nothing derived from the change is
    // heard or written back after the restore: every value reads back as
    // restored once the message thread has run.
    struct Case
    {
        const char* what;
        Change change;
    };
    const Case cases[] = {
        { "azimuth", { "azimuth", -30.0f } },
        { "elevation", { "elevation", 40.0f } },
        { "treble boost", { "trebleBoost", 1.0f } },
        { "bass boost", { "bassBoost", 1.0f } },
        { "x", { "x", 5.0f } },
        { "a band", { "eq_band_8", -7.0f } },
    };

    for (const auto& state : qev::test::restoredStateCases())
    {
        // Every value as a fresh instance restores the state.
        const auto block = stateWith (state.values);
        VstpluginAudioProcessor fresh;
        fresh.setStateInformation (block.getData(), (int) block.getSize());
        const auto expected = savedValues (fresh);

        for (const auto& c : cases)
            for (const bool onHostThread : { false, true })
                for (const bool playing : { false, true })
                {
                    SCOPED_TRACE (state.what + "; " + c.what + (onHostThread ? ", host thread" : ", message thread")
                                  + (playing ? ", playing" : ""));
                    auto processor = playing ? makeReadyProcessor ({}) : std::make_unique<VstpluginAudioProcessor>();
                    if (playing)
                        renderBlock (*processor);

                    {
                        const RestoreBeforeTheListenersHear restore (*processor, c.change.id, block);
                        if (onHostThread)
                            std::thread ([&] { setValue (*processor, c.change.id, c.change.value); }).join();
                        else
                            setValue (*processor, c.change.id, c.change.value);
                    }
                    const auto restored = savedValues (*processor);
                    for (const auto& [id, value] : expected)
                        EXPECT_EQ (restored.at (id), value) << id << " as restored";

                    const ProcessorProbe probe (*processor);
                    const auto heardBands = probe.heardBands();
                    const auto heardPosition = probe.heardPosition();
                    for (int round = 0; round < 2; ++round)
                    {
                        if (playing)
                            renderBlock (*processor);
                        ASSERT_TRUE (runPolls (*processor, 2));
                    }
                    const auto later = savedValues (*processor);
                    for (const auto& [id, value] : restored)
                        EXPECT_EQ (later.at (id), value) << id << " changed after the restore";
                    for (int band = 0; band < 10; ++band)
                        EXPECT_EQ (heardBands[(size_t) band], (float) restored.at (qev::ids::eqBand[band]))
                                << "band " << band + 1 << " heard";
                    EXPECT_EQ (heardPosition.x, raw (*processor, "x"));
                    EXPECT_EQ (heardPosition.y, raw (*processor, "y"));
                    EXPECT_EQ (heardPosition.z, raw (*processor, "z"));
                }
    }
}

TEST (HeardValues, AHostValueIsNotWrittenOverByPollsThatRunBeforeItsListenersHear)
{
    // A host sets a value just after other changes and its thread is held
    // up between storing it and calling the listeners (the two halves of a
    // host's parameter change) while the message thread polls: the polls
    // write nothing derived without it over it, and once the listeners have
    // heard and the polls run again every value is what the same changes
    // made without the hold-up give.
    struct Case
    {
        const char* what;
        Changes before;
        Change change;
    };
    const Case cases[] = {
        { "azimuth just after z", { { "z", -3.0f } }, { "azimuth", 90.0f } },
        { "x while the spherical set leads", { { "azimuth", 90.0f } }, { "x", 5.0f } },
        { "a band", {}, { "eq_band_8", -7.0f } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto unheld = makeReadyProcessor ({});
        renderBlock (*unheld);
        std::thread ([&] { applyChanges (*unheld, c.before); }).join();
        std::thread ([&] { setValue (*unheld, c.change.id, c.change.value); }).join();
        ASSERT_TRUE (runPolls (*unheld, 2));

        auto processor = makeReadyProcessor ({});
        renderBlock (*processor);
        std::thread ([&] { applyChanges (*processor, c.before); }).join();

        auto& parameter = *processor->valueTreeState.getParameter (c.change.id);
        const float normalised = parameter.convertTo0to1 (c.change.value);
        const float hostValue = heldAfterWriting (*processor, c.change.id, c.change.value);
        std::thread ([&] { parameter.setValue (normalised); }).join();
        ASSERT_TRUE (runPolls (*processor, 2));
        std::thread ([&] { parameter.sendValueChangedMessageToListeners (normalised); }).join();
        EXPECT_EQ (held (*processor, c.change.id), hostValue) << "as the listener calls end";

        ASSERT_TRUE (runPolls (*processor, 2));
        EXPECT_EQ (held (*processor, c.change.id), hostValue);
        EXPECT_EQ (raw (*processor, c.change.id), hostValue);
        EXPECT_EQ (savedValues (*processor).at (c.change.id), hostValue);
        EXPECT_EQ (savedValues (*processor), savedValues (*unheld));
    }
}
