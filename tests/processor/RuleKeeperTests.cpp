// The processor's rule keeper with no window: a host's value that equals
// what the parameter holds is heard; the host handing back an edit of the
// plug-in's own is no input within its age and is one after it; a restore
// stands against edits made before it and handed back after it, and against
// a host's input begun before it; the one writer writes each derived value
// once after an input and nothing while the parameters agree; a restore
// derives nothing; and a host setting values on its own thread while blocks
// play and the poller writes loses none of them.

#include "ProcessorAudioSupport.h"
#include "ProcessorProbe.h"

#include "processor/ParameterIDs.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace processor_test;

namespace
{
    constexpr int parameterCount = qev::ids::parameterCount;
    using Writes = std::array<int, parameterCount>;
    using Values = std::vector<std::pair<const char*, float>>;

    juce::RangedAudioParameter& parameter (VstpluginAudioProcessor& p, const char* id)
    {
        return *p.valueTreeState.getParameter (id);
    }

    float raw (VstpluginAudioProcessor& p, const char* id)
    {
        return p.valueTreeState.getRawParameterValue (id)->load();
    }

    float normalised (VstpluginAudioProcessor& p, const char* id) { return parameter (p, id).getValue(); }

    /** What the parameter holds once given v in its own units. */
    float held (VstpluginAudioProcessor& p, const char* id, float v)
    {
        auto& param = parameter (p, id);
        return param.convertFrom0to1 (param.convertTo0to1 (v));
    }

    float modelValue (VstpluginAudioProcessor& p, const char* id)
    {
        return ProcessorProbe (p).ruleModel()[(std::size_t) qev::ids::indexOf (id)];
    }

    void restore (VstpluginAudioProcessor& p, const Values& values)
    {
        const auto state = stateHolding (values);
        p.setStateInformation (state.getData(), (int) state.getSize());
    }

    std::array<float, parameterCount> allValues (VstpluginAudioProcessor& p)
    {
        std::array<float, parameterCount> values {};
        for (int i = 0; i < parameterCount; ++i)
            values[(std::size_t) i] = raw (p, qev::ids::order[i]);
        return values;
    }

    /** "id got (want)" for every parameter that differs. */
    std::string differences (const std::array<float, parameterCount>& got,
                             const std::array<float, parameterCount>& want)
    {
        std::string text;
        for (int i = 0; i < parameterCount; ++i)
            if (got[(std::size_t) i] != want[(std::size_t) i])
                text += std::string (qev::ids::order[i]) + " " + std::to_string (got[(std::size_t) i]) + " (want "
                        + std::to_string (want[(std::size_t) i]) + ") ";
        return text;
    }

    /** Counts the parameter changes made on the message thread while the
        poller runs: the one writer's writes. */
    class WriteCounter : private juce::AudioProcessorParameter::Listener
    {
    public:
        explicit WriteCounter (VstpluginAudioProcessor& p) : processor (p)
        {
            for (auto* param : processor.getParameters())
                param->addListener (this);
        }

        ~WriteCounter() override
        {
            for (auto* param : processor.getParameters())
                param->removeListener (this);
        }

        /** The writes made during this many polls. */
        Writes during (int polls)
        {
            writes = {};
            counting = true;
            EXPECT_TRUE (runPolls (processor, polls));
            counting = false;
            return writes;
        }

    private:
        void parameterValueChanged (int index, float) override
        {
            if (counting && index >= 0 && index < parameterCount && juce::MessageManager::existsAndIsCurrentThread())
                ++writes[(std::size_t) index];
        }
        void parameterGestureChanged (int, bool) override {}

        VstpluginAudioProcessor& processor;
        bool counting = false;
        Writes writes {};
    };

    /** Every parameter written as often as `once` says: once for the ids in
        it, never for the others. */
    void expectWrittenOnce (const Writes& writes, const std::set<std::string>& once)
    {
        for (int i = 0; i < parameterCount; ++i)
            EXPECT_EQ (writes[(std::size_t) i], once.count (qev::ids::order[i]) == 1 ? 1 : 0) << qev::ids::order[i];
    }

    void expectNoWrites (const Writes& writes)
    {
        for (int i = 0; i < parameterCount; ++i)
            EXPECT_EQ (writes[(std::size_t) i], 0) << qev::ids::order[i];
    }

    void renderBlocks (VstpluginAudioProcessor& p, int blocks) { render (p, noise (256 * blocks), 256); }
}

TEST (RuleKeeper, AValueTheHostRepeatsChangesNothingUnlessTheUserChangedItSince)
{
    // The azimuth 180 at first, then the host's z 3 (ahead: the spherical set
    // follows it with azimuth 0), a block later the host's azimuth 180. Only
    // a value new from the host, or one standing again against the user's,
    // takes the lead back: behind at 3 m.
    struct Case
    {
        const char* what;
        std::function<void (VstpluginAudioProcessor&)> first;
        std::function<void (VstpluginAudioProcessor&)> meanwhile; // after the z
        bool heard;
    };
    const std::vector<Case> cases {
        { "the host's own azimuth 180, repeated", [] (auto& p) { setAsHost (p, "azimuth", 180.0f); }, [] (auto&) {},
          false },
        // (Long enough before it that the host's value is no hand-back of the
        // user's edit.)
        { "the user's azimuth 180, which the parameter still holds when the host sends its first",
          [] (auto& p)
          {
              setValue (p, "azimuth", 180.0f);
              for (int block = 0; block < 10; ++block)
                  nextProcessCall (p);
          },
          [] (auto&) {}, true },
        { "the host's own azimuth 180, repeated after the user turned it",
          [] (auto& p) { setAsHost (p, "azimuth", 180.0f); }, [] (auto& p) { setValue (p, "azimuth", 170.0f); }, true },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VstpluginAudioProcessor p;
        c.first (p);
        ASSERT_TRUE (runPolls (p, 3));
        ASSERT_NEAR (raw (p, "z"), -2.0f, 1.0e-5);

        nextProcessCall (p);
        setAsHost (p, "z", 3.0f);
        c.meanwhile (p);
        nextProcessCall (p);
        setAsHost (p, "azimuth", 180.0f);
        ASSERT_TRUE (runPolls (p, 3));

        const float azimuth = c.heard ? 180.0f : 0.0f, z = c.heard ? -3.0f : 3.0f;
        EXPECT_EQ (raw (p, "azimuth"), azimuth);
        EXPECT_EQ (modelValue (p, "azimuth"), azimuth);
        EXPECT_NEAR (raw (p, "z"), z, 1.0e-5);
        EXPECT_NEAR (raw (p, "distance"), 3.0f, 1.0e-5);
        EXPECT_NEAR (ProcessorProbe (p).heardPosition().z, z, 1.0e-5);
    }
}

TEST (RuleKeeper, TheHostHandingBackAWriteWithinItsAgeChangesNothingAndAfterItIsAnInput)
{
    struct Case
    {
        int blocksBetween; // after the write, before it is handed back
        bool echo;
    };
    // Eight blocks are 16 boundaries, the age of an edit.
    for (const auto& c :
         { Case { 0, true }, Case { 2, true }, Case { 6, true }, Case { 9, false }, Case { 20, false } })
    {
        SCOPED_TRACE (std::to_string (c.blocksBetween) + " blocks between");
        auto p = makeReadyProcessor ({});
        // The writer writes x 2 for the host's azimuth 90.
        setAsHost (*p, "azimuth", 90.0f);
        ASSERT_TRUE (runPolls (*p, 3));
        ASSERT_EQ (raw (*p, "x"), held (*p, "x", 2.0f));
        const float written = normalised (*p, "x");

        // The host's distance 3 (x 3 derived, not written yet), blocks, then
        // the write of x 2 handed back.
        setAsHost (*p, "distance", 3.0f);
        renderBlocks (*p, c.blocksBetween);
        setNormalisedAsHost (*p, "x", written);
        EXPECT_EQ (raw (*p, "x"), held (*p, "x", 2.0f));
        ASSERT_TRUE (runPolls (*p, 3));

        // An echo: nothing changed, x follows the distance. An input: x 2
        // leads, the distance follows it.
        const float want = c.echo ? 3.0f : 2.0f;
        EXPECT_NEAR (raw (*p, "x"), want, 1.0e-5);
        EXPECT_NEAR (raw (*p, "distance"), want, 1.0e-5);
        EXPECT_NEAR (ProcessorProbe (*p).heardPosition().x, want, 1.0e-5);
        EXPECT_EQ (raw (*p, "azimuth"), 90.0f);
    }
}

TEST (RuleKeeper, AnEarlierWriteThatALaterOneReplacedIsAnEchoOnce)
{
    VstpluginAudioProcessor p;
    setAsHost (p, "azimuth", 90.0f);
    ASSERT_TRUE (runPolls (p, 3));
    const float xAt2 = normalised (p, "x");
    nextProcessCall (p);
    setAsHost (p, "distance", 3.0f);
    ASSERT_TRUE (runPolls (p, 3));
    ASSERT_NEAR (raw (p, "x"), 3.0f, 1.0e-5);

    // A host forwards each edit in turn: the earlier x 2 is kept and comes
    // back as an echo.
    nextProcessCall (p);
    setNormalisedAsHost (p, "x", xAt2);
    ASSERT_TRUE (runPolls (p, 3));
    EXPECT_NEAR (raw (p, "x"), 3.0f, 1.0e-5);
    EXPECT_NEAR (raw (p, "distance"), 3.0f, 1.0e-5);

    // Taken once: the same value again is the host's own x.
    setNormalisedAsHost (p, "x", xAt2);
    ASSERT_TRUE (runPolls (p, 3));
    EXPECT_NEAR (raw (p, "x"), 2.0f, 1.0e-5);
    EXPECT_NEAR (raw (p, "distance"), 2.0f, 1.0e-5);
}

TEST (RuleKeeper, OneHostInputEndsAtOnePointWhateverThePluginWroteAndTheHostHandedBack)
{
    // The host's azimuth 0, elevation 60, distance 10: held at the ceiling
    // (4 m), so elevation 38.66 and distance 6.4031 follow, which the writer
    // writes in its own time and the host may hand back, on either way or
    // both. Then the host's distance 10 again, its distance 6.4031 (the value
    // the plug-in holds: no host can tell it from the hand-back of the
    // plug-in's write) and its azimuth 30, each a block apart. Every way ends
    // at azimuth 30 on what the host asked for, held at the ceiling:
    // 5 (sin 30, cos 30) across and ahead, 4 up.
    using qev::HostPath;
    using Step = std::function<void (VstpluginAudioProcessor&)>;
    auto handBack = [] (std::vector<HostPath> ways)
    {
        return [ways] (VstpluginAudioProcessor& p)
        {
            ASSERT_TRUE (runPolls (p, 3));
            for (const char* id : { "elevation", "distance" })
            {
                const float written = normalised (p, id);
                for (const auto way : ways)
                    setNormalisedAsHost (p, id, written, way);
            }
        };
    };
    struct Case
    {
        const char* what;
        Step afterFirst, afterRepeat;
    };
    const Step nothing = [] (VstpluginAudioProcessor&) {};
    const Step writes = [] (VstpluginAudioProcessor& p) { ASSERT_TRUE (runPolls (p, 3)); };
    const std::vector<Case> cases {
        { "the writer never writes", nothing, nothing },
        { "the writer writes, nothing is handed back", writes, writes },
        { "handed back with a process call", handBack ({ HostPath::processCall }), nothing },
        { "handed back through the edit controller", handBack ({ HostPath::editController }), nothing },
        { "handed back both ways", handBack ({ HostPath::editController, HostPath::processCall }), nothing },
        { "handed back after the repeated 10", writes, handBack ({ HostPath::processCall }) },
        { "handed back twice", handBack ({ HostPath::processCall }), handBack ({ HostPath::processCall }) },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        auto p = makeReadyProcessor ({});
        for (const auto& [id, v] : std::vector<std::pair<const char*, float>> {
                     { "azimuth", 0.0f }, { "elevation", 60.0f }, { "distance", 10.0f } })
            setAsHost (*p, id, v, HostPath::processCall);
        renderBlocks (*p, 1);
        c.afterFirst (*p);
        renderBlocks (*p, 1);
        setAsHost (*p, "distance", 10.0f, HostPath::processCall);
        renderBlocks (*p, 1);
        c.afterRepeat (*p);
        setNormalisedAsHost (*p, "distance", parameter (*p, "distance").convertTo0to1 (6.4031243f),
                             HostPath::processCall);
        renderBlocks (*p, 1);
        setAsHost (*p, "azimuth", 30.0f, HostPath::processCall);
        renderBlocks (*p, 1);
        ASSERT_TRUE (runPolls (*p, 3));

        const auto heard = ProcessorProbe (*p).heardPosition();
        EXPECT_NEAR (heard.x, 2.5f, 1.0e-3);
        EXPECT_NEAR (heard.y, 4.0f, 1.0e-3);
        EXPECT_NEAR (heard.z, 4.3301f, 1.0e-3);
        for (const auto& [id, v] : std::vector<std::pair<const char*, float>> {
                     { "x", 2.5f }, { "y", 4.0f }, { "z", 4.3301f }, { "elevation", 38.66f }, { "distance", 6.4031f } })
        {
            EXPECT_NEAR (raw (*p, id), v, 2.0e-3) << id;
            EXPECT_NEAR (modelValue (*p, id), v, 2.0e-3) << id;
        }
    }
}

TEST (RuleKeeper, ARestoreStandsAgainstThePluginsEditsMadeBeforeItAndHandedBackAfterIt)
{
    struct Case
    {
        const char* what;
        Values edits;                        // the user's, the writer writing what they derive
        std::vector<const char*> handedBack; // by the host after the restore
        Values restored;
    };
    const std::vector<Case> cases {
        { "the Bathroom chosen and its twelve values written; another room restored",
          { { "roomPreset", 2.0f } },
          // (the Bathroom's shelf and cut-off are the factory room's: not written)
          { "roomPreset", "width", "length", "height", "left", "right", "front", "back", "ceiling", "floor",
            "roomGain" },
          { { "roomPreset", 18.0f },
            { "width", 9.0f },
            { "length", 11.0f },
            { "height", 5.0f },
            { "left", 0.3f },
            { "right", 0.35f },
            { "front", 0.4f },
            { "back", 0.45f },
            { "ceiling", 0.2f },
            { "floor", 0.25f },
            { "roomGain", 2.0f },
            { "highShelfGain", -6.0f },
            { "cutOff_freq", 9000.0f } } },
        { "azimuth 90 and x, z written from it; a source 2 m ahead restored",
          { { "azimuth", 90.0f } },
          { "azimuth", "x", "z" },
          {} },
        { "x 3 and the spherical set written from it; a source 2 m ahead restored",
          { { "x", 3.0f } },
          { "x", "azimuth", "distance" },
          {} },
        { "treble on and its bands written, then a band; flat bands restored",
          { { "trebleBoost", 1.0f }, { "eq_band_3", 5.0f } },
          { "trebleBoost", "eq_band_3", "eq_band_7", "eq_band_8", "eq_band_9", "eq_band_10" },
          {} },
        { "the spherical tab; the cartesian tab restored",
          { { "spherical", 1.0f }, { "cartesian", 0.0f } },
          { "spherical", "cartesian" },
          {} },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VstpluginAudioProcessor p;
        for (const auto& [id, v] : c.edits)
        {
            setValue (p, id, v);
            ASSERT_TRUE (runPolls (p, 2));
        }
        std::vector<std::pair<const char*, float>> reported;
        for (const char* id : c.handedBack)
            reported.push_back ({ id, normalised (p, id) });

        restore (p, c.restored);
        const auto restoredValues = allValues (p);
        for (const auto& [id, n] : reported)
            ASSERT_NE (normalised (p, id), n) << id << ": the restore changed it";

        for (const auto& [id, n] : reported)
            setNormalisedAsHost (p, id, n);
        ASSERT_TRUE (runPolls (p, 3));
        EXPECT_EQ (differences (allValues (p), restoredValues), "");
    }
}

namespace
{
    /** A host's thread stores a value into a parameter as the writer begins
        writing that parameter (inside the writer's gesture, before the
        writer stores its value): the moment a host may store a value while
        the message thread writes. Once. */
    class HostSetsAsTheWriterBegins : private juce::AudioProcessorParameter::Listener
    {
    public:
        HostSetsAsTheWriterBegins (VstpluginAudioProcessor& p, const char* parameterId, float hostValue)
            : processor (p), id (parameterId), value (hostValue)
        {
            parameter (processor, id).addListener (this);
        }

        ~HostSetsAsTheWriterBegins() override
        {
            parameter (processor, id).removeListener (this);
            if (host.joinable())
                host.join();
        }

        bool stored = false;

    private:
        void parameterValueChanged (int, float) override {}
        void parameterGestureChanged (int, bool starting) override
        {
            if (! starting || host.joinable())
                return;
            // The host's thread stores the value, then waits for the
            // parameter's listeners, which this gesture holds.
            auto& param = parameter (processor, id);
            const float normalisedValue = param.convertTo0to1 (value);
            host = std::thread ([this] { setAsHost (processor, id, value); });
            stored = qev::test::waitUntil ([&] { return param.getValue() == normalisedValue; }, 20.0);
        }

        VstpluginAudioProcessor& processor;
        const char* id;
        float value;
        std::thread host;
    };
}

TEST (RuleKeeper, AHostsValueStoredWhileTheWriterWritesThatParameterStands)
{
    VstpluginAudioProcessor p;
    // The host's x 3: the writer is to write azimuth atan (3 / 2) = 56.31;
    // as it begins to, the host's thread stores azimuth 45.
    setAsHost (p, "x", 3.0f);
    nextProcessCall (p);
    {
        HostSetsAsTheWriterBegins host (p, "azimuth", 45.0f);
        ASSERT_TRUE (runPolls (p, 1));
        ASSERT_TRUE (host.stored);
        // Put back by the writer in the same round, not left for a later one.
        EXPECT_EQ (raw (p, "azimuth"), 45.0f);
    }
    ASSERT_TRUE (runPolls (p, 3));

    EXPECT_EQ (raw (p, "azimuth"), 45.0f);
    EXPECT_EQ (modelValue (p, "azimuth"), 45.0f);
    // At 45 degrees on the distance sqrt (13) that x 3 gave: x = z = 2.5495.
    const auto heard = ProcessorProbe (p).heardPosition();
    EXPECT_NEAR (heard.x, 2.5495f, 1.0e-3);
    EXPECT_NEAR (heard.z, 2.5495f, 1.0e-3);
    EXPECT_NEAR (raw (p, "x"), 2.5495f, 1.0e-3);
}

TEST (RuleKeeper, AHostsInputBegunBeforeARestoreAndStoredAfterItIsDropped)
{
    for (const bool restoreBetween : { false, true })
    {
        SCOPED_TRACE (restoreBetween ? "a restore between the gate and the store" : "no restore");
        VstpluginAudioProcessor p;
        auto& azimuth = parameter (p, "azimuth");
        const float ninety = azimuth.convertTo0to1 (90.0f);

        // The VST3 layer's steps on the host's thread (qev::host::
        // passHostValue): the gate, then the store, both inside the write's
        // origin; a restore on another thread between them (here on this
        // one, inside a scope of its own).
        {
            const qev::ScopedWriteOrigin hostSet (
                    static_cast<juce::AudioProcessor*> (&p),
                    { qev::WriteSource::host, qev::HostPath::processCall, azimuth.getParameterIndex() });
            ASSERT_TRUE (p.takesHostValue (qev::HostPath::processCall, azimuth.getParameterIndex(), ninety,
                                           azimuth.getValue()));
            if (restoreBetween)
                restore (p, {});
            azimuth.setValueNotifyingHost (ninety);
        }
        ASSERT_TRUE (runPolls (p, 3));

        // Dropped, the restored position stands and the writer puts the
        // azimuth back; taken, the source is at 90 degrees.
        const float want = restoreBetween ? 0.0f : 90.0f;
        EXPECT_EQ (raw (p, "azimuth"), want);
        EXPECT_NEAR (raw (p, "x"), restoreBetween ? 0.0f : 2.0f, 1.0e-5);
        EXPECT_NEAR (ProcessorProbe (p).heardPosition().x, restoreBetween ? 0.0f : 2.0f, 1.0e-5);
    }
}

TEST (RuleKeeper, AfterAnInputEachDerivedParameterIsWrittenOnceAndThenNothing)
{
    struct Case
    {
        const char* what;
        Values restored;
        std::function<void (VstpluginAudioProcessor&)> input;
        std::set<std::string> written;
    };
    const std::vector<Case> cases {
        { "nothing: a fresh instance's parameters agree", {}, [] (VstpluginAudioProcessor&) {}, {} },
        { "the host's azimuth 90: x, z", {}, [] (auto& p) { setAsHost (p, "azimuth", 90.0f); }, { "x", "z" } },
        { "the host's x 40: x put back to 6, the spherical set",
          {},
          [] (auto& p) { setAsHost (p, "x", 40.0f); },
          { "x", "azimuth", "distance" } },
        { "the user's Bathroom: the room values it changes",
          {},
          [] (auto& p) { setValue (p, "roomPreset", 2.0f); },
          { "width", "length", "height", "left", "right", "front", "back", "ceiling", "floor", "roomGain" } },
        { "the host's treble boost: its bands",
          {},
          [] (auto& p) { setAsHost (p, "trebleBoost", 1.0f); },
          { "eq_band_7", "eq_band_8", "eq_band_9", "eq_band_10" } },
        { "scale 3 with z 4: z and distance 3",
          { { "z", 4.0f }, { "distance", 4.0f } },
          [] (auto& p) { setAsHost (p, "distScaler", 3.0f); },
          { "z", "distance" } },
        { "width 6 with x 5: x, distance 3 and Custom",
          { { "x", 5.0f }, { "z", 0.0f }, { "azimuth", 90.0f }, { "distance", 5.0f } },
          [] (auto& p) { setAsHost (p, "width", 6.0f); },
          { "x", "distance", "roomPreset" } },
        { "the motion tab at scale 3: scale 1, the cartesian tab off, the top view",
          { { "distScaler", 3.0f } },
          [] (auto& p) { setAsHost (p, "motion", 1.0f); },
          { "distScaler", "cartesian", "threeD", "top" } },
        { "the host's high quality: standard quality off",
          {},
          [] (auto& p) { setAsHost (p, "highQuality", 1.0f); },
          { "standardQuality" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VstpluginAudioProcessor p;
        restore (p, c.restored);
        WriteCounter counter (p);
        c.input (p);
        expectWrittenOnce (counter.during (20), c.written);
        expectNoWrites (counter.during (20));

        // What the parameters hold is what the rules have.
        const auto model = ProcessorProbe (p).ruleModel();
        for (int i = 0; i < parameterCount; ++i)
        {
            if (! qev::rules::ParameterRules::isDerived (i))
                continue;
            const char* id = qev::ids::order[i];
            EXPECT_EQ (raw (p, id), held (p, id, model[(std::size_t) i])) << id;
        }
    }
}

TEST (RuleKeeper, TheWritesAfterARestoredStatesRoomChangesStopWithinAFewPolls)
{
    struct Case
    {
        const char* what;
        Values restored;
        std::function<void (VstpluginAudioProcessor&)> input;
        std::set<std::string> written;
        float z;
    };
    const Values sphericalTab { { "spherical", 1.0f }, { "cartesian", 0.0f } };
    auto with = [&sphericalTab] (Values more)
    {
        more.insert (more.end(), sphericalTab.begin(), sphericalTab.end());
        return more;
    };
    const std::vector<Case> cases {
        { "x 0, y 0, z 4, then length 6",
          with ({ { "x", 0.0f }, { "y", 0.0f }, { "z", 4.0f } }),
          [] (auto& p) { setAsHost (p, "length", 6.0f); },
          { "z", "distance", "roomPreset" },
          3.0f },
        { "z 8, then the Bathroom",
          with ({ { "z", 8.0f } }),
          [] (auto& p) { setAsHost (p, "roomPreset", 2.0f); },
          { "z", "distance", "width", "length", "height", "left", "right", "front", "back", "ceiling", "floor",
            "roomGain" },
          3.2f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        VstpluginAudioProcessor p;
        restore (p, c.restored);
        WriteCounter counter (p);
        expectNoWrites (counter.during (5));
        c.input (p);
        expectWrittenOnce (counter.during (3), c.written);
        expectNoWrites (counter.during (30));
        EXPECT_NEAR (raw (p, "z"), c.z, 1.0e-5);
        EXPECT_NEAR (raw (p, "distance"), c.z, 1.0e-5);
    }
    VstpluginAudioProcessor p;
    restore (p, cases[0].restored);
    cases[0].input (p);
    ASSERT_TRUE (runPolls (p, 3));
    EXPECT_EQ (raw (p, "roomPreset"), 18.0f) << "Custom";
}

TEST (RuleKeeper, ARestoreDerivesNothingUntilTheFirstInput)
{
    // Sets that disagree, bands that are not the switches' curve, the
    // Bathroom with the factory's room.
    const Values state { { "x", 1.0f },           { "y", 2.0f },          { "z", 3.0f },
                         { "azimuth", -120.0f },  { "elevation", 10.0f }, { "distance", 5.0f },
                         { "trebleBoost", 1.0f }, { "eq_band_8", -4.0f }, { "roomPreset", 2.0f } };
    VstpluginAudioProcessor p;
    restore (p, state);
    const auto restored = allValues (p);
    WriteCounter counter (p);
    expectNoWrites (counter.during (30));
    EXPECT_EQ (differences (allValues (p), restored), "");
    const auto heard = ProcessorProbe (p).heard();
    EXPECT_EQ (heard.position.x, 1.0f);
    EXPECT_EQ (heard.position.y, 2.0f);
    EXPECT_EQ (heard.position.z, 3.0f);
    EXPECT_EQ (heard.bands[7], -4.0f);

    // The first input derives: elevation 20 -> the point of (-120, 20, 5):
    // across 5 cos 20 = 4.6985, x = 4.6985 sin -120 = -4.0690, y = 5 sin 20
    // = 1.7101, z = 4.6985 cos -120 = -2.3492.
    setAsHost (p, "elevation", 20.0f);
    ASSERT_TRUE (runPolls (p, 3));
    EXPECT_NEAR (raw (p, "x"), -4.0690f, 2.0e-4);
    EXPECT_NEAR (raw (p, "y"), 1.7101f, 2.0e-4);
    EXPECT_NEAR (raw (p, "z"), -2.3492f, 2.0e-4);
    EXPECT_EQ (raw (p, "eq_band_8"), -4.0f) << "no switch changed";
    EXPECT_EQ (raw (p, "roomPreset"), 2.0f) << "no room value changed";
}

TEST (RuleKeeper, AHostSettingXThenAzimuthWhileBlocksPlayAndThePollerWritesLosesNone)
{
    // Rounds of host sets on the host's own thread at random moments of the
    // poll period, x then azimuth, while an audio thread plays blocks and
    // the message thread polls and writes what x and the azimuth derive; at
    // each round's end, once the poller has run three times more, the
    // azimuth parameter, the rules' model and the position heard agree with
    // the host's last azimuth. A block boundary comes between x and the
    // azimuth: set within one stretch, the host's x would be heard and each set keep its
    // own value (LeadingPair).
    constexpr int rounds = 100, pairsPerRound = 50; // 10,000 host sets
    auto p = makeReadyProcessor ({});
    const ProcessorProbe probe (*p);

    std::atomic<bool> playing { true };
    std::atomic<std::uint64_t> blocks { 0 };
    std::thread audio (
            [&]
            {
                juce::AudioBuffer<float> block (2, 256);
                juce::MidiBuffer midi;
                while (playing.load())
                {
                    // Counted as it starts: its first boundary comes after.
                    ++blocks;
                    block.clear();
                    p->processBlock (block, midi);
                    std::this_thread::sleep_for (std::chrono::microseconds (500));
                }
            });

    std::atomic<bool> hostDone { false };
    int lost = 0, sets = 0, stalls = 0;
    std::string firstLost;
    std::thread host (
            [&]
            {
                juce::Random random (20240611);
                // A block starts after the call (at most 20 s).
                const auto aBlockStarts = [&]
                {
                    const auto before = blocks.load();
                    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds (20);
                    while (blocks.load() == before)
                    {
                        if (std::chrono::steady_clock::now() > limit)
                            return false;
                        std::this_thread::sleep_for (std::chrono::microseconds (100));
                    }
                    return true;
                };
                for (int round = 0; round < rounds; ++round)
                {
                    float azimuth = 0.0f;
                    for (int pair = 0; pair < pairsPerRound; ++pair)
                    {
                        // Anywhere in the 10 ms between two polls.
                        std::this_thread::sleep_for (std::chrono::microseconds (random.nextInt (2000)));
                        setAsHost (*p, "x", (float) (random.nextInt (601) - 300) / 100.0f);
                        if (! aBlockStarts())
                            ++stalls;
                        std::this_thread::sleep_for (std::chrono::microseconds (random.nextInt (2000)));
                        azimuth = (float) (random.nextInt (35801) - 17900) / 100.0f;
                        setAsHost (*p, "azimuth", azimuth);
                        sets += 2;
                    }
                    if (! runPolls (*p, 3))
                        ++stalls;

                    const float want = held (*p, "azimuth", azimuth);
                    const float parameterNow = raw (*p, "azimuth");
                    const float modelNow = modelValue (*p, "azimuth");
                    const auto heard = probe.heardPosition();
                    const double heardAzimuth = std::atan2 (heard.x, heard.z) * 180.0 / 3.14159265358979323846;
                    if (parameterNow != want || modelNow != want || std::abs (heardAzimuth - want) > 0.02)
                        if (lost++ == 0)
                            firstLost = "round " + std::to_string (round) + ": azimuth " + std::to_string (want)
                                    + ", parameter " + std::to_string (parameterNow) + ", model "
                                    + std::to_string (modelNow) + ", heard " + std::to_string (heardAzimuth);
                }
                hostDone = true;
            });

    qev::test::runMessageLoopUntil ([&] { return hostDone.load(); }, 600000);
    host.join();
    playing = false;
    audio.join();

    EXPECT_EQ (sets, 10000);
    EXPECT_EQ (stalls, 0) << "the poller or the audio thread did not run";
    EXPECT_EQ (lost, 0) << "of " << rounds << " rounds; the first: " << firstLost;
}

TEST (RuleKeeper, AFloodOfHostValuesFromTwoThreadsLosesNoneAndTheWriterWritesNothingOlder)
{
    // Two host threads set x, y, z and the ten bands and six walls thousands
    // of times each, as fast as they can, while an audio thread's process
    // calls carry five more values of their own and the message thread polls
    // and writes. Afterwards every parameter holds the host's last value, as
    // do the rules and what is heard; nothing was kept back for want of room
    // in a queue, and the writer has nothing left to write.
    constexpr int rounds = 3000;
    auto p = makeReadyProcessor ({});
    const ProcessorProbe probe (*p);
    const char* walls[] = { "left", "right", "front", "back", "ceiling", "floor" };
    const char* carried[] = { "master_gain", "HRTFGain", "input_balance", "motionSpeed", "motionScaler" };

    auto xyzOf = [] (int k)
    {
        return std::array<float, 3> { (float) (k % 500 - 250) / 100.0f, (float) (k % 300 - 150) / 100.0f,
                                      1.0f + (float) (k % 400) / 100.0f };
    };
    auto bandOf = [] (int k, int band) { return (float) ((k + 7 * band) % 400 - 200) / 10.0f; };
    auto wallOf = [] (int k, int wall) { return (float) ((k + 13 * wall) % 100) / 100.0f; };
    auto carriedOf
            = [] (int k, int which) { return which == 2 ? (float) (k % 200 - 100) / 100.0f : (float) (k % 40 + 1); };

    std::atomic<int> hostsDone { 0 };
    std::atomic<bool> playing { true };
    std::atomic<int> blocks { 0 };
    std::thread audio (
            [&]
            {
                juce::AudioBuffer<float> block (2, 256);
                juce::MidiBuffer midi;
                while (playing.load())
                {
                    const int k = ++blocks;
                    for (int which = 0; which < 5; ++which)
                        setAsHost (*p, carried[which], carriedOf (k, which), qev::HostPath::processCall);
                    block.clear();
                    p->processBlock (block, midi);
                    std::this_thread::yield();
                }
            });
    std::thread position (
            [&]
            {
                for (int k = 1; k <= rounds; ++k)
                {
                    const auto xyz = xyzOf (k);
                    setAsHost (*p, "x", xyz[0]);
                    setAsHost (*p, "y", xyz[1]);
                    setAsHost (*p, "z", xyz[2]);
                }
                ++hostsDone;
            });
    std::thread room (
            [&]
            {
                for (int k = 1; k <= rounds; ++k)
                {
                    for (int band = 0; band < 10; ++band)
                        setAsHost (*p, qev::ids::eqBand[band], bandOf (k, band));
                    for (int wall = 0; wall < 6; ++wall)
                        setAsHost (*p, walls[wall], wallOf (k, wall));
                }
                ++hostsDone;
            });
    ASSERT_TRUE (qev::test::runMessageLoopUntil ([&] { return hostsDone.load() == 2; }, 120000));
    position.join();
    room.join();
    playing = false;
    audio.join();
    ASSERT_TRUE (runPolls (*p, 3));

    std::vector<std::pair<const char*, float>> last;
    const auto xyz = xyzOf (rounds);
    last.insert (last.end(), { { "x", xyz[0] }, { "y", xyz[1] }, { "z", xyz[2] } });
    for (int band = 0; band < 10; ++band)
        last.emplace_back (qev::ids::eqBand[band], bandOf (rounds, band));
    for (int wall = 0; wall < 6; ++wall)
        last.emplace_back (walls[wall], wallOf (rounds, wall));
    for (int which = 0; which < 5; ++which)
        last.emplace_back (carried[which], carriedOf (blocks.load(), which));
    for (const auto& [id, v] : last)
    {
        EXPECT_EQ (raw (*p, id), held (*p, id, v)) << id;
        EXPECT_EQ (modelValue (*p, id), held (*p, id, v)) << id;
    }
    const auto heard = probe.heardPosition();
    EXPECT_EQ (heard.x, held (*p, "x", xyz[0]));
    EXPECT_EQ (heard.y, held (*p, "y", xyz[1]));
    EXPECT_EQ (heard.z, held (*p, "z", xyz[2]));
    EXPECT_EQ (p->valueTreeState.getRawParameterValue ("roomPreset")->load(), 18.0f) << "Custom";
    EXPECT_EQ (ProcessorProbe (*p).inputsCoalesced(), 0u);

    WriteCounter counter (*p);
    expectNoWrites (counter.during (10));
}
