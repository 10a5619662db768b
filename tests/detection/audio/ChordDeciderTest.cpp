/*
 * Checks how chroma input becomes a stream of emitted chords, first stage by stage and then as a
 * whole. The static helpers are tested on their own: averaging stored vectors, re-weighting around
 * a root, picking notes, and judging or comparing chords. The fixture tests then feed finished
 * profiles to decide(), where agreeing decisions build up a pending chord that a different chord
 * or a flush sends to the callback. The last test starts one step earlier, with raw frames.
 * Expected results are mostly compared as chord names joined by commas, in order of emission.
 */
#include "detection/audio/ChordDecider.h"
#include "theory/core/ChordsData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <utility>

namespace Quorel::Core::Analysis
{
namespace
{
using ChordPtr = ChordDecider::ChordPtr;
using Profile = ChordDecider::Profile;

// Pitch classes count semitones from C. The two classes without a constant appear below as plain
// numbers: 3 (E flat) and 6 (the tritone above C).
constexpr int C = 0, D = 2, E = 4, F = 5, G = 7, A = 9, Bb = 10, B = 11;

/** A profile with the given strengths (pitch class, strength), every other class at rest, strongest first. */
Profile profile (std::initializer_list<std::pair<int, float>> strengths)
{
    Profile result {};
    // Each entry has to carry its own pitch class, because after sorting the index is a rank and
    // no longer identifies the note.
    for (int pc = 0; pc < 12; ++pc)
        result[(size_t) pc] = {pc, 0.0f};

    // Indexing by pitch class works only here, before the sort. A class listed twice keeps the
    // last strength given.
    for (const auto& [pc, strength] : strengths)
        result[(size_t) pc].strength = strength;

    ChordDecider::sortByStrength (result);
    return result;
}

/** A triad or larger chord as a treble profile: the chord tones at 1, 0.9, 0.8 and 0.7, the rest silent. */
Profile chordTones (std::initializer_list<int> pitchClasses)
{
    Profile result {};
    for (int pc = 0; pc < 12; ++pc)
        result[(size_t) pc] = {pc, 0.0f};

    // The order of the list sets the ranking: {A, C, E} gives A 1.0, C 0.9 and E 0.8, so the tone
    // named first is the strongest.
    auto strength = 1.0f;
    for (const auto pc : pitchClasses)
    {
        result[(size_t) pc].strength = strength;
        strength -= 0.1f;
    }

    ChordDecider::sortByStrength (result);
    return result;
}

Profile bassNote (int pitchClass) { return profile ({{pitchClass, 1.0f}}); }

// All twelve strengths are zero, so this also serves as the flat treble profile in DecisionsCases.
const Profile noBass = profile ({});

// Null gets a printable name, so a missing chord shows up as a failed comparison instead of a null
// dereference.
juce::String nameOf (const ChordPtr& chord) { return chord != nullptr ? chord->getName (false) : "none"; }

// An empty list gives an empty string, which is how DecisionsCases states that nothing was
// emitted.
juce::String namesOf (const std::vector<ChordPtr>& chords)
{
    juce::StringArray names;
    for (const auto& chord : chords)
        names.add (nameOf (chord));
    return names.joinIntoString (", ");
}

ChordPtr libraryChord (std::vector<int> notes)
{
    return MusicTheory::ChordsData::getInstance()->getChordForMidiNotes (notes);
}

class ChordDeciderTest : public ::testing::Test
{
protected:
    // Declared before the decider, whose callback writes into it through this; members are
    // destroyed in reverse order, so the vector outlives the callback.
    std::vector<ChordPtr> emitted;
    ChordDecider decider {[this] (ChordPtr chord) { emitted.push_back (std::move (chord)); }};

    // Goes straight to decide() with finished profiles, so each call is one decision and no frames
    // need to be stored first.
    void decideTimes (int times, const Profile& treble, const Profile& bass)
    {
        for (int i = 0; i < times; ++i)
            decider.decide (treble, bass);
    }
};

const Profile cMajor = chordTones ({C, E, G});
const Profile aMinor = chordTones ({A, C, E});
const Profile dMinor = chordTones ({D, F, A});
const Profile cMajor7 = chordTones ({C, E, G, B});

// Treble notes are expected at 60 plus the pitch class and the bass at 48 plus it, so D becomes 62
// and a bass G becomes 55. The expected spread is the population standard deviation of the
// normalised strengths: for 1, 0.9, 0.8 and nine zeros, sqrt(2.45 / 12 - 0.225 * 0.225) = 0.3918.
TEST (ChordDeciderNotesTest, PicksNotesFromTheNormalisedTrebleProfileAndTheStrongestBass)
{
    struct Case
    {
        const char* what;
        Profile treble, bass;
        std::vector<int> notes;
        float spread;
    };

    // Strengths 1, 0.9, 0.8 and nine zeros: median 0, mean 0.225, threshold 0.0765 rising by 15 % per note;
    // the fourth class must also reach (0.9 + 0.8) / 6.
    const auto threeClasses = profile ({{D, 1.0f}, {F, 0.9f}, {A, 0.8f}});
    // Half of threeClasses throughout. Dividing by the strongest gives 0.45 / 0.5 = 0.9 and 0.4 /
    // 0.5 = 0.8 again, so notes and spread must both match.
    const auto scaled = profile ({{D, 0.5f}, {F, 0.45f}, {A, 0.4f}});

    // The pairs of cases bracket a limit from both sides. For the fourth class it is (0.9 + 0.8) /
    // 6 = 0.283, so B fails at 0.25 and passes at 0.3; for the bass it lies between 0.35 and 0.36.
    const Case cases[] {
        {"three strong classes", threeClasses, noBass, {62, 65, 69}, 0.3918f},
        {"the same, scaled", scaled, noBass, {62, 65, 69}, 0.3918f},
        {"bass at 0.35 adds nothing", threeClasses, profile ({{G, 0.35f}}), {62, 65, 69}, 0.3918f},
        {"bass at 0.36 comes first", threeClasses, profile ({{G, 0.36f}}), {55, 62, 65, 69}, 0.3918f},
        {"one dominant class", profile ({{E, 1.0f}, {B, 0.02f}}), noBass, {64}, 0.2759f},
        {"a flat profile gives every class",
         profile ({}),
         noBass,
         {60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 70, 71},
         0.0f},
        {"the fourth class fails the pair threshold",
         profile ({{C, 1.0f}, {E, 0.9f}, {G, 0.8f}, {B, 0.25f}}),
         noBass,
         {60, 64, 67},
         0.3859f},
        {"the fourth class passes it",
         profile ({{C, 1.0f}, {E, 0.9f}, {G, 0.8f}, {B, 0.3f}}),
         noBass,
         {60, 64, 67, 71},
         0.3862f},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto selection = ChordDecider::selectNotes (c.treble, c.bass);
        EXPECT_EQ (selection.midiNotes, c.notes);
        // The expected spreads are rounded to four decimals, hence the tolerance.
        EXPECT_NEAR (selection.spread, c.spread, 0.0005f);
    }
}

TEST (ChordDeciderProfileTest, WeightedMeanFavoursTheSeventhOldestVectorAndMapsBinZeroToA)
{
    // One vector per position, each lighting only bin 0 (A): the mean of bin 0 is that position's share of
    // the total weight.
    std::vector<Dsp::PitchClassVector> vectors (12, Dsp::PitchClassVector {});
    // Index 0 is the oldest vector. The second factor peaks at j = 6 and the first rises slowly
    // towards j = 20, so j = 6 weighs about 0.97, j = 7 about 0.91 and j = 0 only about 0.1.
    std::vector<double> weights;

    for (int j = 0; j < 12; ++j)
        weights.push_back (std::pow (2.71828, -(j - 20.0) * (j - 20.0) / 6400.0)
                           * std::pow (2.71828, -(j - 6.0) * (j - 6.0) / 16.0));

    double total = 0.0;
    for (const auto w : weights)
        total += w;

    for (int lit = 0; lit < 12; ++lit)
    {
        SCOPED_TRACE (lit);
        // A fresh copy for each position keeps exactly one vector lit; otherwise the shares of
        // earlier positions would add up.
        auto store = vectors;
        store[(size_t) lit][0] = 1.0f;

        // The only lit class is the strongest and so comes first. Bins count from A, which makes
        // the pitch class (bin + 9) % 12: bin 0 gives 9.
        const auto mean = ChordDecider::weightedMean (store);
        EXPECT_EQ (mean[0].pitchClass, A);
        EXPECT_NEAR (mean[0].strength, weights[(size_t) lit] / (total + 0.0000001), 1.0e-6);
    }

    // Equal vectors average to themselves; bin 3 is C.
    Dsp::PitchClassVector cVector {};
    // Eight vectors instead of twelve show that the weights are normalised over however many are
    // present: the shares still sum to about 1, so 0.75 comes back.
    cVector[3] = 0.75f;
    const auto mean = ChordDecider::weightedMean (std::vector<Dsp::PitchClassVector> (8, cVector));
    EXPECT_EQ (mean[0].pitchClass, C);
    EXPECT_NEAR (mean[0].strength, 0.75f, 1.0e-5f);
}

TEST (ChordDeciderProfileTest, ReweightingFollowsTheRankOfThirdsSuspensionsAndTheTritone)
{
    struct Case
    {
        const char* what;
        Profile input;
        std::vector<std::pair<int, float>> expected; // pitch class and weighted strength, strongest first
    };

    // With C as the root, a pitch class equals its interval. The weights depend on which interval
    // ranks higher, and the result is sorted again afterwards: in the major case B rises from 0.3
    // to 0.36 and overtakes B flat, which falls from 0.5 to 0.3. In the suspended case D gets 0.4
    // and drops from 0.45 to 0.18, below B flat.
    const Case cases[] {
        // Major third ranks above the minor third: 4 -> 1.1, 3 -> 0.5, 11 -> 1.2, 10 -> 0.6.
        {"major",
         profile ({{C, 1.0f}, {E, 0.9f}, {G, 0.8f}, {Bb, 0.5f}, {3, 0.4f}, {B, 0.3f}}),
         {{C, 1.1f}, {E, 0.99f}, {G, 0.8f}, {B, 0.36f}, {Bb, 0.3f}, {3, 0.2f}}},
        // Minor third above the major third: 3 -> 1.1, 4 -> 0.7, 10 -> 1.1, 11 -> 0.7.
        {"minor",
         profile ({{C, 1.0f}, {3, 0.9f}, {G, 0.8f}, {E, 0.5f}, {Bb, 0.4f}, {B, 0.3f}}),
         {{C, 1.1f}, {3, 0.99f}, {G, 0.8f}, {Bb, 0.44f}, {E, 0.35f}, {B, 0.21f}}},
        // The fourth outranks both thirds: it gets 1.0, the thirds 0.7 and the sevenths 0.8.
        {"suspended fourth",
         profile ({{C, 1.0f}, {F, 0.9f}, {G, 0.8f}, {E, 0.5f}, {D, 0.45f}, {Bb, 0.4f}}),
         {{C, 1.1f}, {F, 0.9f}, {G, 0.8f}, {E, 0.35f}, {Bb, 0.32f}, {D, 0.18f}}},
        // The tritone outranks the fifth: 6 -> 1.0, 7 -> 0.3.
        {"tritone",
         profile ({{C, 1.0f}, {3, 0.9f}, {6, 0.8f}, {G, 0.5f}}),
         {{C, 1.1f}, {3, 0.99f}, {6, 0.8f}, {G, 0.15f}}},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        const auto result = ChordDecider::reweight (c.input, C);

        // Here k is a rank. Only the listed classes are compared; the silent ones behind them are
        // left out.
        for (size_t k = 0; k < c.expected.size(); ++k)
        {
            SCOPED_TRACE (k);
            EXPECT_EQ (result[k].pitchClass, c.expected[k].first);
            EXPECT_NEAR (result[k].strength, c.expected[k].second, 1.0e-5f);
        }
    }
}

TEST (ChordDeciderChordTest, AcceptabilityAndSameness)
{
    const auto& library = *MusicTheory::ChordsData::getInstance();
    const auto chord = [&library] (const char* root, const char* type) { return library.getChordByName (root, type); };

    struct Acceptable
    {
        ChordPtr chord;
        bool acceptable;
    };

    const Acceptable acceptability[] {
        {chord ("C", "maj"), true},
        {chord ("C", "sus4"), true},
        {chord ("C", "7 b9"), true},
        {chord ("C", "maj7(sus2)"), false},       // "(sus"
        {chord ("C", "maj7(no3 b5)"), false},     // "(no3 "
        {chord ("C", "9 13"), false},             // six formula steps
        {libraryChord ({60, 61, 62, 63}), false}, // the catch-all type
        {nullptr, false},
    };

    for (const auto& c : acceptability)
    {
        SCOPED_TRACE (nameOf (c.chord));
        // Passed as a raw pointer, so null is a legal argument and must count as not acceptable.
        EXPECT_EQ (ChordDecider::isAcceptable (c.chord.get()), c.acceptable);
    }

    struct Same
    {
        ChordPtr a, b;
        bool same;
    };

    // In these pairs the root and the third, or the fourth in its place, decide. An added sixth or
    // seventh does not separate two chords, and neither does a lowered fifth, as C min against C
    // dim shows.
    const Same sameness[] {
        {chord ("C", "maj"), chord ("C", "maj7"), true},  {chord ("C", "maj"), chord ("C", "6"), true},
        {chord ("A", "min"), chord ("A", "min7"), true},  {chord ("C", "sus4"), chord ("C", "7(sus4)"), true},
        {chord ("C", "maj"), chord ("C", "min"), false},  {chord ("C", "maj"), chord ("G", "maj"), false},
        {chord ("C", "maj"), chord ("C", "sus4"), false}, {chord ("C", "min"), chord ("C", "dim"), true},
    };

    for (const auto& c : sameness)
    {
        SCOPED_TRACE (nameOf (c.a) + " / " + nameOf (c.b));
        // Both chords are dereferenced below, so a name the library does not find has to end the
        // test here.
        ASSERT_NE (c.a, nullptr);
        ASSERT_NE (c.b, nullptr);
        // Checked in both directions, because the rule must not depend on which chord is given
        // first.
        EXPECT_EQ (ChordDecider::isSameChord (*c.a, *c.b), c.same);
        EXPECT_EQ (ChordDecider::isSameChord (*c.b, *c.a), c.same);
    }
}

TEST_F (ChordDeciderTest, AChordIsEmittedFromItsHistoryWhenADifferentOneFollows)
{
    // However often a chord is confirmed, it stays pending until something else arrives.
    decideTimes (3, cMajor, bassNote (C));
    EXPECT_TRUE (emitted.empty());
    EXPECT_EQ (nameOf (decider.getPendingChord()), "C maj");
    EXPECT_EQ (decider.getHistoryCount(), 3);

    // The first A minor decision closes C major; A minor itself becomes pending one decision later.
    decider.decide (aMinor, bassNote (A));
    EXPECT_EQ (namesOf (emitted), "C maj");
    EXPECT_EQ (nameOf (decider.getPendingChord()), "C maj");
    // Closing C major also dropped its three decisions; the one left is the A minor that closed
    // it.
    EXPECT_EQ (decider.getHistoryCount(), 1);

    // A second A minor decision must not emit C major again.
    decider.decide (aMinor, bassNote (A));
    EXPECT_EQ (nameOf (decider.getPendingChord()), "A min");
    EXPECT_EQ (namesOf (emitted), "C maj");
}

TEST_F (ChordDeciderTest, DecisionsCases)
{
    struct Step
    {
        int times;
        const Profile* treble;
        int bass; // pitch class, or -1 for none
    };

    struct Case
    {
        const char* what;
        std::vector<Step> steps;
        bool flush;
        const char* emitted;
    };

    // In the first case the single C major is dropped, while A minor stays pending because nothing
    // follows it and there is no flush. In the third, C major may return because the last chord
    // emitted by then is A minor. In the last, five flat decisions neither close nor replace the
    // pending C major, so the flush still finds it.
    const Case cases[] {
        {"one agreeing decision is not enough", {{1, &cMajor, C}, {3, &aMinor, A}}, false, ""},
        {"two agreeing decisions are", {{2, &cMajor, C}, {1, &aMinor, A}}, false, "C maj"},
        {"a chord heard again after another is emitted again",
         {{3, &cMajor, C}, {3, &aMinor, A}, {3, &cMajor, C}, {1, &dMinor, D}},
         false,
         "C maj, A min, C maj"},
        {"the flush emits what is pending", {{3, &cMajor, C}, {3, &dMinor, D}}, true, "C maj, D min"},
        {"the flush emits a chord heard once", {{1, &dMinor, D}}, true, "D min"},
        {"a variant of the same chord extends it",
         {{2, &cMajor, C}, {2, &cMajor7, C}, {1, &aMinor, A}},
         false,
         "C maj"},
        {"flat profiles decide nothing", {{3, &cMajor, C}, {5, &noBass, -1}}, true, "C maj"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        // All cases share one decider. Without clearChords() the last emitted chord would carry
        // over, and a case opening with C major after one that ended on it would lose its first
        // emission.
        emitted.clear();
        decider.clearHistory();
        decider.clearChords();

        for (const auto& step : c.steps)
            decideTimes (step.times, *step.treble, step.bass >= 0 ? bassNote (step.bass) : noBass);

        if (c.flush)
            decider.flushPending();

        EXPECT_EQ (namesOf (emitted), c.emitted);
    }
}

TEST_F (ChordDeciderTest, ASuspendedChordIsNeverChosenFromTheHistory)
{
    // The history hears C 7(sus4), whose name holds "(sus"; the pending chord is the plain C sus4 of the
    // newest decision, the same chord by the sameness rule, and it is the one emitted.
    const auto c7sus4 = chordTones ({C, F, G, Bb});
    const auto csus4 = chordTones ({C, F, G});

    // Two decisions for C 7(sus4) against one for C sus4: a plain majority would pick the former.
    // C sus4 passes the name filter because its name has no bracket.
    decideTimes (2, c7sus4, bassNote (C));
    decider.decide (csus4, bassNote (C));
    EXPECT_EQ (nameOf (decider.getPendingChord()), "C sus4");

    decider.decide (dMinor, bassNote (D));
    EXPECT_EQ (namesOf (emitted), "C sus4");
}

TEST_F (ChordDeciderTest, TheSamenessRuleAlsoDecidesWhatRepeatsTheLastEmittedChord)
{
    // C major is emitted; C maj7 then continues the same chord and is not emitted as a new one.
    decideTimes (3, cMajor, bassNote (C));
    // A single D minor is enough to close C major, but too little to be emitted itself when C maj7
    // follows.
    decider.decide (dMinor, bassNote (D));
    ASSERT_EQ (namesOf (emitted), "C maj");

    decideTimes (2, cMajor7, bassNote (C));
    EXPECT_EQ (nameOf (decider.getPendingChord()), "C maj7");
    // The flush has a pending chord, yet adds nothing, since C maj7 counts as the C major already
    // emitted.
    decider.flushPending();
    EXPECT_EQ (namesOf (emitted), "C maj");

    // Once the last emitted chord is forgotten (as after silence), the same chord is emitted again.
    decider.clearChords();
    decideTimes (2, cMajor, bassNote (C));
    decider.flushPending();
    EXPECT_EQ (namesOf (emitted), "C maj, C maj");
}

TEST_F (ChordDeciderTest, EmittedChordsAreOwnCopiesAtOctaveTwoInRootPosition)
{
    // E in the bass picks C major in first inversion. The emitted chord is a fresh root-position C major at
    // octave 2; the chord the lookup handed out is shared and stays as it was.
    const auto shared = libraryChord ({52, 60, 64, 67});
    ASSERT_EQ (nameOf (shared), "C maj");
    // Held by value, so a later change to the shared chord would show in the comparison at the
    // end.
    const auto sharedNotes = shared->getMidiNotes();
    const auto sharedOctave = shared->getOctave();

    std::vector<std::vector<int>> lookedUp;
    // The second argument replaces the chord lookup. The lambda refers to shared and lookedUp,
    // which are declared earlier and therefore outlive this decider. The fixture's own decider
    // stays idle, but emitted is still the target.
    ChordDecider sharing ([this] (ChordPtr chord) { emitted.push_back (std::move (chord)); },
                          [&] (const std::vector<int>& notes)
                          {
                              lookedUp.push_back (notes);
                              return notes == std::vector<int> {52, 60, 64, 67} ? shared : libraryChord (notes);
                          });

    for (int i = 0; i < 3; ++i)
        sharing.decide (cMajor, bassNote (E));
    // The first A minor closes C major, and the next two make A minor the pending chord that the
    // flush emits.
    sharing.decide (aMinor, bassNote (A));
    sharing.decide (aMinor, bassNote (A));
    sharing.decide (aMinor, bassNote (A));
    sharing.flushPending();

    ASSERT_EQ (namesOf (emitted), "C maj, A min");
    // Shows that the injected lookup was really used; without it the checks on the shared chord
    // would prove nothing.
    EXPECT_FALSE (lookedUp.empty());

    for (const auto& chord : emitted)
    {
        SCOPED_TRACE (nameOf (chord));
        // Compares pointers, not contents: it fails if the looked-up object itself was passed on.
        EXPECT_NE (chord, shared);
        EXPECT_EQ (chord->getOctave(), 2);
        EXPECT_EQ (chord->getInversion(), 0);
        EXPECT_EQ (chord->getMidiNotes().front() % 12, chord->getRoot()->pitchClass);
    }

    // Octave 2 starts at note 48 here, so the root is 48 plus its pitch class: 48 for C and 48 + 9
    // = 57 for A, with the other tones stacked above it.
    EXPECT_EQ (emitted[0]->getMidiNotes(), (std::vector<int> {48, 52, 55}));
    EXPECT_EQ (emitted[1]->getMidiNotes(), (std::vector<int> {57, 60, 64}));
    EXPECT_EQ (shared->getMidiNotes(), sharedNotes);
    EXPECT_EQ (shared->getOctave(), sharedOctave);
}

TEST_F (ChordDeciderTest, ChromaFramesDecideOnceTheStoreHoldsEightAndEveryFourthFrameAfter)
{
    // Bin 3 is C, bin 7 E, bin 10 G.
    Dsp::PitchClassVector treble {}, bass {};
    // By the same bin order, (7 + 9) % 12 = 4 is E and (10 + 9) % 12 = 7 is G.
    treble[3] = 1.0f;
    treble[7] = 0.8f;
    treble[10] = 0.9f;
    bass[3] = 1.0f;

    std::vector<int> decisions;
    for (int frame = 1; frame <= 20; ++frame)
    {
        if (decider.addFrame (treble, bass))
            decisions.push_back (frame);

        // Holds after every frame, including those that decide: a decision has already removed
        // vectors when addFrame() returns. Four new frames then fill the store up to the next
        // decision.
        EXPECT_LT (decider.getNumStoredVectors(), ChordDecider::minVectors);
    }

    EXPECT_EQ (decisions, (std::vector<int> {8, 12, 16, 20}));
    EXPECT_EQ (nameOf (decider.getPendingChord()), "C maj");
    // One history entry for each of the four decisions, since the chord never changed.
    EXPECT_EQ (decider.getHistoryCount(), 4);

    // The profiles were re-weighted around C: the root's 1.1 puts it first.
    EXPECT_EQ (decider.getTrebleProfile()[0].pitchClass, C);
    // Identical frames average to 1.0 for C, which the root's weight then turns into 1.1.
    EXPECT_NEAR (decider.getTrebleProfile()[0].strength, 1.1f, 1.0e-4f);
    EXPECT_EQ (decider.getBassProfile()[0].pitchClass, C);
}

} // namespace
} // namespace Quorel::Core::Analysis
