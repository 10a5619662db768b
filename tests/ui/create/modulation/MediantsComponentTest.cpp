/*
 * Exercises the mediants tool, where choosing a chord in one cascade row fills the row below it
 * and appends the chord to a collection row. Choices travel through the shared selection: a click
 * or a direct addItem changes it, the tool reacts, and the tests read the outcome from the section
 * arrangements and the stored choices. Kinds 0 to 3 are the cascade rows and kind 4 is the
 * collection, so an upper row has to be chosen before a clip of a lower one can be fetched.
 */
#include "ui/create/modulation/MediantsComponent.h"

#include "tests/ui/create/modulation/ModulationTestSupport.h"
#include "tests/ui/timeline/TimelineTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{
using Testing::ModulationFixture;

struct MediantsComponentTest : ::testing::Test
{
    ModulationFixture fixture;
    std::unique_ptr<MediantsComponent> tool;

    void SetUp() override
    {
        // The scale gives the first row its chords, and the fixed size below is what the pixel
        // positions in the tick test rely on.
        fixture.setBrowseScale ("C Major scale");
        tool = std::make_unique<MediantsComponent> (fixture.processor(), fixture.selection());
        tool->setBounds (0, 0, 1292, 456);
    }

    std::weak_ptr<Core::Sequencer::Arrangement> row (int kind)
    {
        return fixture.sections().getMediantsArrangement (kind);
    }
    std::shared_ptr<Core::Sequencer::Clip> clipAt (int kind, int position)
    {
        // A position the row does not hold makes at() throw, so a cascade row that was not filled
        // fails the test instead of being read past its end.
        return ModulationFixture::clipsOf (row (kind)).at ((size_t) position);
    }
    size_t collected() { return ModulationFixture::clipsOf (row (4)).size(); }

    /** A click on the chord block of the clip in its cascade row, through the block's own handlers. */
    void clickChord (int kind, int position)
    {
        const auto clip = clipAt (kind, position);
        auto* lane = tool->getCascadeRow (kind).getTrackComponent();
        auto* block = lane->findClipComponent (clip);
        // A failed ASSERT leaves only this helper and not the calling test; here it keeps a null
        // block from being dereferenced.
        ASSERT_NE (block, nullptr);
        Testing::click (*block);
        ASSERT_TRUE (fixture.selection()->contains (clip));
    }

    void select (const std::shared_ptr<Core::Sequencer::Clip>& clip)
    {
        // Clearing first makes the clip the sole selected item, and makes selecting the same clip
        // again a real change of the selection.
        fixture.selection()->clearSelection (true);
        fixture.selection()->addItem (clip, true);
    }

    juce::Colour pixel (int x, int y)
    {
        // Each call renders a new snapshot, so the colour reflects the tool's current state.
        const auto image = tool->createComponentSnapshot (tool->getLocalBounds(), false);
        return image.getPixelAt (x, y);
    }
};

TEST_F (MediantsComponentTest, ChoosingChordsWalksTheCascadeMarksEachChoiceAndCollectsIt)
{
    ASSERT_EQ (tool->getCascadeRow (0).getTrackComponent()->getNumClips(), 7);
    const auto undoSteps = fixture.processor().getUndoManager().getUndoDescriptions().size();

    clickChord (0, 3); // F major
    // A filled lower row holds eight chords, one more than the first row, so position 7 is valid
    // in the last row further down.
    EXPECT_EQ (ModulationFixture::clipsOf (row (1)).size(), 8u);
    EXPECT_EQ (fixture.create().getMediantsSelectedRow (0), 3);
    EXPECT_EQ (collected(), 1u);

    clickChord (1, 5);
    EXPECT_EQ (ModulationFixture::clipsOf (row (2)).size(), 8u);
    EXPECT_EQ (fixture.create().getMediantsSelectedRow (1), 5);
    EXPECT_EQ (collected(), 2u);

    clickChord (2, 0);
    clickChord (3, 7);
    EXPECT_EQ (collected(), 4u) << "the last row only collects";
    EXPECT_EQ (fixture.create().getMediantsSelectedRow (2), 0);
    // The fourth chord collected sits at index 3 and must match the one chosen in the last row.
    // Comparing pitch classes leaves the octave out.
    EXPECT_EQ (ModulationFixture::pitchClassesOf (*clipAt (4, 3)), ModulationFixture::pitchClassesOf (*clipAt (3, 7)));

    // A new choice in an upper row discards the rows and choices below it.
    clickChord (0, 4);
    // A value of -1 means that no chord is chosen. The collection is not cut back with the lower
    // rows: it keeps its four chords and grows to five.
    EXPECT_EQ (fixture.create().getMediantsSelectedRow (1), -1);
    EXPECT_EQ (fixture.create().getMediantsSelectedRow (2), -1);
    EXPECT_TRUE (ModulationFixture::clipsOf (row (2)).empty());
    EXPECT_EQ (collected(), 5u);
    EXPECT_EQ (fixture.processor().getUndoManager().getUndoDescriptions().size(), undoSteps)
        << "walking the cascade is no edit of the project";
}

TEST_F (MediantsComponentTest, TheSameClipIsCollectedOnceInARowAndOnlyCascadeChordsCount)
{
    select (clipAt (0, 1));
    select (clipAt (0, 1));
    EXPECT_EQ (collected(), 1u) << "the same clip twice";

    // A repeat is dropped only when it directly follows the same clip: choosing positions 1, 1, 2,
    // 1 collects three chords.
    select (clipAt (0, 2));
    select (clipAt (0, 1));
    EXPECT_EQ (collected(), 3u) << "again after another clip";

    fixture.selection()->removeItem (clipAt (0, 1), true);
    EXPECT_EQ (collected(), 3u) << "a deselection";

    // The collection row and the main track are not part of the cascade.
    select (clipAt (4, 0));
    const auto mainChord = ModulationFixture::clipsOf (fixture.sections().getProgressionArrangement (0)).front();
    select (mainChord);
    EXPECT_EQ (collected(), 3u);
    EXPECT_EQ (fixture.create().getMediantsSelectedRow (0), 1);
}

TEST_F (MediantsComponentTest, TicksMarkTheChosenChordsAndClearAllEmptiesAllButTheFirstRow)
{
    const auto tick = juce::Colour (0xff75c8cd);
    select (clipAt (0, 2));
    select (clipAt (1, 6));

    for (const auto offset : {0, 52})
    {
        SCOPED_TRACE (offset);
        tool->setTopOffset (offset);
        tool->resized();
        // The tick for position 2 covers y 99 to 114, so the pixel at 107 falls inside it.
        // Position 6 lies 4 x 21 = 84 pixels lower, at 191, and column 1 lies 320 pixels further
        // right, at 866.
        EXPECT_EQ (tool->getTickBounds (0, 2), juce::Rectangle<int> (546, 99 + offset, 1, 16));
        EXPECT_EQ (pixel (546, 107 + offset), tick);
        EXPECT_EQ (pixel (866, 191 + offset), tick) << "column 1, row 6";
        EXPECT_NE (pixel (546, 191 + offset), tick) << "no tick where nothing is chosen";
    }

    Testing::click (tool->getClearButton());

    EXPECT_EQ (ModulationFixture::clipsOf (row (0)).size(), 7u);
    for (const int kind : {1, 2, 3, 4})
        EXPECT_TRUE (ModulationFixture::clipsOf (row (kind)).empty()) << kind;
    for (int column = 0; column < 3; ++column)
        EXPECT_EQ (fixture.create().getMediantsSelectedRow (column), -1) << column;
    // The offset is still 52 from the last pass of the loop, so the tick that has to vanish was at
    // 107 + 52.
    EXPECT_NE (pixel (546, 107 + 52), tick);

    Testing::click (tool->getClearButton());
    EXPECT_EQ (ModulationFixture::clipsOf (row (0)).size(), 7u) << "clearing empty rows";
}

} // namespace
} // namespace Quorel::UI::Layout
