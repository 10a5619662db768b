/*
 * Draws three overlapping segments and turns a click on one of them into the parameter value 0, 1
 * or 2. The click does not move the selection itself: mouseDown sets the parameter, and the
 * listener call then leads through readParameter to selectedIndex and a repaint. resized works out
 * the drawn boxes and the common step, from which both painting and hit testing follow. With an
 * empty parameter id there is no listener, no reading and no reaction to clicks, and segment 0
 * stays selected.
 */
#include "ui/shell/ThreeWayToggle.h"

#include "ui/shell/ShellArtwork.h"
#include "ui/style/TooltipTexts.h"

namespace Quorel::UI::Components
{

ThreeWayToggle::ThreeWayToggle (Core::Parameters::ParameterManager& manager, const juce::String& id) :
    parameterManager (manager), paramId (id)
{
    // Listening starts before the first read below, so a change between the two is not missed.
    if (paramId.isNotEmpty())
        parameterManager.addListener (paramId, this);

    for (int segment = 0; segment < 3; ++segment)
    {
        selectedImages[(size_t) segment] = Style::ShellArtwork::pageSwitchSegment (segment, true);
        normalImages[(size_t) segment] = Style::ShellArtwork::pageSwitchSegment (segment, false);
    }

    readParameter();
}

ThreeWayToggle::~ThreeWayToggle()
{
    if (paramId.isNotEmpty())
        parameterManager.removeListener (paramId, this);
}

void ThreeWayToggle::readParameter()
{
    if (paramId.isEmpty())
        return;

    const int value = Core::Parameters::ParameterManager::toInt (parameterManager.getValue (paramId));

    // A value outside 0 to 2 is kept as it is and leaves all three segments in their normal look.
    if (value != selectedIndex)
    {
        selectedIndex = value;
        repaint();
    }
}

juce::Rectangle<float> ThreeWayToggle::getHitBounds (int segment) const
{
    const auto& bounds = segmentBounds[(size_t) segment];
    // Each area starts half the overlap in and is one step wide, so it ends where the next begins:
    // a step of 110 gives 7 to 117, 117 to 227 and 227 to 337.
    return {bounds.getX() + (float) overlap / 2.0f, bounds.getY(), (float) segmentStep, bounds.getHeight()};
}

int ThreeWayToggle::segmentAt (juce::Point<float> position) const
{
    for (int segment = 0; segment < 3; ++segment)
        if (getHitBounds (segment).contains (position))
            return segment;

    return -1;
}

void ThreeWayToggle::resized()
{
    const auto bounds = getLocalBounds();
    const int width = juce::jmax (0, bounds.getWidth() - overlap) / 3;
    segmentStep = width;

    for (int segment = 0; segment < 3; ++segment)
    {
        // The last segment takes up the remainder of the division and ends at the right edge: a
        // width of 346 gives a step of 110 and boxes of 124, 124 and 126 pixels at 0, 110 and 220.
        const int segmentWidth = segment < 2 ? width + overlap : bounds.getWidth() - overlap - 2 * width + overlap;
        segmentBounds[(size_t) segment] = juce::Rectangle<int> (bounds.getX() + segment * width, bounds.getY(),
                                                                segmentWidth, juce::jmax (0, bounds.getHeight()))
                                              .toFloat();
    }
}

void ThreeWayToggle::paint (juce::Graphics& g)
{
    // In the shared 14 pixels the later segment is painted over the earlier one.
    for (int segment = 0; segment < 3; ++segment)
    {
        const auto& image =
            segment == selectedIndex ? selectedImages[(size_t) segment] : normalImages[(size_t) segment];
        g.drawImage (image, segmentBounds[(size_t) segment], juce::RectanglePlacement::fillDestination);
    }
}

void ThreeWayToggle::mouseDown (const juce::MouseEvent& e)
{
    if (paramId.isEmpty())
        return;

    if (const int segment = segmentAt (e.position); segment >= 0)
        parameterManager.setValue (paramId, Core::Parameters::AttachmentValue (segment), false);
}

void ThreeWayToggle::mouseMove (const juce::MouseEvent& e)
{
    static const juce::String* const tooltips[] = {&Style::Tooltips::Header::browsePage,
                                                   &Style::Tooltips::Header::createPage,
                                                   &Style::Tooltips::Header::arrangePage};

    if (const int segment = segmentAt (e.position); segment >= 0)
        setTooltip (*tooltips[segment]);
}

void ThreeWayToggle::parameterChanged (const juce::String& id, float)
{
    if (id != paramId)
        return;

    readParameter();
}

} // namespace Quorel::UI::Components
