/*
 * Checks the scale library as a whole: how a table becomes types and scales, how they are looked
 * up and searched, and how notes move between scales. Loading places each valid type on twelve
 * roots, and lookups by name, id or family then return the stored objects. Most tests share the
 * built-in library read-only, while those on malformed input load small tables of their own. The
 * search tests also fix the order of results, which depends on the filters and the text.
 */
#include "theory/scales/ScalesData.h"
#include "theory/core/NotesData.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

namespace MT = Quorel::Core::MusicTheory;

namespace
{
const MT::ScalesData& library() { return MT::ScalesData::loadBuiltIn(); }

MT::ScalesData::ScalePtr scaleNamed (const juce::String& name)
{
    auto scale = library().getScaleByName (name);
    EXPECT_NE (scale, nullptr) << name;
    return scale;
}

// The count is capped by the number of results, so a short list shows up as a text difference and
// not as an access past the end.
juce::String namesOf (const std::vector<MT::ScalesData::ScalePtr>& scales, size_t count)
{
    juce::StringArray names;
    for (size_t i = 0; i < std::min (count, scales.size()); ++i)
        names.add (scales[i]->getName());
    return names.joinIntoString (" | ");
}

// The last stream argument makes JUCE copy the bytes, so the stream does not depend on the text
// passed in. The length is given in bytes because characters outside ASCII take more than one in
// UTF-8.
std::unique_ptr<MT::ScalesData> loadTable (const juce::String& json)
{
    auto data = std::make_unique<MT::ScalesData>();
    data->loadScales (new juce::MemoryInputStream (json.toRawUTF8(), json.getNumBytesAsUTF8(), true));
    return data;
}
} // namespace

// The counts follow from the table: 77 types on 12 roots make 924 scales, each with its own id.
TEST (ScalesDataTest, LibraryHoldsEveryTypeOnEveryRoot)
{
    const auto& data = library();
    EXPECT_EQ (data.getTypes().size(), 77u);
    EXPECT_EQ (data.getScales().size(), 924u);
    EXPECT_EQ (data.getFamilyNames().size(), 15u);
    EXPECT_EQ (data.getStyles().size(), 56u);

    for (const auto* style : {"Eastern European", "Film Noir", "Middle Eastern", "World Music"})
        EXPECT_EQ (data.getStyles().count (style), 1u) << style;

    // Root-major order: the first block is on C in table order, the last scale is the whole tone on B.
    EXPECT_EQ (data.getScales().front()->getName(), "C Major scale");
    // Each root fills a block of 77, so index 77 is the first type on the second root.
    EXPECT_EQ (data.getScales()[77]->getName(), "C#/Db Major scale");
    EXPECT_EQ (data.getScales().back()->getName(), "B Whole Tone");

    std::set<MT::ScaleId> ids;
    std::set<juce::String> names;
    for (const auto& scale : data.getScales())
    {
        ids.insert (scale->getScaleId());
        names.insert (scale->getName());
        // Black-key scales answer to three names. Seven natural roots give 7 * 77 = 539 names and
        // five others 5 * 77 * 3 = 1155, together 1694. A smaller set would mean that two scales
        // share a name.
        if (scale->getRootNote()->isAccidental)
        {
            names.insert (scale->getNameWithFlats());
            names.insert (scale->getNameWithSharps());
        }
        // Looking a scale up by its own id or name has to return the very same object.
        EXPECT_EQ (data.getScale (scale->getScaleId()), scale);
        EXPECT_EQ (data.getScaleByName (scale->getName()), scale);
    }
    EXPECT_EQ (ids.size(), 924u);
    EXPECT_EQ (names.size(), 1694u);
}

TEST (ScalesDataTest, EveryTypeHasRisingIntervalsFromTheRootAndDistinctIdentity)
{
    std::set<juce::Uuid> uuids;
    for (const auto& type : library().getTypes())
    {
        SCOPED_TRACE (type->getName());
        const auto& intervals = type->getIntervals();
        // The first and last intervals are read below, which needs at least one entry.
        ASSERT_FALSE (intervals.empty());
        EXPECT_EQ (intervals.front(), 0);
        EXPECT_TRUE (std::is_sorted (intervals.begin(), intervals.end(), std::less_equal<>()));
        EXPECT_EQ (std::adjacent_find (intervals.begin(), intervals.end()), intervals.end());
        // Intervals stay below an octave, so adding them to a root visits each pitch class at most
        // once.
        EXPECT_LT (intervals.back(), 12);
        EXPECT_FALSE (type->getUuid().isNull());
        uuids.insert (type->getUuid());
        EXPECT_EQ (library().getScaleTypeByUuid (type->getUuid()), type);
    }
    EXPECT_EQ (uuids.size(), 77u);
}

// The combined root and either single spelling lead to one shared scale. The match is exact,
// including case, and B# is not accepted as another name for C.
TEST (ScalesDataTest, NameLookupsFollowTheRootSpellings)
{
    const auto plain = scaleNamed ("C#/Db Dorian mode");
    EXPECT_EQ (library().getScaleByName ("C# Dorian mode"), plain);
    EXPECT_EQ (library().getScaleByName ("Db Dorian mode"), plain);

    // The table's member key "Natural Minor scale" is not the type's name.
    EXPECT_EQ (library().getScaleByName ("C Natural Minor scale"), nullptr);
    EXPECT_NE (library().getScaleByName ("C Minor scale"), nullptr);
    EXPECT_EQ (library().getScaleByName ("c Minor scale"), nullptr);
    EXPECT_EQ (library().getScaleByName ("B# Minor scale"), nullptr);
}

// The modes are keyed by degree number, not by position, so gaps are allowed: at (3) is the third
// degree although it comes second in the list. Family keys are matched exactly, and an unknown one
// gives an empty result.
TEST (ScalesDataTest, FamiliesAreLookedUpInLowerCase)
{
    const auto ryo = library().getModesOfParentScale ("ryo");
    std::vector<int> degrees;
    for (const auto& [degree, type] : ryo)
        degrees.push_back (degree);
    EXPECT_EQ (degrees, (std::vector<int> {1, 3, 4}));
    EXPECT_EQ (ryo.at (3)->getName(), "Minyo Scale");

    EXPECT_TRUE (library().getModesOfParentScale ("RYO").empty());
    EXPECT_EQ (library().getModesOfParentScale ("major").size(), 7u);
    EXPECT_EQ (library().getParentScaleNames().count ("persian scale"), 1u);
    EXPECT_EQ (library().getTypesByFamily().at ("major pentatonic").size(), 5u);
}

// For ids from saved data, findScale answers null when nothing matches, whereas getScale throws.
// Use the latter only for ids known to be in the library.
TEST (ScalesDataTest, StoredIdsThatTheLibraryLacksAreFoundSafely)
{
    const auto major = scaleNamed ("C Major scale");
    // A default juce::Uuid is a new random id, so this pairs a real root with an unknown type.
    // Matching the root alone must not be enough.
    const MT::ScaleId foreign {major->getScaleId().rootNoteUuid, juce::Uuid()};

    EXPECT_EQ (library().findScale (major->getScaleId()), major);
    EXPECT_EQ (library().findScale (foreign), nullptr);
    EXPECT_EQ (library().findScale ({}), nullptr);
    EXPECT_THROW (library().getScale (foreign), std::out_of_range);
}

// The root is compared first and the type only breaks ties, so the low root sorts first even with
// the high type. An id is not less than itself, which ordered containers need.
TEST (ScalesDataTest, ScaleIdsOrderByRootThenType)
{
    const juce::Uuid low ("00000000000000000000000000000001");
    const juce::Uuid high ("ff000000000000000000000000000000");
    EXPECT_TRUE ((MT::ScaleId {low, high} < MT::ScaleId {high, low}));
    EXPECT_TRUE ((MT::ScaleId {low, low} < MT::ScaleId {low, high}));
    EXPECT_FALSE ((MT::ScaleId {low, high} < MT::ScaleId {low, high}));
    EXPECT_EQ ((MT::ScaleId {low, high}), (MT::ScaleId {low, high}));
    EXPECT_NE ((MT::ScaleId {low, high}), (MT::ScaleId {high, low}));
}

// Bad rows are skipped one by one instead of failing the load, and a table that is not an object
// still counts as loaded, just empty.
TEST (ScalesDataTest, TablesThatAreNotObjectsOrHaveBadRowsLoadWhatIsValid)
{
    const auto notAnObject = loadTable ("[1, 2, 3]");
    EXPECT_TRUE (notAnObject->isLoaded());
    EXPECT_TRUE (notAnObject->getTypes().empty());
    EXPECT_TRUE (notAnObject->getScales().empty());

    const auto mixed = loadTable (R"({
        "bad": 5,
        "no uuid": { "name": "X", "formula": ["1"], "parent scale": "X", "degree": 1, "style": "" },
        "good": { "parent scale": "TEST", "degree": 1, "name": "Test scale", "modDisplayName": "Test",
                  "formula": ["1", "3", "5"], "priority": 10, "alt names": [], "style": "A,  B ",
                  "uuid": "11111111-2222-4333-8444-555555555555" } })");
    ASSERT_EQ (mixed->getTypes().size(), 1u);
    // The index is the row's place in the table and counts rejected rows: two come before this
    // one, so it is 2 although only one type was kept.
    EXPECT_EQ (mixed->getTypes().front()->getIndex(), 2);
    EXPECT_EQ (mixed->getScales().size(), 12u);
    // Styles are split at commas. Blanks before an entry are dropped, but a trailing one stays
    // part of it, hence "B ".
    EXPECT_EQ (mixed->getStyles(), (std::set<juce::String> {"A", "B "}));
    EXPECT_NE (mixed->getScaleByName ("Eb Test scale"), nullptr);
}

// The arguments are root, type and search text, and an empty one sets no limit. A root that does
// not exist gives no results; it is not treated as an empty filter.
TEST (ScalesDataTest, FindScalesFiltersByRootAndType)
{
    const auto onDb = library().findScales ("Db", {}, {});
    ASSERT_EQ (onDb.size(), 77u);
    // The minor scale is moved up behind the major one because this root's block is first in the
    // result.
    EXPECT_EQ (namesOf (onDb, 3), "C#/Db Major scale | C#/Db Minor scale | C#/Db Dorian mode");

    const auto dorians = library().findScales ({}, "Dorian mode", {});
    EXPECT_EQ (dorians.size(), 12u);
    EXPECT_TRUE (library().findScales ("H", {}, {}).empty());

    const auto all = library().findScales ({}, {}, {});
    ASSERT_EQ (all.size(), 924u);
    // Only the first root's block changes: its minor scale moves up to second place.
    EXPECT_EQ (namesOf (all, 3), "C Major scale | C Minor scale | C Dorian mode");
    EXPECT_EQ (all[77]->getName(), "C#/Db Major scale");
    // In later blocks the minor scale keeps its table position, the sixth: 77 + 5 = 82.
    EXPECT_EQ (all[82]->getName(), "C#/Db Minor scale");
}

// The search text ignores case and matches parts of names or styles, unlike the exact lookup by
// name. "jazz" therefore finds both "Jazz" and "Jazzy".
TEST (ScalesDataTest, FindScalesMatchesNamesAndStyleWords)
{
    const auto dorian = library().findScales ({}, {}, "dorian");
    EXPECT_FALSE (dorian.empty());
    for (const auto& scale : dorian)
        EXPECT_TRUE (scale->getName().containsIgnoreCase ("dorian")) << scale->getName();
    // Dorian mode, Dorian b5, Ukrainian Dorian, Dorian b2 on twelve roots.
    EXPECT_EQ (dorian.size(), 48u);

    const auto jazz = library().findScales ({}, {}, "jazz");
    std::set<juce::String> jazzTypes;
    for (const auto& scale : jazz)
        jazzTypes.insert (scale->getScaleType()->getName());
    EXPECT_EQ (jazzTypes.count ("Dorian mode"), 1u);           // "Jazzy"
    EXPECT_EQ (jazzTypes.count ("Half Diminished scale"), 1u); // "Jazz"
    EXPECT_EQ (jazzTypes.count ("Major scale"), 0u);

    // Blanks between root and type may be left out, and either spelling of the root works. Other
    // scales may match too, so the test only asks that this one is among them.
    for (const auto* search : {"c#major", "dbmajor", "C#Major scale", "db major"})
    {
        SCOPED_TRACE (search);
        const auto found = library().findScales ({}, {}, search);
        EXPECT_NE (std::find (found.begin(), found.end(), scaleNamed ("C#/Db Major scale")), found.end());
    }
}

// The roots C and C#/Db give 2 * 77 = 154 scales. The other 150 come from ten roots, which is 15
// types on each whose styles match.
TEST (ScalesDataTest, FindScalesByNoteNameMatchesRootsAndStyles)
{
    const auto found = library().findScales ({}, {}, "C");
    EXPECT_EQ (found.size(), 304u);
    EXPECT_EQ (namesOf (found, 2), "C Major scale | C Minor scale");

    // Scales on C#/Db are found through their sharp spelling; others only through a style such as "Complex".
    EXPECT_NE (std::find (found.begin(), found.end(), scaleNamed ("C#/Db Major scale")), found.end());
    EXPECT_NE (std::find (found.begin(), found.end(), scaleNamed ("E Locrian mode")), found.end());
    EXPECT_EQ (std::find (found.begin(), found.end(), scaleNamed ("E Major scale")), found.end());
}

// The text begins with a letter that is also a note name, so scales on B lead the list even though
// the word is meant as a style. Within each group the priority falls, and equal priorities are
// ordered by descending name.
TEST (ScalesDataTest, SearchesStartingWithBListScalesOnBFirstThenByPriority)
{
    const auto found = library().findScales ({}, {}, "Bright");
    ASSERT_FALSE (found.empty());

    // Turns true at the first scale on another root and stays so; a later scale on B would then
    // break the grouping.
    bool leftB = false;
    for (size_t i = 0; i < found.size(); ++i)
    {
        const auto onB = found[i]->getRootNote()->name.startsWithIgnoreCase ("b");
        EXPECT_FALSE (onB && leftB) << "scale on B after others at " << i;
        leftB = leftB || !onB;

        // Neighbours are compared only within the same group, because priority may rise again
        // where the scales on B end.
        if (i > 0 && onB == found[i - 1]->getRootNote()->name.startsWithIgnoreCase ("b"))
        {
            const auto previousPriority = found[i - 1]->getScaleType()->getPriority();
            const auto priority = found[i]->getScaleType()->getPriority();
            EXPECT_GE (previousPriority, priority);
            if (previousPriority == priority)
            {
                EXPECT_GT (found[i - 1]->getName(), found[i]->getName());
            }
        }
    }
    EXPECT_EQ (found.front()->getName(), "B Major scale");
}

// A note is read as a degree of the source scale and replaced by the same degree of the target,
// keeping its octave. Degrees the target lacks are dropped, so the result can be shorter than the
// input.
TEST (ScalesDataTest, TransposeNotesMapsDegreesBetweenScales)
{
    struct Case
    {
        const char* from;
        const char* to;
        std::vector<int> notes;
        bool keepNear;
        std::vector<int> expected;
    };
    // From C to B the roots are 11 semitones apart, so 60 becomes 71; with keepNear the shift is
    // one down, to 59. In the row with repeats, 64 is the major third and becomes 63, while 63 has
    // no degree in C major and keeps its distance, so both end at 63.
    const Case cases[] {
        // The major third takes the minor scale's third.
        {"C Major scale", "C Minor scale", {60, 64, 67}, false, {60, 63, 67}},
        {"C Major scale", "B Major scale", {60, 64, 67}, false, {71, 75, 78}},
        {"C Major scale", "B Major scale", {60, 64, 67}, true, {59, 63, 66}},
        {"B Major scale", "C Major scale", {59, 63, 66}, true, {60, 64, 67}},
        // F is degree IV, which the pentatonic lacks.
        {"C Major scale", "C Major Pentatonic scale", {60, 65, 67}, false, {60, 67}},
        // Repeats collapse and the result is sorted.
        {"C Major scale", "C Minor scale", {67, 64, 63}, false, {63, 67}},
        // Five below the root has a negative remainder and no numeral: it keeps its distance.
        {"D Major scale", "D Minor scale", {-3, 6}, false, {-3, 5}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.from) + " -> " + c.to);
        EXPECT_EQ (library().transposeNotesToScale (c.notes, *scaleNamed (c.from), *scaleNamed (c.to), c.keepNear),
                   c.expected);
    }
}

// The result pairs the octave with a degree of 1 to 7, and the octave is rounded downwards. C++
// division would give 0 for -1 / 12, but -1 belongs to octave -1 with 11 semitones left, degree 7.
// Likewise -13 is two octaves down plus 11. The tritone, 6, counts as a fifth.
TEST (ScalesDataTest, DegreeOfIntervalCountsOctavesDownwardsToo)
{
    struct Case
    {
        int semitones;
        int octave;
        int degree;
    };
    static constexpr Case cases[] {{0, 0, 1},    {6, 0, 5},    {13, 1, 2}, {-1, -1, 7},
                                   {-12, -1, 1}, {-13, -2, 7}, {23, 1, 7}, {4, 0, 3}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.semitones);
        EXPECT_EQ (MT::ScalesData::getDegreeOfInterval (c.semitones), std::make_pair (c.octave, c.degree));
    }
}

TEST (ScalesDataTest, VoicingNotesAsPitchClassesAndAsScaleDegrees)
{
    const auto& notes = MT::NotesData::loadBuiltIn();
    const auto note = [&] (int pitchClass) { return notes.getNoteByPitchClass (pitchClass); };

    using Notes = std::vector<MT::ScalesData::NotePtr>;
    // The offsets give 2, 6, 9 and 14, and 14 wraps to 2. The last argument says whether such a
    // repeated note is kept or dropped.
    EXPECT_EQ (MT::ScalesData::getVoicingNotes ({0, 4, 7, 12}, 2, 0, false), (Notes {note (2), note (6), note (9)}));
    EXPECT_EQ (MT::ScalesData::getVoicingNotes ({0, 4, 7, 12}, 2, 0, true),
               (Notes {note (2), note (6), note (9), note (2)}));
    // A voicing object carries the same two shifts itself and has to give the same notes.
    EXPECT_EQ (MT::ScalesData::getVoicingNotes (MT::Voicing ({0, 4, 7, 12}, MT::Voicing::songName, 2, 0), false),
               (Notes {note (2), note (6), note (9)}));
    // Transposition and negative offsets wrap into the twelve pitch classes.
    EXPECT_EQ (MT::ScalesData::getVoicingNotes ({-1, 0}, 48, -14, false), (Notes {note (9), note (10)}));

    // Both thirds read as the scale's own third; the fourth of a pentatonic scale is missing.
    const auto minor = scaleNamed ("A Minor scale");
    // The offsets are read as degrees, not as semitones: 4 means the third, which in A minor is C,
    // not C#.
    EXPECT_EQ (MT::ScalesData::getVoicingNotesInScale ({0, 4, 7}, *minor, false),
               (Notes {note (9), note (0), note (4)}));
    // 15 is an octave plus 3, again a third, so C appears twice when repeats are kept.
    EXPECT_EQ (MT::ScalesData::getVoicingNotesInScale ({0, 3, 15}, *minor, true),
               (Notes {note (9), note (0), note (0)}));
    EXPECT_EQ (MT::ScalesData::getVoicingNotesInScale ({0, 5, 7}, *scaleNamed ("C Major Pentatonic scale"), false),
               (Notes {note (0), note (7)}));
}
