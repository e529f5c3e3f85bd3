#include "processor/PluginProcessor.h"

#include "processor/ParameterIDs.h"
#include "processor/ParameterTexts.h"

namespace
{
    using Layout = juce::AudioProcessorValueTreeState::ParameterLayout;
    using FloatAttributes = juce::AudioParameterFloatAttributes;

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
        float minimum, maximum, step, defaultValue;
        bool automatable;
        Text text;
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

        void addFloat (const FloatRow& row)
        {
            const juce::NormalisableRange<float> range (row.minimum, row.maximum, row.step);
            const int versionHint = juce::String (row.id) == qev::ids::motionBeatSpeed ? 0 : 1;

            const bool hasUnit = row.text == Text::positionX || row.text == Text::positionY
                    || row.text == Text::positionZ || row.text == Text::distance;

            auto attributes = FloatAttributes()
                                      .withLabel (hasUnit ? "m" : "")
                                      .withAutomatable (row.automatable)
                                      .withValueFromStringFunction (readTypedNumber);
            attributes = withTextConversions (attributes, row.text);

            auto parameter = std::make_unique<juce::AudioParameterFloat> (
                    juce::ParameterID { row.id, versionHint }, row.name, range, row.defaultValue, attributes);
            if (row.text == Text::standard && juce::String (row.id) == qev::ids::distScaler)
                distScaler = parameter.get();

            layout.add (std::move (parameter));
        }

        void addInt (const char* id, const char* name, int minimum, int maximum, int defaultValue)
        {
            layout.add (std::make_unique<juce::AudioParameterInt> (
                    juce::ParameterID { id, 1 }, name, minimum, maximum, defaultValue,
                    juce::AudioParameterIntAttributes().withAutomatable (false)));
        }

        Layout take() { return std::move (layout); }

    private:
        FloatAttributes withTextConversions (FloatAttributes attributes, Text text)
        {
            using namespace qev::paramtext;
            const auto owner = sources;

            // The scale parameter is created first, so its pointer is set
            // before any conversion that reads it is built.
            auto* scaleParameter = distScaler;
            auto scale = [scaleParameter] { return scaleParameter != nullptr ? scaleParameter->get() : 1.0f; };

            auto roomDimension = [owner, text]
            {
                const FiniteParameter* dimension = text == Text::positionX ? owner.width
                        : text == Text::positionY                          ? owner.height
                                                                           : owner.length;
                return dimension != nullptr && dimension->isSet() ? dimension->load() : 300.0f;
            };

            auto editorBound = [owner]
            { return owner.editorDistanceBound != nullptr ? owner.editorDistanceBound->load() : 0.0f; };

            switch (text)
            {
                case Text::positionX:
                case Text::positionY:
                case Text::positionZ:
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
                    return attributes.withStringFromValueFunction ([] (float v, int) { return switchToText (v); })
                            .withValueFromStringFunction ([] (const juce::String& t) { return switchFromText (t); });

                case Text::standard: break;
            }
            return attributes;
        }

        TextSources sources;
        juce::AudioParameterFloat* distScaler = nullptr;
        Layout layout;
    };
}

juce::AudioProcessorValueTreeState::ParameterLayout VstpluginAudioProcessor::createParameterLayout (
        VstpluginAudioProcessor* processor)
{
    namespace ids = qev::ids;
    constexpr bool yes = true, no = false;
    TextSources sources;
    if (processor != nullptr)
        sources = { &processor->widthValue, &processor->heightValue, &processor->lengthValue,
                    &processor->editorDistanceSliderMaximum };
    LayoutBuilder builder (sources);

    // Index 0..25: placement, room, gains, shelf and motion.
    const FloatRow upperRows[] = {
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
    for (const auto& row : upperRows)
        builder.addFloat (row);

    // Index 26, 27: the two whole-number presets.
    builder.addInt (ids::roomPreset, "ROOM_PRESET_NA", 1, 24, 1);
    builder.addInt (ids::motionPreset, "MOTION_PRESET", 1, 16, 1);

    // Index 28, 29: boost curve switches.
    builder.addFloat ({ ids::trebleBoost, "TREBLE_BOOST", 0.0f, 1.0f, 1.0f, 0.0f, yes, Text::onOff });
    builder.addFloat ({ ids::bassBoost, "BASS_BOOST", 0.0f, 1.0f, 1.0f, 0.0f, yes, Text::onOff });

    // Index 30..39: equaliser band gains in dB.
    for (int band = 0; band < 10; ++band)
    {
        static const juce::StringArray names = []
        {
            juce::StringArray result;
            for (int i = 1; i <= 10; ++i)
                result.add ("EQ_BAND_" + juce::String (i));
            return result;
        }();
        builder.addFloat (
                { ids::eqBand[band], names[band].toRawUTF8(), -20.0f, 20.0f, 0.0f, 0.0f, no, Text::standard });
    }

    // Index 40..57: quality, editor tabs, views, window size and motion timing.
    const FloatRow lowerRows[] = {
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
    for (const auto& row : lowerRows)
        builder.addFloat (row);

    return builder.take();
}
