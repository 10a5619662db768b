#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <cstdlib>

namespace Quorel::Testing
{

inline bool writePng (const juce::Image& image, const juce::File& file)
{
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
}

/** Compares a rendering with its committed reference PNG. A pixel whose largest channel differs by
    more than 24 counts as changed, and 0.05 % of them may change: room for a font library that
    places glyph edges a little differently. QUOREL_RENEW_REFERENCES=1 writes the reference instead
    (look at it before committing); a mismatch leaves the rendering in the temporary folder as
    actualName. */
inline ::testing::AssertionResult matchesReferenceImage (const juce::Image& image, const juce::File& file,
                                                         const juce::String& actualName)
{
    constexpr int channelTolerance = 24;
    constexpr double changedShareAllowed = 0.0005;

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

    const auto actual = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile (actualName);
    writePng (image, actual);
    return ::testing::AssertionFailure() << changed << " pixels changed; the rendering is in "
                                         << actual.getFullPathName();
}

} // namespace Quorel::Testing
