/*
 * Checks how the notes of one chord are moved to the nearest notes of the next. The first test
 * pins small cases by their notes, the second applies the same step to a chord object, and the
 * third runs pairs of diatonic chords for the general rules: a bounded move, a landing on the
 * target's pitch classes, and common tones that stay. Voices keep their order, so result and
 * reference can be compared index by index as long as none is dropped.
 */
#include "state/rows/VoiceLeading.h"

#include "tests/state/rows/RowText.h"

#include "theory/core/ChordsData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace Quorel::State
{
namespace
{
using Testing::notesText;

// A class held by a common tone is closed to the other voices, but one reached by moving is not.
// From C to F, 60 stays, 64 goes up to 65, and 67 is two away from both 65 and 69 and takes 65 as
// well, so A is left out. From C E G to C and E both targets are held, and G is dropped.
TEST (VoiceLeadingTest, VoiceLeadNotes)
{
    struct Row
    {
        const char* name;
        std::vector<int> reference;
        std::vector<int> target;
        const char* expected;
    };
    const Row rows[] = {
        {"C to A minor: common tones stay, G rises to A", {60, 64, 67}, {57, 60, 64}, "60 64 69"},
        {"C to E minor: C falls across the octave to B", {60, 64, 67}, {64, 67, 71}, "59 64 67"},
        {"C to F: G ties between F and A and takes F", {60, 64, 67}, {53, 57, 60}, "60 65 65"},
        {"equal distance: the lower pitch class wins", {62}, {60, 64}, "60"},
        {"B rises across the octave to C", {59}, {60}, "60"},
        {"a voice without a free target is dropped", {60, 64, 67}, {60, 64}, "60 64"},
        {"empty reference", {}, {60}, ""},
        {"empty target", {60}, {}, ""},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_EQ (notesText (VoiceLeading::voiceLeadNotes (row.reference, row.target)), row.expected);
    }
}

TEST (VoiceLeadingTest, VoiceLeadChordKeepsRootTypeAndOctave)
{
    const auto& library = *Core::MusicTheory::ChordsData::getInstance();
    const auto reference = library.getChordForMidiNotes ({60, 64, 67});
    // The chord is changed in place, so root and type are saved before the call to be compared
    // afterwards.
    auto chord = library.getChordByName ("E", "min");
    chord->setOctave (3);
    const auto root = chord->getRoot();
    const auto type = chord->getType();

    VoiceLeading::voiceLeadChord (*reference, *chord);
    // The lowest note is now 59, a B, yet the inversion below is still expected to be 0: only the
    // notes change.
    EXPECT_EQ (notesText (chord->getMidiNotes()), "59 64 67");
    EXPECT_EQ (chord->getRoot(), root);
    EXPECT_EQ (chord->getType(), type);
    EXPECT_EQ (chord->getOctave(), 3);
    EXPECT_EQ (chord->getInversion(), 0);
}

TEST (VoiceLeadingTest, NoVoiceMovesMoreThanATritoneAcrossCommonScales)
{
    for (const auto& scale : Testing::commonScalesOnEveryRoot())
    {
        SCOPED_TRACE (scale->getName());
        for (const int noteCount : {3, 4})
        {
            const auto chords = scale->getDiatonicChords (noteCount, true, 3);
            for (const auto& from : chords)
            {
                for (const auto& to : chords)
                {
                    const auto reference = from->getMidiNotes();
                    const auto voiced = VoiceLeading::voiceLeadNotes (reference, to->getMidiNotes());
                    // A dropped voice would shift the later ones, and the comparisons by index
                    // below would pair the wrong notes, so the test stops here.
                    ASSERT_EQ (voiced.size(), reference.size()) << "a different chord leaves no voice without target";

                    std::set<int> targetClasses;
                    for (const auto note : to->getMidiNotes())
                        targetClasses.insert (note % 12);
                    for (size_t i = 0; i < voiced.size(); ++i)
                    {
                        EXPECT_LE (std::abs (voiced[i] - reference[i]), VoiceLeading::largestMove);
                        EXPECT_EQ (targetClasses.count (voiced[i] % 12), 1u);
                        // A note whose class is also in the target must keep its exact pitch, not
                        // just its class.
                        if (targetClasses.count (reference[i] % 12) != 0)
                        {
                            EXPECT_EQ (voiced[i], reference[i]) << "a common tone stays";
                        }
                    }
                }
            }
        }
    }
}

} // namespace
} // namespace Quorel::State
