/*
 * Checks that the embedded typefaces load under the expected names, are shared between calls and
 * can be sized independently. Each getter returns a Font by value, and the tests derive sized
 * copies from it with withPointHeight(). Sharing is tested by comparing typeface pointers,
 * independence by comparing heights and text widths.
 */
#include "ui/style/Fonts.h"

#include <gtest/gtest.h>

#include <functional>

namespace Quorel::UI::Style
{
namespace
{

struct TypefaceCase
{
    const char* name;
    std::function<juce::Font()> getter;
    const char* family;
    // The style name as the font reports it, which can differ from the spelling in the getter:
    // SemiBold is "Semi Bold" with a space.
    const char* style;
};

TEST (FontsTest, EachGetterLoadsItsEmbeddedTypefaceOnceAndSharesIt)
{
    const TypefaceCase cases[] = {
        {"Inter Regular", getInterRegularTypeface, "Inter", "Regular"},
        {"Inter Medium", getInterMediumTypeface, "Inter", "Medium"},
        {"Inter SemiBold", getInterSemiBoldTypeface, "Inter", "Semi Bold"},
        {"Noto Music", getNotoMusicTypeface, "Noto Music", "Regular"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto first = c.getter();
        auto second = c.getter();
        // Checked with ASSERT, because two null pointers would pass the equality test that
        // follows.
        ASSERT_NE (first.getTypefacePtr(), nullptr);
        EXPECT_EQ (first.getTypefacePtr().get(), second.getTypefacePtr().get());
        EXPECT_EQ (first.getTypefaceName(), c.family);
        EXPECT_EQ (first.getTypefaceStyle(), c.style);
        // Glyphs come from the embedded bytes, not a fallback system font.
        EXPECT_GT (first.withPointHeight (12.0f).getStringWidthFloat ("Chord"), 0.0f);
    }
}

TEST (FontsTest, ResizingOneFontLeavesAnotherUntouched)
{
    auto small = getInterMediumTypeface().withPointHeight (12.0f);
    auto large = getInterMediumTypeface().withPointHeight (20.0f);
    EXPECT_NEAR (small.getHeightInPoints(), 12.0f, 0.01f);
    EXPECT_NEAR (large.getHeightInPoints(), 20.0f, 0.01f);
    // Size belongs to the Font and the glyph data to the typeface, so both sizes must still point
    // to one typeface.
    EXPECT_EQ (small.getTypefacePtr().get(), large.getTypefacePtr().get());
    EXPECT_LT (small.getStringWidthFloat ("Dm7"), large.getStringWidthFloat ("Dm7"));
}

TEST (FontsTest, WeightsDifferInWidth)
{
    const juce::String text ("Quorel Dizadada");
    auto width = [&text] (juce::Font font) { return font.withPointHeight (15.0f).getStringWidthFloat (text); };
    // A different width for the same text at the same size shows that the two getters do not end
    // up with one and the same face.
    EXPECT_LT (width (getInterRegularTypeface()), width (getInterSemiBoldTypeface()));
}

} // namespace
} // namespace Quorel::UI::Style
