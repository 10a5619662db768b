/*
 * Pins down the layout, painting and key handling of the alert window that lives inside the
 * editor. Tests build a window on the fixture's owner, add text fields or buttons, and compare
 * bounds with the geometry that expectedFirstRow() derives from the measured text height. Taking
 * that height from the window itself keeps the expected numbers independent of font metrics.
 * Windows built directly are locals, so they are gone before the owner held by the fixture. The
 * final test takes the other route: JUCE creates the window through the look and feel, and the
 * message loop dismisses it.
 */
#include "ui/style/AlertWindow.h"

#include "tests/ui/style/StyleTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace Quorel::UI::Components
{
namespace
{

using Quorel::UI::Style::Testing::Owner;

// Top of the first row under the message. The sum is cut to a whole number before the 18 pixel gap
// is added, so a text height of 20.6 gives 100 + 18 = 118; rounding at another point could move
// every row by a pixel.
int expectedFirstRow (const AlertWindow& window) { return (int) (80.0f + window.getTextHeight()) + 18; }

class AlertWindowTest : public ::testing::Test
{
protected:
    Owner owner;
};

TEST_F (AlertWindowTest, IsAFixedWidthChildOfTheMainComponentSizedByItsText)
{
    AlertWindow window (&owner, "Failed to load", "The preset file could not be read.",
                        juce::MessageBoxIconType::WarningIcon);
    EXPECT_EQ (window.getParentComponent(), &owner.main);
    EXPECT_TRUE (window.isVisible());
    EXPECT_FALSE (window.isOpaque());
    EXPECT_GT (window.getTextHeight(), 15.0f);
    EXPECT_EQ (window.getWidth(), 430);
    EXPECT_EQ (window.getHeight(), expectedFirstRow (window) + 40);
    // One pixel of tolerance covers the whole-number halving when a size is odd.
    EXPECT_NEAR (window.getBounds().getCentreX(), owner.main.getWidth() / 2, 1);
    EXPECT_NEAR (window.getBounds().getCentreY(), owner.main.getHeight() / 2, 1);

    // A longer message wraps onto more lines and makes the window higher.
    AlertWindow longer (&owner, "Failed to load",
                        juce::String::repeatedString ("The preset file could not be read. ", 6),
                        juce::MessageBoxIconType::WarningIcon);
    EXPECT_GT (longer.getTextHeight(), window.getTextHeight() + 15.0f);
    // The width is fixed, so the extra text can go nowhere but down: the height follows the same
    // formula with the larger text height.
    EXPECT_EQ (longer.getHeight(), expectedFirstRow (longer) + 40);
}

TEST_F (AlertWindowTest, ButtonsRunFromTheRightInTheOrderAdded)
{
    AlertWindow window (&owner, "Rename Track",
                        "Enter a new name for the track:", juce::MessageBoxIconType::QuestionIcon);
    window.addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    window.addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    const int height = window.getHeight();
    // The button row takes 22 for the button, 6 above and 12 below. That is the same 40 a window
    // without buttons reserves, so adding the first button does not change the height.
    EXPECT_EQ (height, expectedFirstRow (window) + 22 + 6 + 12);

    auto* ok = window.getButton ("OK");
    auto* cancel = window.getButton ("Cancel");
    ASSERT_NE (ok, nullptr);
    ASSERT_NE (cancel, nullptr);
    // The first button ends at 430 - 12 = 418 and, being 104 wide, starts at 314; the next one
    // then ends at 302.
    EXPECT_EQ (ok->getRight(), 430 - 12);
    EXPECT_EQ (cancel->getRight(), ok->getX() - 12);
    EXPECT_EQ (ok->getWidth(), 104) << "a short label still gets the minimum width";

    for (auto* button : {ok, cancel})
    {
        EXPECT_EQ (button->getHeight(), 22);
        EXPECT_EQ (button->getY(), height - 22 - 12);
    }

    // Enabled buttons are filled with a light caption, brighter under the mouse; a disabled one is a
    // dim outline with a dim caption.
    const auto picture = [] (juce::Button& button)
    {
        juce::Image image (juce::Image::ARGB, button.getWidth(), button.getHeight(), true);
        juce::Graphics g (image);
        // The backdrop is the panel colour, so a button that paints no fill leaves exactly this
        // value at the sampled pixel.
        g.fillAll (juce::Colour (0xff262626));
        // Passing true ignores the component's own alpha, so the picture shows what the button
        // paints and not a faded copy.
        button.paintEntireComponent (g, true);
        return image;
    };
    // The caption is the lightest part of a button, so the peak brightness tells how strongly it
    // is drawn without knowing where its glyphs lie.
    const auto brightest = [] (const juce::Image& image)
    {
        float value = 0.0f;
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                value = juce::jmax (value, image.getPixelAt (x, y).getBrightness());
        return value;
    };
    // Samples six pixels in from the left at half height: inside the border, yet left of the
    // centred caption.
    const auto fill = [] (const juce::Image& image) { return image.getPixelAt (6, image.getHeight() / 2); };

    const auto idle = picture (*ok);
    EXPECT_EQ (fill (idle).getARGB(), 0xff383838u) << "filled in the control grey";
    EXPECT_GT (brightest (idle), 0.8f) << "the caption stands out";
    ok->setState (juce::Button::buttonOver);
    EXPECT_GT (fill (picture (*ok)).getBrightness(), fill (idle).getBrightness()) << "brighter under the mouse";
    // The hover state is undone so that it cannot influence the checks that follow.
    ok->setState (juce::Button::buttonNormal);

    cancel->setEnabled (false);
    const auto disabled = picture (*cancel);
    EXPECT_EQ (fill (disabled).getARGB(), 0xff262626u) << "a disabled button is not filled";
    EXPECT_LT (brightest (disabled), 0.5f) << "and its caption is dim";

    // The minimum of 104 is a floor, not a fixed width: a long caption widens its button, which
    // still ends 12 to the left of the one added before it.
    window.addButton (juce::String ("A much longer label for the third button"), 2);
    auto* third = window.getButton ("A much longer label for the third button");
    EXPECT_GT (third->getWidth(), 104);
    EXPECT_EQ (third->getRight(), cancel->getX() - 12);
}

TEST_F (AlertWindowTest, TextFieldsGetTheirRowsBelowTheMessage)
{
    AlertWindow window (&owner, "Rename Track",
                        "Enter a new name for the track:", juce::MessageBoxIconType::QuestionIcon);
    const int heightWithout = window.getHeight();
    window.addTextEditor ("trackName", "Bass");

    auto* field = window.getTextEditor ("trackName");
    ASSERT_NE (field, nullptr);
    EXPECT_EQ (window.getTextEditorContents ("trackName"), "Bass");
    EXPECT_EQ (window.getTextEditorContents ("missing"), "");
    EXPECT_EQ (field->getHeight(), 24);
    // Each field adds 24 for itself and 12 of spacing, so the window grows by 36.
    EXPECT_EQ (window.getHeight(), heightWithout + 24 + 12);
    // Half of the fixed width of 430, so the field is centred.
    EXPECT_EQ (field->getBounds().getCentreX(), 215);
    // The caret sits behind the four letters of the initial text, ready for typing to continue.
    EXPECT_EQ (field->getCaretPosition(), 4);
    EXPECT_EQ (field->getY(), expectedFirstRow (window));

    window.addButton ("OK", 1);
    // Adding a button lays the window out again, and the existing field must keep its place.
    EXPECT_EQ (field->getY(), expectedFirstRow (window));
    EXPECT_EQ (field->getBounds().getCentreX(), 215);

    window.addTextEditor ("second", {});
    window.addButton ("Cancel", 0);
    EXPECT_EQ (window.getTextEditor ("second")->getY(), expectedFirstRow (window) + 24 + 12);
    // Two fields take 2 * 36 = 72 and the button row 40, so the window ends 112 below the first
    // row, even though fields and buttons were added alternately.
    EXPECT_EQ (window.getHeight(), expectedFirstRow (window) + 2 * (24 + 12) + 40);
}

TEST_F (AlertWindowTest, EscapeAndReturnInAFieldReachTheButtons)
{
    AlertWindow window (&owner, "Rename", {}, juce::MessageBoxIconType::QuestionIcon);
    window.addTextEditor ("name", "x");
    auto* field = window.getTextEditor ("name");
    // Returning false tells JUCE that the field did not use the key, so it travels on to the
    // parent, where the button shortcuts are handled. A field that consumed it would leave the
    // dialog deaf to Return and Escape while typing.
    EXPECT_FALSE (field->keyPressed (juce::KeyPress (juce::KeyPress::returnKey)));
    EXPECT_FALSE (field->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey)));
}

TEST_F (AlertWindowTest, PaintsARoundedPanelWithTheWarningIconAndASeparator)
{
    AlertWindow window (&owner, "New Session", "Start a new session?", juce::MessageBoxIconType::InfoIcon);
    juce::Image image (juce::Image::ARGB, window.getWidth(), window.getHeight(), true);
    {
        // The inner scope ends the graphics context before any pixel is read, so that drawing is
        // complete by then.
        juce::Graphics g (image);
        window.paint (g);
    }

    EXPECT_EQ (image.getPixelAt (0, 0).getAlpha(), 0) << "rounded corner";
    EXPECT_EQ (image.getPixelAt (100, 40).getARGB(), 0xff262626u);
    EXPECT_EQ (image.getPixelAt (200, 50).getARGB(), 0xffefb465u) << "the icon, whatever the icon type";
    // A picture 44 high in the 76 by 61 proportions of the warning artwork is about 55 wide.
    // Centred on 215 it runs from about 188 to 242, so 200 lies on it and 180 beside it.
    EXPECT_EQ (image.getPixelAt (180, 50).getARGB(), 0xff262626u) << "the icon is 44 high and centred";
    // Row 68 is compared with row 72, four pixels lower on the plain panel, so the check needs no
    // exact separator colour.
    EXPECT_GT (image.getPixelAt (100, 68).getBrightness(), image.getPixelAt (100, 72).getBrightness()) << "separator";
    EXPECT_EQ (image.getPixelAt (5, 68).getARGB(), 0xff262626u) << "the separator keeps the edge gap";
}

TEST_F (AlertWindowTest, WithoutAnOwnerItIsNotAttached)
{
    AlertWindow window (nullptr, "Title", "Message", juce::MessageBoxIconType::NoIcon);
    EXPECT_EQ (window.getParentComponent(), nullptr);
    EXPECT_EQ (window.getWidth(), 430);
}

TEST_F (AlertWindowTest, FrameworkMessageBoxesAppearInsideTheEditor)
{
    Style::QuorelLnf lnf (&owner);
    // JUCE asks the look and feel of the associated component to create the alert, so it has to be
    // installed on the owner before showAsync().
    owner.setLookAndFeel (&lnf);
    int result = -1;
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::WarningIcon)
                                      .withTitle ("Failed to load")
                                      .withButton ("Ok")
                                      .withAssociatedComponent (&owner),
                                  [&result] (int r) { result = r; });

    AlertWindow* shown = nullptr;

    // The window is found by its type among the children of main, which also proves that the look
    // and feel built this class and not the stock JUCE one.
    for (auto* child : owner.main.getChildren())
        if (auto* window = dynamic_cast<AlertWindow*> (child))
            shown = window;

    ASSERT_NE (shown, nullptr);
    EXPECT_TRUE (shown->isCurrentlyModal());
    EXPECT_FALSE (shown->isOnDesktop());
    shown->getButton ("Ok")->triggerClick();
    // A triggered click, the modal result and the deletion arrive as messages, so the loop has to
    // run before the result and the child count can be checked.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);
    EXPECT_EQ (result, 0);
    EXPECT_EQ (owner.main.getNumChildComponents(), 0) << "the dismissed window is deleted";
    // The look and feel is a local and dies before the fixture's owner, so it is detached first.
    owner.setLookAndFeel (nullptr);
}

} // namespace
} // namespace Quorel::UI::Components
