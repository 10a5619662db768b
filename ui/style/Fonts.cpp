/*
 * Turns embedded font data into typefaces and wraps them in fonts. Each getter holds its typeface
 * in a function-local static that is set on the first call, so the data is parsed once and later
 * fonts share the result.
 */
#include "ui/style/Fonts.h"

#include "QuorelData.h"
#include "QuorelUiFonts.h"

namespace Quorel::UI::Style
{
namespace
{
juce::Typeface::Ptr loadTypeface (const char* data, int size)
{
    auto typeface = juce::Typeface::createSystemTypefaceFor (data, (size_t) size);
    // Checked in debug builds only; null means that the bytes could not be read as a font.
    jassert (typeface != nullptr);
    return typeface;
}
} // namespace

juce::Font getInterRegularTypeface()
{
    static const auto typeface = loadTypeface (QuorelData::InterRegular_otf, QuorelData::InterRegular_otfSize);
    return juce::Font (typeface);
}

juce::Font getInterMediumTypeface()
{
    static const auto typeface = loadTypeface (QuorelUiFonts::InterMedium_otf, QuorelUiFonts::InterMedium_otfSize);
    return juce::Font (typeface);
}

juce::Font getInterSemiBoldTypeface()
{
    static const auto typeface = loadTypeface (QuorelUiFonts::InterSemiBold_otf, QuorelUiFonts::InterSemiBold_otfSize);
    return juce::Font (typeface);
}

juce::Font getNotoMusicTypeface()
{
    static const auto typeface = loadTypeface (QuorelData::NotoMusicRegular_ttf, QuorelData::NotoMusicRegular_ttfSize);
    return juce::Font (typeface);
}

} // namespace Quorel::UI::Style
