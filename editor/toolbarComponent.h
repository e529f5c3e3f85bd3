#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "editor/EditorLayout.h"

#include <memory>

/** The strip along the bottom of the window: the maker's logo, which opens
    the maker's home page, and the help button with its menu (the manual
    and the product's pages). Addresses open through qev::urls.

    Message thread only. */
class toolbarComponent
    : public juce::Component
    , public juce::Button::Listener
{
public:
    toolbarComponent();
    ~toolbarComponent() override;

    void paint (juce::Graphics& g) override;

    /** The buttons' regular places. */
    void resized() override;

    /** The logo opens the maker's home page; the help button shows the
        help menu at the mouse. */
    void buttonClicked (juce::Button* button) override;

    /** The buttons' regular pictures. */
    void setRegularToolbarImages();

    /** The buttons' high-resolution places and pictures. */
    void placeHiResControls();

    /** The help menu's ids. */
    enum HelpItem
    {
        openManual = 1,
        productInfo,
        downloadUpdates,
        makerWebsite,
        brandProductInfo
    };

    /** What a chosen help menu item does: opens the manual or a page; 0 (a
        dismissed menu) and unknown ids do nothing. */
    void handleHelpMenuResult (int itemId);

    /** Where the manual lies on each kind of system; on others there is none. */
    enum class ManualPlatform
    {
        macOS,
        windows,
        other
    };

    static constexpr ManualPlatform thisPlatform =
#if JUCE_MAC
            ManualPlatform::macOS;
#elif JUCE_WINDOWS
            ManualPlatform::windows;
#else
            ManualPlatform::other;
#endif

    /** The manual's path for a product title: in the maker's folder under
        the applications folder; empty on systems without one. */
    static juce::String manualPath (ManualPlatform platform, const juce::String& title);

    /** The maker's home page, which the logo opens. */
    static const char* const homePage;

    /** The product's page on the maker's site (product info and updates). */
    static const char* const productPage;

    /** The product's page on the brand owner's site. */
    static const char* const brandProductPage;

    juce::ImageButton logoButton, helpButton;
    juce::PopupMenu helpMenu;

    /** The help menu's colours; shared with a menu that is showing, which
        may outlive the toolbar. */
    std::shared_ptr<juce::LookAndFeel_V4> helpMenuLookAndFeel;

    const juce::String productTitle { "QEV Sonarith" };
    bool isHiRes = false;

private:
    void setPictures (qev::layout::SizeMode mode);

    juce::Image background;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (toolbarComponent)
};
