#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/EditorLayout.h"

/** The strip along the bottom of the window: the maker's logo, which opens
    the maker's home page, and the help button. */
class toolbarComponent : public juce::Component,
                         public juce::Button::Listener
{
public:
    toolbarComponent();
    ~toolbarComponent() override;

    void paint (juce::Graphics& g) override;

    /** The buttons' regular places. */
    void resized() override;

    void buttonClicked (juce::Button* button) override;

    /** The buttons' regular pictures. */
    void setRegularToolbarImages();

    /** The buttons' high-resolution places and pictures. */
    void placeHiResControls();

    /** The maker's home page, which the logo opens. */
    static const char* const homePage;

    juce::ImageButton logoButton, helpButton;
    const juce::String productTitle { "QEV Sonarith" };
    bool isHiRes = false;

private:
    void setPictures (qev::layout::SizeMode mode);

    juce::Image background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (toolbarComponent)
};
