#include "editor/toolbarComponent.h"

#include "editor/EditorLayout.h"
#include "editor/EditorPictures.h"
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
    const auto& l = qev::layout::toolbar (qev::panel::sizeMode (isHiRes));
    background = qev::pictures::image (isHiRes ? 82 : 4);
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
    const auto logo = qev::pictures::image (5), help = qev::pictures::image (7);
    qev::panel::setButtonPictures (logoButton, logo, logo, logo);
    qev::panel::setButtonPictures (helpButton, help, help, help);
}

void toolbarComponent::placeHiResControls()
{
    logoButton.setBounds (qev::panel::bounds (qev::layout::highResolutionToolbar.logoButton));
    helpButton.setBounds (qev::panel::bounds (qev::layout::highResolutionToolbar.helpButton));
    const auto logo = qev::pictures::image (126), help = qev::pictures::image (108);
    qev::panel::setButtonPictures (logoButton, logo, logo, logo);
    qev::panel::setButtonPictures (helpButton, help, help, help);
}
