#pragma once

#include "editor/PluginEditor.h"

/** The tests' one view of the window's inside, for what its public face
    does not show: its panels, buttons, styles and attachments, its state,
    and the calls it makes of itself. The window names it its friend;
    nothing outside the tests uses it. */
class EditorProbe
{
public:
    explicit EditorProbe (VstpluginAudioProcessorEditor& w) : window (w) {}

    // What the window built, in the order it built them.
    auto& delayedInitializer() { return window.delayedInitializer; }
    auto& sphericalPanel() { return window.sphericalPanel; }
    auto& cartesianPanel() { return window.cartesianPanel; }
    auto& motionPanel() { return window.motionPanel; }
    auto& distanceScalerDial() { return window.distanceScalerDial; }
    auto& sceneEditor() { return window.sceneEditor; }
    auto& sphericalTab() { return window.sphericalTab; }
    auto& cartesianTab() { return window.cartesianTab; }
    auto& modifiedLookAndFeel5() { return window.modifiedLookAndFeel5; }
    auto& modifiedLookAndFeel2() { return window.modifiedLookAndFeel2; }
    auto& modifiedLookAndFeel() { return window.modifiedLookAndFeel; }
    auto& regularBackground() { return window.regularBackground; }
    auto& hiResBackground() { return window.hiResBackground; }
    auto& masterPanel() { return window.masterPanel; }
    auto& sizePanel() { return window.sizePanel; }
    auto& hrtfPanel() { return window.hrtfPanel; }
    auto& gainPanel() { return window.gainPanel; }
    auto& filterPanel() { return window.filterPanel; }
    auto& toolbar() { return window.toolbar; }
    auto& roomPresetSelector() { return window.roomPresetSelector; }
    auto& motionTab() { return window.motionTab; }
    auto& hrtfTab() { return window.hrtfTab; }
    auto& sizeTab() { return window.sizeTab; }
    auto& roomTab() { return window.roomTab; }
    auto& filterTab() { return window.filterTab; }
    auto& threeDViewButton() { return window.threeDViewButton; }
    auto& sideViewButton() { return window.sideViewButton; }
    auto& frontViewButton() { return window.frontViewButton; }
    auto& topViewButton() { return window.topViewButton; }
    auto& zoomInButton() { return window.zoomInButton; }
    auto& zoomOutButton() { return window.zoomOutButton; }
    auto& resetViewButton() { return window.resetViewButton; }
    auto& enlargeButton() { return window.enlargeButton; }
    auto& shrinkButton() { return window.shrinkButton; }
    auto& versionLabel() { return window.versionLabel; }
    auto& roomPresetAttachment() { return window.roomPresetAttachment; }
    auto& distScalerAttachment() { return window.distScalerAttachment; }

    // Its state.
    auto& isHiRes() { return window.isHiRes; }
    auto& reactionQueue() { return window.reactionQueue; }

    // Calls the window makes of itself.
    qev::layout::SizeMode sizeMode() const { return window.sizeMode(); }
    bool isFullyConstructed() const { return window.isFullyConstructed(); }
    void setRegularImages() { window.setRegularImages(); }
    void showPositionRanges() { window.showPositionRanges(); }

    // The live windows of the process.
    static auto& instances() { return VstpluginAudioProcessorEditor::instances; }
    static std::mutex& instancesMutex() { return VstpluginAudioProcessorEditor::instancesMutex; }

private:
    VstpluginAudioProcessorEditor& window;
};
