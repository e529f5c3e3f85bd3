/*
 * Runs the toolbar strip: it draws a background picture, places the logo and help image buttons,
 * and turns their clicks into pages or the manual opened through qev::urls. The constructor wires
 * both buttons to this listener and builds the help menu with its own shared colour scheme. A help
 * click shows that menu asynchronously, and its later choice reaches handleHelpMenuResult only
 * while the toolbar still exists. Button places and pictures come in a regular and a
 * high-resolution set, while paint picks its background by isHiRes.
 */
#include "editor/toolbarComponent.h"

#include "editor/EditorLayout.h"
#include "editor/Artwork.h"
#include "editor/PanelControls.h"
#include "editor/UrlLauncher.h"
#include "shared/Palette.h"

// These addresses serve the logo and the help menu; productPage serves both the product info and
// the updates items.
const char* const toolbarComponent::homePage = "https://www.trellaxo.com/";
const char* const toolbarComponent::productPage = "https://www.trellaxo.com/products/qev-sonarith/";
const char* const toolbarComponent::brandProductPage = "https://www.qev.co.uk/products/sonarith/";

toolbarComponent::toolbarComponent()
{
    // Both buttons report to this one listener, and buttonClicked tells them apart by address.
    for (auto* button : { &logoButton, &helpButton })
    {
        addAndMakeVisible (*button);
        button->addListener (this);
    }

    // Held by shared_ptr so that a menu shown asynchronously can keep its colours alive after the
    // toolbar is destroyed.
    helpMenuLookAndFeel = std::make_shared<juce::LookAndFeel_V4>();
    namespace menu = qev::colours::menu;
    helpMenuLookAndFeel->setColour (juce::PopupMenu::textColourId, menu::text);
    helpMenuLookAndFeel->setColour (juce::PopupMenu::highlightedBackgroundColourId, menu::helpHighlight);
    helpMenuLookAndFeel->setColour (juce::PopupMenu::backgroundColourId, menu::helpBackground);

    // The ids begin at 1 (openManual) because a menu closed without a choice reports 0, which
    // handleHelpMenuResult ignores.
    helpMenu.addItem (openManual, "Open Manual...");
    helpMenu.addSeparator();
    helpMenu.addItem (productInfo, "Product Info...");
    helpMenu.addItem (downloadUpdates, "Download Updates...");
    helpMenu.addItem (makerWebsite, "Trellaxo Website...");
    helpMenu.addItem (brandProductInfo, "QEV Ltd. Product Info...");
    helpMenu.setLookAndFeel (helpMenuLookAndFeel.get());

    setRegularToolbarImages();
}

toolbarComponent::~toolbarComponent()
{
    // The listeners are removed before the member buttons are destroyed.
    logoButton.removeListener (this);
    helpButton.removeListener (this);
    // The menu refers to its style; a menu still showing keeps its own share.
    helpMenu.setLookAndFeel (nullptr);
}

void toolbarComponent::paint (juce::Graphics& g)
{
    // The picture is drawn at the toolbar's visible height, from the origin.
    const auto mode = qev::panel::sizeMode (isHiRes);
    const auto& l = qev::layout::toolbar (mode);
    // The picture is fetched again on every paint; an invalid image leaves the area unpainted.
    background = qev::artwork::image (qev::artwork::Subject::toolbarBackground, qev::artwork::State::single, mode);
    if (background.isValid())
        g.drawImage (background, juce::Rectangle<float> ((float) l.background.width, (float) l.background.height),
                     juce::RectanglePlacement::stretchToFit);
}

// This always uses the regular layout, so a resize after placeHiResControls puts the buttons back
// in their regular places.
void toolbarComponent::resized()
{
    logoButton.setBounds (qev::panel::bounds (qev::layout::regularToolbar.logoButton));
    helpButton.setBounds (qev::panel::bounds (qev::layout::regularToolbar.helpButton));
}

void toolbarComponent::buttonClicked (juce::Button* button)
{
    if (button == &logoButton)
    {
        qev::urls::open (juce::URL (homePage));
    }
    else if (button == &helpButton)
    {
        // The choice arrives later: the toolbar may be gone by then, and the
        // menu keeps its style alive while it shows.
        helpMenu.showMenuAsync (juce::PopupMenu::Options(),
                                [toolbar = juce::Component::SafePointer<toolbarComponent> (this),
                                 style = helpMenuLookAndFeel] (int itemId)
                                {
                                    juce::ignoreUnused (style);
                                    if (toolbar != nullptr)
                                        toolbar->handleHelpMenuResult (itemId);
                                });
    }
}

juce::String toolbarComponent::manualPath (ManualPlatform platform, const juce::String& title)
{
    // For a title T, the result ends in /T/T Manual.pdf inside the maker's folder.
    const auto inMakersFolder = "/Trellaxo/" + title + "/" + title + " Manual.pdf";
    switch (platform)
    {
        case ManualPlatform::macOS: return "/Applications" + inMakersFolder;
        case ManualPlatform::windows:
            return juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory).getFullPathName()
                    + inMakersFolder;
        // Other systems fall through to the empty string, which handleHelpMenuResult treats as no
        // manual.
        case ManualPlatform::other: break;
    }
    return {};
}

void toolbarComponent::handleHelpMenuResult (int itemId)
{
    switch (itemId)
    {
        case openManual:
        {
            // An empty path (no manual on this system) opens nothing.
            const auto path = manualPath (thisPlatform, productTitle);
            if (path.isNotEmpty())
                qev::urls::open (juce::URL (path));
            break;
        }
        case productInfo:
        case downloadUpdates: qev::urls::open (juce::URL (productPage)); break;
        case makerWebsite: qev::urls::open (juce::URL (homePage)); break;
        case brandProductInfo: qev::urls::open (juce::URL (brandProductPage)); break;
        default: break;
    }
}

void toolbarComponent::setRegularToolbarImages() { setPictures (qev::layout::SizeMode::regular); }

void toolbarComponent::setPictures (qev::layout::SizeMode mode)
{
    // One picture serves every state of each button.
    using qev::artwork::Subject;
    const auto logo = qev::artwork::image (Subject::logo, qev::artwork::State::single, mode);
    const auto help = qev::artwork::image (Subject::help, qev::artwork::State::single, mode);
    qev::panel::setButtonPictures (logoButton, logo, logo, logo);
    qev::panel::setButtonPictures (helpButton, help, help, help);
}

// This does not change isHiRes, which alone picks the background's mode in paint.
void toolbarComponent::placeHiResControls()
{
    logoButton.setBounds (qev::panel::bounds (qev::layout::highResolutionToolbar.logoButton));
    helpButton.setBounds (qev::panel::bounds (qev::layout::highResolutionToolbar.helpButton));
    setPictures (qev::layout::SizeMode::highResolution);
}
