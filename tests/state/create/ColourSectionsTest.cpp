/*
 * Checks how a colour row's chords follow from the Browse scale, the row's stored colour and its
 * octave. Most tests put a colour on a row by its arrangement uid, turn the resulting clips into
 * text and compare that with chords taken straight from the scale, the Utils functions or the
 * library's chord sets. The fixture starts with no colour stored and C major selected, so its rows
 * begin as plain triads. The last tests cover octave changes and the scale track, whose colour and
 * octave live in the Browse state and not in the Create state.
 */
#include "state/create/ColourSections.h"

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
using Testing::sectionText;

// Four beats of 960 ticks, the slot length handed to the helpers that turn a section into text.
constexpr double chordLength = 3840.0;

struct ColourSectionsTest : ::testing::Test
{
    ColourSectionsTest()
    {
        world.attachSections();
        // Colours are emptied before the scale is selected, because the scale change fills the
        // rows and re-applies whatever colour it finds stored.
        for (int row = 0; row < Create::numColourRows; ++row)
            world.create.setColourSettings (row, {});
        world.browse.setSelectedScale (Testing::StateWorld::scaleNamed ("C Major scale"));
    }

    unsigned int rowUid (int row) const { return world.sections->getColorsArrangement (row).lock()->getUid(); }
    std::string rowContent (int row) const
    {
        return sectionText (world.sections->getColorsArrangement (row), chordLength);
    }

    Testing::StateWorld world;
};

TEST_F (ColourSectionsTest, ScaleChangeFillsTriadsAtEachRowsOctave)
{
    const auto triads = [] (int octave) { return rowText (scale ("C Major scale")->getTriads (octave)); };
    EXPECT_EQ (rowContent (0), triads (2));

    // Octave and colour are stored before the scale changes, since the refill reads them. Row 3
    // should come out at octave 4, row 1 as sevenths at its untouched octave 2, and row 0 as plain
    // triads.
    world.create.setColoursOctave (3, 4);
    world.create.setColourSettings (1, {0, ColourSettings::Extension {1}});
    world.browse.setSelectedScale (Testing::StateWorld::scaleNamed ("A Minor scale"));

    const auto aMinor = scale ("A Minor scale");
    EXPECT_EQ (rowContent (3), rowText (aMinor->getTriads (4)));
    EXPECT_EQ (rowContent (1), rowText (aMinor->getDiatonicChords (4, true, 2))) << "a stored colour is re-applied";
    EXPECT_EQ (rowContent (0), rowText (aMinor->getTriads (2)));
}

TEST_F (ColourSectionsTest, Builders)
{
    struct Row
    {
        const char* name;
        // The leading number is the category. In these tables 0 goes with Extension, 1 with
        // Voicing, 2 with Variation, 3 with Substitution and 4 with Inversion.
        ColourSettings colour;
        int octave;
        std::string expected;
    };
    const auto cMajor = scale ("C Major scale");
    // Expected text for colours that come from a chord set in the library and are not computed
    // from the scale. The key selects the set.
    const auto storedSet = [this] (int key, int octave)
    { return rowText (Utils::getChordSetForScale (*world.library, scale ("C Major scale"), key, octave).chords); };
    // The index inside a category is not the key of the chord set: Voicing 2 reads set 2, but
    // Voicing 7 reads set 10, Inversion 6 set 13 and Extension 6 set 7. Anyone reordering a table
    // must keep these pairs together.
    const Row rows[] = {
        {"EXT: 7ths a row octave up",
         {0, ColourSettings::Extension {1}},
         3,
         rowText (cMajor->getDiatonicChords (4, true, 3))},
        {"EXT: Triads at octave 2",
         {0, ColourSettings::Extension {0}},
         2,
         rowText (cMajor->getDiatonicChords (3, true, 2))},
        {"EXT: Suspended",
         {0, ColourSettings::Extension {5}},
         2,
         "C sus2@2, D sus2@2, E sus2@2, F sus2@2, G sus2@2, A sus2@2, B sus2@2"},
        {"EXT: 6ths & 7ths from its chord set", {0, ColourSettings::Extension {6}}, 3, storedSet (7, 3)},
        {"SUB: Parallel leaves the diminished triad's place empty",
         {3, ColourSettings::Substitution {0}},
         2,
         "C min@2, D maj@2, E maj@2, F min@2, G min@2, A maj@2"},
        {"SUB: Lydian takes mode index 4",
         {3, ColourSettings::Substitution {6}},
         2,
         rowText (scale ("C Mixolydian mode")->getDiatonicChords (3, true, 2))},
        {"SUB: Mixolydian takes mode index 5",
         {3, ColourSettings::Substitution {7}},
         2,
         rowText (scale ("C Minor scale")->getDiatonicChords (3, true, 2))},
        {"SUB: beyond the table empties the row", {3, ColourSettings::Substitution {9}}, 2, ""},
        {"INV: Triads Inverted from its chord set", {4, ColourSettings::Inversion {6}}, 2, storedSet (13, 2)},
        {"VOI: Voicing 3 uses chord set 2", {1, ColourSettings::Voicing {2}}, 2, storedSet (2, 2)},
        {"VOI: Octaves & 3rds uses chord set 10", {1, ColourSettings::Voicing {7}}, 2, storedSet (10, 2)},
        {"VOI: Open 1", {1, ColourSettings::Voicing {8}}, 3, rowText (Utils::getOpenVoicedChords (cMajor, 8, 3))},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // An expected text may be empty only for a substitution. Anywhere else it would mean the
        // reference chords were not found, and an empty row would then pass unnoticed.
        ASSERT_FALSE (row.expected.empty() && row.colour.category != 3);
        // The octave goes in before the colour because the builder uses it. All cases share row 2,
        // so each must fully replace the chords left by the previous one.
        world.create.setColoursOctave (2, row.octave);
        world.sections->setColourSettingsForArrangement (rowUid (2), row.colour);
        EXPECT_EQ (rowContent (2), row.expected);
        // The colour is stored even when it empties the row, as Substitution 9 does.
        EXPECT_EQ (world.create.getColourSettings (2), row.colour);
    }
}

TEST_F (ColourSectionsTest, BuildersComparedByNotes)
{
    // Chords whose notes the library names differently when it reads them back from the clip.
    struct Row
    {
        const char* name;
        ColourSettings colour;
        std::vector<Utils::ChordPtr> expected;
    };
    const auto cMajor = scale ("C Major scale");
    // The octave is 2 throughout because nothing here changes row 2's octave. The index given to
    // the Utils function is the same as the one in the colour.
    const Row rows[] = {
        {"VAR: every chord on the dominant", {2, ColourSettings::Variation {4}}, Utils::getDegreeChords (cMajor, 4, 2)},
        {"INV: 1st Inversion", {4, ColourSettings::Inversion {0}}, Utils::getInvertedChords (cMajor, 0, 2)},
        {"INV: Drop 2", {4, ColourSettings::Inversion {2}}, Utils::getInvertedChords (cMajor, 2, 2)},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Without this, a builder that produced nothing would match a reference that is empty as
        // well.
        ASSERT_FALSE (row.expected.empty());
        world.sections->setColourSettingsForArrangement (rowUid (2), row.colour);
        EXPECT_EQ (Testing::sectionNotesText (world.sections->getColorsArrangement (2), chordLength),
                   Testing::chordsNotesText (row.expected));
    }
}

TEST_F (ColourSectionsTest, BuildersThatStopKeepTheRow)
{
    // One snapshot serves every case, since none of them may alter the row.
    const auto triads = rowContent (0);
    struct Row
    {
        const char* name;
        ColourSettings colour;
    };
    // Three ways for a builder to stop: no colour at all, an index past the table, and a voicing
    // that has no chord set. Unlike a substitution past its table, which empties the row, these
    // leave the old chords standing.
    const Row rows[] = {
        {"no colour", {}},
        {"extension beyond the table", {0, ColourSettings::Extension {9}}},
        {"voicing without a chord set", {1, ColourSettings::Voicing {11}}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        world.sections->setColourSettingsForArrangement (rowUid (0), row.colour);
        EXPECT_EQ (rowContent (0), triads);
    }

    // Not a colour row: nothing is stored and the main arrangement keeps its clips.
    world.sections->addChordClip (world.main, scale ("C Major scale")->getTriads (3)[0], nullptr, 0, world.quiet);
    const auto mainBefore = sectionText (world.main, chordLength);
    // Compared with whatever row 0 holds by now, so the check does not depend on what the loop
    // above left stored.
    const auto storedBefore = world.create.getColourSettings (0);
    world.sections->setColourSettingsForArrangement (world.main->getUid(), {0, ColourSettings::Extension {1}});
    EXPECT_EQ (sectionText (world.main, chordLength), mainBefore);
    EXPECT_EQ (world.create.getColourSettings (0), storedBefore);
    // An arrangement that is not a colour row has index -1, and its octave falls back to 2.
    EXPECT_EQ (world.sections->getColoursRowIndex (world.main->getUid()), -1);
    EXPECT_EQ (world.sections->getArrangementOctave (world.main->getUid()), 2);
}

TEST_F (ColourSectionsTest, WithoutBrowseScaleOnlyStoredSetsBuild)
{
    // A second world is needed because the fixture has already selected a Browse scale.
    Testing::StateWorld bare;
    bare.attachSections();
    const auto section = bare.sections->getColorsArrangement (0);
    const auto uid = section.lock()->getUid();
    // Sevenths are computed from the scale, so without one the row stays empty.
    bare.sections->setColourSettingsForArrangement (uid, {0, ColourSettings::Extension {1}});
    EXPECT_EQ (sectionText (section, chordLength), "");

    // Voicing 2 comes from a stored chord set, which can be read with a null scale, so this one
    // does fill the row.
    bare.sections->setColourSettingsForArrangement (uid, {1, ColourSettings::Voicing {2}});
    const auto stored = Utils::getChordSetForScale (*bare.library, nullptr, 2, 2).chords;
    ASSERT_FALSE (stored.empty());
    EXPECT_EQ (Testing::sectionNotesText (section, chordLength), Testing::chordsNotesText (stored));
}

TEST_F (ColourSectionsTest, ArrangementOctaveKeepsTheDistances)
{
    const auto section = world.sections->getColorsArrangement (4);
    // The fixture's scale change has already put triads here, and they would mix with the three
    // chords added below.
    world.sections->clearMasterTrackClips (section);
    const auto triads = scale ("C Major scale")->getTriads (2);
    const int octaves[] = {2, 2, 3};
    for (int i = 0; i < 3; ++i)
    {
        // A copy, so that setting the octave leaves the chord in the triad list as it was.
        auto chord = std::make_shared<Core::MusicTheory::Chord> (*triads[(size_t) i]);
        chord->setOctave (octaves[i]);
        world.sections->addChordClip (section, chord, nullptr, i, world.quiet);
    }

    // The chords sit at octaves 2, 2 and 3. Moving the row to 4 adds two to each, giving 4, 4 and
    // 5, so the third stays one octave above the others.
    world.sections->setArrangementOctave (rowUid (4), 4);
    EXPECT_EQ (rowContent (4), "C maj@4, D min@4, E min@5");
    EXPECT_EQ (world.create.getColoursOctave (4), 4);
    EXPECT_EQ (world.sections->getArrangementOctave (rowUid (4)), 4);

    // An empty row stores nothing.
    world.sections->clearMasterTrackClips (section);
    // There is nothing to move, so the stored octave stays at 4 and does not become 1.
    world.sections->setArrangementOctave (rowUid (4), 1);
    EXPECT_EQ (world.create.getColoursOctave (4), 4);
}

TEST_F (ColourSectionsTest, TheScaleTrackKeepsItsColourAndOctaveInTheBrowseState)
{
    // This track is made after the scale was selected, so the test fills it by hand. It is
    // recognised by its identifier and is not one of the colour rows.
    const auto scaleTrack = world.makeArrangement (ColourSections::scaleTrackIdentifier, true);
    const auto cMajor = scale ("C Major scale");
    for (size_t i = 0; i < 7; ++i)
        world.sections->addChordClip (scaleTrack, cMajor->getTriads (3)[i], nullptr, (int) i, world.quiet);
    // Matches the octave of the triads just added. The sevenths applied next are expected at this
    // octave.
    world.browse.setMainScaleOctave (3);

    const ColourSettings sevenths {0, ColourSettings::Extension {1}};
    world.sections->setColourSettingsForArrangement (scaleTrack->getUid(), sevenths);
    EXPECT_EQ (world.browse.getColourSettings(), sevenths);
    EXPECT_EQ (sectionText (scaleTrack, chordLength), rowText (cMajor->getDiatonicChords (4, true, 3)));

    // Every chord sits at octave 3, so all of them land on 1. They are still sevenths, which shows
    // that the move keeps the colour.
    world.sections->setArrangementOctave (scaleTrack->getUid(), 1);
    EXPECT_EQ (world.browse.getMainScaleOctave(), 1);
    EXPECT_EQ (world.sections->getArrangementOctave (scaleTrack->getUid()), 1);
    EXPECT_EQ (sectionText (scaleTrack, chordLength), rowText (cMajor->getDiatonicChords (4, true, 1)));
}

} // namespace
} // namespace Quorel::State
