/*
 * Checks the look-and-feel in two ways: by asking it for colours, sizes, fonts and windows, and by
 * letting it draw controls into transparent images whose pixels are then sampled. Because the
 * images start clear, an alpha of 0 means nothing was drawn at that point, and an exact ARGB value
 * means an opaque fill. The fixture gives the tests an owner with a main component and a
 * look-and-feel built on it. The last test works without the fixture, since it is about which
 * instance is the process-wide default as several come and go.
 */
#include "ui/style/QuorelLnf.h"
#include "ui/style/AlertWindow.h"
#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"

#include "tests/ui/style/StyleTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace Quorel::UI::Style
{
namespace
{
using Testing::alphaAt;
using Testing::maxAlphaIn;
using Testing::render;

using Quorel::UI::Style::Testing::Owner;

class QuorelLnfTest : public ::testing::Test
{
protected:
    // Declared before lnf, which takes its address: members are built in this order and destroyed
    // in reverse, so the owner outlives the look-and-feel.
    Owner owner;
    QuorelLnf lnf {&owner};
};

TEST_F (QuorelLnfTest, ColourTableAndFixedMetrics)
{
    // Colours are compared as whole ARGB values, so alpha counts too: 0xe6 is 0.9 of 255 (229.5,
    // rounded to 230) and 0x73 is 0.45 of 255 (114.75, rounded to 115).
    const std::pair<int, juce::uint32> cases[] = {
        {juce::PopupMenu::backgroundColourId, 0x00000000},   {juce::ResizableWindow::backgroundColourId, 0xff1c1c1c},
        {juce::ComboBox::backgroundColourId, 0xff383838},    {juce::ListBox::backgroundColourId, 0xff383838},
        {juce::TextButton::buttonColourId, 0xff1f1f1f},      {juce::TextButton::textColourOffId, 0xe6ffffff},
        {juce::AlertWindow::backgroundColourId, 0xff262626}, {juce::AlertWindow::textColourId, 0x73ffffff},
        {juce::AlertWindow::outlineColourId, 0xff1f1f1f},
    };

    for (const auto& [id, argb] : cases)
        EXPECT_EQ (lnf.findColour (id).getARGB(), argb) << juce::String::toHexString (id);

    // The colour scheme is separate from the colour table above. JUCE's V4 drawing code reads some
    // colours straight from the scheme, so both have to hold the dark value.
    EXPECT_EQ (
        lnf.getCurrentColourScheme().getUIColour (juce::LookAndFeel_V4::ColourScheme::widgetBackground).getARGB(),
        0xff1c1c1cu);
    // Zero requests none of the native window flags, among them the drop shadow that JUCE asks for
    // by default.
    EXPECT_EQ (lnf.getMenuWindowFlags(), 0);

    // The call-out box keeps a reference to its content, so the content is declared first and is
    // destroyed after the box.
    juce::Component content;
    content.setSize (10, 10);
    juce::CallOutBox box (content, {0, 0, 10, 10}, nullptr);
    EXPECT_EQ (lnf.getCallOutBoxBorderSize (box), 12);
    EXPECT_FLOAT_EQ (lnf.getCallOutBoxCornerSize (box), 12.0f);
}

TEST_F (QuorelLnfTest, AlertWindowsGetTheFrameworksButtonValuesAndKeysAndLiveInTheMainComponent)
{
    using Key = juce::KeyPress;
    const Key escape (Key::escapeKey), enter (Key::returnKey);

    // One expected button: its text, the value it returns, the keys that must trigger it and the
    // keys that must not.
    struct ButtonCase
    {
        const char* text;
        int value;
        std::vector<Key> keys;
        std::vector<Key> notKeys;
    };
    // The arguments of one createAlertWindow call and the buttons it should produce. The last row
    // passes three texts with a count of 0 and expects no buttons, so the count decides and not
    // the texts.
    struct Case
    {
        int numButtons;
        const char* b1;
        const char* b2;
        const char* b3;
        std::vector<ButtonCase> buttons;
    };
    // With two buttons each gets its first letter in lower case as a shortcut, unless the letters
    // clash. "Keep" and "Kill" both start with k, so the first button takes it and "Kill" is left
    // with escape. With three buttons the values run 1, 2, 0, and escape belongs to the last one.
    const Case cases[] = {
        {1, "Ok", "", "", {{"Ok", 0, {escape, enter}, {}}}},
        {2, "Yes", "No", "", {{"Yes", 1, {enter, Key ('y')}, {}}, {"No", 0, {escape, Key ('n')}, {}}}},
        {2, "Keep", "Kill", "", {{"Keep", 1, {enter, Key ('k')}, {}}, {"Kill", 0, {escape}, {Key ('k')}}}},
        {3,
         "Save",
         "Discard",
         "Cancel",
         {{"Save", 1, {Key ('s')}, {}}, {"Discard", 2, {Key ('d')}, {}}, {"Cancel", 0, {escape}, {}}}},
        {0, "A", "B", "C", {}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.numButtons);
        // The call hands back a raw pointer that the caller owns. Holding it here destroys each
        // window before the next row creates its own, and before the owner goes.
        std::unique_ptr<juce::AlertWindow> window (lnf.createAlertWindow (
            "Title", "Message", c.b1, c.b2, c.b3, juce::MessageBoxIconType::InfoIcon, c.numButtons, nullptr));
        auto* ours = dynamic_cast<Components::AlertWindow*> (window.get());
        ASSERT_NE (ours, nullptr);
        EXPECT_EQ (window->getParentComponent(), &owner.main);
        // Has to stop the test on a mismatch, because the loop below indexes the expected buttons
        // by the window's own count.
        ASSERT_EQ (window->getNumButtons(), (int) c.buttons.size());

        for (int i = 0; i < window->getNumButtons(); ++i)
        {
            // Buttons are looked up by text, so the order in which the window holds them is not
            // tested.
            auto* button = ours->getButton (c.buttons[(size_t) i].text);
            ASSERT_NE (button, nullptr);
            // A JUCE alert button stores its return value as its command ID, which lets the value
            // be read without running the window modally.
            EXPECT_EQ (button->getCommandID(), c.buttons[(size_t) i].value);

            for (const auto& key : c.buttons[(size_t) i].keys)
                EXPECT_TRUE (button->isRegisteredForShortcut (key)) << key.getTextDescription();

            for (const auto& key : c.buttons[(size_t) i].notKeys)
                EXPECT_FALSE (button->isRegisteredForShortcut (key)) << key.getTextDescription();
        }
    }
}

TEST_F (QuorelLnfTest, RadioToggleDrawsTwoOptionsOrOneSelectedByTheToggleState)
{
    // Must be the font the toggle draws its labels with, because the position of the second icon
    // is worked out from the width of the first label in this font.
    const auto font = getInterMediumTypeface().withPointHeight (12.0f);

    struct Case
    {
        const char* text;
        bool on;
        bool firstDotShown;
        bool secondIconExpected;
        bool secondDotShown;
    };
    // With two labels the state chooses between them: off marks the first and on marks the second.
    // With a single label one icon is drawn, and its dot appears when the toggle is on. "Major/"
    // has nothing after the slash and behaves like the single label.
    const Case cases[] = {
        {"Major/Minor", false, true, true, false}, {"Major/Minor", true, false, true, true},
        {"Major", false, false, false, false},     {"Major", true, true, false, false},
        {"Major/", true, true, false, false},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.text) + (c.on ? " on" : " off"));
        juce::ToggleButton toggle (c.text);
        // The radio look is chosen by this property on the component, not by a separate component
        // class.
        toggle.getProperties().set (StyleIds::radioToggle, true);
        toggle.setToggleState (c.on, juce::dontSendNotification);
        toggle.setLookAndFeel (&lnf);
        toggle.setBounds (0, 0, 200, 24);
        const auto image = render (toggle);
        toggle.setLookAndFeel (nullptr);

        // The first icon fills the 24 by 24 square at the left, so (12, 12) is its centre. The
        // threshold of 100 tells a solid dot from faint edge smoothing.
        EXPECT_EQ (alphaAt (image, 12, 12) > 100, c.firstDotShown);
        // The second icon starts after the first label and the 8-pixel gap.
        const int secondCentre = 24 + 4 + font.getStringWidth ("Major") + 8 + 12;
        // A strip 3 pixels wide over the ring's left side, away from the centre dot, so the ring
        // is detected whether or not the dot is drawn. It begins 11 pixels after the first label
        // ends (8 + 12 - 9), so that label cannot be mistaken for a ring.
        const juce::Rectangle<int> secondRingLeftEdge (secondCentre - 9, 3, 3, 18);
        EXPECT_EQ (maxAlphaIn (image, secondRingLeftEdge) > 0, c.secondIconExpected);
        EXPECT_EQ (alphaAt (image, secondCentre, 12) > 100, c.secondDotShown);
    }

    // The split is made at the first slash, and any later slash stays in the second label. An
    // empty second part repeats the first, so an equal pair stands for a single option.
    EXPECT_EQ (QuorelLnf::splitRadioLabels ("Up/Down"), std::make_pair (juce::String ("Up"), juce::String ("Down")));
    EXPECT_EQ (QuorelLnf::splitRadioLabels ("Up/"), std::make_pair (juce::String ("Up"), juce::String ("Up")));
    EXPECT_EQ (QuorelLnf::splitRadioLabels ("Up/Down/Left").second, "Down/Left");
}

TEST_F (QuorelLnfTest, OrdinaryTextButtonsOutlineTheirBottomStripAndNamedStylesDoNot)
{
    // Draws one button whose component name selects the style. The returned image shares its pixel
    // data by reference count, so it remains valid after the button is gone.
    auto draw = [this] (const juce::String& name)
    {
        juce::TextButton button (name);
        // A TextButton takes its name as its text as well. Clearing the text keeps letters away
        // from the sampled pixels.
        button.setButtonText ({});
        button.setLookAndFeel (&lnf);
        button.setBounds (0, 0, 159, 40);
        auto image = render (button);
        button.setLookAndFeel (nullptr);
        return image;
    };

    // The strip is y 23 to 39; its outline runs along its top edge, its inside stays clear.
    const auto ordinary = draw ("");
    // Three samples in the middle column: on the strip's top edge, inside the strip, and above it
    // where the button must draw nothing.
    EXPECT_GT (alphaAt (ordinary, 80, 23), 0);
    EXPECT_EQ (alphaAt (ordinary, 80, 30), 0);
    EXPECT_EQ (alphaAt (ordinary, 80, 10), 0);

    // This name moves the outline from the strip to the full bounds, so row 23 turns clear and the
    // line shows up near row 0.
    const auto suggest = draw (StyleIds::suggestPatternButton);
    EXPECT_EQ (alphaAt (suggest, 80, 23), 0);
    EXPECT_GT (alphaAt (suggest, 80, 1), 0) << "outline of the whole bounds";

    // This face is opaque and has its own grey, 0xff2a2a2a, rather than the table's button colour
    // 0xff1f1f1f.
    const auto sidebar = draw (StyleIds::sidebarTextButton);
    EXPECT_EQ (alphaAt (sidebar, 80, 20), 255) << "the button face covers the bounds";
    EXPECT_EQ (sidebar.getPixelAt (80, 20).getARGB(), 0xff2a2a2au);
}

TEST_F (QuorelLnfTest, SettingsComboBoxIsAnUnfilledPillAndOthersKeepTheFrameworkLook)
{
    juce::ComboBox plain, settings;
    settings.getProperties().set (StyleIds::settingsComboBox, true);

    for (auto* box : {&plain, &settings})
    {
        box->setLookAndFeel (&lnf);
        box->setBounds (0, 0, 128, 24);
    }

    const auto plainImage = render (plain);
    const auto settingsImage = render (settings);
    // The same point inside both boxes: the framework's look fills it, the pill leaves it clear.
    EXPECT_EQ (alphaAt (plainImage, 20, 12), 255);
    EXPECT_EQ (alphaAt (settingsImage, 20, 12), 0);
    // 0x33 is 51, so 49 to 53 pass, which leaves room for edge smoothing. x 64 is the middle of
    // the 128-pixel width, on the straight part of the edge.
    EXPECT_NEAR (alphaAt (settingsImage, 64, 0), 0x33, 2) << "the pill's top edge";

    juce::Label label;
    lnf.positionComboBoxText (settings, label);
    // The label is inset by 2 on each side: 128 - 4 = 124 wide and 24 - 4 = 20 high. The same call
    // also gives the label its font.
    EXPECT_EQ (label.getBounds(), juce::Rectangle<int> (2, 2, 124, 20));
    EXPECT_EQ (label.getFont().getTypefaceStyle(), "Medium");
    EXPECT_NE (lnf.getComboBoxFont (plain).getTypefaceStyle(), "Medium");

    plain.setLookAndFeel (nullptr);
    settings.setLookAndFeel (nullptr);
}

TEST_F (QuorelLnfTest, MenuItemsHaveADividerAndShareTheRightColumnForTickAndArrow)
{
    const juce::Rectangle<int> area (0, 0, 254, 44);
    // Draws one menu row without text or icon. The lambda takes ticked, subMenu, active, while
    // drawPopupMenuItem wants separator, active, highlighted, ticked, sub-menu, so the order
    // changes on the way through.
    auto draw = [this, area] (bool ticked, bool subMenu, bool active)
    {
        return render (
            254, 44,
            [&] (juce::Graphics& g)
            { lnf.drawPopupMenuItem (g, area, false, active, false, ticked, subMenu, {}, {}, nullptr, nullptr); });
    };

    const auto plain = draw (false, false, true);
    // The divider is on the last row of the 44-pixel item, y 43. 0x26 is 38, or 0.15 of 255
    // rounded.
    EXPECT_EQ (alphaAt (plain, 100, 43), 0x26);
    EXPECT_EQ (alphaAt (plain, 1, 43), 0) << "the divider is inset by 3";
    // Covers x 224 to 243 and y 8 to 35, which stays clear of the divider at y 43, so any alpha
    // found here comes from the tick or the arrow.
    const juce::Rectangle<int> column (224, 8, 20, 28);
    EXPECT_EQ (maxAlphaIn (plain, column), 0);

    EXPECT_GT (maxAlphaIn (draw (true, false, true), column), 0);
    EXPECT_GT (maxAlphaIn (draw (false, true, true), column), 0);
    const auto both = draw (true, true, true);
    EXPECT_GT (maxAlphaIn (both, column), 0);
    // A height of 43 stops at y 42 and leaves out the divider, which would otherwise be found.
    EXPECT_EQ (maxAlphaIn (both, {0, 0, 224, 43}), 0) << "nothing outside the column without text";
}

/** The menu window a shown menu put up, by the framework's name for it; null when none is up. */
juce::Component* findMenuWindow (juce::Component* parent)
{
    // With a parent, its direct children alone are searched and the desktop is not tried, so a
    // menu that opened in the wrong place counts as missing.
    if (parent != nullptr)
    {
        for (auto* child : parent->getChildren())
            if (child->getName() == "menu")
                return child;
        return nullptr;
    }

    auto& desktop = juce::Desktop::getInstance();
    for (int i = 0; i < desktop.getNumComponents(); ++i)
        if (auto* window = desktop.getComponent (i); window->getName() == "menu")
            return window;
    return nullptr;
}

TEST_F (QuorelLnfTest, AMenusRoundedCornersShowTheMenuOrWhatLiesBehindItNeverTheWindowsWhite)
{
    // A red backdrop stands in for the editor a menu opens over.
    struct Backdrop : juce::Component
    {
        void paint (juce::Graphics& g) override { g.fillAll (juce::Colours::red); }
    } backdrop;
    // The backdrop is never put on the desktop; it serves as a parent for the menu and is painted
    // through snapshots.
    backdrop.setBounds (0, 0, 400, 300);
    backdrop.setLookAndFeel (&lnf);

    const auto white = juce::Colours::white.getARGB();

    for (const bool inParent : {false, true})
    {
        SCOPED_TRACE (inParent ? "drawn inside a parent" : "a desktop window");
        juce::PopupMenu menu;
        menu.setLookAndFeel (&lnf);
        menu.addItem (1, "First");
        menu.addItem (2, "Second");
        auto options = juce::PopupMenu::Options().withTargetScreenArea ({20, 20, 1, 1});
        if (inParent)
            options = options.withParentComponent (&backdrop);
        // Returns at once with the menu's window already created, which is why it can be looked up
        // on the next statement without running the message loop.
        menu.showMenuAsync (options);

        auto* window = findMenuWindow (inParent ? &backdrop : nullptr);
        ASSERT_NE (window, nullptr);
        const auto shown = window->createComponentSnapshot (window->getLocalBounds());
        const auto corner = shown.getPixelAt (0, 0);
        EXPECT_NE (corner.getARGB(), white);
        // The centre of the window must be the menu's own fill, which shows that the snapshot
        // holds a painted menu and not an empty image.
        EXPECT_EQ (shown.getPixelAt (window->getWidth() / 2, window->getHeight() / 2).getARGB(), 0xff383838u);

        if (inParent)
        {
            EXPECT_FALSE (window->isOpaque()) << "the parent shows at the corners";
            // The corner pixel holds the parent's red, at most darkened by the edge's smoothing.
            const auto behind = backdrop.createComponentSnapshot (backdrop.getLocalBounds())
                                    .getPixelAt (window->getX(), window->getY());
            // The menu's grey has equal red, green and blue, so any of it at the corner would lift
            // green and blue above 0. Darkening alone lowers red and leaves them at 0.
            EXPECT_GT (behind.getRed(), 0x80);
            EXPECT_EQ (behind.getGreen(), 0);
            EXPECT_EQ (behind.getBlue(), 0);
        }
        else if (window->isOpaque())
        {
            // Whether a desktop menu window can be see-through depends on the platform, so either
            // result is accepted, each with its own rule for the corners.
            EXPECT_EQ (corner.getARGB(), 0xff383838u) << "an opaque window fills its corners with the menu";
        }
        else
        {
            EXPECT_EQ (corner.getAlpha(), 0) << "a see-through window leaves its corners clear";
        }

        // Dismissed menus are removed through the message loop. Without running it for a moment,
        // the check below would still find the window.
        juce::PopupMenu::dismissAllActiveMenus();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        EXPECT_EQ (findMenuWindow (inParent ? &backdrop : nullptr), nullptr);
    }

    backdrop.setLookAndFeel (nullptr);
}

TEST_F (QuorelLnfTest, WindowBorderOfZeroSizeDrawsNothing)
{
    juce::ResizableWindow window ("w", false);
    // The empty braces are a border of size zero.
    auto none = render (40, 40, [&] (juce::Graphics& g) { lnf.drawResizableWindowBorder (g, 40, 40, {}, window); });
    EXPECT_EQ (maxAlphaIn (none, {0, 0, 40, 40}), 0);

    auto framed = render (40, 40,
                          [&] (juce::Graphics& g)
                          { lnf.drawResizableWindowBorder (g, 40, 40, juce::BorderSize<int> (4), window); });
    // With a border of 4 the frame covers pixels 0 to 3: a light line on the outside, the window
    // colour between, and a second light line at pixel 3 next to the content.
    EXPECT_EQ (framed.getPixelAt (0, 0).getARGB(), 0xff383838u);
    EXPECT_EQ (framed.getPixelAt (2, 2).getARGB(), 0xff1c1c1cu);
    EXPECT_EQ (framed.getPixelAt (3, 20).getARGB(), 0xff383838u);
    EXPECT_EQ (alphaAt (framed, 20, 20), 0) << "the inner area is left alone";
}

TEST_F (QuorelLnfTest, LassoIsADashedOutlineInItsOutlineColour)
{
    juce::Component lasso;
    lasso.setBounds (0, 0, 40, 30);
    // Set on the component itself, so the drawing has to look the colour up there and not use a
    // fixed one.
    lasso.setColour (juce::LassoComponent<int>::lassoOutlineColourId, juce::Colour (0xffff0000));
    const auto image = render (40, 30, [&] (juce::Graphics& g) { lnf.drawLasso (g, lasso); });

    // Top edge from the left: 3 on, 2 off, starting with a dash.
    EXPECT_EQ (image.getPixelAt (1, 0).getARGB(), 0xffff0000u);
    // The pattern repeats every 5 pixels: x 0 to 2 drawn, 3 and 4 clear, 5 to 7 drawn. On the
    // bottom edge it is counted from the right, so 39 to 37 are drawn and 36 is clear.
    EXPECT_EQ (alphaAt (image, 4, 0), 0);
    EXPECT_EQ (image.getPixelAt (6, 0).getARGB(), 0xffff0000u);
    EXPECT_GT (alphaAt (image, 39, 1), 0) << "right edge";
    EXPECT_GT (alphaAt (image, 38, 29), 0) << "bottom edge, drawn from the right, starts with a dash";
    EXPECT_EQ (alphaAt (image, 36, 29), 0);
    EXPECT_EQ (alphaAt (image, 20, 15), 0) << "no fill";
}

TEST_F (QuorelLnfTest, CallOutBoxIsFilledAndOutlinedWithoutShadow)
{
    juce::Component content;
    content.setSize (10, 10);
    juce::CallOutBox box (content, {0, 0, 10, 10}, nullptr);
    juce::Path path;
    // The shape spans 4 to 36 in both directions, which leaves a margin of 4 pixels where a shadow
    // would show up.
    path.addRoundedRectangle (4.0f, 4.0f, 32.0f, 32.0f, 12.0f);
    // The framework's own version keeps its rendered shadow in this image. It starts out null, as
    // on a first paint.
    juce::Image cached;
    const auto image =
        render (40, 40, [&] (juce::Graphics& g) { lnf.drawCallOutBoxBackground (box, g, path, cached); });

    EXPECT_EQ (image.getPixelAt (20, 20).getARGB(), 0xff262626u);
    EXPECT_EQ (alphaAt (image, 1, 20), 0) << "no shadow outside the path";
    EXPECT_GT (image.getPixelAt (4, 20).getBrightness(), image.getPixelAt (20, 20).getBrightness()) << "light outline";
}

// Registers and destroys instances in different orders. The default must pass to the latest
// registered one still alive, and to the framework's own when none is left.
TEST (QuorelLnfDefaultTest, ClosingOneEditorKeepsTheOthersLookAsTheDefault)
{
    // Taken before any instance registers, so it refers to the look that has to be back at the
    // end.
    auto& fallback = juce::Desktop::getInstance().getDefaultLookAndFeel();
    {
        auto first = std::make_unique<QuorelLnf> (nullptr);
        auto second = std::make_unique<QuorelLnf> (nullptr);
        first->makeProcessDefault();
        second->makeProcessDefault();
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), second.get());

        juce::Font byName (juce::Font::getDefaultSansSerifFontName(), 12.0f, juce::Font::plain);
        // A font asked for by the default sans-serif name must resolve to the Medium face, so text
        // that names no special font gets it too.
        EXPECT_EQ (second->getTypefaceForFont (byName)->getStyle(), "Medium");

        second.reset();
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), first.get());

        // A look-and-feel that is not the default leaves the default alone when it goes.
        auto third = std::make_unique<QuorelLnf> (nullptr);
        // Registering first again makes it current while third is still alive, so third is
        // destroyed as a registered instance that is not the default.
        third->makeProcessDefault();
        first->makeProcessDefault();
        third.reset();
        EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), first.get());
    }
    // Leaving the block destroyed first, the last one alive. Falling back here also shows that the
    // destroyed second and third were forgotten and not restored.
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &fallback);
}

} // namespace
} // namespace Quorel::UI::Style
