/*
 * Tests DataLibrary at two scales. The BuiltInLibrary fixture reads the embedded tables once and
 * checks counts, chosen rows, lookups and chord recognition against them; the DataLibrary tests
 * mostly feed small JSON texts through makeLibrary, so that each rule of filing, naming and key
 * counting can be followed by hand. The last test builds several embedded libraries side by side
 * to show which objects they share and when that shared content is released. Expected totals such
 * as 1055 sets belong to the embedded data and change with it.
 */
#include "theory/content/DataLibrary.h"

#include "QuorelData.h"

#include "theory/core/ChordTypeData.h"
#include "theory/core/ChordsData.h"
#include "theory/core/NotesData.h"
#include "theory/scales/Scale.h"
#include "theory/scales/ScalesData.h"

#include <gtest/gtest.h>

#include <set>

namespace
{
using namespace Quorel::Core;
using namespace Quorel::Core::Data;

// The final argument makes the stream keep its own copy of the bytes, so it stays valid after a
// temporary string passed in here is gone.
std::unique_ptr<juce::InputStream> streamOf (const juce::String& text)
{
    return std::make_unique<juce::MemoryInputStream> (text.toRawUTF8(), text.getNumBytesAsUTF8(), true);
}

class BuiltInLibrary : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { library = DataLibrary::createWithBuiltInContent ({}, {}); }
    // The library is a static member, so without this reset it would live until the process ends.
    // It would then keep the embedded content alive during the last test in this file, which
    // expects that content to go with its own two libraries.
    static void TearDownTestSuite() { library.reset(); }

    static size_t numSets (const ChordSetFolderIndex& index) { return index.getNumSets(); }

    static inline std::unique_ptr<DataLibrary> library;
};

TEST_F (BuiltInLibrary, GroupsHoldTheirCounts)
{
    // The four folder indexes below split this total between them: 594 genre + 328 artist + 113
    // progression + 20 uncommon = 1055. Voicing sets, explore sets and mood folders are not part
    // of that sum.
    EXPECT_EQ (library->builtInSets.size(), 1055u);
    EXPECT_EQ (library->voicingSetsByIndex.size(), 14u);
    EXPECT_EQ (library->exploreSets.size(), 51u);
    EXPECT_EQ (library->genreFolders.names.size(), 63u);
    EXPECT_EQ (numSets (library->genreFolders), 594u);
    EXPECT_EQ (library->artistFolders.names.size(), 44u);
    EXPECT_EQ (numSets (library->artistFolders), 328u);
    EXPECT_EQ (library->progressionFolders.names.size(), 16u);
    EXPECT_EQ (numSets (library->progressionFolders), 113u);
    EXPECT_EQ (library->uncommonFolders.names.size(), 5u);
    EXPECT_EQ (numSets (library->uncommonFolders), 20u);
    EXPECT_EQ (library->moodFolders.names.size(), 43u);
    EXPECT_EQ (library->songSetsByIndex.size(), 594u); // the common progressions are regrouped
    EXPECT_EQ (library->artistSetsByIndex.size(), 328u);
}

TEST_F (BuiltInLibrary, TellingRows)
{
    const auto voicing = library->getVoicingChordSet (0);
    ASSERT_NE (voicing, nullptr);
    EXPECT_EQ (voicing->name, "Voicing 1");
    ASSERT_EQ (voicing->voicings.size(), 7u);
    EXPECT_EQ (voicing->voicings[0]->intervals, (std::vector<int> {-24, -8, -5, 0}));
    EXPECT_EQ (voicing->voicings[0]->name, "voicing");

    static constexpr const char* voicingNames[] {"Voicing 1",
                                                 "Voicing 2",
                                                 "Voicing 3",
                                                 "Voicing 4",
                                                 "Voicing 5",
                                                 "Voicing 6",
                                                 "Voicing 7",
                                                 "6ths and 7ths",
                                                 "7ths Inverted",
                                                 "Minor 7th,9ths",
                                                 "Octaves and 3rds",
                                                 "Octaves and Inverted 3rds",
                                                 "Suspended 4th,7th,9ths",
                                                 "Triads Inverted"};
    for (int i = 0; i < 14; ++i)
        EXPECT_EQ (library->getVoicingChordSet (i)->name, juce::String (voicingNames[i]));

    const auto& first = library->songSetsByIndex.at (0);
    EXPECT_EQ (first->name, "Baroque 1");
    EXPECT_EQ (first->subfolder, "Baroque");
    EXPECT_EQ (first->voicings.size(), 10u);

    const auto ambient = library->getExploreChordSet (juce::Uuid ("6a08de79aa6c457dba55066d66442555"));
    ASSERT_NE (ambient, nullptr);
    // Compares pointers: the lookup by uuid has to return the very object that the list holds, not
    // an equal copy.
    EXPECT_EQ (ambient, library->exploreSets.front());
    EXPECT_EQ (ambient->name, "Ambient Bright");
    EXPECT_EQ (ambient->type, "bright");
    EXPECT_EQ (ambient->category, "Ambient");
    EXPECT_EQ (ambient->voicings.size(), 16u);

    EXPECT_EQ (library->genreFolders.names.front().toString(), "Afrobeat");
    EXPECT_EQ (library->progressionFolders.names.front().toString(), "I-IV-I-V");
}

TEST_F (BuiltInLibrary, LookupsKeepTheGroupsApart)
{
    // findChordSet answers for song sets but not for voicing or explore sets, which have lookups
    // of their own. A caller holding only a uuid must therefore know which kind of set it belongs
    // to.
    const auto& voicing = library->voicingSetsByIndex.at (3);
    const auto& explore = library->exploreSets[5];
    const auto& song = library->songSetsByIndex.at (10);

    EXPECT_EQ (library->findChordSet (voicing->uuid), nullptr);
    EXPECT_EQ (library->findChordSet (explore->uuid), nullptr);
    EXPECT_EQ (library->findChordSet (song->uuid), song);
    EXPECT_EQ (library->getExploreChordSet (song->uuid), nullptr);
    // The 14 voicing sets use indexes 0 to 13, so 14 is the first one past the end. An unknown
    // index gives a null pointer here and a scale id with two null uuids below.
    EXPECT_EQ (library->getVoicingChordSet (14), nullptr);

    const auto none = library->getVoicingChordSetScale (99);
    EXPECT_TRUE (none.rootNoteUuid.isNull() && none.scaleTypeUuid.isNull());

    const auto cMajor = MusicTheory::ScalesData::loadBuiltIn().getScaleByName ("C Major scale");
    EXPECT_EQ (library->getVoicingChordSetScale (0), cMajor->getScaleId());
}

TEST_F (BuiltInLibrary, CommonProgressionsAreRegroupedWhileTheirMoodsHoldTheSetAsRead)
{
    // One uuid stands for two ChordSet objects here. The progression folder holds a renamed one,
    // where "Coloured 1 (I-IV-I-V)" has become "Coloured 1" under "Common Progressions", while the
    // mood folders keep the one with the name and folder it was read with. The lookup by uuid
    // returns the renamed one.
    const auto& folder = library->progressionFolders.sets.at (juce::Identifier ("I-IV-I-V"));
    const auto& coloured = folder.front();
    EXPECT_EQ (coloured->name, "Coloured 1");
    EXPECT_EQ (coloured->folder, "Common Progressions");
    EXPECT_EQ (getChordSetDisplayPath (*coloured, "|"), "Common Progressions|I-IV-I-V|Coloured 1");
    EXPECT_EQ (library->findChordSet (coloured->uuid), coloured);

    // Without this flag the test would also pass if no mood folder held the set, since the checks
    // inside the loops would never run.
    bool foundAsRead = false;
    for (const auto& [word, sets] : library->moodFolders.sets)
        for (const auto& set : sets)
            if (set->uuid == coloured->uuid)
            {
                EXPECT_EQ (set->folder, "Song Sets");
                EXPECT_EQ (set->name, "Coloured 1 (I-IV-I-V)");
                foundAsRead = true;
            }
    EXPECT_TRUE (foundAsRead);
}

TEST_F (BuiltInLibrary, EveryBuiltInChordIsTheChordItIsWrittenAs)
{
    // The tables note what each voicing was written to be; our own recognition must agree on its root and
    // tones, both reading the voicing and hearing its notes.
    auto& notes = MusicTheory::NotesData::loadBuiltIn();
    auto& types = MusicTheory::ChordTypeData::loadBuiltIn();
    auto* chords = MusicTheory::ChordsData::getInstance();

    // Reduces a chord type to its pitch classes above the root. An interval of 14 counts as 2, and
    // the set drops order and doublings, so two types that differ only in octave placement compare
    // as equal.
    const auto tonesOf = [] (const MusicTheory::ChordType& type)
    {
        std::set<int> tones;
        for (const auto interval : type.getIntervals())
            tones.insert (interval % 12);
        return tones;
    };

    int checked = 0;

    for (const auto* source : {QuorelData::chord_sets_json, QuorelData::explore_sets_json})
    {
        const auto table = juce::JSON::parse (juce::String::fromUTF8 (source));

        for (const auto& group : table.getDynamicObject()->getProperties())
        {
            for (const auto& entry : *group.value.getArray())
            {
                for (const auto& voicing : *entry["voicings"].getArray())
                {
                    const auto written = voicing["chord"].toString();
                    if (written.isEmpty())
                        continue;

                    SCOPED_TRACE (entry["name"].toString() + ": " + written);
                    // The note is split at its first space: "C maj" gives the root "C" and the
                    // type "maj". Both must be known names, because the checks below dereference
                    // them.
                    const auto root = notes.getNoteByName (written.upToFirstOccurrenceOf (" ", false, false));
                    const auto type = types.getChordTypeByName (written.fromFirstOccurrenceOf (" ", false, false));
                    ASSERT_NE (root, nullptr);
                    ASSERT_NE (type, nullptr);

                    std::vector<int> intervals;
                    for (const auto& v : *voicing["intervals"].getArray())
                        intervals.push_back ((int) v);

                    const MusicTheory::Chord chord (std::make_shared<MusicTheory::Voicing> (intervals, "song", 0, 0));
                    EXPECT_EQ (chord.getRoot(), root);
                    EXPECT_EQ (tonesOf (*chord.getType()), tonesOf (*type));

                    const auto heard = chords->getChordForMidiNotes (chord.getMidiNotes());
                    // Hearing has only the notes to go by, and the same notes can belong to chords
                    // on different roots: C E G A is a C sixth as well as an A minor seventh. The
                    // comparison is therefore made only when the chord's first note is the written
                    // root.
                    if (chord.getMidiNotes().front() % 12 == root->pitchClass)
                    {
                        EXPECT_EQ (heard->getRoot(), root);
                        EXPECT_EQ (tonesOf (*heard->getType()), tonesOf (*type));
                    }
                    ++checked;
                }
            }
        }
    }

    // Voicings without a written chord are skipped, so a table that lost those notes would pass
    // unchecked if this lower bound were not here.
    EXPECT_GT (checked, 8000);
}

TEST_F (BuiltInLibrary, ProgressionIndexSuggestsFromTheLibrary)
{
    const auto cMajor = MusicTheory::ScalesData::loadBuiltIn().getScaleByName ("C Major scale");
    const auto cMaj = MusicTheory::ChordsData::getInstance()->getChordByName ("C", "maj");

    const auto byPitch = library->progressionIndex.suggestByPitch (cMaj, cMajor, 20);
    const auto byNumeral = library->progressionIndex.suggestByNumeral (cMaj, cMajor, 20);
    ASSERT_FALSE (byPitch.empty());
    ASSERT_FALSE (byNumeral.empty());
    EXPECT_LE (byPitch.size(), 20u);

    // Suggestions by numeral have to stay inside the scale, so each note of each chord is checked.
    // No such check is made for those by pitch.
    for (const auto& chord : byNumeral)
        EXPECT_TRUE (cMajor->containsAllNotes (chord->getNotes())) << chord->getName (false);

    // The most common moves away from a major tonic are to its fourth and fifth.
    std::set<juce::String> firstThree;
    for (size_t i = 0; i < 3 && i < byPitch.size(); ++i)
        firstThree.insert (byPitch[i]->getName (false));
    EXPECT_TRUE (firstThree.count ("G maj") > 0 || firstThree.count ("F maj") > 0);
}

//==============================================================================
const juce::String smallTags = R"([
    {"Type": "Song Sets", "Name": "Tune 1", "Sub Category": "Pop", "Feel/Mood": "  Calm, Up,Bright , Calm,, Warm"},
    {"Type": "Song Set", "Name": "Tune 1", "Sub Category": "Pop", "Feel/Mood": "Dreamy"},
    {"Type": "Song Sets", "Name": "Tune 1", "Sub Category": "Rock", "Feel/Mood": "Loud"},
    {"Type": "Community Sets", "Name": "Share 1", "Sub Category": "someone", "Feel/Mood": "Kind"},
    {"Type": "Arpeggio", "Name": "Tune 1", "Sub Category": "Pop", "Feel/Mood": "Motion"}
])";

// Wraps the given song entries, as JSON text, in a table with fixed entries around them. The
// voicing set is in D. The "Uncommon" group carries two single-note voicings, [5] beside a real
// chord and [2] alone in "Lonely", to exercise the dropping of voicings that are not chords.
juce::String smallTable (const juce::String& song)
{
    return R"({"Voicings": [
        {"name": "In D", "type": "voicing", "category": "Default", "source": "x", "subfolder": "",
         "voicings": [{"intervals": [2, 6, 9]}, {"intervals": [7, 11, 14]}, {"intervals": [9, 13, 16]}, {"intervals": [2, 6, 9]}],
         "uuid": "11111111-1111-4111-8111-111111111111"}],
      "Song Sets": [)"
           + song + R"(],
      "Community": [
        {"name": "Share 1", "type": "community", "category": "Default", "source": "x", "subfolder": "someone",
         "voicings": [{"intervals": [0, 4, 7]}], "uuid": "33333333-3333-4333-8333-333333333333"}],
      "Uncommon": [
        {"name": "I-VI-ii-V Coloured", "category": "Default", "source": "x", "subfolder": "I-VI-ii-V",
         "voicings": [{"intervals": [0, 4, 7]}, {"intervals": [5]}], "uuid": "44444444-4444-4444-8444-444444444444"},
        {"name": "Lonely", "category": "Default", "source": "x", "subfolder": "I-VI-ii-V",
         "voicings": [{"intervals": [2]}], "uuid": "55555555-5555-4555-8555-555555555555"}]
    })";
}

// The chords are C maj, G 7, C maj and F maj. The progression tests below depend on this order and
// on there being four of them.
const juce::String tuneOne =
    R"({"name": "Tune 1", "type": "song", "category": "Default", "source": "x", "subfolder": "Pop",
    "voicings": [{"intervals": [0, 4, 7]}, {"intervals": [7, 11, 14, 17]}, {"intervals": [0, 4, 7]}, {"intervals": [5, 9, 12]}],
    "uuid": "22222222-2222-4222-8222-222222222222"})";

// Builds a library from texts alone, with empty File objects in place of both folders. One of the
// streams is not JSON at all, so each library made here also shows that unreadable input does not
// stop construction.
std::unique_ptr<DataLibrary> makeLibrary (const juce::String& table, const juce::String& tags = smallTags)
{
    return std::make_unique<DataLibrary> (juce::File(), juce::File(), streamOf ("[]"), streamOf (tags),
                                          streamOf (table), streamOf ("not json"), streamOf ("[]"));
}

TEST (DataLibrary, MoodsMatchNameTypeAndSubCategory)
{
    const auto library = makeLibrary (smallTable (tuneOne));

    std::vector<juce::String> words;
    for (const auto& name : library->moodFolders.names)
        words.push_back (name.toString());

    // "Up" is too short, "Loud" belongs to another sub-folder, "Kind" to the plural of a group that has none,
    // "Motion" to a motion row; a word repeated for one set files it once.
    EXPECT_EQ (words, (std::vector<juce::String> {"Bright", "Calm", "Dreamy", "Warm"}));
    EXPECT_EQ (library->moodFolders.sets.at (juce::Identifier ("Calm")).size(), 1u);
}

TEST (DataLibrary, UncommonNamesLoseTheirProgressionAndSingleNotesAreDropped)
{
    const auto library = makeLibrary (smallTable (tuneOne));

    const auto& uncommon = library->uncommonFolders.sets.at (juce::Identifier ("I-VI-ii-V"));
    ASSERT_EQ (uncommon.size(), 1u);
    // The name starts with the entry's own sub-folder, "I-VI-ii-V", and that part is cut off
    // because the folder already shows it.
    EXPECT_EQ (uncommon[0]->name, "Coloured");
    EXPECT_EQ (uncommon[0]->voicings.size(), 1u);
    EXPECT_EQ (uncommon[0]->voicings[0]->name, "");

    // "Lonely" has no chord left and is skipped; indexes count the sets that survive.
    EXPECT_EQ (library->builtInSets.size(), 3u);
    EXPECT_EQ (library->songSetsByIndex.at (0)->name, "Tune 1");
    // One count runs across the groups: Tune 1 is 0, Share 1 is 1 and Coloured is 2. The first
    // artist set is therefore found under 1, not 0, and the voicing set takes no number from this
    // count.
    EXPECT_EQ (library->artistSetsByIndex.at (1)->name, "Share 1");
    EXPECT_EQ (uncommon[0]->index, 2);
}

TEST (DataLibrary, VoicingSetsRememberTheScaleTheirChordsFit)
{
    const auto library = makeLibrary (smallTable (tuneOne));
    // The voicings are D, G and A major triads. Together they use D E F# G A B C#, and among the
    // major scales only D major has both G and C#.
    const auto dMajor = MusicTheory::ScalesData::loadBuiltIn().getScaleByName ("D Major scale");
    EXPECT_EQ (library->getVoicingChordSetScale (0), dMajor->getScaleId());
    EXPECT_EQ (library->findChordSet (library->getVoicingChordSet (0)->uuid), nullptr);
}

TEST (DataLibrary, TablesOfTheWrongKindContributeNothing)
{
    // Both texts are valid JSON of the wrong shape: an array where the table needs named groups,
    // and an object where the tags need a list. The library is still built, and its progression
    // index answers with an empty list.
    const auto library = makeLibrary ("[1, 2, 3]", "{}");
    EXPECT_TRUE (library->builtInSets.empty());
    EXPECT_TRUE (library->exploreSets.empty());
    EXPECT_FALSE (library->progressionIndex
                      .suggestByPitch (MusicTheory::ChordsData::getInstance()->getChordByName ("C", "maj"),
                                       MusicTheory::ScalesData::loadBuiltIn().getScaleByName ("C Major scale"), 20)
                      .size()
                  > 0);
}

TEST (DataLibrary, ProgressionKeysCountAllButTheLastChange)
{
    auto& scales = MusicTheory::ScalesData::loadBuiltIn();
    const auto cMajor = scales.getScaleByName ("C Major scale");
    auto* chords = MusicTheory::ChordsData::getInstance();

    // C maj, G 7, C maj, F maj: the pairs C-G7 and G7-C are counted, C-F is not.
    const auto library = makeLibrary (smallTable (tuneOne));

    // A pitch key joins two chords, each written as the pitch class of its root and its type, so C
    // maj to G 7 is "0_maj-7_7". A numeral key puts the scale degree in place of the pitch class.
    // Four chords make three changes, and leaving out the last gives two keys of each kind.
    std::vector<std::string> pitchKeys, numeralKeys;
    MusicTheory::ScaleAnalyser analyser;
    library->progressionIndex.addChordSetKeys (library->songSetsByIndex.at (0), analyser, pitchKeys, numeralKeys);
    EXPECT_EQ (pitchKeys, (std::vector<std::string> {"0_maj-7_7", "7_7-0_maj"}));
    EXPECT_EQ (numeralKeys, (std::vector<std::string> {"I_maj-V_7", "V_7-I_maj"}));

    const auto afterC = library->progressionIndex.suggestByPitch (chords->getChordByName ("C", "maj"), cMajor, 20);
    ASSERT_EQ (afterC.size(), 1u);
    EXPECT_EQ (afterC[0]->getName (false), "G 7");

    // Every rotation is learnt: F maj in C major is followed by the 7 chord a fifth above it.
    const auto afterF = library->progressionIndex.suggestByPitch (chords->getChordByName ("F", "maj"), cMajor, 20);
    ASSERT_EQ (afterF.size(), 1u);
    EXPECT_EQ (afterF[0]->getName (false), "C 7");

    // The chord type is part of what is looked up, so what was learnt after C maj does not answer
    // for C min7. A limit of 0 gives an empty list even for a chord with a known successor.
    EXPECT_TRUE (library->progressionIndex.suggestByPitch (chords->getChordByName ("C", "min7"), cMajor, 20).empty());
    EXPECT_TRUE (library->progressionIndex.suggestByPitch (chords->getChordByName ("C", "maj"), cMajor, 0).empty());
    EXPECT_EQ (
        library->progressionIndex.suggestByNumeral (chords->getChordByName ("C", "maj"), cMajor, 20)[0]->getName (
            false),
        "G 7");
}

TEST (DataLibrary, ShortSetsAndRepeatsAddNoKeys)
{
    const auto library = makeLibrary (smallTable (tuneOne));
    MusicTheory::ScaleAnalyser analyser;

    // Builds a set directly from intervals, without going through a table. The chords are taken by
    // value because each interval list is moved into its voicing.
    const auto setOf = [] (std::vector<std::vector<int>> chords)
    {
        std::vector<ChordSet::VoicingPtr> voicings;
        for (auto& c : chords)
            voicings.push_back (std::make_shared<MusicTheory::Voicing> (std::move (c), "song", 0, 0));
        return makeChordSet ("x", std::move (voicings), "Song Sets", "Pop", juce::Uuid(), 0, "song", {}, {}, {}, {});
    };

    std::vector<std::string> pitchKeys, numeralKeys;
    library->progressionIndex.addChordSetKeys (setOf ({{0, 4, 7}, {7, 11, 14}, {0, 4, 7}}), analyser, pitchKeys,
                                               numeralKeys);
    // Three chords make two changes, and leaving out the last would still give one key. The set
    // adds none because it is too short. The vectors are still empty, so the counts below come
    // from the second set alone.
    EXPECT_TRUE (pitchKeys.empty());

    // C, C, C#/Db (outside C major: a pitch key but no numeral key), C.
    library->progressionIndex.addChordSetKeys (
        setOf ({{0, 4, 7}, {0, 4, 7}, {5, 9, 12}, {7, 11, 14}, {1, 5, 8}, {0, 4, 7}}), analyser, pitchKeys,
        numeralKeys);
    // With the repeated C taken once, the changes are C-F, F-G, G-Db and Db-C. The last is left
    // out, which gives three pitch keys. G-Db has no numeral key because Db lies outside the
    // scale, which leaves two.
    EXPECT_EQ (pitchKeys.size(), 3u);
    EXPECT_EQ (numeralKeys.size(), 2u);
}

} // namespace

TEST (DataLibrary, LibrariesOfTheEmbeddedTablesShareTheirContentButNotTheirContainers)
{
    // A fresh uuid in the folder name keeps runs on the same machine from finding each other's
    // files.
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory)
                            .getChildFile ("shared-content-" + juce::Uuid().toString());
    // The same 32 hex digits as in the XML below; the dashes there do not matter when the text is
    // parsed into a Uuid.
    const auto userUuid = juce::Uuid ("6b1d2f0e9a3c4d5e8f7a6b5c4d3e2f1a");
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (folder.getChildFile ("Mine.xml")
                     .replaceWithText ("<CHORDSET version=\"2\" uuid=\"6b1d2f0e-9a3c-4d5e-8f7a-6b5c4d3e2f1a\">"
                                       "<CHORD><NOTE MIDI=\"60\"/><NOTE MIDI=\"64\"/><NOTE MIDI=\"67\"/></CHORD>"
                                       "</CHORDSET>"));

    auto first = DataLibrary::createWithBuiltInContent ({}, {});
    auto second = DataLibrary::createWithBuiltInContent (folder, {});

    // The second library reads nothing again: the same sets, positions and progression index.
    EXPECT_EQ (&second->progressionIndex, &first->progressionIndex);
    EXPECT_EQ (&second->chordPositions, &first->chordPositions);
    // Comparing vectors of shared pointers compares addresses, so these checks hold only if both
    // libraries point to the same sets; equal copies would fail.
    EXPECT_EQ (second->builtInSets, first->builtInSets);
    EXPECT_EQ (second->exploreSets, first->exploreSets);
    EXPECT_EQ (second->voicingSetScales, first->voicingSetScales);
    EXPECT_EQ (second->genreFolders.names, first->genreFolders.names);
    EXPECT_EQ (second->moodFolders.names, first->moodFolders.names);

    // This copy of the pointer is an owner of its own. It keeps the set alive through both resets
    // further down, where it is the one reference the use count of 1 allows.
    const auto song = first->songSetsByIndex.at (0);
    EXPECT_EQ (second->findChordSet (song->uuid), song);

    // Libraries read from other tables keep to their own.
    EXPECT_EQ (makeLibrary (smallTable (tuneOne))->builtInSets.size(), 3u);

    // User and Detect folders belong to each library.
    ASSERT_EQ (second->userSets.size(), 1u);
    EXPECT_TRUE (first->userSets.empty());
    EXPECT_NE (second->findChordSet (userUuid), nullptr);
    EXPECT_EQ (first->findChordSet (userUuid), nullptr);

    // Emptying one library's containers leaves the other's as they were.
    second->clear();
    // Clearing empties the second library's lists and its uuid lookup, but only drops its
    // references. The sets themselves stay with the first library, which still finds the song by
    // its uuid.
    EXPECT_TRUE (second->builtInSets.empty());
    EXPECT_EQ (second->findChordSet (song->uuid), nullptr);
    EXPECT_EQ (first->builtInSets.size(), 1055u);
    EXPECT_EQ (first->findChordSet (song->uuid), song);
    EXPECT_EQ (first->voicingSetsByIndex.size(), 14u);

    // The content goes with the last library that holds it; the next library reads the tables again.
    const std::weak_ptr<ChordSet> watched = song;
    const auto name = song->name;
    first.reset();
    EXPECT_FALSE (watched.expired());
    second.reset();

    // Only the set kept here is left of the old content.
    EXPECT_EQ (watched.use_count(), 1);
    auto third = DataLibrary::createWithBuiltInContent ({}, {});
    const auto reread = third->songSetsByIndex.at (0);
    // The old set is still held by song, so its address cannot be reused and a different pointer
    // proves that a new object was made. Name and uuid come from the table and must match the
    // earlier reading.
    EXPECT_NE (reread, song);
    EXPECT_EQ (reread->name, name);
    EXPECT_EQ (reread->uuid, song->uuid);

    // The second library, the one given this folder, is already gone here, so the folder is not
    // deleted under a library that uses it.
    folder.deleteRecursively();
}
