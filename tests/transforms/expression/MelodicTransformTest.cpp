#include "tests/transforms/PatternTransformsFixture.h"

#include "theory/scales/ScalesData.h"
#include "transforms/expression/MelodicTransform.h"

namespace Quorel::Core::Sequencer::Testing
{
namespace
{
using Expression::MelodicTransform;

class MelodicTransformTest : public PatternTransformsFixture
{
protected:
    static std::shared_ptr<MusicTheory::Scale> scaleNamed (const char* name)
    {
        return MusicTheory::ScalesData::loadBuiltIn().getScaleByName (name);
    }

    /** A chord of the keys spelled against a scale (none for nullptr). */
    std::shared_ptr<Chord> keep (const std::vector<std::uint8_t>& keys, const char* scale = "C Major scale")
    {
        auto chord = chordOf (keys);
        chord->setScale (scale != nullptr ? scaleNamed (scale) : nullptr);
        chords.push_back (chord);
        return chord;
    }

    /** The keys the phrase plays over the chord. */
    std::vector<int> phraseKeys (const Data::ExpressionSet& set, const std::vector<std::uint8_t>& keys,
                                 const char* scale = "C Major scale", int playMode = 0, int melodyOctave = 0)
    {
        const auto chord = keep (keys, scale);
        auto notes = chordNotes (chord, std::vector<int> (keys.begin(), keys.end()), 0, 3840);
        EXPECT_TRUE (MelodicTransform::renderPhrase (notes, set, chord, playMode, melodyOctave, 1.0));
        return keysOf (notes);
    }

    /** A copy of a fixture set with other voices and one event per voice, a quarter apart. */
    Data::ExpressionSet withVoices (const juce::String& name, std::vector<int32_t> voices) const
    {
        auto set = *pattern (name);
        set.voicePitches = std::move (voices);
        set.events.clear();

        for (int i = 0; i < (int) set.voicePitches.size(); ++i)
            set.events.push_back ({i, i, set.voicePitches[(size_t) i], 90, i * 480, 240.0});

        return set;
    }

    std::vector<std::shared_ptr<Chord>> chords;
};

TEST_F (MelodicTransformTest, APhraseMovesIntoTheScaleOfEachChord)
{
    const auto& rising = *pattern ("Rising Answer");

    // Over C major it plays as written; over A minor its third and sixth turn minor and it sits on A.
    EXPECT_EQ (phraseKeys (rising, {60, 64, 67}), (std::vector<int> {60, 62, 64, 67, 69, 64}));
    EXPECT_EQ (phraseKeys (rising, {57, 60, 64}), (std::vector<int> {57, 59, 60, 64, 65, 60}));

    const auto kind = makeFor<MelodicTransform> ("Rising Answer");
    EXPECT_EQ (kind->getTypeName(), "melodicTransform");
    EXPECT_EQ (kind->getMotionName(), "Phrases");
    const auto chord = keep ({60, 64, 67});
    auto notes = chordNotes (chord, {60, 64, 67}, 0, 3840, {100, 80, 60});
    ASSERT_TRUE (kind->renderPattern (notes));
    EXPECT_EQ (startsOf (notes), (std::vector<double> {0, 480, 960, 1440, 1920, 2880}));
    EXPECT_EQ (lengthsOf (notes), (std::vector<double> {480, 480, 480, 480, 960, 960}));
    // Each event blends with the chord note of its voice: voices 0 and 3 use C, 1 and 4 E, 2 G.
    EXPECT_EQ (velocitiesOf (notes), (std::vector<int> {95, 80, 73, 90, 88, 70}));
}

TEST_F (MelodicTransformTest, InScaleModeThePhraseFollowsTheChordsScaleOrStaysInItsOwn)
{
    const auto& rising = *pattern ("Rising Answer");

    // The scale attached to the chord, anchored at its root in octave 2.
    EXPECT_EQ (phraseKeys (rising, {62, 65, 69}, "D Minor scale", 1), (std::vector<int> {50, 52, 53, 57, 58, 53}));

    // Without a scale the pattern's own scale is kept, anchored at C.
    EXPECT_EQ (phraseKeys (rising, {62, 65, 69}, nullptr, 1), (std::vector<int> {48, 50, 52, 55, 57, 52}));
}

TEST_F (MelodicTransformTest, AMinorPhraseScalePlaysTheMinorVariant)
{
    const auto& lullaby = *pattern ("Lullaby Line");
    EXPECT_EQ (phraseKeys (lullaby, {60, 64, 67}), (std::vector<int> {55, 52, 53, 55}));
    EXPECT_EQ (phraseKeys (lullaby, {57, 60, 64}), (std::vector<int> {57, 52, 48}));
}

TEST_F (MelodicTransformTest, TheTritoneOfTheKeyMovesIntoTheKeyOrLeavesThePhrase)
{
    const auto seventh = withVoices ("Rising Answer", {60, 64, 67, 71});

    // Over G in C major, the F sharp of G major becomes the key's B.
    EXPECT_EQ (phraseKeys (seventh, {67, 71, 74}), (std::vector<int> {67, 71, 74, 83}));

    // A key without a seventh degree has no place for it, and its voice falls silent.
    ASSERT_NE (scaleNamed ("C Major Pentatonic scale"), nullptr);
    EXPECT_EQ (phraseKeys (seventh, {67, 71, 74}, "C Major Pentatonic scale"), (std::vector<int> {67, 71, 74}));

    // A chord on the tritone keeps it.
    EXPECT_EQ (phraseKeys (seventh, {66, 70, 73}), (std::vector<int> {66, 70, 73, 77}));
}

TEST_F (MelodicTransformTest, FewPitchClassesPlayOnlyTheEventsOfTheReferenceVoices)
{
    struct Case
    {
        const char* name;
        const char* pattern;
        std::vector<int32_t> voices;
        std::vector<int> keys;
    };

    const std::vector<Case> cases = {
        // One class: every voice plays, anchored at the chord's octave.
        {"one class", "Rising Answer", {48, 60, 72}, {60, 72, 84}},
        // Two classes, voices 0 and 1 both C: the G voice is left out.
        {"shared reference", "Rising Answer", {60, 72, 79}, {60, 72}},
        // Sequences take the references from the distinct classes instead.
        {"sequence", "Sixteenth Sequence", {60, 72, 79}, {60, 72, 79}},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.name);
        auto set = withVoices (testCase.pattern, testCase.voices);
        set.octave = 0;
        EXPECT_EQ (phraseKeys (set, {60, 64, 67}), testCase.keys);
    }
}

TEST_F (MelodicTransformTest, BassLinesDropAnOctaveFromFUpwards)
{
    const auto& walk = *pattern ("Root Fifth Walk");
    EXPECT_EQ (firstOf (phraseKeys (walk, {48, 52, 55}), 2), (std::vector<int> {48, 55}));
    EXPECT_EQ (firstOf (phraseKeys (walk, {53, 57, 60}, "F Major scale"), 2), (std::vector<int> {41, 48}));
    EXPECT_EQ (firstOf (phraseKeys (walk, {52, 55, 59}, "E Minor scale"), 2), (std::vector<int> {52, 59}));
}

TEST_F (MelodicTransformTest, OneNoteChordsGainAFifthAndRefusalsKeepTheGroup)
{
    // A pattern written in a scale the library lacks renders nothing; the fifth stays added.
    auto unscaled = *pattern ("Rising Answer");
    unscaled.scaleId = {};
    const auto chord = keep ({60});

    for (const auto& [key, keys] : std::vector<std::pair<int, std::vector<int>>> {{120, {120, 127}}, {121, {121}}})
    {
        SCOPED_TRACE (key);
        auto notes = chordNotes (chord, {key}, 0, 3840);
        EXPECT_FALSE (MelodicTransform::renderPhrase (notes, unscaled, chord, 0, 0, 1.0));
        EXPECT_EQ (keysOf (notes), keys);
    }

    auto untimed = *pattern ("Rising Answer");
    untimed.ticksPerQuarter = 0;
    auto notes = chordNotes (chord, {60, 64, 67}, 0, 3840);
    EXPECT_FALSE (MelodicTransform::renderPhrase (notes, untimed, chord, 0, 0, 1.0));
    EXPECT_EQ (keysOf (notes), (std::vector<int> {60, 64, 67}));

    auto voiceless = *pattern ("Rising Answer");
    voiceless.voicePitches.clear();
    EXPECT_FALSE (MelodicTransform::renderPhrase (notes, voiceless, chord, 0, 0, 1.0));
    EXPECT_EQ (keysOf (notes), (std::vector<int> {60, 64, 67}));
}

TEST_F (MelodicTransformTest, KeysPastTheRangeAreDroppedAndEqualNotesPlayOnce)
{
    const auto& rising = *pattern ("Rising Answer");
    EXPECT_EQ (phraseKeys (rising, {60, 64, 67}, "C Major scale", 0, 5), (std::vector<int> {120, 122, 124, 127, 124}));

    auto doubled = withVoices ("Rising Answer", {60, 64, 67});
    doubled.events.push_back (doubled.events.front());
    EXPECT_EQ (phraseKeys (doubled, {60, 64, 67}), (std::vector<int> {60, 64, 67}));
}

TEST_F (MelodicTransformTest, TheCategoryDecidesTheParametersAndHowNotesAreLaidOut)
{
    const auto bass = makeFor<MelodicTransform> ("Root Fifth Walk");
    const auto melody = makeFor<MelodicTransform> ("Lullaby Line");
    const auto idOf = [] (const auto& parameter) { return parameter->getParamData().id; };

    EXPECT_EQ (idOf (bass->getParameters().back()), "phraseMode");
    EXPECT_EQ (idOf (melody->getParameters().back()), "phraseStyle");
    EXPECT_TRUE (melody->extendsToClipEnd());
    EXPECT_FALSE (bass->extendsToClipEnd());

    EXPECT_FALSE (melody->keepsSourceNotes());
    melody->getProperties().set<int> (MelodicTransform::phraseStyleKey, 1, ActionContext::allClear());
    EXPECT_TRUE (melody->keepsSourceNotes());

    // "Chord + Melody" holds each chord note until the phrase plays its key.
    const auto phrase = makeFor<MelodicTransform> ("Rising Answer");
    phrase->getProperties().set<int> (MelodicTransform::phraseStyleKey, 1, ActionContext::allClear());
    const auto chord = keep ({60, 64, 67});
    auto notes = chordNotes (chord, {60, 64, 67}, 0, 3840);
    ASSERT_TRUE (phrase->apply (notes));
    const auto held = std::find_if (notes.begin(), notes.end(),
                                    [] (const TransformedNote& note) { return note.key == 67 && note.start == 0; });
    ASSERT_NE (held, notes.end());
    EXPECT_EQ (held->length, 1440);
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
