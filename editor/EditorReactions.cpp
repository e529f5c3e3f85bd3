// The window's reactions to parameter changes: it shows what the parameters
// hold. The position dials' ranges follow the room divided by the distance
// scale, the distance dial's upper end the wall along the source's direction,
// and the position read-outs turn red while that scale is not 1. Nothing here
// writes a parameter: the processor derives every value that follows from
// another (the two coordinate sets, the room's bounds on the source, the
// presets, the boost curves).

#include "editor/PluginEditor.h"

#include "processor/ParameterIDs.h"
#include "shared/Palette.h"
#include "shared/SourceCoordinates.h"

#include <cmath>

namespace
{
    namespace ids = qev::ids;

    /** The parameters whose changes move the position dials' ranges: the
        position, the room's size and the distance scale. */
    constexpr auto rangeIndices
            = ids::indicesOf ({ ids::distScaler, ids::x, ids::y, ids::z, ids::azimuth, ids::elevation, ids::distance,
                                ids::width, ids::length, ids::height });

    // One bit of the reaction queue per parameter.
    static_assert (ids::parameterCount <= qev::ParameterReactionQueue::capacity);

    /** The read-outs' text while the distance scale is 1 (within 0.01). */
    const juce::Colour unscaledReadout { 0xfffdfdfd };

    /** A parameter's value in its own units. */
    float plainValue (juce::AudioProcessorValueTreeState& state, const char* parameterID)
    {
        const auto* value = state.getRawParameterValue (parameterID);
        return value != nullptr ? value->load() : 0.0f;
    }

    /** A dial's range from lowest to highest, widened to the value its
        parameter holds: a dial shows what its parameter holds, also a value
        outside the room (a restored one), and its range never moves it. */
    void showRange (juce::Slider& dial, double lowest, double highest, double interval, double held)
    {
        if (std::isfinite (held))
        {
            lowest = juce::jmin (lowest, held);
            highest = juce::jmax (highest, held);
        }
        dial.setRange (lowest, highest, interval);
        dial.repaint();
    }
}

//==============================================================================
void VstpluginAudioProcessorEditor::audioProcessorParameterChanged (juce::AudioProcessor*, int parameterIndex, float)
{
    reactionQueue.mark (parameterIndex);
}

void VstpluginAudioProcessorEditor::parameterValueChanged (int parameterIndex, float newValue)
{
    audioProcessorParameterChanged (&pluginProcessor, parameterIndex, newValue);
}

std::uint64_t VstpluginAudioProcessorEditor::runMarkedReactions (std::uint64_t marked)
{
    for (int index = 0; index < qev::ParameterReactionQueue::capacity; ++index)
    {
        const auto bit = std::uint64_t { 1 } << index;
        if ((marked & bit) == 0)
            continue;

        switch (runPostedReaction (this, index))
        {
            // clang-format off
            case ReactionOutcome::ran:            marked &= ~bit; break;
            case ReactionOutcome::windowGone:     return 0;
            case ReactionOutcome::windowNotBuilt: return marked;
                // clang-format on
        }
    }
    return 0;
}

VstpluginAudioProcessorEditor::ReactionOutcome VstpluginAudioProcessorEditor::runPostedReaction (
        VstpluginAudioProcessorEditor* editor, int parameterIndex)
{
    // Held to the end: the destructor erases the window under the same lock,
    // so a reaction never works on a window being destroyed. A window still
    // being built has panels missing: its reactions wait for the end.
    std::lock_guard<std::mutex> lock (instancesMutex);
    if (instances.count (editor) == 0)
        return ReactionOutcome::windowGone;
    if (! editor->constructionFinished)
        return ReactionOutcome::windowNotBuilt;
    editor->reactToParameterChange (parameterIndex);
    return ReactionOutcome::ran;
}

void VstpluginAudioProcessorEditor::reactToParameterChange (int index)
{
    if (rangeIndices.contains (index))
        showPositionRanges();
}

//==============================================================================
void VstpluginAudioProcessorEditor::showPositionRanges()
{
    if (cartesianPanel == nullptr)
        return;
    juce::Slider* const position[]
            = { cartesianPanel->xSlider.get(), cartesianPanel->ySlider.get(), cartesianPanel->zSlider.get() };
    if (position[0] == nullptr || position[1] == nullptr || position[2] == nullptr)
        return;

    // The room divided by the scale, as the parameters hold them.
    const auto scale = qev::coords::usableScale (plainValue (valueTreeState, ids::distScaler));
    const auto half
            = qev::coords::halfRoom (plainValue (valueTreeState, ids::width), plainValue (valueTreeState, ids::height),
                                     plainValue (valueTreeState, ids::length), scale);
    const double halves[] = { half.x, half.y, half.z };
    const char* const positionIDs[] = { ids::x, ids::y, ids::z };
    double held[3] {};
    for (int axis = 0; axis < 3; ++axis)
    {
        held[axis] = plainValue (valueTreeState, positionIDs[axis]);
        showRange (*position[axis], -halves[axis], halves[axis], 0.0, held[axis]);
    }

    if (sphericalPanel == nullptr || sphericalPanel->distanceSlider == nullptr)
        return;

    // The distance reaches from the 1 m sphere (after scaling) to the wall
    // along the source's direction; the listener's own place has none.
    const auto r = std::sqrt (held[0] * held[0] + held[1] * held[1] + held[2] * held[2]) * scale;
    if (r >= qev::coords::shortestDirectedDistance)
    {
        const qev::frame::Triple<double> direction { held[0] * scale / r, held[1] * scale / r, held[2] * scale / r };
        const double toWall = qev::coords::distanceToWall (direction, half);
        const double nearest = (double) qev::coords::minimumScaledDistance / scale;
        const double lowest = nearest < toWall ? nearest : toWall;
        const double highest = nearest < toWall ? toWall : toWall + 0.01;
        showRange (*sphericalPanel->distanceSlider, lowest, highest, 0.01, plainValue (valueTreeState, ids::distance));
    }
    publishDistanceBound();
}

void VstpluginAudioProcessorEditor::publishDistanceBound()
{
    // The "distance" parameter's text reads this bound from any thread.
    if (sphericalPanel != nullptr && sphericalPanel->distanceSlider != nullptr)
    {
        const auto& slider = *sphericalPanel->distanceSlider;
        pluginProcessor.editorDistanceSliderMaximum = (float) juce::jmax (slider.getMinimum(), slider.getMaximum());
    }
}

//==============================================================================
void VstpluginAudioProcessorEditor::sliderValueChanged (juce::Slider* slider)
{
    if (slider == nullptr || cartesianPanel == nullptr)
        return;
    if (slider != distanceScalerDial.get() && slider != cartesianPanel->xSlider.get()
        && slider != cartesianPanel->ySlider.get() && slider != cartesianPanel->zSlider.get())
        return;

    recolourPositionReadouts();
}

void VstpluginAudioProcessorEditor::recolourPositionReadouts()
{
    if (distanceScalerDial == nullptr)
        return;

    // Red while the distances shown are scaled: the scale, to its 0.01 step,
    // is not 1.00. (Compared as a difference of 0.01, a scale of 0.99 or
    // 1.01 held in single precision would fall just short of it.)
    const bool scaled = std::abs (std::round (distanceScalerDial->getValue() * 100.0) - 100.0) >= 1.0;
    const auto colour = scaled ? qev::colours::distanceScalerActive : unscaledReadout;

    if (sphericalPanel != nullptr && sphericalPanel->distanceSlider != nullptr)
    {
        sphericalPanel->distanceSlider->setColour (juce::Slider::textBoxTextColourId, colour);
        sphericalPanel->distanceSlider->repaint();
    }
    if (cartesianPanel != nullptr && cartesianPanel->xSlider != nullptr && cartesianPanel->ySlider != nullptr
        && cartesianPanel->zSlider != nullptr)
    {
        for (juce::Slider* dial :
             { (juce::Slider*) cartesianPanel->xSlider.get(), (juce::Slider*) cartesianPanel->ySlider.get(),
               (juce::Slider*) cartesianPanel->zSlider.get() })
        {
            dial->setColour (juce::Slider::textBoxTextColourId, colour);
            dial->repaint();
        }
    }
    distanceScalerDial->setColour (juce::Slider::textBoxTextColourId, colour);
}
