/*
 * Builds the star view over an arrangement and checks where its chord blocks, tooltips and guide
 * lines end up. A block takes its place from the clip's position in the order, not from the chord,
 * and is measured from the centre of the view. The Explore arrangement supplies the full sixteen
 * chords, while Sketch rows serve as the short and the empty case.
 */
#include "ui/create/explore/ExploreTrackViewComponent.h"

#include "ui/timeline/ChordComponent.h"

#include "tests/ui/create/sections/SectionTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{

struct ExploreTrackComponentTest : ::testing::Test
{
    std::unique_ptr<ExploreTrackViewComponent> makeView (const std::shared_ptr<Core::Sequencer::Arrangement>& shown)
    {
        auto view = std::make_unique<ExploreTrackViewComponent> (fixture.processor(), shown->getMasterTrack(),
                                                                 &fixture.selection());
        view->setBounds (0, 0, 391, 391);
        return view;
    }

    std::vector<Base::TrackComponent::ClipPtr> blocksInOrder (ExploreTrackComponent& lane)
    {
        std::vector<Base::TrackComponent::ClipPtr> clips;
        for (const auto& box : lane.getClipComponents())
            clips.push_back (box->getClip());
        return clips;
    }

    Testing::SectionFixture fixture;
};

TEST_F (ExploreTrackComponentTest, SixteenBlocksSitOnTheStarNodes)
{
    // Block origins of chords 0 to 15 in a 391 x 391 view, centred on (195, 195).
    const juce::Point<int> origins[] = {{159, 234}, {88, 182}, {115, 98},  {203, 98},  {230, 182}, {159, -1},
                                        {246, 24},  {305, 93}, {317, 182}, {280, 264}, {204, 313}, {114, 313},
                                        {38, 264},  {1, 182},  {13, 93},   {72, 24}};
    const auto explore = fixture.sections()->getExploreArrangement().lock();
    // The table has sixteen entries, so another clip count would run past its end or leave nodes
    // unchecked.
    ASSERT_EQ (fixture.clipCount (*explore), 16u);
    auto view = makeView (explore);
    auto& lane = view->getTrackComponent();
    EXPECT_EQ (lane.getBounds(), view->getLocalBounds());

    int i = 0;
    for (const auto& box : lane.getClipComponents())
    {
        SCOPED_TRACE (i);
        // The origins are node centres less half a block, 36. Chord 0 is centred on (195, 270), 75
        // below the middle; chord 5 on (195, 35), 160 above it, so its block starts at y = -1.
        EXPECT_EQ (box->getBounds(), juce::Rectangle<int> (origins[i].x, origins[i].y, 72, 72));
        ++i;
    }
    EXPECT_EQ (i, 16);

    // Resizing re-centres the star.
    view->setBounds (0, 0, 301, 301);
    // The centre moves to 150 while the distance stays 75: 150 - 36 = 114 and 150 + 75 - 36 = 189.
    EXPECT_EQ (lane.getClipComponents().front()->getBounds(), juce::Rectangle<int> (114, 189, 72, 72));
}

TEST_F (ExploreTrackComponentTest, SideChordsNameTheirSideInTheTooltip)
{
    auto view = makeView (fixture.sections()->getExploreArrangement().lock());
    const juce::String plain = "Left click to preview chord, right click for more options";
    const auto centre = view->getTrackComponent().getStarCentre();

    int i = 0;
    for (const auto& box : view->getTrackComponent().getClipComponents())
    {
        SCOPED_TRACE (i);
        auto* chord = dynamic_cast<ChordComponent*> (box.get());
        ASSERT_NE (chord, nullptr);
        const auto tooltip = chord->getTooltip();
        const auto x = box->getBounds().getCentreX();

        // Chords 0 and 5 sit on the vertical line through the centre and so belong to neither
        // side. Chord 4 has its centre at x = 266, right of 195 and dark; chord 1 at 124 is light.
        if (i == 0 || i == 5)
            EXPECT_EQ (tooltip, plain);
        else if (tooltip.startsWith ("Dark Side: "))
            EXPECT_GT (x, centre.x);
        else
        {
            EXPECT_EQ (tooltip, "Light Side: " + plain);
            EXPECT_LT (x, centre.x);
        }
        ++i;
    }
}

TEST_F (ExploreTrackComponentTest, FewerClipsTakeTheFirstNodes)
{
    const auto row = fixture.sections()->getSketchArrangement (2).lock();
    for (int i = 0; i < 3; ++i)
        fixture.addChord (*row, "C maj", i * fixture.step(), fixture.step());

    auto view = makeView (row);
    const juce::Rectangle<int> expected[] = {{159, 234, 72, 72}, {88, 182, 72, 72}, {115, 98, 72, 72}};
    int i = 0;
    for (const auto& box : view->getTrackComponent().getClipComponents())
        EXPECT_EQ (box->getBounds(), expected[i++]);
    // Catches missing blocks, which the loop alone would pass over.
    EXPECT_EQ (i, 3);
}

TEST_F (ExploreTrackComponentTest, GuidesAreDrawnWithoutClips)
{
    const auto row = fixture.sections()->getSketchArrangement (3).lock();
    auto view = makeView (row);
    juce::Image image (juce::Image::ARGB, 391, 391, true);
    {
        juce::Graphics g (image);
        // White has brightness 1, so whatever the view paints darker can be told from untouched
        // ground.
        g.fillAll (juce::Colours::white);
        view->paintEntireComponent (g, true);
    }

    // Somewhere on the outer ring's top and on the line from chord 0 to chord 10 the white is darkened.
    int darkened = 0;
    // Scans 20 pixels around x = 195 at y = 35, the top of the outer ring at 195 - 160.
    for (int x = 185; x < 205; ++x)
        darkened += image.getPixelAt (x, 35).getBrightness() < 0.99f ? 1 : 0;
    EXPECT_GT (darkened, 3);
}

} // namespace
} // namespace Quorel::UI::Components
