/*
 * Builds the plug-in's host parameters from constant row tables, adding them in exactly the order
 * of qev::ids::order so that each parameter's host index is its place in that list; static_asserts
 * stop the build when a table drifts from that order. LayoutBuilder turns each row into a JUCE
 * float or int parameter and, for position, distance and switch rows, attaches text conversions
 * from qev::paramtext. Those conversions read the distance-scale parameter made from the first
 * row, and they reach the processor's room size and editor distance bound through TextSources
 * pointers. When a pointer is null, they fall back to fixed values.
 */
#include "processor/PluginProcessor.h"

#include "processor/ParameterIDs.h"
#include "processor/ParameterTexts.h"

#include <iterator>

namespace
{
    using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
    using FloatAttributes = juce::AudioParameterFloatAttributes;

    // How a float row's value is shown and read as text. Standard keeps JUCE's default display and
    // reads the leading number. The position kinds and distance show scaled metres bounded as in
    // qev::paramtext, and onOff shows Off or On.
    enum class Text
    {
        standard,
        positionX,
        positionY,
        positionZ,
        distance,
        onOff
    };

    struct FloatRow
    {
        const char* id;
        const char* name;
        // A step of 0 gives a continuous range with no snapping, as the X, Y, Z, distance and band
        // rows use; defaultValue is in plain units, not normalised.
        float minimum, maximum, step, defaultValue;
        // Rows with false here are created with withAutomatable (false), so hosts are told not to
        // record automation for them.
        bool automatable;
        Text text;
    };

    struct IntRow
    {
        const char* id;
        const char* name;
        int minimum, maximum, defaultValue;
    };

    /** Every float parameter reads typed text as its leading number; a text
        such as "nan" or "inf" reads as 0 rather than storing a non-finite
        value. */
    float readTypedNumber (const juce::String& text) { return (float) qev::paramtext::readNumber (text); }

    /** What the position and distance texts read of their processor: where
        it keeps the room size's values (set once the layout is built: until
        then they read as unset) and the editor's distance bound. All null
        without a processor. */
    struct TextSources
    {
        const FiniteParameter* width = nullptr;
        const FiniteParameter* height = nullptr;
        const FiniteParameter* length = nullptr;
        const std::atomic<float>* editorDistanceBound = nullptr;
    };

    class LayoutBuilder
    {
    public:
        explicit LayoutBuilder (const TextSources& textSources) : sources (textSources) {}

        // Creates one float parameter from a row and appends it; rows must arrive in the ordered
        // list's order, since a parameter's host index is its position in the layout.
        void addFloat (const FloatRow& row)
        {
            const juce::NormalisableRange<float> range (row.minimum, row.maximum, row.step);
            // Every parameter gets version hint 1 except motionBeatSpeed, which gets 0.
            const int versionHint = juce::String (row.id) == qev::ids::motionBeatSpeed ? 0 : 1;

            // Only the position and distance rows carry the metre label; every other row has an
            // empty label.
            const bool hasUnit = row.text == Text::positionX || row.text == Text::positionY
                    || row.text == Text::positionZ || row.text == Text::distance;

            auto attributes = FloatAttributes()
                                      .withLabel (hasUnit ? "m" : "")
                                      .withAutomatable (row.automatable)
                                      .withValueFromStringFunction (readTypedNumber);
            // For position, distance and switch rows this replaces readTypedNumber with their own
            // parser; standard rows keep it.
            attributes = withTextConversions (attributes, row.text);

            auto parameter = std::make_unique<juce::AudioParameterFloat> (
                    juce::ParameterID { row.id, versionHint }, row.name, range, row.defaultValue, attributes);
            // The distance-scale row is the first one added, so keeping its pointer here lets
            // every later row's conversions scale by its live value. The object it points at does
            // not move when the unique_ptr is moved into the layout.
            if (row.text == Text::standard && juce::String (row.id) == qev::ids::distScaler)
                distScaler = parameter.get();

            layout.add (std::move (parameter));
        }

        // Integer rows are all non-automatable with version hint 1 and keep JUCE's default text.
        void addInt (const IntRow& row)
        {
            layout.add (std::make_unique<juce::AudioParameterInt> (
                    juce::ParameterID { row.id, 1 }, row.name, row.minimum, row.maximum, row.defaultValue,
                    juce::AudioParameterIntAttributes().withAutomatable (false)));
        }

        // Moves the layout out and leaves the builder's layout empty, so it is called once, after
        // the last row.
        Layout take() { return std::move (layout); }

    private:
        FloatAttributes withTextConversions (FloatAttributes attributes, Text text)
        {
            using namespace qev::paramtext;
            // A copy of the sources, captured by value, so the conversions keep the processor
            // pointers after the builder is gone.
            const auto owner = sources;

            // The scale parameter is created first, so its pointer is set
            // before any conversion that reads it is built.
            auto* scaleParameter = distScaler;
            // Reads the distance scale each time a text is made or read, so a scale change shows
            // at once; a null scale pointer counts as a factor of 1.
            auto scale = [scaleParameter] { return scaleParameter != nullptr ? scaleParameter->get() : 1.0f; };

            auto roomDimension = [owner, text]
            {
                // X is bounded by the width, Y by the height and Z by the length. An unset or
                // missing dimension reads as 300, whose half is 150, so only the +-150 m range
                // applies: value 100 at scale 2 gives 200, shown as 150.00.
                const FiniteParameter* dimension = text == Text::positionX ? owner.width
                        : text == Text::positionY                          ? owner.height
                                                                           : owner.length;
                return dimension != nullptr && dimension->isSet() ? dimension->load() : 300.0f;
            };

            // Without a processor this is 0, which the distance conversions take as no editor, so
            // they bound by 40 m instead.
            auto editorBound = [owner]
            { return owner.editorDistanceBound != nullptr ? owner.editorDistanceBound->load() : 0.0f; };

            // Standard rows, and any kind without a case here, leave the attributes as they came
            // in.
            switch (text)
            {
                case Text::positionX:
                case Text::positionY:
                case Text::positionZ:
                    // Typed positions do not use the room dimension: they are only divided by the
                    // scale and clamped to +-150, while the shown text is also bounded by half the
                    // room.
                    return attributes
                            .withStringFromValueFunction ([scale, roomDimension] (float v, int)
                                                          { return positionToText (v, scale(), roomDimension()); })
                            .withValueFromStringFunction ([scale] (const juce::String& t)
                                                          { return positionFromText (t, scale()); });

                case Text::distance:
                    return attributes
                            .withStringFromValueFunction ([scale, editorBound] (float v, int)
                                                          { return distanceToText (v, scale(), editorBound()); })
                            .withValueFromStringFunction ([scale, editorBound] (const juce::String& t)
                                                          { return distanceFromText (t, scale(), editorBound()); });

                case Text::onOff:
                    // Switch rows read exactly "On" as 1 and any other text, including "on", as 0;
                    // the shown text is Off below 0.5.
                    return attributes.withStringFromValueFunction ([] (float v, int) { return switchToText (v); })
                            .withValueFromStringFunction ([] (const juce::String& t) { return switchFromText (t); });

                case Text::standard: break;
            }
            return attributes;
        }

        TextSources sources;
        // Set by addFloat when the distance-scale row is added; it is null until then, which the
        // scale conversion treats as a factor of 1.
        juce::AudioParameterFloat* distScaler = nullptr;
        Layout layout;
    };

    namespace ids = qev::ids;
    // Named values for the automatable column of the tables below.
    constexpr bool yes = true, no = false;

    // The rows in the order they are added: each group starts where the one
    // before it ends.

    // Placement, room, gains, shelf and motion.
    constexpr FloatRow upperRows[] = {
        // clang-format off
        { ids::distScaler,    "DistanceScaler",   0.1f,   10.0f,    0.01f, 1.0f,     no,  Text::standard },
        { ids::x,             "X",                -150.0f, 150.0f,  0.0f,  0.0f,     yes, Text::positionX },
        { ids::y,             "Y",                -150.0f, 150.0f,  0.0f,  0.0f,     yes, Text::positionY },
        { ids::z,             "Z",                -150.0f, 150.0f,  0.0f,  2.0f,     yes, Text::positionZ },
        { ids::azimuth,       "Azimuth",          -180.0f, 180.0f,  0.01f, 0.0f,     yes, Text::standard },
        { ids::elevation,     "Elevation",        -90.0f,  90.0f,   0.01f, 0.0f,     yes, Text::standard },
        { ids::distance,      "Distance",         0.1f,    40.0f,   0.0f,  2.0f,     yes, Text::distance },
        { ids::width,         "WIDTH",            2.0f,    30.0f,   0.01f, 12.0f,    no,  Text::standard },
        { ids::length,        "LENGTH",           2.0f,    30.0f,   0.01f, 18.0f,    no,  Text::standard },
        { ids::height,        "HEIGHT",           2.0f,    30.0f,   0.01f, 8.0f,     no,  Text::standard },
        { ids::left,          "LEFT",             0.0f,    0.95f,   0.01f, 0.75f,    no,  Text::standard },
        { ids::right,         "RIGHT",            0.0f,    0.95f,   0.01f, 0.75f,    no,  Text::standard },
        { ids::front,         "FRONT",            0.0f,    0.95f,   0.01f, 0.7f,     no,  Text::standard },
        { ids::back,          "BACK",             0.0f,    0.95f,   0.01f, 0.7f,     no,  Text::standard },
        { ids::ceiling,       "CEILING",          0.0f,    0.95f,   0.01f, 0.5f,     no,  Text::standard },
        { ids::floor,         "FLOOR",            0.0f,    0.95f,   0.01f, 0.4f,     no,  Text::standard },
        { ids::masterGain,    "MASTER_GAIN",      -48.0f,  6.0f,    0.01f, 0.0f,     yes, Text::standard },
        { ids::inputBalance,  "INPUT_BALANCE",    -1.0f,   1.0f,    0.01f, 0.0f,     yes, Text::standard },
        { ids::roomGain,      "ROOM_GAIN",        -48.0f,  12.0f,   0.01f, 0.0f,     no,  Text::standard },
        { ids::hrtfGain,      "HRTF_GAIN",        -48.0f,  12.0f,   0.01f, 0.0f,     yes, Text::standard },
        { ids::highShelfGain, "HIGH_SHELF_GAIN",  -48.0f,  0.0f,    0.01f, 0.0f,     no,  Text::standard },
        { ids::cutOffFreq,    "CUTOFF_FREQ",      20.0f,   20000.0f, 1.0f, 20000.0f, no,  Text::standard },
        { ids::motionScaler,  "MOTION_SCALER",    1.0f,    100.0f,  0.01f, 50.0f,    yes, Text::standard },
        { ids::motionSpeed,   "MOTION_SPEED",     1.0f,    30.0f,   1.0f,  3.0f,     yes, Text::standard },
        { ids::motionRun,     "MOTION_RUN",       0.0f,    1.0f,    1.0f,  0.0f,     yes, Text::onOff },
        { ids::motionFlip,    "MOTION_FLIP",      0.0f,    1.0f,    1.0f,  0.0f,     yes, Text::onOff },
        // clang-format on
    };

    // The two whole-number presets.
    constexpr IntRow presetRows[]
            = { { ids::roomPreset, "ROOM_PRESET_NA", 1, 24, 1 }, { ids::motionPreset, "MOTION_PRESET", 1, 16, 1 } };

    // The boost curve switches.
    constexpr FloatRow boostRows[] = { { ids::trebleBoost, "TREBLE_BOOST", 0.0f, 1.0f, 1.0f, 0.0f, yes, Text::onOff },
                                       { ids::bassBoost, "BASS_BOOST", 0.0f, 1.0f, 1.0f, 0.0f, yes, Text::onOff } };

    // The equaliser band gains in dB follow (ids::eqBand); then quality,
    // editor tabs, views, window size and motion timing.
    constexpr FloatRow lowerRows[] = {
        // clang-format off
        { ids::standardQuality, "STANDARD_QUALITY",  0.0f, 1.0f, 1.0f,  1.0f, no,  Text::standard },
        { ids::highQuality,     "HIGH_QUALITY",      0.0f, 1.0f, 1.0f,  0.0f, no,  Text::standard },
        { ids::hrtfButton,      "HRTF",              0.0f, 1.0f, 1.0f,  0.0f, no,  Text::standard },
        { ids::roomButton,      "ROOM",              0.0f, 1.0f, 1.0f,  0.0f, no,  Text::standard },
        { ids::filterButton,    "FILTER",            0.0f, 1.0f, 1.0f,  0.0f, no,  Text::standard },
        { ids::sizeButton,      "SIZE",              0.0f, 1.0f, 1.0f,  1.0f, no,  Text::standard },
        { ids::spherical,       "SPHERICAL",         0.0f, 1.0f, 1.0f,  0.0f, no,  Text::standard },
        { ids::cartesian,       "CARTESIAN",         0.0f, 1.0f, 1.0f,  1.0f, no,  Text::standard },
        { ids::motion,          "MOTION",            0.0f, 1.0f, 1.0f,  0.0f, no,  Text::standard },
        { ids::threeD,          "THREED",            0.0f, 1.0f, 1.0f,  1.0f, no,  Text::standard },
        { ids::side,            "SIDE",              0.0f, 1.0f, 1.0f,  0.0f, no,  Text::standard },
        { ids::frontButton,     "FRONT",             0.0f, 1.0f, 1.0f,  0.0f, no,  Text::standard },
        { ids::top,             "TOP",               0.0f, 1.0f, 1.0f,  0.0f, no,  Text::standard },
        { ids::regularSize,     "REGULARSIZE",       0.0f, 1.0f, 1.0f,  0.0f, no,  Text::standard },
        { ids::hiResSize,       "HIRESSIZE",         0.0f, 1.0f, 1.0f,  1.0f, no,  Text::standard },
        { ids::motionFree,      "MOTION_FREE",       0.0f, 1.0f, 1.0f,  1.0f, no,  Text::standard },
        { ids::motionSync,      "MOTION_SYNC",       0.0f, 1.0f, 1.0f,  0.0f, no,  Text::standard },
        { ids::motionBeatSpeed, "MOTION_BEAT_SPEED", 0.25f, 8.0f, 0.25f, 1.0f, yes, Text::standard },
        // clang-format on
    };

    constexpr const char* idOf (const FloatRow& row) { return row.id; }
    constexpr const char* idOf (const IntRow& row) { return row.id; }
    constexpr const char* idOf (const char* id) { return id; }

    /** Whether a group's IDs are those of the ordered list from index first on. */
    template <typename Row, std::size_t count>
    constexpr bool followsOrder (const Row (&rows)[count], std::size_t first)
    {
        // The bound check comes first, so a group that reaches past the ordered list fails the
        // assert instead of reading beyond the array.
        for (std::size_t i = 0; i < count; ++i)
            if (first + i >= (std::size_t) ids::parameterCount || ! ids::sameId (idOf (rows[i]), ids::order[first + i]))
                return false;
        return true;
    }

    // Each group starts where the previous one ends. The 26 upper rows put the presets at 26, the
    // boosts at 28, the bands at 30 and the lower rows at 40; 40 plus 18 lower rows gives 58, the
    // parameterCount.
    constexpr std::size_t presetsFirst = std::size (upperRows);
    constexpr std::size_t boostsFirst = presetsFirst + std::size (presetRows);
    constexpr std::size_t bandsFirst = boostsFirst + std::size (boostRows);
    constexpr std::size_t lowerFirst = bandsFirst + std::size (ids::eqBand);

    // Checked when compiling: moving, adding or removing a row in one table without the same
    // change in qev::ids::order stops the build.
    static_assert (followsOrder (upperRows, 0));
    static_assert (followsOrder (presetRows, presetsFirst));
    static_assert (followsOrder (boostRows, boostsFirst));
    static_assert (followsOrder (ids::eqBand, bandsFirst));
    static_assert (followsOrder (lowerRows, lowerFirst));
    static_assert (lowerFirst + std::size (lowerRows) == (std::size_t) ids::parameterCount,
                   "the layout adds every parameter of the ordered list, and no other");
}

// With a null processor, the text conversions fall back to their fixed bounds. With a processor,
// only the addresses of its room-size values and editor bound are taken here, and their contents
// are read each time a text is made or read.
juce::AudioProcessorValueTreeState::ParameterLayout VstpluginAudioProcessor::createParameterLayout (
        VstpluginAudioProcessor* processor)
{
    TextSources sources;
    if (processor != nullptr)
        sources = { &processor->widthValue, &processor->heightValue, &processor->lengthValue,
                    &processor->editorDistanceSliderMaximum };
    LayoutBuilder builder (sources);

    // These loops must add the groups in the order the static_asserts assume; the asserts check
    // the tables, not the order of the loops.
    for (const auto& row : upperRows)
        builder.addFloat (row);

    for (const auto& row : presetRows)
        builder.addInt (row);
    for (const auto& row : boostRows)
        builder.addFloat (row);

    // The ten band rows are made here rather than in a table: each has a continuous range of -20
    // to 20 dB, default 0, is not automatable and uses standard text.
    constexpr int bandCount = (int) std::size (ids::eqBand);
    for (int band = 0; band < bandCount; ++band)
    {
        // Built once, on first use, and kept for later calls; names[0] is EQ_BAND_1, so each band
        // index lines up with its name.
        static const juce::StringArray names = []
        {
            juce::StringArray result;
            for (int i = 1; i <= bandCount; ++i)
                result.add ("EQ_BAND_" + juce::String (i));
            return result;
        }();
        builder.addFloat (
                { ids::eqBand[band], names[band].toRawUTF8(), -20.0f, 20.0f, 0.0f, 0.0f, no, Text::standard });
    }

    for (const auto& row : lowerRows)
        builder.addFloat (row);

    return builder.take();
}
