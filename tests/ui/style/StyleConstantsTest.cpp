/*
 * Pins the palette and the fixed texts of the style constants to literal values, so that a change
 * to a constant has to be made here as well.
 */
#include "ui/style/StyleConstants.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Style
{
namespace
{

TEST (StyleConstantsTest, PaletteAlphasFollowTheFrameworksRounding)
{
    // Alpha fractions are multiplied by 255 and rounded to nearest: 0.25 gives 63.75 and so 0x40,
    // 0.05 gives 12.75 and so 0x0d. Truncating would give 0x3f and 0x0c.
    const std::pair<juce::Colour, juce::uint32> cases[] = {
        {Colours::textPrimary, 0xe6ffffff},
        {Colours::textSecondary, 0x73ffffff},
        {Colours::outline, 0x33ffffff},
        {Colours::whiteAt (0.25f), 0x40ffffff},
        {Colours::whiteAt (0.05f), 0x0dffffff},
        {Colours::blackAt (0.15f), 0x26000000},
        {Colours::blackAt (0.8f), 0xcc000000},
        {Colours::accent, 0xff5eadb2},
        {Colours::accentFaint, 0x265eadb2},
        {Colours::valueText, 0xff75c8cd},
        {Colours::windowBackground, 0xff1c1c1c},
        {Colours::popUpBackground, 0xff262626},
        {Colours::controlBackground, 0xff383838},
        {Colours::scaleNoteBlue, 0xff3f81da},
        {Colours::argb ("#000000").withAlpha (0.4f), 0x66000000},
    };

    for (const auto& [colour, expected] : cases)
        EXPECT_EQ (colour.getARGB(), expected) << colour.toString();
}

TEST (StyleConstantsTest, StyleIdsAndTablesHoldTheirTexts)
{
    // The first two are identifiers used as property keys, hence toString(); the other two serve
    // as component names and compare directly.
    EXPECT_EQ (StyleIds::radioToggle.toString(), "radio-toggle");
    EXPECT_EQ (StyleIds::settingsComboBox.toString(), "settings-combo-box");
    EXPECT_EQ (StyleIds::sidebarTextButton, "sidebar-text-button");
    EXPECT_EQ (StyleIds::suggestPatternButton, "suggest-pattern-button");

    // Checking by index and at both ends fixes the order of the tables as well as their texts.
    EXPECT_EQ (Names::pages[2], "Arrange");
    EXPECT_EQ (Names::browseCategories.front(), "Detect");
    EXPECT_EQ (Names::browseCategories.back(), "Favourites");
    EXPECT_EQ (Names::audioFileExtensions[3], ".flac");
    EXPECT_EQ (Names::separator, juce::String (juce::CharPointer_UTF8 (" \xc2\xb7 ")));
    // The two UTF-8 bytes form one middle dot, so with a space on either side the length is 3
    // characters, although it takes 4 bytes.
    EXPECT_EQ (Names::separator.length(), 3);

    EXPECT_EQ (Names::progressionPresets.front(),
               std::make_pair (juce::String ("Playful"), juce::String ("I-ii-iii-IV-V")));
    EXPECT_EQ (Names::progressionPresets[13].second, "ii7-V7-I7");
    EXPECT_EQ (Names::progressionPresets.back(), std::make_pair (juce::String ("Tender"), juce::String ("vi-V-IV-V")));
}

} // namespace
} // namespace Quorel::UI::Style
