/*
 * Checks that the modal interchange rows hold the diatonic chords of the modes built on the Browse
 * scale's tonic, and that they are rebuilt when the voicing or the scale changes.
 */
#include "state/create/ModalInterchangeSections.h"

#include "tests/state/StateFixture.h"
#include "tests/state/create/SectionText.h"

#include <gtest/gtest.h>

namespace Quorel::State
{
namespace
{
using Testing::rowText;
using Testing::scale;

constexpr double chordLength = 3840.0;

TEST (ModalInterchangeSectionsTest, OneRowPerModeOwnModeFirst)
{
    Testing::StateWorld world;
    world.attachSections();
    world.browse.setSelectedScale (Testing::StateWorld::scaleNamed ("C Major scale"));
    const auto row = [&] (int index)
    { return Testing::sectionText (world.sections->getModalInterchangeArrangement (index), chordLength); };
    EXPECT_EQ (row (0), rowText (scale ("C Major scale")->getDiatonicChords (3, true, 2)));

    // A new voicing rebuilds the rows with sevenths.
    world.create.setSelectedModalVoicing (4);
    EXPECT_EQ (row (0), rowText (scale ("C Major scale")->getDiatonicChords (4, true, 2)));
    // The modes share the tonic C: row 5 is C minor, not the relative A minor, and row 6 is C
    // Locrian.
    EXPECT_EQ (row (5), rowText (scale ("C Minor scale")->getDiatonicChords (4, true, 2)));
    EXPECT_EQ (row (6), rowText (scale ("C Locrian mode")->getDiatonicChords (4, true, 2)));

    // A family of one mode fills the first row only.
    world.create.setSelectedModalVoicing (3);
    world.browse.setSelectedScale (Testing::StateWorld::scaleNamed ("C Whole Tone"));
    EXPECT_EQ (row (0), rowText (scale ("C Whole Tone")->getDiatonicChords (3, true, 2)));
    // These rows belonged to the C major family until the scale changed, so the check also covers
    // emptying them.
    for (int index = 1; index < CreateArrangementManager::numModalInterchange; ++index)
        EXPECT_EQ (row (index), "") << index;
}

} // namespace
} // namespace Quorel::State
