#include "editor/toolbarComponent.h"

#include "editor/EditorLayout.h"
#include "editor/Artwork.h"
#include "editor/PanelControls.h"
#include "editor/UrlLauncher.h"

const char* const toolbarComponent::homePage = "https://www.trellaxo.com/";

toolbarComponent::toolbarComponent()
{
    for (auto* button : { &logoButton, &helpButton })
    {
        addAndMakeVisible (*button);
        button->addListener (this);
    }
    setRegularToolbarImages();
}

toolbarComponent::~toolbarComponent()
{
    logoButton.removeListener (this);
    helpButton.removeListener (this);
}

void toolbarComponent::paint (juce::Graphics& g)
{
    // The picture is drawn at the toolbar's visible height, from the origin.
    const auto mode = qev::panel::sizeMode (isHiRes);
    const auto& l = qev::layout::toolbar (mode);
    background = qev::artwork::image (qev::artwork::Subject::toolbarBackground, qev::artwork::State::single, mode);
    if (background.isValid())
        g.drawImage (background, juce::Rectangle<float> ((float) l.background.width, (float) l.background.height),
                     juce::RectanglePlacement::stretchToFit);
}

void toolbarComponent::resized()
{
    logoButton.setBounds (qev::panel::bounds (qev::layout::regularToolbar.logoButton));
    helpButton.setBounds (qev::panel::bounds (qev::layout::regularToolbar.helpButton));
}

void toolbarComponent::buttonClicked (juce::Button* button)
{
    if (button == &logoButton)
        qev::urls::open (juce::URL (homePage));
}

void toolbarComponent::setRegularToolbarImages()
{
    setPictures (qev::layout::SizeMode::regular);
}

void toolbarComponent::setPictures (qev::layout::SizeMode mode)
{
    // One picture serves every state of each button.
    using qev::artwork::Subject;
    const auto logo = qev::artwork::image (Subject::logo, qev::artwork::State::single, mode);
    const auto help = qev::artwork::image (Subject::help, qev::artwork::State::single, mode);
    qev::panel::setButtonPictures (logoButton, logo, logo, logo);
    qev::panel::setButtonPictures (helpButton, help, help, help);
}

void toolbarComponent::placeHiResControls()
{
    logoButton.setBounds (qev::panel::bounds (qev::layout::highResolutionToolbar.logoButton));
    helpButton.setBounds (qev::panel::bounds (qev::layout::highResolutionToolbar.helpButton));
    setPictures (qev::layout::SizeMode::highResolution);
}
