#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>

// Browse pictures are compared with the references kept beside their tests.
namespace Quorel::UI::Testing
{

/** Pixels whose largest channel difference exceeds this count as changed. */
inline constexpr int channelTolerance = 24;
/** Room for a font library that places glyph edges a little differently. */
inline constexpr double changedShareAllowed = 0.0005;

inline bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
}

// QUOREL_RENEW_REFERENCES=1 writes the picture instead; look at it before committing.
inline ::testing::AssertionResult matchesReference (juce::Component& component, const juce::String& name)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff1c1c1c));
        component.paintEntireComponent (g, true);
    }
    const auto file = juce::File (QUOREL_SOURCE_DIR).getChildFile ("tests/ui/browse").getChildFile (name);

    if (juce::SystemStats::getEnvironmentVariable ("QUOREL_RENEW_REFERENCES", {}) == "1")
        return writePng (image, file) ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "cannot write";

    const auto reference = juce::ImageFileFormat::loadFrom (file);
    if (!reference.isValid() || reference.getBounds() != image.getBounds())
        return ::testing::AssertionFailure() << "no reference of this size: " << file.getFullPathName();

    int changed = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const auto a = image.getPixelAt (x, y), r = reference.getPixelAt (x, y);
            const int difference =
                juce::jmax (std::abs (a.getRed() - r.getRed()), std::abs (a.getGreen() - r.getGreen()),
                            std::abs (a.getBlue() - r.getBlue()), std::abs (a.getAlpha() - r.getAlpha()));
            changed += difference > channelTolerance ? 1 : 0;
        }

    if ((double) changed / (double) (image.getWidth() * image.getHeight()) <= changedShareAllowed)
        return ::testing::AssertionSuccess();

    const auto actual = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("browse-" + name);
    writePng (image, actual);
    return ::testing::AssertionFailure() << changed << " pixels changed; the rendering is in "
                                         << actual.getFullPathName();
}

} // namespace Quorel::UI::Testing
