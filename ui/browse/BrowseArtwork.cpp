#include "ui/browse/BrowseArtwork.h"

#include "ui/style/Artwork.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Style
{
namespace
{
// "QRLB": the Browse page's cache ids, apart from the other artwork classes'.
constexpr juce::int64 cacheIdBase = 0x51524c4200000000LL;
} // namespace

juce::Image BrowseArtwork::currentScaleIcon()
{
    return Artwork::cachedImage (cacheIdBase + 1, 56, 56,
                                 [] (juce::Graphics& g)
                                 {
                                     g.setColour (Colours::whiteAt (0.9f));
                                     for (int line = 0; line < 5; ++line)
                                         g.fillRect (4.0f, 12.0f + (float) line * 8.0f, 48.0f, 2.0f);
                                     g.fillEllipse (14.0f, 30.0f, 14.0f, 10.0f);
                                     g.fillRect (26.0f, 8.0f, 2.5f, 28.0f);
                                     g.fillEllipse (32.0f, 22.0f, 14.0f, 10.0f);
                                     g.fillRect (44.0f, 4.0f, 2.5f, 24.0f);
                                 });
}

} // namespace Quorel::UI::Style
