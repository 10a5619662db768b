/*
 * Renders an image through the function it is given, then writes it as a PNG or compares it with a
 * reference. Small differences in a channel, and a very small share of changed pixels, are
 * tolerated. The outcome is the exit code: 0 for success, 1 for a picture that differs, 2 when the
 * arguments, the reference or the writing fails.
 */
#include "tests/ui/gallery/GalleryProgram.h"

#include <iostream>

namespace Quorel::UI::Testing
{
namespace
{
/** Pixels whose largest channel difference exceeds this count as changed. */
constexpr int channelTolerance = 24;
/** At most this share of the pixels (140 of the page) may change, room for a font library that
    places glyph edges a little differently; one wrongly drawn radio option already changes 800. */
constexpr double changedShareAllowed = 0.0002;

bool writePng (const juce::Image& image, const juce::File& file)
{
    // JUCE's file stream appends to an existing file, so the old picture is removed first.
    file.deleteFile();
    juce::FileOutputStream stream (file);
    return stream.openedOk() && juce::PNGImageFormat().writeImageToStream (image, stream);
}

int compare (const juce::Image& actual, const juce::File& referenceFile, const juce::File& actualFile)
{
    const auto reference = juce::ImageFileFormat::loadFrom (referenceFile);

    if (!reference.isValid())
    {
        std::cerr << "cannot read the reference " << referenceFile.getFullPathName() << "\n";
        return 2;
    }

    // The loop below reads both images at the same coordinates, so their sizes have to agree
    // first.
    if (reference.getBounds() != actual.getBounds())
    {
        std::cerr << "size differs: reference " << reference.getBounds().toString() << ", actual "
                  << actual.getBounds().toString() << "\n";
        return 1;
    }

    int changed = 0;
    juce::Rectangle<int> changedArea;

    for (int y = 0; y < actual.getHeight(); ++y)
        for (int x = 0; x < actual.getWidth(); ++x)
        {
            const auto a = actual.getPixelAt (x, y), r = reference.getPixelAt (x, y);
            // The largest of the four channel differences decides: 10, 30, 0 and 0 give 30, which
            // counts as changed, while exactly 24 does not.
            const int difference =
                juce::jmax (std::abs (a.getRed() - r.getRed()), std::abs (a.getGreen() - r.getGreen()),
                            std::abs (a.getBlue() - r.getBlue()), std::abs (a.getAlpha() - r.getAlpha()));

            if (difference > channelTolerance)
            {
                ++changed;
                changedArea =
                    changedArea.isEmpty() ? juce::Rectangle<int> (x, y, 1, 1) : changedArea.getUnion ({x, y, 1, 1});
            }
        }

    const double share = (double) changed / (double) (actual.getWidth() * actual.getHeight());
    std::cout << changed << " pixels changed (" << share * 100.0 << " %)";

    if (changed > 0)
        std::cout << " within " << changedArea.toString();

    std::cout << "\n";

    if (share <= changedShareAllowed)
        return 0;

    // Written only after a failed comparison and only if a path was given; the result stays 1 even
    // if writing fails.
    if (actualFile != juce::File() && writePng (actual, actualFile))
        std::cerr << "the rendering is in " << actualFile.getFullPathName() << "\n";

    return 1;
}
} // namespace

int runGalleryProgram (int argc, char** argv, const std::function<juce::Image()>& render)
{
    juce::ScopedJuceInitialiser_GUI juce;
    juce::StringArray args;

    for (int i = 1; i < argc; ++i)
        args.add (argv[i]);

    // Gives an empty File when the option is absent or has nothing after it. Relative paths start
    // from the working directory.
    auto argAfter = [&args] (const char* option)
    {
        const auto index = args.indexOf (option);
        return index >= 0 && index + 1 < args.size()
                   ? juce::File::getCurrentWorkingDirectory().getChildFile (args[index + 1])
                   : juce::File();
    };

    int result = 0;
    {
        // The inner block destroys the image before JUCE is shut down at the end of the function.
        const auto image = render();

        // If both options are given, writing wins and no comparison is made.
        if (auto file = argAfter ("--write"); file != juce::File())
            result = writePng (image, file) ? 0 : 2;
        else if (auto reference = argAfter ("--compare"); reference != juce::File())
            result = compare (image, reference, argAfter ("--actual"));
        else
        {
            std::cerr << "usage: " << argv[0]
                      << " --write <file.png> | --compare <reference.png> [--actual "
                         "<file.png>]\n";
            result = 2;
        }
    }
    return result;
}

} // namespace Quorel::UI::Testing
