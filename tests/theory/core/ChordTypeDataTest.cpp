/*
 * Checks the table of chord types: its rows, the interval sets made from them, and lookup by
 * index, name, intervals and typed text. The fixture uses the built-in table, which is loaded once
 * and shared, so its tests only read it or show that a further load has no effect. Loading of
 * malformed or empty documents is tried on separate local tables. Types derived from notes are
 * built directly, since they do not belong to the table.
 */
#include "theory/core/ChordTypeData.h"
#include "theory/core/MusicTheoryConstants.h"
#include "theory/core/NotesData.h"

#include <gtest/gtest.h>
#include <juce_cryptography/juce_cryptography.h>

#include <map>
#include <set>

namespace Quorel::Core::MusicTheory
{
namespace
{
// The stream copies the bytes, because the string may be a temporary that is gone before the
// stream is. The caller receives a raw pointer and has to pass it on to something that takes
// charge of it.
juce::MemoryInputStream* streamOf (const juce::String& json)
{
    return new juce::MemoryInputStream (json.toRawUTF8(), json.getNumBytesAsUTF8(), true);
}

// Only the first few names are joined by default; a comparison of whole results has to raise the
// limit.
juce::String namesOf (const std::vector<ChordTypePtr>& types, size_t limit = 3)
{
    juce::StringArray names;
    for (size_t i = 0; i < std::min (limit, types.size()); ++i)
        names.add (types[i]->name);

    return names.joinIntoString (",");
}

juce::String joinInts (const std::vector<int>& values, const char* separator)
{
    juce::StringArray texts;
    for (const auto value : values)
        texts.add (juce::String (value));

    return texts.joinIntoString (separator);
}

class ChordTypeDataTest : public ::testing::Test
{
protected:
    ChordTypeData& table = ChordTypeData::loadBuiltIn();

    ChordTypePtr type (const char* name) const { return table.getChordTypeByName (name); }

    // A failed lookup returns null, which becomes "none" so that hits and misses can stand in the
    // same table of cases.
    juce::String typeFor (std::vector<int> intervals) const
    {
        const auto found = table.getChordTypeForIntervals (intervals);
        return found != nullptr ? found->name : "none";
    }
};

TEST_F (ChordTypeDataTest, BuiltInTableHasTheAuthoredRows)
{
    ASSERT_EQ (table.getNumChordTypes(), 255);

    // Names, formulas, optional positions and identities of every row, in order. The identities are stored
    // in saved sessions and the guitar-position table, so this must never change.
    juce::String rows;
    // Each field that must stay fixed goes into the text, with the index first, so a reordered row
    // changes the digest just as an edited one does.
    for (const auto& t : table.getChordTypes())
        rows << t->index << "|" << t->name << "|" << t->formula.joinIntoString (" ") << "|"
             << joinInts (t->optionalPositions, " ") << "|" << t->uuid.toDashedString() << "\n";

    // The digest reports that something changed but not where. The checks below it name a few rows
    // directly, which helps to tell a moved row from an altered one.
    EXPECT_EQ (juce::SHA256 (rows.toUTF8()).toHexString(),
               "5629b3a440638bb3b6c21311cd7183650f8ae58d0140592da86cd4873c8c0d8a");

    EXPECT_EQ (type ("maj")->uuid.toDashedString(), "0e11ef88-c67d-4285-9b2b-b8b232386842");
    EXPECT_EQ (type ("maj7")->formula.joinIntoString (" "), "1 3 5 7");
    // Positions count from 0 into the formula, so 4 and 5 are its fifth and sixth degrees.
    EXPECT_EQ (type ("maj13")->optionalPositions, (std::vector<int> {4, 5}));
    EXPECT_EQ (table.getChordTypeByIndex (254)->name, "6(sus2) b5 b9 11");
    EXPECT_EQ (table.getChordTypeByIndex (227)->name, "5");
}

// Walks every built-in row and compares the stored notation and minor flag with values worked out
// again from the name and formula.
TEST_F (ChordTypeDataTest, EveryRowFollowsTheNotationAndMinorRules)
{
    std::map<int, int> rowsByFormulaSize;
    std::set<juce::String> names;
    std::set<juce::Uuid> uuids;
    int withOptional = 0, minor = 0;

    for (int index = 0; index < table.getNumChordTypes(); ++index)
    {
        const auto& t = *table.getChordTypes()[(size_t) index];
        SCOPED_TRACE (t.name);

        // The index equals the position here because no built-in row is skipped in loading; a
        // table with rejected rows has gaps.
        EXPECT_EQ (t.index, index);
        EXPECT_EQ (t.formula[0], "1");
        EXPECT_FALSE (t.isUnknown);
        EXPECT_FALSE (t.uuid.isNull());
        // Inserting into a set reports false for a value already present, so this catches a
        // repeated name, and the next line a repeated identity.
        EXPECT_TRUE (names.insert (t.name).second);
        EXPECT_TRUE (uuids.insert (t.uuid).second);
        EXPECT_EQ (table.getChordTypeByName (t.name).get(), &t);
        EXPECT_EQ (t.intervals, ChordTypeData::getSemitonesForFormula (t.formula));

        // An unknown degree converts silently to 0 semitones, the same as the root, so a misspelt
        // one would pass the interval check above. Only membership in the degree table exposes it.
        for (const auto& degree : t.formula)
            EXPECT_TRUE (semitonesByDegree.contains (degree)) << degree;

        // Superscript: each word-initial maj, min, dim, aug abbreviated.
        juce::StringArray words;
        words.addTokens (t.name, " ", {});
        // Only the start of a word is abbreviated, and each long form has three letters, hence the
        // fixed cut: "min maj7" becomes "m M7" and "dim13(b9)" becomes "o13(b9)".
        for (auto& word : words)
            for (const auto& [longForm, shortForm] : {std::pair {"maj", "M"}, {"min", "m"}, {"dim", "o"}, {"aug", "+"}})
                if (word.startsWith (longForm))
                    word = shortForm + word.substring (3);

        EXPECT_EQ (t.superscript, words.joinIntoString (" "));
        EXPECT_EQ (t.isMinor, t.formula.contains ("b3"));

        ++rowsByFormulaSize[t.formula.size()];
        withOptional += t.optionalPositions.empty() ? 0 : 1;
        minor += t.isMinor ? 1 : 0;
    }

    // The counts add up to the whole table: 3 + 16 + 42 + 60 + 54 + 79 + 1 = 255. A row added or a
    // formula lengthened shows up here as well as in the digest.
    EXPECT_EQ (rowsByFormulaSize, (std::map<int, int> {{2, 3}, {3, 16}, {4, 42}, {5, 60}, {6, 54}, {7, 79}, {8, 1}}));
    EXPECT_EQ (withOptional, 29);
    EXPECT_EQ (minor, 82);
    EXPECT_EQ (type ("min maj7")->superscript, "m M7");
    EXPECT_EQ (type ("dim13(b9)")->superscript, "o13(b9)");
}

// One type answers to several interval sets. Optional degrees may be left out, and degrees above
// the octave may also appear 12 semitones lower, with the set sorted again afterwards.
TEST_F (ChordTypeDataTest, IntervalSetsCoverOptionalAndFoldedDegrees)
{
    const auto keysOf = [] (const ChordType& t)
    {
        juce::StringArray keys;
        for (const auto& set : t.intervalSets)
            keys.add (joinIntervals (set));
        return keys.joinIntoString (" ");
    };

    EXPECT_EQ (keysOf (*type ("maj7")), "0-4-7-11 0-4-11");
    EXPECT_EQ (keysOf (*type ("maj add 13")), "0-4-7-21 0-4-7-9");
    // The ninth can be kept at 14, dropped or folded to 2, and the eleventh kept at 17 or folded
    // to 5, which makes 3 times 2, or six sets. The full form comes first.
    EXPECT_EQ (keysOf (*type ("min11")),
               "0-3-7-10-14-17 0-3-7-10-17 0-2-3-7-10-17 0-3-5-7-10-14 0-3-5-7-10 0-2-3-5-7-10");

    size_t pairs = 0;
    std::set<juce::String> keys;
    for (const auto& t : table.getChordTypes())
        for (const auto& set : t->intervalSets)
        {
            ++pairs;
            keys.insert (joinIntervals (set));
        }

    // 1166 sets give only 1136 different keys, so 30 of them repeat a key that is already there.
    // The lookup therefore has to settle which type owns such a key.
    EXPECT_EQ (pairs, 1166u);
    EXPECT_EQ (keys.size(), 1136u);
}

// The list has to match a stored set exactly: ascending, starting at 0, with nothing added. 0 4 7
// 2 finds nothing although the same notes in order, 0 2 4 7, are "maj add 9", and 4 7 fails for
// want of the root. A missing fifth is accepted only where a type allows it, as in 0 4 10 for "7".
TEST_F (ChordTypeDataTest, IntervalLookupIsExact)
{
    struct Case
    {
        std::vector<int> intervals;
        const char* expected;
    };

    const Case cases[] {
        {{0, 4, 7}, "maj"},
        {{0, 4, 11}, "maj7"},
        {{0, 7}, "5"},
        {{0, 4, 7, 9}, "maj add 13"},
        {{0, 2, 4, 7}, "maj add 9"},
        {{0, 4, 7, 14}, "maj add 9"},
        {{0, 3, 6, 9}, "dim7"},
        {{0, 4, 10}, "7"},
        {{0, 5, 7, 10}, "7(sus4)"},
        {{0}, "none"},
        {{0, 4, 7, 2}, "none"},
        {{4, 7}, "none"},
        {{}, "none"},
        {{0, -4, 7}, "none"},
        {{0, 4, 700}, "none"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (joinIntervals (c.intervals));
        EXPECT_EQ (typeFor (c.intervals), c.expected);
    }

    EXPECT_EQ (joinIntervals ({0, 4, 7}), "0-4-7");
    EXPECT_EQ (joinIntervals ({}), "");
}

// Pins the type that wins when several rows produce one key. For 0-4-7-9 both "6" and "maj add
// 13", whose 21 folds to 9, qualify, and the latter is returned. Changing a winner would rename
// chords that users already see.
TEST_F (ChordTypeDataTest, KeysSharedBySeveralTypesHaveFixedOwners)
{
    static constexpr std::pair<const char*, const char*> owners[] {
        {"0-4-7-9", "maj add 13"},   {"0-3-7-9", "min add 13"},      {"0-4-5-7-10", "11"},
        {"0-4-5-7-11", "maj7 11"},   {"0-4-7-9-10", "13"},           {"0-4-7-9-11", "maj13"},
        {"0-3-5-7-10", "min11"},     {"0-3-7-9-10", "min13"},        {"0-2-4-7-9-10", "13"},
        {"0-4-5-7-9-10", "7 11 13"}, {"0-4-5-7-9-11", "maj7 11 13"}, {"0-3-5-7-9-10", "min13"},
    };

    // The keys recognition can ask for (every value below 12) that more than one row produces.
    std::map<juce::String, std::set<int>> producers;
    for (const auto& t : table.getChordTypes())
        for (const auto& set : t->intervalSets)
            if (std::all_of (set.begin(), set.end(), [] (int v) { return v < 12; }))
                producers[joinIntervals (set)].insert (t->index);

    std::set<juce::String> shared;
    for (const auto& [key, indexes] : producers)
        if (indexes.size() > 1)
            shared.insert (key);

    std::set<juce::String> expectedShared;
    for (const auto& [key, owner] : owners)
    {
        SCOPED_TRACE (key);
        expectedShared.insert (key);

        std::vector<int> intervals;
        for (const auto& token : juce::StringArray::fromTokens (key, "-", {}))
            intervals.push_back (token.getIntValue());

        EXPECT_EQ (typeFor (intervals), owner);
        // The owner must itself produce the key, which rules out a lookup that answers with an
        // unrelated type.
        EXPECT_TRUE (producers[key].contains (type (owner)->index));
    }

    // Equality works both ways: a new overlap that is not listed fails, and so does a listed key
    // that only one row still produces.
    EXPECT_EQ (shared, expectedShared);
}

TEST_F (ChordTypeDataTest, NameLookupIsCaseSensitiveAndKnowsOnlyTableRows)
{
    EXPECT_EQ (type ("maj")->index, 0);

    // The name has to match to the letter; even a trailing space is not trimmed. "Rest" and "?"
    // name types outside the rows, and the rest type is reached through its own getter.
    for (const auto* missing : {"Maj", "Rest", "?", "", "maj "})
        EXPECT_EQ (type (missing), nullptr) << missing;

    const auto rest = table.getRestChordType();
    ASSERT_NE (rest, nullptr);
    EXPECT_EQ (rest->name, "Rest");
    EXPECT_TRUE (rest->formula.isEmpty());
    EXPECT_TRUE (rest->intervals.empty());
    EXPECT_EQ (rest->index, ChordType::derivedIndex);
}

// Letter case separates the short forms, "m7" for minor and "M7" for major, so each search leaves
// the other out entirely. Full names are matched without regard to case.
TEST_F (ChordTypeDataTest, SearchRatesExactMatchesFirst)
{
    const auto m7 = table.searchChordTypes ("m7");
    ASSERT_FALSE (m7.empty());
    EXPECT_EQ (m7.front()->name, "min7");

    const auto position = [] (const std::vector<ChordTypePtr>& found, const char* name)
    {
        const auto it =
            std::find_if (found.begin(), found.end(), [name] (const ChordTypePtr& t) { return t->name == name; });
        return it == found.end() ? -1 : (int) (it - found.begin());
    };

    // Above 0 means found, but behind the exact match; -1 means not found at all.
    EXPECT_GT (position (m7, "min7(b5)"), 0);
    EXPECT_EQ (position (m7, "maj7"), -1);

    const auto upperM7 = table.searchChordTypes ("M7");
    ASSERT_FALSE (upperM7.empty());
    EXPECT_EQ (upperM7.front()->name, "maj7");
    EXPECT_EQ (position (upperM7, "min7"), -1);

    // Surrounding spaces and brackets do not count. The limit of 100 compares far more of the
    // order than the default three names would.
    EXPECT_EQ (namesOf (table.searchChordTypes ("  (m7) "), 100), namesOf (m7, 100));
    EXPECT_EQ (table.searchChordTypes ("MIN7").front()->name, "min7"); // names match in any case
    // Nothing remains once brackets and spaces are removed, and an empty search gives no rows
    // instead of all of them.
    EXPECT_TRUE (table.searchChordTypes (" () ").empty());
    EXPECT_TRUE (table.searchChordTypes ("xyz").empty());
}

TEST_F (ChordTypeDataTest, ParseChordQuerySplitsRootAndType)
{
    struct Case
    {
        const char* text;
        const char* rootName;
        const char* firstType; // "" when no types
    };

    // A leading letter is a root only if the rest makes sense: "dim7" would leave "im7" after D,
    // so it is read whole as a type. "Gx" fits neither way and loses its root too, while "Bb"
    // alone is a root without types. Roots typed in lower case come back capitalised.
    static constexpr Case cases[] {
        {"C#m7", "C#", "min7"}, {"Cmaj7", "C", "maj7"}, {"sus4", "", "sus4"}, {"Bb", "Bb", ""}, {"Gx", "", ""},
        {"bbm7", "Bb", "min7"}, {"C m7", "C", "min7"},  {"dim7", "", "dim7"}, {"  ", "", ""},   {"", "", ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.text);
        const auto query = table.parseChordQuery (c.text);
        EXPECT_EQ (query.rootName, c.rootName);
        EXPECT_EQ (query.types.empty() ? juce::String() : query.types.front()->name, c.firstType);
    }
}

TEST_F (ChordTypeDataTest, DegreeConversions)
{
    EXPECT_EQ (ChordTypeData::getSemitonesForDegree ("#11"), 18);
    EXPECT_EQ (ChordTypeData::getSemitonesForDegree ("x"), 0);
    // The unknown "q" yields 0 and still takes its place, so the result has one value per degree.
    EXPECT_EQ (ChordTypeData::getSemitonesForFormula ({"1", "b3", "q", "13"}), (std::vector<int> {0, 3, 0, 21}));
    // Nine semitones are named "6" and never "13", so converting a degree to semitones and back
    // may not return the same name. Twelve is not folded to the root and gives an empty string.
    EXPECT_EQ (ChordTypeData::getDegreeForSemitones (9), "6");
    EXPECT_EQ (ChordTypeData::getDegreeForSemitones (12), "");
}

TEST (ChordType, DerivedFormulaFromNotes)
{
    struct Case
    {
        std::vector<int> midiNotes;
        int root;
        const char* formula;
    };

    // Degrees are measured from the given root, not from the lowest note, and sorted. Above E,
    // pitch class 4, the notes 60 64 67 are 8, 0 and 3 semitones away, giving 1 b3 #5. Octave
    // doublings collapse, so 48 60 72 is just 1.
    const Case cases[] {
        {{60, 64, 67}, 0, "1 3 5"}, {{60, 64, 67}, 4, "1 b3 #5"},   {{60, 61}, 0, "1 b9"}, {{62, 72}, 2, "1 b7"},
        {{48, 60, 72}, 0, "1"},     {{67, 60, 64, 55}, 7, "1 4 6"}, {{60, 71}, 11, "1 "},  {{}, 0, ""},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (joinInts (c.midiNotes, " ") + " above " + juce::String (c.root));
        EXPECT_EQ (ChordType::deriveFormula (c.midiNotes, c.root).joinIntoString (" "), c.formula);
    }

    // A derived type has no row behind it: its identity is null and it has no interval sets, so it
    // cannot be found by lookup. The minor flag still follows from the notes, here from the 3 in 0
    // 3 7.
    const ChordType derived ("?", {60, 63, 67}, 0);
    EXPECT_TRUE (derived.isUnknown);
    EXPECT_TRUE (derived.isMinor);
    EXPECT_EQ (derived.index, 999);
    EXPECT_EQ (derived.superscript, "*");
    EXPECT_TRUE (derived.uuid.isNull());
    EXPECT_TRUE (derived.intervalSets.empty());
    EXPECT_EQ (derived.intervals, (std::vector<int> {0, 3, 7}));
    EXPECT_TRUE (derived.hasInterval (3));
    EXPECT_FALSE (derived.hasInterval (4));

    // Being derived does not by itself make a type unknown; this one, named "x", is not.
    const ChordType major ("x", {60, 64, 67}, 0);
    EXPECT_FALSE (major.isMinor);
    EXPECT_FALSE (major.isUnknown);
}

TEST_F (ChordTypeDataTest, SecondLoadChangesNothing)
{
    const auto before = type ("maj7");

    // The row is complete, with name, formula and a valid identity, so it can only be missing
    // afterwards because the load was ignored. The shared table depends on this, as other tests
    // use it in the same process.
    table.loadFromStream (streamOf (R"({"X": {"name": "X", "formula": ["1", "3"], "optional": [],
        "notation": {"isMinor": false, "superscript": "X"}, "uuid": "11111111-2222-3333-4444-555555555555"}})"));

    EXPECT_EQ (&ChordTypeData::loadBuiltIn(), &table);
    EXPECT_EQ (table.getNumChordTypes(), 255);
    // Compares pointers, so it would also notice rows rebuilt with equal contents, which would
    // strand types held elsewhere.
    EXPECT_EQ (type ("maj7"), before);
    EXPECT_EQ (type ("X"), nullptr);
}

// A row is dropped if its name, formula array or identity is missing or unusable, and an all-zero
// identity counts as unusable. The other rows load normally.
TEST (ChordTypeData, MalformedRowsAreSkippedAndKeepTheirIndex)
{
    ChordTypeData local;
    local.loadFromStream (streamOf (R"({
        "maj": {"name": "maj", "formula": ["1", "3", "5"], "optional": [],
                "notation": {"isMinor": false, "subscript": "", "superscript": "M"},
                "uuid": "0e11ef88-c67d-4285-9b2b-b8b232386842"},
        "no uuid": {"name": "no uuid", "formula": ["1", "4", "5"]},
        "bad uuid": {"name": "bad uuid", "formula": ["1", "4", "5"], "uuid": "0e11ef88-zzzz"},
        "null uuid": {"name": "null uuid", "formula": ["1", "4", "5"], "uuid": "00000000-0000-0000-0000-000000000000"},
        "not an object": 5,
        "bad formula": {"name": "bad formula", "formula": "1 3 5", "uuid": "cf9ed2eb-351c-561b-9ae3-23f3a9c964e9"},
        "no name": {"formula": ["1", "2", "5"], "uuid": "8bd0e3a8-3b18-5a8f-a81d-5e4b7e2c9fb1"},
        "min": {"name": "min", "formula": ["1", "b3", "5"], "optional": [7, "x", -1, 2],
                "notation": {"isMinor": true, "superscript": "m"},
                "uuid": "2c1b6a63-e8bc-5cb0-8dc4-6f2f1d2f8d13"}
    })"));

    ASSERT_EQ (local.getNumChordTypes(), 2);
    EXPECT_EQ (local.getChordTypeByName ("maj")->index, 0);
    // The index is the position in the document, counting the six rejected rows between "maj" at 0
    // and "min" at 7. A bad row thus never shifts the index of those after it, and lookup by index
    // is not a position in the list of two.
    EXPECT_EQ (local.getChordTypeByName ("min")->index, 7);
    // The formula has three degrees, so only whole positions 0 to 2 are valid; 7, -1 and the text
    // "x" are discarded without rejecting the row.
    EXPECT_EQ (local.getChordTypeByName ("min")->optionalPositions, (std::vector<int> {2}));
    EXPECT_EQ (local.getChordTypeByIndex (7)->name, "min");
    EXPECT_EQ (local.getChordTypeByName ("no uuid"), nullptr);
    EXPECT_EQ (local.getChordTypeForIntervals ({0, 3, 7})->name, "min");
    // Position 2 is the fifth, and as it is optional, the root and minor third alone are enough.
    EXPECT_EQ (local.getChordTypeForIntervals ({0, 3})->name, "min");
    // The rejected rows with formula 1 4 5 would have produced exactly this key, so null shows
    // that they left nothing in the interval lookup.
    EXPECT_EQ (local.getChordTypeForIntervals ({0, 5, 7}), nullptr);
    EXPECT_NE (local.getRestChordType(), nullptr);
}

TEST (ChordTypeData, DocumentThatIsNotAnObjectLeavesTheTableEmpty)
{
    for (const auto* json : {"[]", "not json", ""})
    {
        ChordTypeData local;
        local.loadFromStream (streamOf (json));
        // The table counts as loaded even though nothing could be read, and every lookup then
        // answers with null or an empty list. The rest type exists regardless, since it does not
        // come from the document.
        EXPECT_TRUE (local.isLoaded());
        EXPECT_EQ (local.getNumChordTypes(), 0) << json;
        EXPECT_EQ (local.getChordTypeForIntervals ({0, 4, 7}), nullptr);
        EXPECT_TRUE (local.searchChordTypes ("m7").empty());
        EXPECT_NE (local.getRestChordType(), nullptr);
    }
}

} // namespace
} // namespace Quorel::Core::MusicTheory
