/*
 * Checks the grid selector against the real parameter manager: the menu it builds, how a menu
 * result becomes a parameter change, and how its text follows the parameter. Tests call
 * createGridMenu and handleMenuResult directly, so no menu has to be on screen except in the last
 * test, which opens one and destroys the slider under it.
 */
#include "ui/timeline/GridSlider.h"

#include "tests/ui/timeline/TimelineTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{

struct GridSliderTest : ::testing::Test
{
    Testing::TimelineFixture fixture;
    GridSlider slider {fixture.processor(), fixture.processor().getParameterManager(), "grid_size"};
};

TEST_F (GridSliderTest, OffersEveryGridFromABarToASixteenth)
{
    juce::StringArray items;
    const auto menu = slider.createGridMenu();
    juce::PopupMenu::MenuItemIterator iterator (menu);

    // Each entry is written as id and text, so one string comparison covers ids, labels and order
    // together.
    while (iterator.next())
        items.add (juce::String (iterator.getItem().itemID) + " " + iterator.getItem().text);

    EXPECT_EQ (items.joinIntoString ("|"), "1 1 Bar|2 1/2|3 1/4|4 1/8|5 1/16");
    EXPECT_EQ (slider.getProperties()["COMPONENT_ATTACHED_PARAM_ID"].toString(), "grid_size");

    // An empty parameter id leaves the slider without a parameter: the menu has no items and the
    // value text falls back to "0".
    GridSlider unbound (fixture.processor(), fixture.processor().getParameterManager(), {});
    EXPECT_EQ (unbound.createGridMenu().getNumItems(), 0);
    EXPECT_EQ (unbound.getValueText(), "0");
}

/** Writes what the slider's attachment tells its observers. */
struct AttachmentLog : Core::Parameters::IAttachment::Observer
{
    explicit AttachmentLog (Core::Parameters::IAttachment& attachment) : registration (this, &attachment) {}

    void onAttachmentParameterChanged (Core::Parameters::IAttachment&, float value, bool) override
    {
        entries.add (juce::String (value));
    }
    void onAttachmentGestureBegin (Core::Parameters::IAttachment&) override { entries.add ("begin"); }
    void onAttachmentGestureEnd (Core::Parameters::IAttachment&) override { entries.add ("end"); }

    Core::Sequencer::ScopedObserver<AttachmentLog, Core::Parameters::IAttachment> registration;
    juce::StringArray entries;
};

TEST_F (GridSliderTest, AChoiceSetsTheGridAsOneGesture)
{
    AttachmentLog log (*slider.getAttachment());

    // Item ids count from 1 while grid values run down from 0, so id n sets 1 - n: id 5 gives -4,
    // and 2^-4 of a 4/4 bar is 1/16.
    slider.handleMenuResult (5);
    EXPECT_EQ (fixture.processor().getParameterManager().getValue ("grid_size"), -4.0f);
    EXPECT_EQ (slider.getValueText(), "1/16");
    EXPECT_EQ (log.entries.joinIntoString (" "), "begin -4 end");

    slider.handleMenuResult (5);
    EXPECT_EQ (log.entries.joinIntoString (" "), "begin -4 end begin -4 end") << "the current item is set again";

    // A popup menu reports 0 when it closes without a choice. The log keeps its six entries, two
    // gestures of begin, value and end.
    slider.handleMenuResult (0);
    EXPECT_EQ (log.entries.size(), 6) << "a dismissed menu changes nothing";
}

TEST_F (GridSliderTest, FollowsTheParameterFromAnySource)
{
    fixture.setGrid (-2.0f);
    // The change comes from outside the slider, so pending messages are run before its text is
    // read.
    Testing::drainMessages();
    EXPECT_EQ (slider.getValueText(), "1/4");
}

TEST_F (GridSliderTest, APressShowsTheMenuAndTheSliderMayGoWhileItIsOpen)
{
    auto shown =
        std::make_unique<GridSlider> (fixture.processor(), fixture.processor().getParameterManager(), "grid_size");
    shown->setBounds (0, 0, 60, 24);
    shown->mouseDown (Testing::buttonEvent (*shown, juce::ModifierKeys::leftButtonModifier));
    // The slider dies while its menu is open. Dismissing the menu and draining the messages then
    // lets a late menu callback run, which must neither touch the dead slider nor change the grid
    // from 0.
    shown.reset();
    EXPECT_TRUE (juce::PopupMenu::dismissAllActiveMenus());
    Testing::drainMessages();
    EXPECT_EQ (fixture.processor().getParameterManager().getValue ("grid_size"), 0.0f);
}

} // namespace
} // namespace Quorel::UI::Components
