/*
 * Checks a heart-shaped toggle first on its own, by colour and rendered pixels, and then tied to a
 * favourites list through an id. The linked tests share a fixture whose list is backed by a
 * preferences file in a temporary folder. Control is tested in both directions: a click on a heart
 * must change the list, and a change of the list must show on the hearts bound to that id. Clicks
 * pass through the message queue and need the loop to run before they are checked, while direct
 * list changes must show at once.
 */
#include "ui/widgets/FavouritesToggle.h"
#include "processor/preferences/FavoritesManager.h"
#include "ui/widgets/LinkedFavouritesToggle.h"

#include "tests/ui/style/StyleTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{
using Style::Testing::alphaAt;
using Style::Testing::render;

// triggerClick() only posts the click, so without this dispatching the checks after it would still
// see the old state.
void pumpMessages() { juce::MessageManager::getInstance()->runDispatchLoopUntil (50); }

TEST (FavouritesToggleTest, HeartColourFollowsStateAndHover)
{
    // All four are white and differ only in alpha: 0xff is full, 0xe6 is 230/255 or about 90 %,
    // and 0x73 is 115/255 or about 45 %.
    const std::tuple<bool, bool, juce::uint32> cases[] = {
        {true, true, 0xffffffff},
        {true, false, 0xe6ffffff},
        {false, true, 0xe6ffffff},
        {false, false, 0x73ffffff},
    };

    for (const auto& [on, hovered, argb] : cases)
        EXPECT_EQ (FavouritesToggle::getHeartColour (on, hovered).getARGB(), argb) << on << hovered;
}

TEST (FavouritesToggleTest, OnIsAFilledHeartAndOffAnOutlineInTheCentredBox)
{
    FavouritesToggle heart;
    heart.setBounds (0, 0, 28, 28);

    const auto off = render (heart);
    heart.setToggleState (true, juce::dontSendNotification);
    const auto on = render (heart);

    // The box is 12 x 10 at (8, 9); the middle of the heart is empty only while off.
    EXPECT_EQ (alphaAt (off, 14, 13), 0);
    // The alpha of an on heart that is not hovered, as in the colour table; the tolerance of 2
    // leaves room for rounding when blending.
    EXPECT_NEAR (alphaAt (on, 14, 13), 0xe6, 2);
    EXPECT_GT (alphaAt (off, 9, 11), 0) << "the outline's left lobe";
    EXPECT_EQ (alphaAt (on, 4, 13), 0);
    EXPECT_EQ (alphaAt (on, 23, 13), 0);
}

class LinkedFavouritesToggleTest : public ::testing::Test
{
protected:
    void TearDown() override { folder.getFile().deleteRecursively(); }

    // The order matters: the settings path is built from the folder and the list from the
    // preferences, and destruction runs in reverse.
    const juce::TemporaryFile folder;
    Quorel::Preferences preferences {folder.getFile().getChildFile ("settings.pref"), nullptr};
    FavoritesManager favourites {preferences, "FavoritesPresets"};
};

TEST_F (LinkedFavouritesToggleTest, StartsFromTheListAndClicksToggleTheList)
{
    favourites.toggleFavorite ("Pads_Warm", "data", true);
    LinkedFavouritesToggle warm ("Pads_Warm", favourites);
    LinkedFavouritesToggle bright ("Pads_Bright", favourites);
    EXPECT_EQ (warm.getName(), "Pads_Warm");
    EXPECT_TRUE (warm.getToggleState());
    EXPECT_FALSE (bright.getToggleState());

    bright.triggerClick();
    pumpMessages();
    EXPECT_TRUE (bright.getToggleState());
    EXPECT_TRUE (favourites.isFavorite ("Pads_Bright"));

    warm.triggerClick();
    pumpMessages();
    EXPECT_FALSE (warm.getToggleState());
    EXPECT_FALSE (favourites.isFavorite ("Pads_Warm"));
    EXPECT_TRUE (favourites.isFavorite ("Pads_Bright"));
}

TEST_F (LinkedFavouritesToggleTest, HeartsOfOneIdFollowEachOtherAndRenamingRebinds)
{
    LinkedFavouritesToggle first ("Keys_Soft", favourites);
    LinkedFavouritesToggle second ("Keys_Soft", favourites);
    int clicks = 0;
    first.triggerClick();
    pumpMessages();
    EXPECT_TRUE (second.getToggleState());

    favourites.toggleFavorite ("Bass_Deep", {}, true);
    auto onClick = second.onClick;
    // Counts the calls and still forwards them, so a count of zero proves that renaming updates
    // the shown state without acting as a click, which would toggle the favourite.
    second.onClick = [&clicks, onClick]
    {
        ++clicks;
        onClick();
    };
    second.setName ("Bass_Deep");
    EXPECT_EQ (second.getFavouriteId(), "Bass_Deep");
    EXPECT_TRUE (second.getToggleState());
    second.setName ("Bass_Thin");
    EXPECT_FALSE (second.getToggleState());
    EXPECT_EQ (clicks, 0);
    // The two are "Keys_Soft", added by the click on the first heart, and "Bass_Deep", added
    // directly.
    EXPECT_EQ (favourites.getFavorites().size(), 2u) << "renaming changes no favourite";

    // Changes of the old id no longer reach the renamed heart.
    favourites.toggleFavorite ("Keys_Soft", {}, false);
    EXPECT_FALSE (first.getToggleState());
    favourites.toggleFavorite ("Bass_Thin", {}, true);
    EXPECT_TRUE (second.getToggleState());
}

TEST_F (LinkedFavouritesToggleTest, ADestroyedHeartIsNoLongerTold)
{
    {
        LinkedFavouritesToggle gone ("Lead_Saw", favourites);
    }
    favourites.toggleFavorite ("Lead_Saw", {}, true); // would reach a dead listener otherwise
    EXPECT_TRUE (favourites.isFavorite ("Lead_Saw"));
}

} // namespace
} // namespace Quorel::UI::Components
