/*
 * Builds a Chord from MIDI notes, from a library chord or from null, and checks which theory chord
 * it resolves to, how it names itself and how it relates to a scale. Most tests query a chord
 * without a scale, call setScale on the same object and query again, so answers must follow the
 * current scale and not an earlier result. Chords are compared by pointer, so the library must
 * hand out the same objects each time.
 */
#include "sequencer/notes/Chord.h"

#include "theory/core/ChordsData.h"
#include "theory/scales/ScalesData.h"

#include <gtest/gtest.h>

namespace Quorel::Core::Sequencer
{
namespace
{

// EXPECT_NE is used because ASSERT_NE cannot return from a non-void function; an unknown name
// fails the test but still hands null to the caller.
std::shared_ptr<MusicTheory::Scale> scaleNamed (const char* name)
{
    auto scale = MusicTheory::ScalesData::loadBuiltIn().getScaleByName (name);
    EXPECT_NE (scale, nullptr) << name;
    return scale;
}

TEST (SequencerChordTest, NotesTheLibraryCannotNameGiveTheRestChord)
{
    const auto rest = MusicTheory::ChordsData::getInstance()->getRestChord();

    // 200 lies above the MIDI maximum of 127, and it spoils the whole list: the valid 60 is
    // dropped too, leaving no MIDI notes.
    for (const auto& notes : {std::vector<std::uint8_t> {}, std::vector<std::uint8_t> {200, 60}})
    {
        const Chord chord (notes);
        EXPECT_EQ (chord.getChord (true), rest);
        EXPECT_EQ (chord.getName(), rest->getName (false));
        EXPECT_TRUE (chord.getMidiNotes().empty());
    }

    EXPECT_EQ (Chord (MusicTheory::ChordsData::getInstance()->getRestChord()).getChord (true), rest);
    EXPECT_EQ (Chord (nullptr).getChord (true), rest);
}

TEST (SequencerChordTest, GivesTheLibraryChordOnlyWithAScaleOrWhenForced)
{
    Chord chord (std::vector<std::uint8_t> {60, 64, 67});
    ASSERT_NE (chord.getChord (true), nullptr);
    // The forced lookup just before must not make the unforced one succeed.
    EXPECT_EQ (chord.getChord (false), nullptr);
    EXPECT_EQ (chord.getMidiNotes(), (std::vector<std::uint8_t> {60, 64, 67}));
    EXPECT_EQ (chord.getRoot()->pitchClass, 0);
    EXPECT_EQ (chord.getChordType(), chord.getChord (true)->getType());

    chord.setScale (scaleNamed ("C Major scale"));
    EXPECT_EQ (chord.getChord (false), chord.getChord (true));
}

TEST (SequencerChordTest, NamesAChordOfOnePitchClassAsUnison)
{
    Chord chord (std::vector<std::uint8_t> {62, 74});
    // 62 and 74 are an octave apart, and both give 2 modulo 12, which is D.
    EXPECT_EQ (chord.getName(), "D Unison");

    chord.setScale (scaleNamed ("C Major scale"));
    EXPECT_EQ (chord.getName(), "D Unison");

    Chord triad (std::vector<std::uint8_t> {60, 64, 67});
    EXPECT_EQ (triad.getName(), triad.getChord (true)->getName (false));
}

TEST (SequencerChordTest, JudgesTheChordAgainstTheScale)
{
    struct Case
    {
        const char* name;
        std::vector<std::uint8_t> notes;
        int outside;
        bool inScale;
        bool rootInScale;
    };

    // C major holds pitch classes 0, 2, 4, 5, 7, 9 and 11. Db F Ab gives 1, 5 and 8, so two notes
    // are outside.
    const Case cases[] = {
        {"C E G", {60, 64, 67}, 0, true, true},
        {"C Eb G", {60, 63, 67}, 1, false, true},
        {"Db F Ab", {61, 65, 68}, 2, false, false},
        {"C E G C", {60, 64, 67, 72}, 0, true, true},
    };

    const auto cMajor = scaleNamed ("C Major scale");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        Chord chord (c.notes);

        // Without a scale nothing is in or outside it.
        EXPECT_EQ (chord.countNotesOutsideScale(), 0);
        // A count of zero therefore does not by itself mean that the chord is in scale.
        EXPECT_FALSE (chord.isInScale());
        EXPECT_FALSE (chord.isRootInScale());

        chord.setScale (cMajor);
        EXPECT_EQ (chord.countNotesOutsideScale(), c.outside);
        EXPECT_EQ (chord.isInScale(), c.inScale);
        EXPECT_EQ (chord.isRootInScale(), c.rootInScale);
    }
}

TEST (SequencerChordTest, DegreeLabelNeedsAScale)
{
    Chord chord (std::vector<std::uint8_t> {62, 65, 69});
    const juce::Font font (12.0f);
    EXPECT_TRUE (chord.getDegreeLabel (font, font).getText().isEmpty());

    chord.setScale (scaleNamed ("C Major scale"));
    // D F A is the minor triad on the second degree, hence the lower-case numeral.
    EXPECT_TRUE (chord.getDegreeLabel (font, font).getText().startsWith ("ii"));
}

} // namespace
} // namespace Quorel::Core::Sequencer
