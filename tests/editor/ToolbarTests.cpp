// The toolbar: its help menu, what each item opens (through the window's
// launcher, so no browser starts), the manual's place per system, the
// menu's style, and the buttons' places.

#include "EditorProbe.h"
#include "EditorTestFixture.h"

#include "editor/UrlLauncher.h"

#include <optional>

namespace
{
    // Opens the editor before each test and gives the tests access to its toolbar, the showing
    // menu window and the launcher's record.
    class Toolbar : public qev::test::EditorFixture
    {
    protected:
        void SetUp() override { open(); }

        // Dereferences editor through EditorProbe, so it is only valid while the window is open.
        toolbarComponent& toolbar() { return *EditorProbe (*editor).toolbar(); }

        /** The help button's click, delivered at once: the menu window
            exists when this returns. (Left to the message loop, a menu of a
            process without the keyboard focus closes itself; parallel test
            programs on one display take the focus from one another.) */
        void clickHelp() { toolbar().buttonClicked (&toolbar().helpButton); }

        /** The menu window showing on the desktop, if any. */
        static juce::Component* showingMenu()
        {
            // Scans the desktop's components for one that is modal at any depth (false means not
            // only the foremost) and showing; the first match is taken as the menu window.
            auto& desktop = juce::Desktop::getInstance();
            for (int i = 0; i < desktop.getNumComponents(); ++i)
                if (auto* c = desktop.getComponent (i); c->isCurrentlyModal (false) && c->isShowing())
                    return c;
            return nullptr;
        }

        /** The addresses launched while `action` runs. */
        template <typename Action>
        juce::StringArray launchedBy (Action&& action)
        {
            // launchedUrls keeps growing across a test, so the size before the action marks where
            // its own launches begin: 3 before and 4 after leaves one entry once the first 3 are
            // removed.
            const auto before = qev::test::launchedUrls().size();
            action();
            auto after = qev::test::launchedUrls();
            after.removeRange (0, before);
            return after;
        }
    };

    // Walks the help menu in order and records each entry's id, text and separator flag; every
    // item that is not a separator must also be enabled and unticked.
    TEST_F (Toolbar, TheHelpMenuHasItsFiveItemsWithASeparatorAfterTheFirst)
    {
        struct Entry
        {
            int id;
            juce::String text;
            bool separator;
        };
        std::vector<Entry> entries;
        for (juce::PopupMenu::MenuItemIterator it (toolbar().helpMenu); it.next();)
        {
            const auto& item = it.getItem();
            entries.push_back ({ item.itemID, item.text, item.isSeparator });
            if (! item.isSeparator)
            {
                EXPECT_TRUE (item.isEnabled) << item.text;
                EXPECT_FALSE (item.isTicked) << item.text;
            }
        }
        const std::vector<Entry> expected {
            // clang-format off
            { 1, "Open Manual...", false },      { 0, "", true },
            { 2, "Product Info...", false },     { 3, "Download Updates...", false },
            { 4, "Trellaxo Website...", false }, { 5, "QEV Ltd. Product Info...", false },
            // clang-format on
        };
        // Stops on a count mismatch so that the indexed loop below never reads past the end of
        // entries.
        ASSERT_EQ (entries.size(), expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
        {
            EXPECT_EQ (entries[i].id, expected[i].id) << i;
            EXPECT_EQ (entries[i].text, expected[i].text) << i;
            EXPECT_EQ (entries[i].separator, expected[i].separator) << i;
        }
    }

    TEST_F (Toolbar, EachChoiceOpensItsPageThroughTheLauncher)
    {
        struct Case
        {
            int id;
            std::optional<juce::String> opens;
        };
        // Ids 0 and 1 (the dismissed menu, and the manual, which has no path on Linux) and 6 and
        // -1 (outside the menu) must launch nothing. Ids 2 to 5 each launch exactly one address,
        // and 2 and 3 share the product page.
        const Case cases[] = {
            { 0, std::nullopt }, // the menu dismissed
            { 1, std::nullopt }, // no manual on this system
            { 2, juce::String (toolbarComponent::productPage) },
            { 3, juce::String (toolbarComponent::productPage) },
            { 4, juce::String (toolbarComponent::homePage) },
            { 5, juce::String (toolbarComponent::brandProductPage) },
            { 6, std::nullopt },
            { -1, std::nullopt },
        };
        for (const auto& c : cases)
        {
            // The result id is handed straight to the handler, as the menu would pass it, so no
            // menu needs to show.
            const auto launched = launchedBy ([&] { toolbar().handleHelpMenuResult (c.id); });
            if (c.opens)
            {
                // Asserted per case, so that launched[0] is never read from an empty list.
                ASSERT_EQ (launched.size(), 1) << "id " << c.id;
                EXPECT_EQ (launched[0], *c.opens) << "id " << c.id;
            }
            else
            {
                EXPECT_TRUE (launched.isEmpty()) << "id " << c.id << " opened " << launched.joinIntoString (" ");
            }
        }

        // The logo opens the same page as "Trellaxo Website..."; the three
        // pages differ from one another.
        const auto logo = launchedBy ([&] { click (toolbar().logoButton); });
        ASSERT_EQ (logo.size(), 1);
        EXPECT_EQ (logo[0], toolbarComponent::homePage);
        // These inequalities keep the checks above able to tell the items' pages apart.
        EXPECT_NE (juce::String (toolbarComponent::productPage), toolbarComponent::homePage);
        EXPECT_NE (juce::String (toolbarComponent::brandProductPage), toolbarComponent::productPage);
    }

    TEST_F (Toolbar, TheManualLiesInTheMakersFolderOnMacOSAndWindowsAndNowhereElse)
    {
        using Platform = toolbarComponent::ManualPlatform;
        // The Windows path is built from this machine's global applications folder, so its
        // expected value holds wherever the test runs.
        const auto applications
                = juce::File::getSpecialLocation (juce::File::globalApplicationsDirectory).getFullPathName();
        struct Case
        {
            Platform platform;
            juce::String path;
        };
        const Case cases[] = {
            { Platform::macOS, "/Applications/Trellaxo/QEV Sonarith/QEV Sonarith Manual.pdf" },
            { Platform::windows, applications + "/Trellaxo/QEV Sonarith/QEV Sonarith Manual.pdf" },
            { Platform::other, {} },
        };
        // The platform is passed in, so all three cases run on this one system; an empty path
        // means no manual.
        for (const auto& c : cases)
            EXPECT_EQ (toolbarComponent::manualPath (c.platform, toolbar().productTitle), c.path);
        // This is why id 1 launched nothing above.
        EXPECT_EQ (toolbarComponent::thisPlatform, Platform::other) << "these tests run on Linux";
    }

    TEST_F (Toolbar, AnEmptyAddressOpensNothing)
    {
        const auto launched = launchedBy ([] { qev::urls::open (juce::URL (juce::String())); });
        EXPECT_TRUE (launched.isEmpty());
    }

    TEST_F (Toolbar, TheHelpButtonShowsTheStyledMenuAndDismissingItDoesNothing)
    {
        // The toolbar's own menu style; the three colours fix its text, its highlight and its
        // background.
        auto& style = *toolbar().helpMenuLookAndFeel;
        EXPECT_EQ (style.findColour (juce::PopupMenu::textColourId), juce::Colour (0xffe9e9e9));
        EXPECT_EQ (style.findColour (juce::PopupMenu::highlightedBackgroundColourId), juce::Colour (0xff414141));
        EXPECT_EQ (style.findColour (juce::PopupMenu::backgroundColourId), juce::Colours::darkgrey);

        const auto launched = launchedBy (
                [&]
                {
                    // The click is delivered synchronously, so showingMenu can find the window
                    // straight away.
                    clickHelp();
                    auto* menu = showingMenu();
                    ASSERT_NE (menu, nullptr) << "no menu showed";
                    // The SafePointer turns null once the menu window is deleted, which is what
                    // the pump below waits for.
                    const juce::Component::SafePointer<juce::Component> menuWindow (menu);
                    EXPECT_EQ (&menu->getLookAndFeel(), &style);
                    const auto image = menu->createComponentSnapshot (menu->getLocalBounds());
                    qev::test::saveScreenshot (image, "help-menu");
                    // The snapshot's dominant colour must lie within 8 of darkgrey, showing that
                    // the styled background was actually painted.
                    EXPECT_LE (qev::test::channelDistance (qev::test::dominantColour (image, image.getBounds()),
                                                           juce::Colours::darkgrey),
                               8);

                    // The menu's result (none) is handed over as its window goes.
                    juce::PopupMenu::dismissAllActiveMenus();
                    // The dismissal's result arrives through the message loop, so pumping must
                    // finish before the launcher's record is checked.
                    EXPECT_TRUE (qev::test::pumpUntil ([&] { return menuWindow == nullptr; }));
                });
        EXPECT_TRUE (launched.isEmpty());
        EXPECT_EQ (showingMenu(), nullptr);
    }

    TEST_F (Toolbar, AMenuStillShowingWhenTheWindowClosesKeepsItsStyle)
    {
        clickHelp();
        ASSERT_NE (showingMenu(), nullptr);
        // A weak_ptr watches the style without keeping it alive, so its expiry shows that the last
        // share has been released.
        std::weak_ptr<juce::LookAndFeel_V4> style = toolbar().helpMenuLookAndFeel;
        const auto launched = launchedBy (
                [&]
                {
                    // Closing the window drops the toolbar's share; while the menu still shows, it
                    // keeps its own share.
                    close();
                    EXPECT_FALSE (style.expired()) << "the showing menu holds a share";
                    juce::PopupMenu::dismissAllActiveMenus();
                    EXPECT_TRUE (qev::test::pumpUntil ([&] { return style.expired(); }));
                });
        EXPECT_TRUE (style.expired());
        EXPECT_EQ (showingMenu(), nullptr);
        EXPECT_TRUE (launched.isEmpty());
    }

    TEST_F (Toolbar, TheButtonsSitAtTheirPlacesInBothSizes)
    {
        EXPECT_EQ (toolbar().logoButton.getBounds(), juce::Rectangle<int> (5, 0, 120, 24));
        EXPECT_EQ (toolbar().helpButton.getBounds(), juce::Rectangle<int> (1123, 0, 24, 24));
        // Setting regularSize to 1 switches to the larger size: heights go from 24 to 36, the
        // logo's width from 120 to 180, and the help button's x from 1123 to 1693.
        setParameter ("regularSize", 1.0f);
        EXPECT_TRUE (toolbar().isHiRes);
        EXPECT_EQ (toolbar().logoButton.getBounds(), juce::Rectangle<int> (5, 0, 180, 36));
        EXPECT_EQ (toolbar().helpButton.getBounds(), juce::Rectangle<int> (1693, 0, 36, 36));
        // The image width shows that the button's picture changes with the size, not only its
        // bounds.
        EXPECT_EQ (toolbar().helpButton.getNormalImage().getWidth(), 36);
        // The editor's shrink button returns everything to the regular size and its smaller
        // images.
        click (EditorProbe (*editor).shrinkButton());
        EXPECT_FALSE (toolbar().isHiRes);
        EXPECT_EQ (toolbar().helpButton.getBounds(), juce::Rectangle<int> (1123, 0, 24, 24));
        EXPECT_EQ (toolbar().logoButton.getNormalImage().getWidth(), 120);
    }
}
