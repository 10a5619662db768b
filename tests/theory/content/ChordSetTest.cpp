/*
 * Builds small chord sets in memory and checks what is derived from them: the path shown to the
 * user, the chords at a given octave, a transposed copy, and chords moved from one scale to
 * another. makeSet supplies the sets, with intervals counted in semitones from the C of the chosen
 * octave. The expected notes and names can be worked out by hand from those intervals.
 */
#include "theory/content/ChordSet.h"

#include "theory/core/ChordsData.h"
#include "theory/core/MusicTheoryConstants.h"
#include "theory/scales/Scale.h"
#include "theory/scales/ScalesData.h"

#include <gtest/gtest.h>

namespace
{
using namespace Quorel::Core;
using namespace Quorel::Core::Data;

// The default voicing name "song" marks absolute voicings, which the transposition test relies on;
// the scale test passes "voicing" instead. The id is newly generated on each call, so two sets
// never share one by accident.
ChordSetPtr makeSet (const juce::String& folder, const juce::String& subfolder, std::vector<std::vector<int>> chords,
                     const juce::String& voicingName = "song")
{
    std::vector<ChordSet::VoicingPtr> voicings;
    for (auto& intervals : chords)
        voicings.push_back (std::make_shared<MusicTheory::Voicing> (std::move (intervals), voicingName, 0, 0));

    return makeChordSet ("Baroque 1", std::move (voicings), folder, subfolder, juce::Uuid(), 0, "song", "Default",
                         "Built-in", {}, {});
}

TEST (ChordSet, DisplayCategoryAndPath)
{
    struct Case
    {
        const char* folder;
        const char* subfolder;
        const char* path;
    };

    // Some folders are shown under another category: "Artist Sets" and "Community" both become
    // "Artists". Other folders keep their name. An empty subfolder adds no segment, while an empty
    // folder still leaves its separator in front.
    static constexpr Case cases[] {
        {"Song Sets", "Baroque", "Genres|Baroque|Baroque 1"},
        {"Artist Sets", "Someone", "Artists|Someone|Baroque 1"},
        {"Community", "someone_keys", "Artists|someone_keys|Baroque 1"},
        {"Uncommon", "I-VI-ii-V", "Uncommon Progressions|I-VI-ii-V|Baroque 1"},
        {"Common Progressions", "I-IV-I-V", "Common Progressions|I-IV-I-V|Baroque 1"},
        {"Explore", "Ambient", "Explore|Ambient|Baroque 1"},
        {"User", "", "User|Baroque 1"},
        {"", "", "|Baroque 1"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.folder);
        EXPECT_EQ (getChordSetDisplayPath (*makeSet (c.folder, c.subfolder, {}), "|"), juce::String (c.path));
    }

    EXPECT_EQ (getChordSetDisplayPath (*makeSet ("Song Sets", "Baroque", {}), MusicTheory::nameSeparator),
               juce::String (juce::CharPointer_UTF8 ("Genres \xc2\xb7 Baroque \xc2\xb7 Baroque 1")));
}

// Octave 3 puts interval 0 at MIDI 60 and octave 4 puts it at 72. The second voicing becomes 55 59
// 62 65, or G B D F, which is why it is named G 7; the third becomes 69 72 76, A C E.
TEST (ChordSet, ChordsComeOnePerVoicingAtTheOctave)
{
    const auto set = makeSet ("Song Sets", "Baroque", {{0, 4, 7}, {-5, -1, 2, 5}, {9, 12, 16}});
    const auto chords = createChordsOfChordSet (set, 3);

    ASSERT_EQ (chords.size(), 3u);
    EXPECT_EQ (chords[0]->getMidiNotes(), (std::vector<int> {60, 64, 67}));
    EXPECT_EQ (chords[1]->getName (false), "G 7");
    EXPECT_EQ (chords[2]->getName (false), "A min");
    EXPECT_EQ (set->createChords (4)[0]->getMidiNotes(), (std::vector<int> {72, 76, 79}));

    EXPECT_TRUE (makeSet ("Song Sets", "Baroque", {})->createChords (3).empty());
    EXPECT_TRUE (createChordsOfChordSet (nullptr, 3).empty());
}

// The copy needs voicing objects of its own: with shared ones, setting the transposition would
// also move the original, which has to stay at 0. Its uuid is kept, so it still counts as the same
// set.
TEST (ChordSet, CopyWithVoicingValueTransposesFreshVoicings)
{
    const auto set = makeSet ("Song Sets", "Baroque", {{0, 4, 7}});
    const auto copy = copyChordSetWithVoicingValue (set, 2);

    ASSERT_NE (copy, nullptr);
    EXPECT_NE (copy->voicings[0], set->voicings[0]);
    EXPECT_EQ (copy->voicings[0]->intervals, set->voicings[0]->intervals);
    EXPECT_EQ (copy->voicings[0]->transposition, 2);
    EXPECT_EQ (copy->transposition, 2);
    EXPECT_EQ (copy->uuid, set->uuid);
    EXPECT_EQ (set->voicings[0]->transposition, 0);

    // "song" voicings are absolute and move with their transposition.
    EXPECT_EQ (copy->createChords (3)[0]->getMidiNotes(), (std::vector<int> {62, 66, 69}));
    EXPECT_EQ (copyChordSetWithVoicingValue (nullptr, 0), nullptr);
}

TEST (ChordSet, ChordsForScaleFollowTheDegreesIntoTheTarget)
{
    auto& scales = MusicTheory::ScalesData::loadBuiltIn();
    const auto cMajor = scales.getScaleByName ("C Major scale");
    const auto dMajor = scales.getScaleByName ("D Major scale");
    ASSERT_NE (cMajor, nullptr);
    ASSERT_NE (dMajor, nullptr);

    // Triads on degrees 1, 4 and 5 of C major: C, F and G. The same degrees of D major give D, G
    // and A.
    const auto set = makeSet ("Voicings", "", {{0, 4, 7}, {5, 9, 12}, {7, 11, 14}}, "voicing");
    const auto chords = ChordSet::getChordsForScale (set, cMajor, dMajor, 3, false);

    ASSERT_EQ (chords.size(), 3u);
    EXPECT_EQ (chords[0]->getName (false), "D maj");
    EXPECT_EQ (chords[1]->getName (false), "G maj");
    EXPECT_EQ (chords[2]->getName (false), "A maj");

    EXPECT_TRUE (ChordSet::getChordsForScale (makeSet ("Voicings", "", {}), cMajor, dMajor, 3, false).empty());
}

} // namespace
