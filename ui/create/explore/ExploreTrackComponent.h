#pragma once

#include "ui/timeline/TrackComponent.h"

#include <array>

namespace Quorel::UI::Components
{

/**
    The Explore lane drawn as a star: the first 16 chord blocks sit on two dashed rings around the
    centre, five inside and eleven outside, tied by dashed guide lines; everything else a lane does
    is the base lane's. Message thread.
*/
class ExploreTrackComponent : public Base::TrackComponent
{
public:
    using Base::TrackComponent::TrackComponent;

    static constexpr int numNodes = 16;
    static constexpr int numInnerNodes = 5;
    static constexpr int innerRadius = 75;
    static constexpr int outerRadius = 160;
    static constexpr int blockSize = 72;
    static constexpr std::array<std::pair<int, int>, 12> guideLines {
        {{0, 10}, {0, 11}, {1, 12}, {1, 13}, {2, 14}, {2, 15}, {2, 5}, {3, 5}, {3, 6}, {3, 7}, {4, 8}, {4, 9}}};

    enum class Side
    {
        none,
        dark,
        light
    };

    /** The centre of chord i's node for a star centred on the point. */
    static juce::Point<int> nodePoint (int chord, juce::Point<int> centre);
    static Side sideOf (int chord);

    juce::Point<int> getStarCentre() const noexcept { return {getWidth() / 2, getHeight() / 2}; }

    void paint (juce::Graphics&) override;
    void resized() override;
};

} // namespace Quorel::UI::Components
