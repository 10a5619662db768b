#include "ui/style/Artwork.h"

#include <gtest/gtest.h>

#include <functional>

namespace Quorel::UI::Style
{
namespace
{

/** Number of pixels whose alpha is above a half. */
int countOpaquePixels (const juce::Image& image)
{
    int count = 0;

    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            count += image.getPixelAt (x, y).getAlpha() > 127 ? 1 : 0;

    return count;
}

TEST (ArtworkTest, EveryImageHasItsDesignSizeAndVisibleContent)
{
    struct Case
    {
        const char* name;
        std::function<juce::Image()> make;
        int width, height;
    };
    const Case cases[] = {
        {"radio selected", Artwork::radioSelected, 24, 24},    {"radio unselected", Artwork::radioUnselected, 24, 24},
        {"sidebar face", Artwork::sidebarButtonFace, 159, 32}, {"warning", Artwork::warningIcon, 76, 61},
        {"close cross", Artwork::closeCross, 21, 22},          {"cut cursor", Artwork::cutCursor, 65, 64},
        {"mute cursor", Artwork::muteCursor, 60, 60},          {"erase cursor", Artwork::eraseCursor, 89, 88},
        {"pencil cursor", Artwork::pencilCursor, 65, 64},      {"glue cursor", Artwork::glueCursor, 65, 64},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto image = c.make();
        ASSERT_TRUE (image.isValid());
        EXPECT_EQ (image.getWidth(), c.width);
        EXPECT_EQ (image.getHeight(), c.height);
        EXPECT_TRUE (image.hasAlphaChannel());
        EXPECT_GT (countOpaquePixels (image), 10);
        EXPECT_LT (countOpaquePixels (image), c.width * c.height);
        // The cache hands out the same pixels again.
        EXPECT_EQ (c.make().getPixelData(), image.getPixelData());
    }
}

TEST (ArtworkTest, SelectedRadioIconHasItsDotAndTheUnselectedOneIsEmptyInside)
{
    EXPECT_GT (Artwork::radioSelected().getPixelAt (12, 12).getAlpha(), 200);
    EXPECT_EQ (Artwork::radioUnselected().getPixelAt (12, 12).getAlpha(), 0);
}

TEST (ArtworkTest, VectorIconsKeepTheirViewBoxAndWhiteFill)
{
    struct Case
    {
        const char* name;
        std::function<std::unique_ptr<juce::Drawable>()> make;
        float width, height;
    };
    const Case cases[] = {
        {"tick", Artwork::menuTick, 12.0f, 9.0f},
        {"sub-menu arrow", Artwork::menuSubMenuArrow, 7.0f, 11.0f},
        {"heart outline", Artwork::heartOutline, 12.0f, 12.0f},
        {"heart filled", Artwork::heartFilled, 12.0f, 12.0f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto drawable = c.make();
        ASSERT_NE (drawable, nullptr);
        auto* composite = dynamic_cast<juce::DrawableComposite*> (drawable.get());
        ASSERT_NE (composite, nullptr);
        EXPECT_EQ (composite->getContentArea(), (juce::Rectangle<float> (0.0f, 0.0f, c.width, c.height)));
        // White is what the widgets replace with their state colour.
        EXPECT_TRUE (drawable->replaceColour (juce::Colours::white, juce::Colours::red));
    }
}

TEST (ArtworkTest, FilledHeartCoversItsCentreAndTheOutlineDoesNot)
{
    auto render = [] (std::unique_ptr<juce::Drawable> drawable)
    {
        juce::Image image (juce::Image::ARGB, 24, 24, true);
        juce::Graphics g (image);
        drawable->drawWithin (g, {0.0f, 0.0f, 24.0f, 24.0f}, juce::RectanglePlacement::fillDestination, 1.0f);
        return image;
    };
    EXPECT_GT (render (Artwork::heartFilled()).getPixelAt (12, 10).getAlpha(), 200);
    EXPECT_EQ (render (Artwork::heartOutline()).getPixelAt (12, 10).getAlpha(), 0);
}

} // namespace
} // namespace Quorel::UI::Style
