/*
 * Checks one note box on its own: its edge zones, its painted pixels and the resize limit of its
 * constrainer. Each test calls fixture.show with no notes first, because makeBox dereferences
 * fixture.grid, which stays null until show creates it. The box shares fixture.notes with the
 * grid, so selecting it there is what the paint test relies on.
 */
#include "ui/pianoroll/NoteComponent.h"

#include "tests/ui/pianoroll/PianoRollTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{
struct NoteComponentTest : ::testing::Test
{
    Testing::PianoRollFixture fixture;

    // The width is set directly and does not follow the note's length, so a test can ask for boxes
    // of one or two pixels.
    std::shared_ptr<NoteComponent> makeBox (int width, int velocity = 100)
    {
        Core::Sequencer::TransformedNote note;
        note.key = 60;
        note.velocity = (std::uint8_t) velocity;
        note.length = 480.0;
        auto box = std::make_shared<NoteComponent> (*fixture.grid, note, &fixture.notes);
        box->setBounds (0, 0, width, 20);
        return box;
    }
};

// Forty percent of 7 is 2.8, yet width 7 still expects the full 3. From 6 down the share is cut to
// whole pixels: 2.4 gives 2, 2.0 gives 2, 0.8 and 0.4 give 0.
TEST_F (NoteComponentTest, EdgeZonesAreThreePixelsOrFortyPercentOfANarrowBox)
{
    fixture.show ({});
    const struct
    {
        int width, zone;
    } rows[] {{100, 3}, {7, 3}, {6, 2}, {5, 2}, {2, 0}, {1, 0}};

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.width);
        const auto box = makeBox (row.width);
        EXPECT_EQ (box->getLeftEdge().getBounds(), juce::Rectangle<int> (0, 1, row.zone, 18));
        EXPECT_EQ (box->getRightEdge().getWidth(), row.zone);
        // A zone of zero width may sit anywhere, so its right end is compared with itself.
        EXPECT_EQ (box->getRightEdge().getRight(), row.zone > 0 ? row.width : box->getRightEdge().getRight());
    }
}

TEST_F (NoteComponentTest, PaintsFillVelocityBarAndSelectionOutline)
{
    fixture.show ({});
    const auto box = makeBox (104, 64);
    const auto following = juce::Colour (NoteComponent::followingColour);
    const auto detached = juce::Colour (NoteComponent::detachedColour);

    auto image = box->createComponentSnapshot (box->getLocalBounds(), false, 1.0f);
    // Velocity 64 of 127 in a 104 pixel box: (64 - 1) * 100 / 126 = 50 pixels from x 2, at y 9..10.
    EXPECT_GT (image.getPixelAt (2, 9).getBrightness(), 0.9f);
    EXPECT_GT (image.getPixelAt (51, 10).getBrightness(), 0.9f);
    // Row 8 is just above the bar and column 53 is past its last pixel at 51, so both show the
    // plain fill.
    EXPECT_EQ (image.getPixelAt (51, 8), following);
    EXPECT_EQ (image.getPixelAt (53, 9), following);
    EXPECT_EQ (image.getPixelAt (50, 3), following);

    box->setDetachedLook (true);
    fixture.notes.addItem (box, true);
    EXPECT_TRUE (box->isShownSelected());
    // The first snapshot is a copy of the old look, so a new one is needed.
    image = box->createComponentSnapshot (box->getLocalBounds(), false, 1.0f);
    EXPECT_EQ (image.getPixelAt (50, 3), detached) << "a selected note of a detached clip keeps its colour";
    EXPECT_GT (image.getPixelAt (50, 0).getBrightness(), 0.8f) << "the selection adds a white outline";
    fixture.notes.removeItem (box, true);
}

TEST_F (NoteComponentTest, ConstrainerProposesAtLeastFourPixelsToItsCallback)
{
    fixture.show ({});
    const auto box = makeBox (40);
    juce::Rectangle<int> proposed;
    box->getConstrainer().onCheckBounds = [&] (juce::Rectangle<int> bounds, juce::Rectangle<int>, bool, bool)
    {
        proposed = bounds;
        return bounds;
    };

    juce::Rectangle<int> bounds (10, 0, 1, 20);
    // The last flag says the right edge is being dragged: width 1 grows to 4 while x stays at 10.
    // An unset rectangle would fail the check below, so it also proves the callback ran.
    box->getConstrainer().checkBounds (bounds, {10, 0, 40, 20}, {}, false, false, false, true);
    EXPECT_EQ (proposed, juce::Rectangle<int> (10, 0, 4, 20));
}
} // namespace
} // namespace Quorel::UI::Components
