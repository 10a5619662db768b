/*
 * Makes two faded copies of one cross image up front, so that painting only has to choose between
 * them.
 */
#include "ui/widgets/CloseButton.h"

#include "ui/style/Artwork.h"
#include "ui/widgets/IconButton.h"

namespace Quorel::UI::Components
{
namespace
{
juce::Image withOpacity (const juce::Image& image, float opacity)
{
    // JUCE images share their pixels when copied by value; without createCopy the fading would
    // change the source artwork too.
    auto copy = image.createCopy();
    copy.multiplyAllAlphas (opacity);
    return copy;
}
} // namespace

CloseButton::CloseButton() :
    juce::Button ("Close"), offImage (withOpacity (Style::Artwork::closeCross(), 0.45f)),
    onImage (withOpacity (Style::Artwork::closeCross(), 0.9f))
{
}

void CloseButton::paintButton (juce::Graphics& g, bool, bool isDown)
{
    IconButton::drawIcon (g, isDown ? onImage : offImage, getLocalBounds().toFloat(), iconSize, iconSize);
}

} // namespace Quorel::UI::Components
