/*
 * Checks the chain of mediant rows: row 0 lists the Browse scale's triads, rows 1 to 3 list the
 * mediants of a given chord, and one more row collects the chords last played. The fixture
 * attaches the sections before it selects C major, so the selection reaches them and row 0 is
 * filled when a test begins. Each check renders a row to text and compares it with text made from
 * the theory functions.
 */
#include "state/create/MediantSections.h"

#include "tests/state/StateFixture.h"
#include "tests/state/create/SectionText.h"

#include "state/Utils.h"

#include <gtest/gtest.h>

namespace Quorel::State
{
namespace
{
using Testing::rowText;
using Testing::scale;

constexpr double chordLength = 3840.0;

struct MediantSectionsTest : ::testing::Test
{
    MediantSectionsTest()
    {
        world.attachSections();
        world.browse.setSelectedScale (Testing::StateWorld::scaleNamed ("C Major scale"));
    }

    std::string row (int kind) const
    {
        return Testing::sectionText (world.sections->getMediantsArrangement (kind), chordLength);
    }

    Testing::StateWorld world;
};

TEST_F (MediantSectionsTest, TheChainFollowsTheChoices)
{
    const auto triads = scale ("C Major scale")->getDiatonicChords (3, true, 2);
    EXPECT_EQ (row (0), rowText (triads));

    world.sections->fillMediantsRow (1, triads[0]);
    world.sections->fillMediantsRow (2, triads[1]);
    world.sections->fillMediantsRow (3, triads[2]);
    // Rows 1 and 2 get a choice here so that the later reset to -1 can be seen.
    world.create.setMediantsSelectedRow (1, 4);
    world.create.setMediantsSelectedRow (2, 5);
    EXPECT_EQ (row (3), rowText (Utils::getMediants (triads[2], 2)));

    // A choice in the first row refills the second and empties the two after it with their choices.
    world.sections->fillMediantsRow (1, triads[4]);
    EXPECT_EQ (row (1), rowText (Utils::getMediants (triads[4], 2)));
    EXPECT_EQ (row (2), "");
    EXPECT_EQ (row (3), "");
    EXPECT_EQ (world.create.getMediantsSelectedRow (1), -1);
    EXPECT_EQ (world.create.getMediantsSelectedRow (2), -1);

    // A new Browse scale starts over.
    world.sections->addLastPlayedChord (triads[0]);
    // The chord added just above gives the last-played row something to lose, and the loop below
    // includes lastPlayedKind to check that it is emptied.
    world.browse.setSelectedScale (Testing::StateWorld::scaleNamed ("A Minor scale"));
    EXPECT_EQ (row (0), rowText (scale ("A Minor scale")->getDiatonicChords (3, true, 2)));
    for (int kind = 1; kind <= MediantSections::lastPlayedKind; ++kind)
        EXPECT_EQ (row (kind), "") << kind;
    EXPECT_EQ (world.create.getMediantsSelectedRow (0), -1);
}

TEST_F (MediantSectionsTest, LastPlayedChordsSkipARepeat)
{
    const auto triads = scale ("C Major scale")->getTriads (3);
    const auto c = triads[0];
    const auto g = triads[4];
    world.sections->addLastPlayedChord (c);
    world.sections->addLastPlayedChord (c);
    EXPECT_EQ (row (MediantSections::lastPlayedKind), "C maj@3");

    // Only the chord added last counts as a repeat, so C is accepted again once G has come
    // between.
    world.sections->addLastPlayedChord (g);
    world.sections->addLastPlayedChord (c);
    EXPECT_EQ (row (MediantSections::lastPlayedKind), "C maj@3, G maj@3, C maj@3");

    world.sections->clearMediants();
    EXPECT_EQ (row (MediantSections::lastPlayedKind), "");
    EXPECT_EQ (row (0), rowText (scale ("C Major scale")->getDiatonicChords (3, true, 2))) << "the scale row stays";
}

} // namespace
} // namespace Quorel::State
