/*
 * Checks the rows that lead from the Browse scale to a chosen destination scale: paged modulation
 * pathways, the main arrangement's chords carried into the destination, and the destination's own
 * diatonic, secondary dominant and secondary supertonic chords. Choosing a destination on the
 * create state triggers the rebuild, which needs chords on the main arrangement; without them the
 * chord rows are cleared and the pathways stay. Later changes of page or degree refresh just the
 * rows that depend on them.
 */
#include "state/create/ProgressionSections.h"

#include "tests/state/StateFixture.h"
#include "tests/state/create/SectionText.h"

#include "state/Utils.h"

#include <gtest/gtest.h>

namespace Quorel::State
{
namespace
{
using Testing::octaveShiftsText;
using Testing::rowText;
using Testing::scale;
using Testing::sectionText;

constexpr double chordLength = 3840.0;
using Manager = CreateArrangementManager;

struct ProgressionSectionsTest : ::testing::Test
{
    ProgressionSectionsTest()
    {
        world.attachSections();
        world.browse.setSelectedScale (Testing::StateWorld::scaleNamed ("C Major scale"));
    }

    Manager::Section pathway() const { return world.sections->getProgressionArrangement (1); }
    Manager::Section scaleChords() const { return world.sections->getProgressionArrangement (2); }
    Manager::Section secondary (int kind) const { return world.sections->getSecondaryScaleArrangement (kind); }
    std::string text (const Manager::Section& section) const { return sectionText (section, chordLength); }

    /** C, F and G major on the main arrangement's master track. */
    void fillMain()
    {
        // The current clip count is the insert position, so each chord goes after the previous
        // one. Degrees 0, 3 and 4 are C, F and G.
        const auto triads = scale ("C Major scale")->getTriads (3);
        for (const int degree : {0, 3, 4})
            world.sections->addChordClip (world.main, triads[(size_t) degree], nullptr,
                                          (int) world.main->getMasterTrack()->getClipUids().size(), world.quiet);
    }

    void chooseDestination (const char* name)
    {
        world.create.setSelectedDestinationScale (Testing::StateWorld::scaleNamed (name));
    }

    Testing::StateWorld world;
};

TEST_F (ProgressionSectionsTest, AnEmptyMainArrangementOnlyClearsTheChordRows)
{
    const auto chord = scale ("C Major scale")->getTriads (3)[0];
    // Each row gets a chord, and the page count a value of 5, so that a cleared row can be told
    // from one left alone.
    for (const auto& section : {scaleChords(), secondary (3), pathway()})
        world.sections->addChordClip (section, chord, nullptr, 0, world.quiet);
    world.create.setNumModPathwayPages (5);

    chooseDestination ("G Major scale");
    EXPECT_EQ (text (scaleChords()), "");
    EXPECT_EQ (text (secondary (3)), "");
    EXPECT_EQ (text (pathway()), "C maj@3") << "the pathways are not rebuilt";
    EXPECT_EQ (world.create.getNumModPathwayPages(), 5);
}

TEST_F (ProgressionSectionsTest, ADestinationFillsEveryRow)
{
    fillMain();
    world.secondaryScaleVoicing = 1; // sevenths
    // Voicing and degree are set before the destination, so the single rebuild it triggers already
    // uses both.
    world.create.setSelectedSecScaleIndex (4);
    chooseDestination ("G Major scale");

    // Carrying by degree turns C, F and G into G, C and D. With C at 60, G is 7 up or 5 down; the
    // limit of six semitones picks 5 down, so the first chord starts at 55. F at 65 goes to 60 and
    // G at 67 to 62 in the same way.
    const auto cMajor = scale ("C Major scale");
    const auto gMajor = scale ("G Major scale");
    const auto paths = Utils::getModulationPathways (cMajor, gMajor, 3);
    ASSERT_EQ (paths.size(), 24u);
    EXPECT_EQ (world.create.getNumModPathwayPages(), 24);
    EXPECT_EQ (world.create.getSelectedModPathwayPage(), 0);
    EXPECT_EQ (text (pathway()), rowText (paths[0]));
    EXPECT_EQ (text (secondary (0)), rowText (paths[0]));
    EXPECT_EQ (octaveShiftsText (pathway()), "-1 -1 -1 -1 -1");

    // C, F and G carried by degree into G major, each root moving at most six semitones.
    EXPECT_EQ (Testing::sectionNotesText (scaleChords(), chordLength), "55 59 62 | 60 64 67 | 62 66 69");

    // The destination's seventh chords, built an octave below a destination a fifth up.
    EXPECT_EQ (text (secondary (3)), rowText (gMajor->getDiatonicChords (4, true, 2)));
    EXPECT_EQ (octaveShiftsText (secondary (3)), "-1 -1 -1 -1 -1 -1 -1");

    EXPECT_EQ (text (secondary (2)), Testing::chordText (Utils::getSecondarySupertonics (gMajor, 4, 3)[4]));
    EXPECT_EQ (text (secondary (1)), Testing::chordText (Utils::getSecondaryDominants (gMajor, 3)[4]));
    // One shift each, since these two rows hold a single chord, the one at the selected index 4.
    EXPECT_EQ (octaveShiftsText (secondary (2)), "-2");
    EXPECT_EQ (octaveShiftsText (secondary (1)), "-2");
}

TEST_F (ProgressionSectionsTest, PagesChangeOnlyThePathwayRows)
{
    fillMain();
    chooseDestination ("G Major scale");
    const auto paths = Utils::getModulationPathways (scale ("C Major scale"), scale ("G Major scale"), 3);

    // Joined before paging, so one comparison shows that none of the four other rows changed.
    const auto others = text (scaleChords()) + " / " + text (secondary (1)) + " / " + text (secondary (2)) + " / "
                        + text (secondary (3));
    world.create.setSelectedModPathwayPage (3);
    EXPECT_EQ (text (pathway()), rowText (paths[3]));
    EXPECT_EQ (text (secondary (0)), rowText (paths[3]));
    EXPECT_EQ (text (scaleChords()) + " / " + text (secondary (1)) + " / " + text (secondary (2)) + " / "
                   + text (secondary (3)),
               others);

    // A page beyond the count leaves both rows empty; a new destination starts again at the first page.
    world.create.setSelectedModPathwayPage (24);
    // Pages count from 0, so with 24 paths page 23 is the last and 24 the first beyond.
    EXPECT_EQ (text (pathway()), "");
    EXPECT_EQ (text (secondary (0)), "");

    chooseDestination ("D Major scale");
    EXPECT_EQ (world.create.getSelectedModPathwayPage(), 0);
    EXPECT_EQ (world.create.getNumModPathwayPages(), 2);
    EXPECT_EQ (text (pathway()),
               rowText (Utils::getModulationPathways (scale ("C Major scale"), scale ("D Major scale"), 3)[0]));
}

TEST_F (ProgressionSectionsTest, ADegreeWithoutSecondaryChordsLeavesTheRowsEmpty)
{
    fillMain();
    chooseDestination ("C Major Pentatonic scale");
    const auto pentatonic = scale ("C Major Pentatonic scale");
    const auto dominants = Utils::getSecondaryDominants (pentatonic, 3);
    // Guards the premise: with seven or more entries index 6 would be valid, and the empty rows
    // would prove nothing.
    ASSERT_LT (dominants.size(), 7u);

    world.create.setSelectedSecScaleIndex (6);
    EXPECT_EQ (text (secondary (1)), "");
    EXPECT_EQ (text (secondary (2)), "");

    // Without a Browse scale nothing changes.
    world.sections->selectedSecScaleIndexChanged (pentatonic, nullptr, 0);
    // The call asked for index 0, no longer the out-of-range 6, but with a null Browse scale the
    // row is still not filled.
    EXPECT_EQ (text (secondary (1)), "");
}

} // namespace
} // namespace Quorel::State
