// The window's room presets: choosing one in the preset menu sets the twelve
// room values through their controls and asks the processor for the new
// room; "Custom" keeps what the controls hold.

#include "editor/PluginEditor.h"

#include "editor/PanelControls.h"
#include "editor/RoomPresets.h"
#include "processor/ParameterIDs.h"
#include "processor/PluginProcessor.h"

namespace
{
    namespace presets = qev::roomPresets;
}

std::array<juce::Slider*, 12> VstpluginAudioProcessorEditor::roomControls() const
{
    static_assert (presets::valueCount == 12);
    std::array<juce::Slider*, 12> controls {};
    if (sizePanel != nullptr)
    {
        controls[presets::width] = sizePanel->widthSlider.get();
        controls[presets::length] = sizePanel->lengthSlider.get();
        controls[presets::height] = sizePanel->heightSlider.get();
    }
    if (gainPanel != nullptr)
    {
        controls[presets::left] = gainPanel->leftDial.get();
        controls[presets::right] = gainPanel->rightDial.get();
        controls[presets::front] = gainPanel->frontDial.get();
        controls[presets::back] = gainPanel->backDial.get();
        controls[presets::ceiling] = gainPanel->ceilingDial.get();
        controls[presets::floor] = gainPanel->floorDial.get();
        controls[presets::roomGain] = gainPanel->roomGainDial.get();
    }
    if (filterPanel != nullptr)
    {
        controls[presets::highShelfGain] = filterPanel->highShelfGainSlider.get();
        controls[presets::cutOffFreq] = filterPanel->cutoffSlider.get();
    }
    return controls;
}

void VstpluginAudioProcessorEditor::comboBoxChanged (juce::ComboBox* box)
{
    if (box != &roomPresetSelector)
        return;

    // Recorded whatever the id, 0 (nothing selected) too.
    const int id = roomPresetSelector.getSelectedId();
    lastRoomPresetId = id;

    presets::Values values {};
    if (presets::hasValues (id))
    {
        values = presets::table[id - 1];
    }
    else if (id == presets::customId)
    {
        const auto controls = roomControls();
        for (size_t i = 0; i < controls.size(); ++i)
        {
            if (controls[i] == nullptr)
                return;
            values[i] = controls[i]->getValue();
        }
    }
    else
    {
        return;
    }

    // The saved preset as the window opens, or a preset a restore set: it
    // is remembered, so that a room value the host moves away from it later
    // selects "Custom", and nothing is written (the room holds what was
    // saved). A user's choice changes the parameter: it is no longer the
    // restored value, or still holds another preset.
    const bool restored = qev::panel::showsRestoredValue (pluginProcessor, qev::ids::roomPreset, id);
    if (! constructionFinished || restored)
    {
        rememberRoomPreset (values);
        return;
    }

    updateRoomParams (values[presets::width], values[presets::length], values[presets::height], values[presets::left],
                      values[presets::right], values[presets::front], values[presets::back], values[presets::ceiling],
                      values[presets::floor], values[presets::roomGain], values[presets::highShelfGain],
                      values[presets::cutOffFreq]);
}

void VstpluginAudioProcessorEditor::rememberRoomPreset (const presets::Values& values)
{
    roomPresetValues.clearQuick();
    for (auto value : values)
        roomPresetValues.add (value);
}

void VstpluginAudioProcessorEditor::updateRoomParams (double width, double length, double height, double left,
                                                      double right, double front, double back, double ceiling,
                                                      double floor, double roomGain, double highShelfGain,
                                                      double cutOff_freq)
{
    const presets::Values values { width, length,  height, left,     right,         front,
                                   back,  ceiling, floor,  roomGain, highShelfGain, cutOff_freq };
    rememberRoomPreset (values);

    // Synchronously, so that each attachment writes its parameter now. The
    // reactions to these writes run later; they find the values matching
    // and only mark the room as changed.
    const auto controls = roomControls();
    bool roomChanged = false;
    for (size_t i = 0; i < controls.size(); ++i)
    {
        if (controls[i] == nullptr)
            continue;
        const auto* parameter = valueTreeState.getRawParameterValue (presets::parameterIDs[i]);
        const float before = parameter != nullptr ? parameter->load() : 0.0f;
        controls[i]->setValue (values[i], juce::sendNotificationSync);
        roomChanged = roomChanged || (parameter != nullptr && parameter->load() != before);
    }

    // A new preset, a room value changed since the last one, or a room
    // value that this application changed (a preset re-applied when the
    // window opens, over values the host changed meanwhile): a new room.
    const int builtPreset = pluginProcessor.roomPresetIndex.load();
    if (builtPreset != lastRoomPresetId || roomParamsChanged || roomChanged)
        pluginProcessor.fadeState = 0;
    roomParamsChanged = false;
}
