/*
 * Checks the processor's saved-state block end to end: the binary layout and XML form a fresh
 * instance writes, round trips between instances, and how loading treats malformed, foreign,
 * oversized, deeply nested or partly unreadable blocks. Helpers build blocks in the layout the
 * processor writes (wrap), pull the XML text back out of a save (savedText) and snapshot every
 * ranged parameter's real value (valuesOf). Most tests therefore compare whole snapshots or whole
 * saved texts rather than single fields. Each test makes its own processors, so no state carries
 * from one test to the next.
 */
#include "ProcessorAudioSupport.h"

#include "tests/shared/StateTexts.h"

#include <gtest/gtest.h>

#include <ctime>
#include <map>

namespace
{
    using Values = std::map<juce::String, float>;

    // Maps each ranged parameter's ID to its denormalised value, skipping any parameter that is
    // not ranged; comparing two such maps checks every ID and every value with exact float
    // equality.
    Values valuesOf (VstpluginAudioProcessor& processor)
    {
        Values values;
        for (auto* p : processor.getParameters())
            if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                values[ranged->paramID] = ranged->convertFrom0to1 (ranged->getValue());
        return values;
    }

    using processor_test::setValue;

    // Builds a block in the saved layout: a 4-byte magic word, a 4-byte byte count, the UTF-8 text
    // and a closing zero byte. For example, "width=20" gives a 17-byte block whose count field is
    // 8.
    juce::MemoryBlock wrap (const juce::String& xmlText)
    {
        juce::MemoryBlock block;
        juce::MemoryOutputStream out (block, false);
        out.writeInt (0x21324356);
        const auto utf8 = xmlText.toUTF8();
        // sizeInBytes() counts the UTF-8 terminator, so one is taken off here and in the write
        // below; the zero is then written back on its own so the layout matches a real save.
        out.writeInt ((int) utf8.sizeInBytes() - 1);
        out.write (utf8.getAddress(), utf8.sizeInBytes() - 1);
        out.writeByte (0);
        return block;
    }

    // Skips the 8-byte header and drops the trailing zero byte, so the block must hold at least 9
    // bytes; for a 17-byte block this reads 8 bytes of text from offset 8.
    juce::String savedText (VstpluginAudioProcessor& processor)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        return juce::String::fromUTF8 (static_cast<const char*> (block.getData()) + 8, (int) block.getSize() - 9);
    }

    /** A processor with a few values moved away from their defaults. */
    void moveSomeValues (VstpluginAudioProcessor& processor)
    {
        setValue (processor, "width", 20.0f);
        setValue (processor, "master_gain", -6.0f);
        setValue (processor, "x", 1.25f);
        setValue (processor, "motionPreset", 5.0f);
        setValue (processor, "eq_band_4", 3.5f);
    }
}

// A fresh instance's block must have the header, a count equal to the text's length and a closing
// zero, and hold one PARAM per parameter.
TEST (SavedState, FreshInstanceSavesEveryDefaultInTheBinaryXmlForm)
{
    VstpluginAudioProcessor processor;
    juce::MemoryBlock block;
    processor.getStateInformation (block);

    // More than 9 bytes means at least one byte of text beyond the header and terminator.
    ASSERT_GT (block.getSize(), 9u);
    const auto* bytes = static_cast<const juce::uint8*> (block.getData());
    EXPECT_EQ (juce::ByteOrder::littleEndianInt (bytes), 0x21324356u);
    // The count excludes the 8-byte header and the final zero, hence size minus 9.
    EXPECT_EQ ((size_t) juce::ByteOrder::littleEndianInt (bytes + 4), block.getSize() - 9);
    EXPECT_EQ (bytes[block.getSize() - 1], 0);

    const auto text = savedText (processor);
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <zqMH3DParams2>")) << text;
    // The whole XML text is written on one line, with the declaration and root separated by a
    // space.
    EXPECT_FALSE (text.containsChar ('\n'));

    auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    // 58 PARAM children, each with exactly an id and a value attribute, and no attributes on the
    // root.
    EXPECT_EQ (xml->getNumChildElements(), 58);
    EXPECT_EQ (xml->getNumAttributes(), 0);
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_EQ (child->getNumAttributes(), 2);
        EXPECT_TRUE (child->hasAttribute ("value")) << child->getStringAttribute ("id");
    }
    // width is checked as the exact text written ("12.0"); z is checked only by its numeric value.
    EXPECT_EQ (xml->getChildByAttribute ("id", "width")->getStringAttribute ("value"), "12.0");
    EXPECT_EQ (xml->getChildByAttribute ("id", "z")->getDoubleAttribute ("value"), 2.0);
}

TEST (SavedState, RoundTripRestoresEveryValue)
{
    VstpluginAudioProcessor source;
    moveSomeValues (source);
    juce::MemoryBlock block;
    source.getStateInformation (block);

    VstpluginAudioProcessor target;
    target.setStateInformation (block.getData(), (int) block.getSize());
    // Comparing whole snapshots shows that every parameter came across, not only the ones moved by
    // moveSomeValues.
    EXPECT_EQ (valuesOf (target), valuesOf (source));
    EXPECT_FLOAT_EQ (target.valueTreeState.getRawParameterValue ("width")->load(), 20.0f);
}

TEST (SavedState, MalformedBlocksChangeNothing)
{
    VstpluginAudioProcessor source;
    juce::MemoryBlock good;
    {
        VstpluginAudioProcessor other;
        moveSomeValues (other);
        other.getStateInformation (good);
    }

    // Takes the block by value, so each case gets its own copy. It overwrites the second 32-bit
    // word, the count field, and leaves the text untouched.
    auto withLength = [] (juce::MemoryBlock block, juce::int32 length)
    {
        static_cast<juce::uint32*> (block.getData())[1] = (juce::uint32) length;
        return block;
    };

    std::vector<std::pair<const char*, juce::MemoryBlock>> cases;
    cases.push_back ({ "empty", juce::MemoryBlock() });
    // Only the header, with no text after it.
    cases.push_back ({ "eight bytes", juce::MemoryBlock (good.getData(), 8) });
    cases.push_back ({ "truncated text", juce::MemoryBlock (good.getData(), good.getSize() / 2) });
    cases.push_back ({ "zero length", withLength (good, 0) });
    // A negative count read as a signed length must be refused, not used as a size.
    cases.push_back ({ "negative length", withLength (good, -5) });
    {
        auto foreign = good;
        // Changing the first byte breaks the magic word while the rest stays a valid save.
        static_cast<char*> (foreign.getData())[0] = 'X';
        cases.push_back ({ "foreign magic", foreign });
    }
    {
        auto zeroText = good;
        // The count still claims the full text, but the text now begins with the zero byte.
        static_cast<char*> (zeroText.getData())[8] = 0;
        cases.push_back ({ "text starts with zero", zeroText });
    }
    cases.push_back ({ "other root", wrap ("<OtherPlugin><PARAM id=\"width\" value=\"20\"/></OtherPlugin>") });
    cases.push_back ({ "not xml", wrap ("width=20") });
    // The framework's XML reader looped for ever on these.
    cases.push_back ({ "processing instruction, then text",
                       wrap ("<?xml version=\"1.0\"?><zqMH3DParams2><?pi?>text</zqMH3DParams2>") });
    cases.push_back ({ "processing instruction without a declaration",
                       wrap ("<zqMH3DParams2><PARAM id=\"width\" value=\"20\"/> <?pi?> \"0\"/></zqMH3DParams2>") });
    {
        // A multi-byte UTF-8 lead byte as the very last byte of the data.
        juce::MemoryBlock cut;
        juce::MemoryOutputStream out (cut, false);
        out.writeInt (0x21324356);
        // The count claims 1000 bytes while only 19 follow, and the last of those is a lone
        // multi-byte lead byte.
        out.writeInt (1000);
        out.write ("<zqMH3DParams2 a=\"\xF0", 19);
        cases.push_back ({ "cut multi-byte sequence", cut });
    }

    // Each refused right after a state taken: what the layer asks afterwards
    // (lastStateApplied) is about the refused one, not the one before.
    EXPECT_FALSE (source.lastStateApplied());
    // Loads the good state first so lastStateApplied() is true, then checks that the refused block
    // turns it false and leaves every value as it was.
    auto refusedAfterATakenState = [&source, &good] (const char* name, const void* data, int size)
    {
        SCOPED_TRACE (name);
        source.setStateInformation (good.getData(), (int) good.getSize());
        ASSERT_TRUE (source.lastStateApplied());
        // Moving width off 20 makes any wrongful apply of a block visible, since every case that
        // carries values holds width at 20.
        setValue (source, "width", 25.0f); // not the 20 the blocks hold
        const auto before = valuesOf (source);
        source.setStateInformation (data, size);
        EXPECT_EQ (valuesOf (source), before);
        EXPECT_FALSE (source.lastStateApplied());
    };
    for (const auto& [name, block] : cases)
        refusedAfterATakenState (name, block.getData(), (int) block.getSize());
    // A null pointer with a non-zero size must be refused without being read.
    refusedAfterATakenState ("no data", nullptr, 100);

    // Still usable afterwards.
    source.setStateInformation (good.getData(), (int) good.getSize());
    EXPECT_FLOAT_EQ (source.valueTreeState.getRawParameterValue ("width")->load(), 20.0f);
    EXPECT_TRUE (source.lastStateApplied());
}

TEST (SavedState, UnreadableValuesKeepTheCurrentValue)
{
    // Each entry is a value the plug-in must not take: not a number, infinite, trailing junk, hex,
    // empty, or too large for a double.
    for (const char* bad : { "nan", "inf", "-inf", "abc", "", "1.5abc", "0x10", "1e400" })
    {
        VstpluginAudioProcessor processor;
        setValue (processor, "width", 20.0f);
        // height sits after the bad value, so its taking 5 shows that one unreadable PARAM does
        // not stop the rest of the block from applying.
        const auto block = wrap (juce::String ("<zqMH3DParams2><PARAM id=\"width\" value=\"") + bad
                                 + "\"/><PARAM id=\"height\" value=\"5\"/></zqMH3DParams2>");
        processor.setStateInformation (block.getData(), (int) block.getSize());
        EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("width")->load(), 20.0f) << bad;
        EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("height")->load(), 5.0f) << bad;

        auto xml = juce::parseXML (savedText (processor));
        ASSERT_NE (xml, nullptr);
        EXPECT_DOUBLE_EQ (xml->getChildByAttribute ("id", "width")->getDoubleAttribute ("value"), 20.0) << bad;
    }
}

TEST (SavedState, AValueWrittenAtGreatLengthIsSavedAgainAsTheNumberItRead)
{
    // Five thousand digits around a plain number: the parameter takes the
    // number, and the next save is the very text a save of that value writes
    // (about 2 KB), not one that carries the long text along.
    const juce::String digits = juce::String::repeatedString ("0", 5000);
    struct Case
    {
        const char* id;
        juce::String text;
        float expected;
    };
    // Each text parses to the expected float once the zeros are read. For "left", the 1 after five
    // thousand zeros is far below float precision, so 0 is expected.
    const Case cases[] = {
        { "left", "0." + digits + "1", 0.0f },
        { "width", "14." + digits, 14.0f },
        { "master_gain", "-3.25" + digits + "1", -3.25f },
        { "height", digits + "9.5", 9.5f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.id);
        VstpluginAudioProcessor reference;
        setValue (reference, c.id, c.expected);
        const auto expectedText = savedText (reference);

        // The reference's state with the value written at length.
        auto xml = juce::parseXML (expectedText);
        ASSERT_NE (xml, nullptr);
        // Finds the exact attribute text the reference wrote for this ID, so the replacement below
        // changes only that value.
        const auto written = juce::String ("id=\"") + c.id + "\" value=\""
                + xml->getChildByAttribute ("id", c.id)->getStringAttribute ("value") + "\"";
        ASSERT_TRUE (expectedText.contains (written)) << written;
        const auto longText
                = expectedText.replace (written, juce::String ("id=\"") + c.id + "\" value=\"" + c.text + "\"");
        ASSERT_GT (longText.length(), 5000);

        VstpluginAudioProcessor processor;
        const auto block = wrap (longText);
        processor.setStateInformation (block.getData(), (int) block.getSize());
        ASSERT_TRUE (processor.lastStateApplied());
        // EXPECT_EQ rather than a float tolerance: the long text must give exactly the same float
        // as the short one.
        EXPECT_EQ (processor.valueTreeState.getRawParameterValue (c.id)->load(), c.expected);
        EXPECT_EQ (savedText (processor), expectedText);
        EXPECT_LT (savedText (processor).length(), 3000);
    }
}

TEST (SavedState, MissingParamsOrValuesKeepCurrentValuesAndAreSavedAgain)
{
    VstpluginAudioProcessor processor;
    setValue (processor, "width", 20.0f);
    setValue (processor, "length", 25.0f);

    // No PARAM for "width", a PARAM without a value for "length".
    const auto block = wrap ("<zqMH3DParams2><PARAM id=\"length\"/><PARAM id=\"height\" value=\"5\"/></zqMH3DParams2>");
    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("width")->load(), 20.0f);
    EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("length")->load(), 25.0f);
    EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("height")->load(), 5.0f);

    auto xml = juce::parseXML (savedText (processor));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumChildElements(), 58);
    for (auto* child : xml->getChildIterator())
        EXPECT_TRUE (child->hasAttribute ("value")) << child->getStringAttribute ("id");
    EXPECT_DOUBLE_EQ (xml->getChildByAttribute ("id", "width")->getDoubleAttribute ("value"), 20.0);
    EXPECT_DOUBLE_EQ (xml->getChildByAttribute ("id", "length")->getDoubleAttribute ("value"), 25.0);
}

TEST (SavedState, RootTagIsMatchedIgnoringCaseAndKeptAsWritten)
{
    VstpluginAudioProcessor processor;
    // The root is all upper case; the value must still apply, and the next save keeps that
    // spelling of the root tag.
    const auto block = wrap ("<ZQMH3DPARAMS2><PARAM id=\"width\" value=\"14\"/></ZQMH3DPARAMS2>");
    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("width")->load(), 14.0f);
    EXPECT_TRUE (savedText (processor).contains ("<ZQMH3DPARAMS2>"));
}

TEST (SavedState, UnknownIdsChangeNothingAndOutOfRangeValuesAreClamped)
{
    VstpluginAudioProcessor processor;
    const auto before = valuesOf (processor);
    // "Width" differs from "width" only in case, so it names no parameter. master_gain's 1000 is
    // out of range, and the test expects it clamped to 6.
    const auto block = wrap ("<zqMH3DParams2><PARAM id=\"Width\" value=\"20\"/><PARAM id=\"bogus\" value=\"1\"/>"
                             "<PARAM id=\"master_gain\" value=\"1000\"/></zqMH3DParams2>");
    processor.setStateInformation (block.getData(), (int) block.getSize());
    auto after = valuesOf (processor);
    EXPECT_FLOAT_EQ (after["master_gain"], 6.0f);
    // Putting master_gain's old value back lets the one comparison below show that nothing else
    // changed, including width under the wrongly cased ID.
    after["master_gain"] = before.at ("master_gain");
    EXPECT_EQ (after, before);
}

TEST (SavedState, DeepNestingIsRefusedAtOnceOnASmallStack)
{
    // Hosts restore state on threads whose stacks may be small. JUCE's XML
    // and value-tree readers recurse once per nesting level, so 5,000
    // levels ran a 512 KB stack out, and deep states took seconds (26 s for
    // 20,000 levels). The plug-in writes two levels; anything far deeper is
    // refused before those readers see it, quickly, and changes nothing.
    struct Load : juce::Thread
    {
        // The thread gets a 512 KB stack. The block is held by reference, so it must outlive the
        // thread; it is declared before the Load object in the loop below.
        Load (VstpluginAudioProcessor& p, const juce::MemoryBlock& b)
            : juce::Thread ("state load", 512 * 1024), processor (p), block (b)
        {
        }

        void run() override
        {
            // The thread's own processor time: what the refusal costs, which
            // other programs on a busy machine do not lengthen.
            const auto start = threadSeconds();
            // The timed span covers only the load call, so thread start-up is not counted.
            processor.setStateInformation (block.getData(), (int) block.getSize());
            milliseconds = 1000.0 * (threadSeconds() - start);
        }

        // Uses the POSIX per-thread CPU clock, converting seconds and nanoseconds into one double.
        static double threadSeconds()
        {
            timespec t {};
            clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
            return (double) t.tv_sec + 1.0e-9 * (double) t.tv_nsec;
        }

        VstpluginAudioProcessor& processor;
        const juce::MemoryBlock& block;
        // Starts at -1 so the EXPECT_GE below fails if run() never finished.
        double milliseconds = -1.0;
    };

    // Every depth, closed or not, must leave the state unchanged and take under 50 ms of the
    // loading thread's own time.
    for (const int depth : { 100, 5000, 10000, 50000 })
        for (const bool closed : { true, false })
        {
            SCOPED_TRACE (juce::String (depth) + (closed ? " levels, closed" : " levels, unclosed"));
            const auto text = qev::test::nestedState (depth, closed, " id=\"width\" value=\"30\"");
            const auto block = wrap (juce::String (text));

            VstpluginAudioProcessor processor;
            moveSomeValues (processor);
            juce::MemoryBlock before;
            processor.getStateInformation (before);

            // The load runs on a thread with the small stack; the 60-second wait bounds a hang
            // without making the test depend on how fast the refusal is.
            Load load (processor, block);
            ASSERT_TRUE (load.startThread());
            ASSERT_TRUE (load.waitForThreadToExit (60000));
            EXPECT_GE (load.milliseconds, 0.0);
            EXPECT_LT (load.milliseconds, 50.0) << "ms of the loading thread's own time";

            juce::MemoryBlock after;
            processor.getStateInformation (after);
            // Comparing the two saved blocks byte for byte catches any change, including to
            // parameters the nested text does not name.
            EXPECT_EQ (after, before);
        }
}

TEST (SavedState, OnlyWhatThePluginWritesIsKept)
{
    // Unknown elements and attributes, text, a renamed PARAM tag and PARAMs
    // naming no parameter are dropped: nothing of them reaches the
    // parameters, and the next save writes the plug-in's own form only.
    VstpluginAudioProcessor processor;
    setValue (processor, "height", 7.0f);
    const auto block = wrap ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <zqMH3DParams2 note=\"x\">"
                             "<PARAM id=\"width\" value=\"14\" extra=\"1\"/>"
                             "<PARAMETER id=\"height\" value=\"5\"/>"
                             "some text<!-- a comment -->"
                             "<OTHER><PARAM id=\"length\" value=\"9\"/></OTHER>"
                             "<PARAM id=\"bogus\" value=\"1\"/>"
                             "<PARAM id=\"left\" value=\"0.25\"><inside/></PARAM>"
                             "</zqMH3DParams2>");
    processor.setStateInformation (block.getData(), (int) block.getSize());
    EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("width")->load(), 14.0f);
    EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("left")->load(), 0.25f);
    // height stays at 7 because the PARAMETER tag is dropped. length keeps 18, the value the test
    // expects, because its PARAM is nested inside OTHER.
    EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("height")->load(), 7.0f);
    // width (extra attribute) and left (child element) show that extra content on a real PARAM is
    // ignored while its value still applies.
    EXPECT_FLOAT_EQ (processor.valueTreeState.getRawParameterValue ("length")->load(), 18.0f);

    auto xml = juce::parseXML (savedText (processor));
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getTagName(), "zqMH3DParams2");
    EXPECT_EQ (xml->getNumAttributes(), 0);
    EXPECT_EQ (xml->getNumChildElements(), 58);
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_EQ (child->getTagName(), "PARAM");
        EXPECT_EQ (child->getNumAttributes(), 2) << child->getStringAttribute ("id");
        EXPECT_EQ (child->getNumChildElements(), 0) << child->getStringAttribute ("id");
        EXPECT_NE (child->getStringAttribute ("id"), "bogus");
    }
}

// A host that saves right after changing the spherical set or a boost switch
// (before the message thread's poll has written the derived x, y, z or the
// band curve back) must save what is heard, as a save a moment later would,
// and the parameters must already read those values.
TEST (SavedState, AStateSavedBeforeThePollHoldsWhatIsHeard)
{
    struct Case
    {
        const char* what;
        std::vector<std::pair<const char*, float>> change;
    };
    const Case cases[] = {
        { "a spherical move", { { "azimuth", 90.0f }, { "distance", 2.5f } } },
        { "the treble boost on", { { "trebleBoost", 1.0f } } },
        { "the bass boost on", { { "bassBoost", 1.0f } } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // atOnce is saved before any further poll, and later is saved after polls; the two must
        // match.
        VstpluginAudioProcessor atOnce, later;
        for (auto* p : { &atOnce, &later })
        {
            setValue (*p, "spherical", 1.0f);
            setValue (*p, "cartesian", 0.0f);
        }
        // Both processors poll after switching to the spherical set, so they start the change from
        // the same settled state.
        for (auto* p : { &atOnce, &later })
            ASSERT_TRUE (processor_test::runPolls (*p, 2));

        for (auto* p : { &atOnce, &later })
            for (const auto& [id, v] : c.change)
                setValue (*p, id, v);
        // The text and values are captured before any poll runs on atOnce.
        const auto savedAtOnce = savedText (atOnce);
        const auto valuesAtOnce = valuesOf (atOnce);
        ASSERT_TRUE (processor_test::runPolls (later, 2)) << "the poller writes back";

        // Equal saved text and equal values show that the derived coordinates and band curve are
        // already in place when a save comes before the poll.
        EXPECT_EQ (savedAtOnce, savedText (later));
        EXPECT_EQ (valuesAtOnce, valuesOf (later));
    }
}
