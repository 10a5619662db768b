/*
 * Drives the shared motion pipeline with a small pattern whose notes, cycle and offset the tests
 * set directly. A call to apply hands the notes of a chord to renderPattern, then repeats, shifts
 * and trims the result to fill the chord's time. The tests pin down how the phase carries over
 * between chords, when a list is refused, and how timing settings are applied. The last one runs
 * the pattern inside a real project with tracks, clips and undo.
 */
#include "tests/transforms/TransformsFixture.h"

#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "transforms/core/TransformFactory.h"
#include "transforms/motion/MotionTransform.h"

#include <algorithm>
#include <tuple>

namespace Quorel::Core::Sequencer::Testing
{
namespace
{
/** Renders a fixed pattern over each chord; pitches 70, 71, ... in pattern order. */
class PatternKind : public MotionTransform
{
public:
    using MotionTransform::MotionTransform;

    std::type_index getTypeInfo() const override { return typeid (PatternKind); }
    std::string_view getTypeName() const override { return TypeNames::arpeggio; }
    double getResolution() const override { return resolution; }
    double getDefaultOffsetTicks() const override { return offset; }

    bool renderPattern (std::vector<TransformedNote>& notes) override
    {
        // Counting calls lets a test tell a fresh rendering from notes that were merely kept.
        ++renders;
        // This must be a copy, since the clear below would leave a reference dangling. The
        // generated notes inherit its chord link, velocity and flags.
        const auto source = notes.front();
        notes.clear();

        for (size_t i = 0; i < pattern.size(); ++i)
        {
            auto note = source;
            // Starts are relative to the beginning of the pattern; the pipeline moves them to
            // their place in the clip.
            note.start = pattern[i].first;
            note.length = pattern[i].second;
            // The key encodes the index in the pattern, so a test can read from 72 that the third
            // entry is sounding, whatever the chord.
            note.key = (std::uint8_t) (70 + i);
            notes.push_back (note);
        }

        // An empty pattern returns false with the list already cleared, so the caller cannot count
        // on its contents after a failure.
        return !notes.empty();
    }

    std::vector<std::pair<double, double>> pattern;
    double resolution = -1.0;
    // A negative offset makes the change to the next chord come early, here by 240 ticks.
    double offset = -240.0;
    int renders = 0;
};

class MotionTransformTest : public TransformsFixture
{
protected:
    std::shared_ptr<Chord> c = std::make_shared<Chord> (std::vector<std::uint8_t> {60, 64, 67});
    std::shared_ptr<Chord> f = std::make_shared<Chord> (std::vector<std::uint8_t> {65, 69, 72});
    std::shared_ptr<PatternKind> kind = make<PatternKind>();

    /** Two chords, each one note: C from 0 and F after it. */
    std::vector<TransformedNote> twoChords (double length, bool fromChord = false)
    {
        // The second note starts where the first ends, so the chords adjoin without a gap.
        auto notes = notesOf ({{0, length, 60}}, c);
        auto second = notesOf ({{length, length, 65}}, f);
        notes.insert (notes.end(), second.begin(), second.end());

        for (auto& note : notes)
            note.fromChordSequence = fromChord;

        return notes;
    }

    static std::vector<bool> repeatsOf (const std::vector<TransformedNote>& notes)
    {
        std::vector<bool> repeats;

        for (const auto& note : notes)
            repeats.push_back (note.repeat);

        return repeats;
    }
};

TEST_F (MotionTransformTest, ThePatternPhaseRunsOnAcrossChords)
{
    // One pass takes 2880 ticks, so the first chord ends one step into the second pass. F
    // therefore enters at 3840 with 71, the pattern's second note, instead of starting over at 70.
    kind->pattern = {{0, 960}, {960, 960}, {1920, 960}};
    kind->resolution = 960;
    kind->offset = 0;

    auto notes = twoChords (3840);
    ASSERT_TRUE (kind->apply (notes));

    EXPECT_EQ (startsOf (notes), (std::vector<double> {0, 960, 1920, 2880, 3840, 4800, 5760, 6720}));
    EXPECT_EQ (keysOf (notes), (std::vector<int> {70, 71, 72, 70, 71, 72, 70, 71}));
    // The flag follows passes within a chord, not keys already heard. F's first stretch ends with
    // the pass at 5760, so the 70 there counts as a repeat although F has not played that key
    // before.
    EXPECT_EQ (repeatsOf (notes), (std::vector<bool> {false, false, false, true, false, false, true, true}));
    EXPECT_EQ (lengthsOf (notes), std::vector<double> (8, 960));
    EXPECT_EQ (notes[5].chord.lock(), f);
}

TEST_F (MotionTransformTest, TheOffsetLeadsIntoTheNextChordAndShortTailsAreDropped)
{
    // With the offset of -240 the first chord hands over at 960 - 240 = 720, which lies before the
    // note at 800. The last note ends at 1800 + 120 = 1920, exactly the end of the two chords.
    kind->pattern = {{0, 100}, {800, 100}, {1800, 120}};

    struct Case
    {
        bool fromChord;
        std::vector<double> starts;
        std::vector<double> lengths;
    };

    // Plain: the first chord stops 240 ticks before its end, the second gets a lead-in at 800 and
    // loses the 120-tick note that ends exactly at the clip's end. From a chord sequence nothing is
    // cut at the group end.
    const std::vector<Case> cases = {
        {false, {0, 800}, {100, 100}},
        {true, {0, 800, 1800, 800}, {100, 100, 120, 100}},
    };

    for (const auto& testCase : cases)
    {
        SCOPED_TRACE (testCase.fromChord);
        auto notes = twoChords (960, testCase.fromChord);
        ASSERT_TRUE (kind->apply (notes));
        EXPECT_EQ (startsOf (notes), testCase.starts);
        EXPECT_EQ (lengthsOf (notes), testCase.lengths);
    }

    // A chord no longer than the offset gets no pattern.
    auto shortChords = twoChords (240);
    // Here 240 - 240 leaves no time to fill. This counts as success with an empty list, unlike a
    // refusal, which returns false and keeps the notes.
    ASSERT_TRUE (kind->apply (shortChords));
    EXPECT_TRUE (shortChords.empty());
}

TEST_F (MotionTransformTest, RefusalsLeaveTheListAndABarePatternIsRenderedWhole)
{
    kind->pattern = {{0, 960}, {960, 960}, {1920, 960}};

    // A length of -1 gives no end to repeat up to, so the pattern plays one pass. Both notes share
    // a chord and go into a single rendering.
    auto bare = notesOf ({{0, -1, 60}, {0, -1, 64}}, c);
    ASSERT_TRUE (kind->apply (bare));
    EXPECT_EQ (startsOf (bare), (std::vector<double> {0, 960, 1920}));
    EXPECT_EQ (kind->renders, 1);

    auto unlinked = twoChords (960);
    // One note without a chord is enough to refuse the whole list, including the chord that is
    // intact.
    unlinked.back().chord.reset();
    const auto unlinkedStarts = startsOf (unlinked);
    EXPECT_FALSE (kind->apply (unlinked));
    EXPECT_EQ (startsOf (unlinked), unlinkedStarts);

    auto mixed = twoChords (960);
    // Notes from a chord sequence and plain notes follow different cutting rules, so a list that
    // mixes them is refused.
    mixed.back().fromChordSequence = true;
    EXPECT_FALSE (kind->apply (mixed));
    EXPECT_EQ (mixed.size(), 2u);

    std::vector<TransformedNote> none;
    EXPECT_FALSE (kind->apply (none));

    // A pattern a millionth of a tick long would repeat without end over a bar.
    kind->pattern = {{0, 1e-6}};
    auto endless = twoChords (3840);
    EXPECT_FALSE (kind->apply (endless));
    EXPECT_EQ (keysOf (endless), (std::vector<int> {60, 65}));

    kind->pattern.clear();
    auto emptyPattern = twoChords (960);
    // The pattern clears the list it is given before it returns false, yet the original keys
    // survive. The pipeline must therefore not render straight into the caller's list.
    EXPECT_FALSE (kind->apply (emptyPattern));
    EXPECT_EQ (keysOf (emptyPattern), (std::vector<int> {60, 65}));

    EXPECT_TRUE (kind->isMotion (*make<PatternKind>()));
    EXPECT_FALSE (kind->isMotion (*make<Transforms::Modifiers::Timing>()));
}

TEST_F (MotionTransformTest, MotionKindsRunTheTimingSettingsOnEachPatternUnlessGlobal)
{
    kind->pattern = {{0, 960}, {960, 960}};
    kind->offset = 0;
    // The key belongs to the timing modifier but is set on the motion itself, which applies it to
    // the rendered notes: 960 * 0.5 = 480.
    kind->getProperties().set<float> (Transforms::Modifiers::Timing::lengthKey, 0.5f, ActionContext::allClear());

    auto notes = notesOf ({{0, 1920, 60}}, c);
    ASSERT_TRUE (kind->apply (notes));
    EXPECT_EQ (lengthsOf (notes), (std::vector<double> {480, 480}));

    // With the global flag set, the stored factor of 0.5 is still there but this call leaves the
    // rendered lengths at 960.
    kind->getProperties().set<bool> (Transform::globalKey, true, ActionContext::allClear());
    auto global = notesOf ({{0, 1920, 60}}, c);
    ASSERT_TRUE (kind->apply (global));
    EXPECT_EQ (lengthsOf (global), (std::vector<double> {960, 960}));
}

// Detaching freezes the pattern's notes into the clip; the pattern stays attached but is bypassed, so
// the clip sounds as before, and undo gives the clip back to the pattern.
TEST_F (MotionTransformTest, DetachingFreezesThePatternsNotesAndBypassesIt)
{
    constexpr ActionContext quiet {.undoable = false, .newTransaction = false};
    project.setTransformMaker (makeTransform);
    kind->pattern = {{0, 960}, {960, 480}};
    kind->offset = 0;

    const auto master = arrangement->getTrack (arrangement->createTrack ({true, "Main Track"}, quiet));
    const auto chord = arrangement->getClip (arrangement->createNoteSequenceClip ("C", true, quiet));
    chord->getNoteSequence()->setChord (std::vector<std::uint8_t> {60, 64, 67}, quiet);
    master->attachClip (chord->getUid(), 0, 3840, quiet);

    const auto keys = arrangement->getTrack (arrangement->createTrack ({false, "Keys"}, quiet));
    const auto clip = arrangement->getClip (arrangement->createNoteSequenceClip ("", false, quiet));
    auto& sequence = *clip->getNoteSequence();
    // The clip has no notes of its own; what it plays comes from the chord on the main track,
    // rendered by the attached pattern.
    keys->attachClip (clip->getUid(), 0, 3840, quiet);
    sequence.attachTransform (kind->getUid(), quiet);

    // Sorting makes the comparison independent of the order in which notes are delivered, and puts
    // the earliest one at the front.
    const auto played = [&sequence]
    {
        std::vector<std::tuple<double, double, int>> notes;
        for (const auto& note : sequence.getTransformedNotes())
            notes.emplace_back (note.start, note.length, note.key);
        std::sort (notes.begin(), notes.end());
        return notes;
    };
    const auto before = played();
    // A pass lasts 960 + 480 = 1440 ticks, so notes start at 0, 960, 1440, 2400 and 2880 within
    // the 3840 ticks.
    ASSERT_EQ (before.size(), 5u);
    EXPECT_EQ (std::get<2> (before.front()), 70) << "the pattern plays";
    // Clears the history so that the single undo below can take back nothing but the detaching.
    undoManager.clearUndoHistory();

    sequence.setDetached (true, userEdit);
    EXPECT_EQ (sequence.getNotes().size(), before.size());
    EXPECT_TRUE (sequence.isTransformAttached (kind->getUid()));
    EXPECT_TRUE (kind->isBypassed());
    // Without the bypass the pattern would run again over its own frozen notes.
    EXPECT_EQ (played(), before);

    // The count is taken before the undo, because equal notes alone would not show that the
    // pattern rendered them anew.
    const auto renders = kind->renders;
    undoManager.undo();
    EXPECT_TRUE (sequence.getNotes().empty());
    EXPECT_FALSE (kind->isBypassed());
    EXPECT_EQ (played(), before);
    EXPECT_GT (kind->renders, renders) << "the pattern plays again";
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
