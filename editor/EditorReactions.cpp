// The window's reactions to parameter changes: the source's two coordinate
// sets kept in agreement, the source kept inside the room divided by the
// distance scale, the position read-outs recoloured while that scale is not
// 1, and the room values watched against the chosen preset.

#include "editor/PluginEditor.h"

#include "editor/PanelControls.h"
#include "editor/RoomPresets.h"
#include "processor/HostGesture.h"
#include "processor/ParameterIDs.h"
#include "shared/Palette.h"
#include "shared/SourceCoordinates.h"

#include <cmath>

namespace
{
    using Editor = VstpluginAudioProcessorEditor;

    // The parameters whose changes the reactions tell apart.
    namespace ids = qev::ids;
    constexpr auto cartesianIndices = ids::indicesOf ({ ids::x, ids::y, ids::z });
    constexpr auto sphericalIndices = ids::indicesOf ({ ids::azimuth, ids::elevation, ids::distance });
    constexpr auto roomSizeIndices = ids::indicesOf ({ ids::width, ids::length, ids::height });

    /** The twelve values of a room preset: size, walls, reverberant gain and
        the late part's shelf. */
    constexpr auto roomPresetIndices
            = ids::indicesOf ({ ids::width, ids::length, ids::height, ids::left, ids::right, ids::front, ids::back,
                                ids::ceiling, ids::floor, ids::roomGain, ids::highShelfGain, ids::cutOffFreq });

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

    /** Sets a dial with synchronous notification, so that its attachment
        passes the value to the parameter at once. */
    void write (juce::Slider& dial, double value) { dial.setValue (value, juce::sendNotificationSync); }

    /** How far apart, relative to the value, a dial and its parameter may
        be and still hold the same value: the rounding of single precision
        and of the conversions between the two coordinate sets. */
    constexpr double heldTolerance = 1.0e-5;

    /** Whether a dial shows a value its parameter does not hold: a dial whose
        range is narrowed past its value, or that a host sets beyond its
        range, holds the nearest end without telling its parameter. A value
        inside the range that the dial only shows on its grid is held as it
        is: rounding is no change. */
    bool differsFromParameter (juce::AudioProcessorValueTreeState& state, const char* parameterID,
                               const juce::Slider& dial)
    {
        auto* parameter = state.getParameter (parameterID);
        if (parameter == nullptr)
            return false;
        const double held = parameter->convertFrom0to1 (parameter->getValue());
        auto beyond = [held] (double end)
        { return std::abs (held - end) > heldTolerance * juce::jmax (1.0, std::abs (end)); };
        if (! ((held < dial.getMinimum() && beyond (dial.getMinimum()))
               || (held > dial.getMaximum() && beyond (dial.getMaximum()))))
            return false;

        // The parameter keeps its plain value as a float, and the normalised
        // value it gives back can be a few ulps off the one it was given
        // (x near its middle: 18 micrometres apart). That close, it holds
        // the dial's value already; writing again would change nothing and
        // set off the reactions once more, without end.
        constexpr float heldResolution = 1.0e-6f;
        return std::abs (parameter->getValue() - parameter->convertTo0to1 ((float) dial.getValue())) > heldResolution;
    }

    /** The parameter follows its dial (see differsFromParameter), as one
        gesture. */
    void bringParameterToDial (juce::AudioProcessorValueTreeState& state, const char* parameterID,
                               const juce::Slider& dial)
    {
        if (differsFromParameter (state, parameterID, dial))
            if (auto* parameter = state.getParameter (parameterID))
                qev::writeAsGesture (*parameter, parameter->convertTo0to1 ((float) dial.getValue()));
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
    // Lowest index first: when both coordinate sets changed together (a
    // restored state, a drag's end meeting a new scale), x, y and z set the
    // spherical set before the spherical reactions run, as one reaction per
    // change in the order of the parameters would.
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
    // being built has panels missing and writes nothing: its reactions wait
    // for the end.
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
    // A value a restore set is shown as it is: no conversion, clamp or
    // preset follows from it, so the state reads back as restored. Only a
    // later change by the host or the user starts a reaction. A restore that
    // finishes while this runs (on a host's thread) stops its writes: the
    // change that started it was made before the restore.
    const auto since = pluginProcessor.restoresSoFar();
    const bool restored = pluginProcessor.holdsRestoredValue (index);

    if (cartesianIndices.contains (index) || sphericalIndices.contains (index) || roomSizeIndices.contains (index))
    {
        if (! isSyncingCoordinates && ! restored)
        {
            // The processor's one rule brings the set that follows to the
            // one that changed: the spherical set's image into x, y, z, or
            // x, y, z into the spherical set (not on the motion tab, where a
            // path moves the source and the spherical panel is left alone:
            // see showUpperPanel).
            isSyncingCoordinates = true;
            pluginProcessor.writeUnlessRestoredSince (since, [this] { pluginProcessor.writeBackPosition(); });
            isSyncingCoordinates = false;
        }
        constrainXYZDistance (! restored, since);
    }

    if (roomPresetIndices.contains (index))
        reactToRoomChange (restored, since);
}

//==============================================================================
bool VstpluginAudioProcessorEditor::hasBothCoordinateSets() const
{
    if (sphericalPanel == nullptr || cartesianPanel == nullptr)
        return false;
    const auto& sp = *sphericalPanel;
    const auto& cp = *cartesianPanel;
    return sp.azimuthSlider != nullptr && sp.elevationSlider != nullptr && sp.distanceSlider != nullptr
            && cp.xSlider != nullptr && cp.ySlider != nullptr && cp.zSlider != nullptr;
}

void VstpluginAudioProcessorEditor::syncCartesianToSpherical()
{
    // The processor's one rule: the spherical set as it followed x, y, z.
    if (hasBothCoordinateSets())
        pluginProcessor.writeBackPosition();
}

void VstpluginAudioProcessorEditor::constrainXYZDistance()
{
    constrainXYZDistance (true, pluginProcessor.restoresSoFar());
}

void VstpluginAudioProcessorEditor::constrainXYZDistance (bool mayWrite, std::uint32_t since)
{
    // While the window is built, for restored values, and once a restore has
    // finished since the change, everything comes from the parameters and
    // nothing is written: the dials show what the parameters hold.
    if (constructionFinished && mayWrite
        && pluginProcessor.writeUnlessRestoredSince (since, [this] { keepPositionInRoom (true); }))
        return;
    keepPositionInRoom (false);
}

void VstpluginAudioProcessorEditor::keepPositionInRoom (bool writes)
{
    if (distanceScalerDial == nullptr || cartesianPanel == nullptr || sizePanel == nullptr)
        return;

    // The motion tab always works at scale 1.
    if (writes && motionTab.getToggleState())
        distanceScalerDial->setValue (1.0, juce::sendNotificationAsync);
    const auto scale = qev::coords::usableScale (writes ? (float) distanceScalerDial->getValue()
                                                        : plainValue (valueTreeState, qev::ids::distScaler));

    juce::Slider* const position[]
            = { cartesianPanel->xSlider.get(), cartesianPanel->ySlider.get(), cartesianPanel->zSlider.get() };
    auto& size = *sizePanel;
    if (position[0] == nullptr || position[1] == nullptr || position[2] == nullptr || size.widthSlider == nullptr
        || size.lengthSlider == nullptr || size.heightSlider == nullptr)
        return;

    const auto half = writes ? qev::coords::halfRoom (size.widthSlider->getValue(), size.heightSlider->getValue(),
                                                      size.lengthSlider->getValue(), scale)
                             : qev::coords::halfRoom (plainValue (valueTreeState, qev::ids::width),
                                                      plainValue (valueTreeState, qev::ids::height),
                                                      plainValue (valueTreeState, qev::ids::length), scale);
    const double halves[] = { half.x, half.y, half.z };

    // A dial is written only when it lies outside, and before its range
    // narrows: a range that clamps the value would not tell the parameter.
    for (int axis = 0; writes && axis < 3; ++axis)
    {
        const double value = position[axis]->getValue();
        const double kept = qev::coords::clampToHalf (value, halves[axis]);
        if (kept != value)
            write (*position[axis], kept);
    }
    const char* const positionIDs[] = { qev::ids::x, qev::ids::y, qev::ids::z };
    for (int axis = 0; axis < 3; ++axis)
    {
        position[axis]->setRange (-halves[axis], halves[axis], 0.0);
        if (writes)
            bringParameterToDial (valueTreeState, positionIDs[axis], *position[axis]);
    }

    // The listener's own place has no direction: once the ranges are the
    // room's, the window's rule moves it ahead.
    auto shown = [&position] {
        return qev::frame::Triple<double> { position[0]->getValue(), position[1]->getValue(), position[2]->getValue() };
    };
    if (writes)
    {
        const auto kept = qev::coords::clampedIntoRoom (shown(), half);
        const double values[] = { kept.x, kept.y, kept.z };
        for (int axis = 0; axis < 3; ++axis)
            if (values[axis] != position[axis]->getValue())
                write (*position[axis], values[axis]);
    }
    for (auto* dial : position)
        dial->repaint();

    const auto p = shown();
    const auto r = (float) (std::sqrt (p.x * p.x + p.y * p.y + p.z * p.z) * scale);
    if (r < qev::coords::shortestDirectedDistance)
        return;

    if (sphericalPanel != nullptr && sphericalPanel->isVisible() && sphericalPanel->distanceSlider != nullptr)
    {
        auto& distance = *sphericalPanel->distanceSlider;
        const qev::frame::Triple<double> direction { p.x * scale / r, p.y * scale / r, p.z * scale / r };
        const double toWall = qev::coords::distanceToWall (direction, half);
        // Beyond the wall by more than rounding: the distance shows the
        // wall's, as the plug-in's own edit that moves no position (x, y, z
        // stay as the spherical set put them).
        if (writes && distance.getValue() > toWall * (1.0 + heldTolerance))
            pluginProcessor.writeBackPositionValue (qev::ids::distance, (float) toWall);

        // The lower end is the 1 m sphere after scaling.
        const double nearest = (double) qev::coords::minimumScaledDistance / scale;
        if (nearest < toWall)
            distance.setRange (nearest, toWall, 0.01);
        else
            distance.setRange (toWall, toWall + 0.01, 0.01);
        if (writes && differsFromParameter (valueTreeState, qev::ids::distance, distance))
            pluginProcessor.writeBackPositionValue (qev::ids::distance, (float) distance.getValue());
        distance.repaint();
        publishDistanceBound();
    }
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
    if (slider == nullptr)
        return;

    // A scale a restore set leaves the restored position alone. The dial
    // itself tells the user's turn (its value differs from the restored
    // one), also before its attachment has written it.
    if (slider == distanceScalerDial.get()
        && ! qev::panel::showsRestoredValue (pluginProcessor, qev::ids::distScaler, distanceScalerDial->getValue()))
    {
        // Every listener of "distance" hears of it again, this window among
        // them: the reaction derives x, y and z for the new scale and keeps
        // them in the scaled room. The distance counts as changed by the
        // user then, even where a restore set it.
        if (auto* distance = valueTreeState.getParameter (qev::ids::distance))
        {
            pluginProcessor.forgetRestoredValue (qev::ids::distanceIndex);
            const float value = distance->getValue();
            distance->setValue (value);
            distance->sendValueChangedMessageToListeners (value);
        }
    }

    if (cartesianPanel == nullptr)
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

//==============================================================================
void VstpluginAudioProcessorEditor::reactToRoomChange (bool restored, std::uint32_t since)
{
    roomParamsChanged = true;
    if (restored || pluginProcessor.restoresSoFar() != since)
        return;
    if (lastRoomPresetId == qev::roomPresets::customId)
    {
        // "Custom" follows every change with a new room.
        pluginProcessor.fadeState = 0;
        return;
    }

    lastRoomPresetId = roomPresetSelector.getSelectedId();

    const auto controls = roomControls();
    for (int i = 0; i < juce::jmin (roomPresetValues.size(), (int) controls.size()); ++i)
    {
        if (controls[(size_t) i] == nullptr)
            continue;
        if (! (std::abs (roomPresetValues[i] - controls[(size_t) i]->getValue()) < qev::roomPresets::matchTolerance))
        {
            // The selector's attachment stores "Custom", and applying it asks
            // for the new room.
            roomPresetSelector.setSelectedId (qev::roomPresets::customId, juce::sendNotificationAsync);
            return;
        }
    }
}
