/*
 * Builds the picture of a clip selection twice, with and without the time gaps between clips, and
 * checks its size, the position of each clip and the painted pixels.
 */
#include "ui/timeline/ClipSelectionComponent.h"
#include "ui/timeline/ChordComponent.h"

#include "tests/ui/timeline/TimelineTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Utility
{
namespace
{

TEST (ClipSelectionComponent, LaysTheSelectedClipsOutByTrackRowAndTime)
{
    Testing::TimelineFixture fixture;
    Testing::TestTimeline timeline (fixture.processor());
    // 80 px a bar: the keys clip covers 20 px from 960 ticks, the chord 40 px from 3840.
    const auto onKeys = fixture.addClip (fixture.main(), *fixture.keys(), 960.0, 960.0);
    const auto chord = fixture.addChord (fixture.main(), *fixture.master(), 3840.0, 1920.0, {60, 64, 67});

    struct Row
    {
        const char* name;
        bool keepTimePositions;
        juce::Point<int> chordAt;
        int width;
    };
    // At 80 px for 3840 ticks, the keys clip starts at 20 px and the chord at 80 px. Keeping the
    // gap puts the chord at 80 - 20 = 60 and makes the width 60 + 40 = 100. Back to back it
    // follows the 20 px clip directly, so the width is 20 + 40 = 60.
    const Row rows[] {{"keeping the gap", true, {60, 0}, 100}, {"back to back", false, {20, 0}, 60}};

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ClipSelectionComponent picture (fixture.processor(), timeline, fixture.master(), {onKeys, chord}, 52,
                                        row.keepTimePositions);
        EXPECT_EQ (picture.getWidth(), row.width);
        EXPECT_EQ (picture.getHeight(), 104) << "one row for each of the two tracks";
        // The master's row is on top, so the keys clip sits one row height (52 px) down.
        EXPECT_EQ (picture.getClipPosition (onKeys), juce::Point<int> (0, 52));
        EXPECT_EQ (picture.getClipPosition (chord), row.chordAt);
        EXPECT_EQ (picture.getClipPosition (nullptr), juce::Point<int>());

        int chords = 0;
        for (const auto& block : picture.getBlocks())
        {
            chords += dynamic_cast<Components::ChordComponent*> (block.get()) != nullptr ? 1 : 0;

            if (block->getClip() == onKeys)
            {
                // The block is inset by 1 px on each side of its 20 x 52 cell.
                EXPECT_EQ (block->getFloatBounds(), juce::Rectangle<float> (1.0f, 53.0f, 18.0f, 50.0f));
            }
        }
        EXPECT_EQ (chords, 1) << "a chord of a master track is drawn as a chord block";

        const auto image = picture.createSnapshot();
        // x + 20 is the middle of the 40 px chord. The next probe, at x = 5, lies in the same row
        // but left of the chord in both layouts.
        EXPECT_EQ (image.getPixelAt ((float) row.chordAt.x + 20, 26).getAlpha(), 255);
        EXPECT_EQ (image.getPixelAt (5, 26).getAlpha(), 0) << "the ground stays transparent";
    }
}

} // namespace
} // namespace Quorel::UI::Utility
