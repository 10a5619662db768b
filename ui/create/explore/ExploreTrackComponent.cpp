/*
 * Lays the lane's blocks out as a two-ring star and draws the dashed rings and guide lines that
 * tie them. Both resized() and paint() take their positions from nodePoint() and getStarCentre(),
 * which keeps the lines meeting the blocks' centres at whatever size the lane has. A block's place
 * in the lane also picks its tooltip, through sideOf().
 */
#include "ui/create/explore/ExploreTrackComponent.h"

#include "ui/style/StyleConstants.h"
#include "ui/style/TooltipTexts.h"
#include "ui/timeline/ChordComponent.h"

#include <cmath>

namespace Quorel::UI::Components
{
namespace
{
const juce::String& sideTooltip (bool dark)
{
    static const juce::String darkSide = Style::Tooltips::Create::darkSidePrefix + Style::Tooltips::Arrange::chord;
    static const juce::String lightSide = Style::Tooltips::Create::lightSidePrefix + Style::Tooltips::Arrange::chord;
    return dark ? darkSide : lightSide;
}

void strokeDashed (juce::Graphics& g, const juce::Path& path)
{
    static constexpr float dashes[] {3.0f, 3.0f};
    const juce::PathStrokeType stroke (0.5f);
    juce::Path dashed;
    stroke.createDashedStroke (dashed, path, dashes, 2);
    g.strokePath (dashed, stroke);
}
} // namespace

juce::Point<int> ExploreTrackComponent::nodePoint (int chord, juce::Point<int> centre)
{
    const bool inner = chord < numInnerNodes;
    const float pi = juce::MathConstants<float>::pi;
    // Angles run clockwise because y points down. The inner ring starts straight below the centre
    // and the outer one straight above: chord 0 gives pi/2, an offset of (0, 75), and chord 5
    // gives -pi/2, an offset of (0, -160). Chord 1 is 72 degrees past chord 0, at (-71, 23).
    const float angle = inner ? (float) chord * 2.0f * pi / 5.0f + pi - pi / 2.0f
                              : (float) (chord - numInnerNodes) * 2.0f * pi / 11.0f - pi / 2.0f;
    const float radius = (float) (inner ? innerRadius : outerRadius);

    // Halves go to the even neighbour, as the default rounding mode does.
    return {centre.x + (int) std::nearbyint (std::cos (angle) * radius),
            centre.y + (int) std::nearbyint (std::sin (angle) * radius)};
}

ExploreTrackComponent::Side ExploreTrackComponent::sideOf (int chord)
{
    // This list follows from the angles in nodePoint(): dark nodes lie right of the centre and
    // light ones left, while 0 and 5 sit on the vertical axis and belong to neither. Changing the
    // node order means changing it too.
    switch (chord)
    {
        case 3:
        case 4:
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
            return Side::dark;
        case 1:
        case 2:
        case 11:
        case 12:
        case 13:
        case 14:
        case 15:
            return Side::light;
        default:
            return Side::none;
    }
}

void ExploreTrackComponent::paint (juce::Graphics& g)
{
    const auto centre = getStarCentre().toFloat();
    juce::Path inner, outer;
    inner.addEllipse (centre.x - (float) innerRadius, centre.y - (float) innerRadius, 2.0f * (float) innerRadius,
                      2.0f * (float) innerRadius);
    outer.addEllipse (centre.x - (float) outerRadius, centre.y - (float) outerRadius, 2.0f * (float) outerRadius,
                      2.0f * (float) outerRadius);

    g.setColour (Style::Colours::blackAt (0.3f));
    strokeDashed (g, inner);
    strokeDashed (g, outer);

    std::array<juce::Point<float>, numNodes> points;
    for (int i = 0; i < numNodes; ++i)
        points[(size_t) i] = nodePoint (i, getStarCentre()).toFloat();

    g.setColour (Style::Colours::blackAt (0.2f));
    for (const auto& [from, to] : guideLines)
    {
        juce::Path line;
        line.startNewSubPath (points[(size_t) from]);
        line.lineTo (points[(size_t) to]);
        strokeDashed (g, line);
    }
}

void ExploreTrackComponent::resized()
{
    // Runs first, so that bounds the base layout may set cannot replace the star positions below.
    Base::TrackComponent::resized();

    int i = 0;
    for (const auto& box : getClipComponents())
    {
        // An empty entry does not advance i, so the existing blocks fill the nodes without gaps.
        if (box == nullptr)
            continue;

        if (auto* chord = dynamic_cast<ChordComponent*> (box.get()))
        {
            if (const auto side = sideOf (i); side == Side::dark)
                chord->setTooltip (sideTooltip (true));
            else if (side == Side::light)
                chord->setTooltip (sideTooltip (false));

            chord->setDisplayOption (true);
        }

        // Blocks past the sixteenth have no node and keep the bounds they already had.
        if (i >= numNodes)
            break;

        const auto point = nodePoint (i, getStarCentre());
        box->setBounds (point.x - blockSize / 2, point.y - blockSize / 2, blockSize, blockSize);
        ++i;
    }
}

} // namespace Quorel::UI::Components
