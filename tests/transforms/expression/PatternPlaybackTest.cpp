/*
 * Plays each fixture pattern, and a bass beside it, over a four-chord progression in 24 keys and
 * judges the resulting MIDI instead of exact notes. For each pairing of key and pattern a new
 * Session builds a project with the chords on its main track. Its make() creates a transform and
 * follow() attaches that to a clip on a further track, spanning the whole progression. findFault()
 * then renders the clip and describes the first problem it meets, so an empty string means success
 * and anything else appears in the failure message.
 */
#include "tests/transforms/PatternFixture.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/undo/UndoManager.h"
#include "theory/scales/ScalesData.h"
#include "transforms/core/TransformFactory.h"
#include "transforms/expression/MelodicTransform.h"
#include "transforms/expression/Performances.h"
#include "transforms/expression/Rhythms.h"
#include "transforms/expression/StrummedSequences.h"
#include "transforms/motion/BassFollow.h"

#include <cmath>
#include <gtest/gtest.h>
#include <juce_audio_basics/juce_audio_basics.h>

namespace Quorel::Core::Sequencer::Testing
{
namespace
{
constexpr double chordTicks = 3840.0;
constexpr int chordCount = 4;
// Four chords of 3840 ticks make 15360, the length of each follower clip and the limit for its
// notes.
constexpr double clipTicks = chordTicks * chordCount;
constexpr ActionContext quiet {.undoable = false, .newTransaction = false};

/** A four-chord progression in one key on the chord track, and accompaniment tracks that follow it. */
class Session
{
public:
    Session (Data::ExpressionSets& library, const std::shared_ptr<MusicTheory::Scale>& key) :
        project (undoManager, library)
    {
        project.setTransformMaker (makeTransform);
        project.setScaleId (key->getScaleId());
        arrangement = project.createArrangement ({"", "arrange", true, true}, ActionContext::allClear());
        const auto master = arrangement->getTrack (arrangement->createTrack ({true, "Main Track"}, quiet));

        // I vi IV V in major, i iv VI v in minor, as triads of the key from octave 3.
        const std::vector<int> degrees = key->isMinor() ? std::vector<int> {0, 3, 5, 4} : std::vector<int> {0, 5, 3, 4};
        const auto scaleNotes = key->getScaleMidiNotes (3);

        for (int i = 0; i < chordCount; ++i)
        {
            std::vector<std::uint8_t> triad;

            for (const auto step : {0, 2, 4})
            {
                // Stacks thirds by taking every other scale degree. Degrees past the seventh wrap
                // to the start of the scale, one octave higher: on V the steps give 4, 6 and 8,
                // and 8 becomes note 1 plus 12. This relies on keys of seven notes.
                const auto degree = degrees[(size_t) i] + step;
                triad.push_back ((std::uint8_t) (scaleNotes[(size_t) degree % 7] + 12 * (degree / 7)));
            }

            const auto clip = arrangement->getClip (
                arrangement->createClip ({Clip::noteSequenceContent, "chord"}, {false, true}, quiet));
            clip->getNoteSequence()->setChord (triad, quiet);
            // The chords lie end to end, at 0, 3840, 7680 and 11520, so there is no gap in which a
            // follower would have no chord.
            master->attachClip (clip->getUid(), i * chordTicks, chordTicks, quiet);
        }
    }

    /** A track playing the progression through the transform. */
    NoteSequence& follow (const std::shared_ptr<Transform>& transform)
    {
        const auto track =
            arrangement->getTrack (arrangement->createTrack ({false, std::string (transform->getTypeName())}, quiet));
        const auto clip = arrangement->getClip (
            arrangement->createClip ({Clip::noteSequenceContent, "follower"}, {false, false}, quiet));
        track->attachClip (clip->getUid(), 0, clipTicks, quiet);
        // The local pointers end with this method, so the returned reference depends on the
        // session's arrangement keeping the clip. Use it only while the session lives.
        auto& sequence = *clip->getNoteSequence();
        sequence.attachTransform (transform->getUid(), quiet);
        return sequence;
    }

    template <typename T, typename... Args>
    std::shared_ptr<T> make (Args&&... args)
    {
        const auto uid = project.createTransform<T> (true, ActionContext::allClear(), std::forward<Args> (args)...);
        // The project is asked for the transform by uid and gives a weak reference. The cast
        // yields null if the object is not a T, which callers here do not expect.
        return std::dynamic_pointer_cast<T> (project.getTransform (uid).lock());
    }

    // The order of these members matters: the project is constructed with the undo manager, so the
    // manager has to be declared before it and is destroyed after it.
    UndoManager undoManager {30000, 30};
    Project project;
    std::shared_ptr<Arrangement> arrangement;
};

/** What a listener would object to in a rendered clip; empty when it sounds right. A pattern must
    be heard, not the bare chords it was refused on.
*/
std::string findFault (const NoteSequence& sequence, const MusicTheory::Scale& key, bool isPattern)
{
    // Tells a pattern from a refusal: when a pattern is refused its source chords remain, and
    // those start only on multiples of 3840.
    bool offTheChordStarts = false;

    juce::MidiMessageSequence midi;
    sequence.addToMidiSequence (midi, clipTicks, false, 0.0, -1.0f);
    // Links each note-on to its note-off. Without this step the search for a matching key-up below
    // would find nothing.
    midi.updateMatchedPairs();
    std::vector<bool> chordsHeard (chordCount, false);

    for (int i = 0; i < midi.getNumEvents(); ++i)
    {
        const auto& message = midi.getEventPointer (i)->message;

        if (!message.isNoteOn())
            continue;

        const auto note = message.getNoteNumber();
        const auto at = message.getTimeStamp();
        const auto off = midi.getTimeOfMatchingKeyUp (i);
        const auto where = " (note " + std::to_string (note) + " at " + std::to_string (at) + ")";

        if (note < 21 || note > 108)
            return "out of range" + where;

        // Must precede the chord lookup further down, which turns the time into an index: only
        // times from 0 to just below 15360 give 0 to 3.
        if (at < 0.0 || at >= clipTicks)
            return "starts outside the clip" + where;

        // An unmatched note-on reports 0 as its end, which is never later than its start, so
        // hanging notes are caught here too. Ending exactly at the clip's end is allowed.
        if (off <= at || off > clipTicks)
            return "ends outside the clip or never" + where;

        if (!key.containsPitchClass (note % 12))
            return "outside the key" + where;

        // A start at 4320 gives 4320 / 3840 = 1.125, so it counts for chord 1, and its remainder
        // of 480 marks it as off the chord starts. Only starts count: a note held over from the
        // previous chord does not make the next one heard.
        chordsHeard[(size_t) (at / chordTicks)] = true;
        offTheChordStarts = offTheChordStarts || std::fmod (at, chordTicks) != 0.0;
    }

    // Also what a pattern with no notes at all reports, since this comes before the search for
    // silent chords.
    if (isPattern && !offTheChordStarts)
        return "only the chords play";

    for (int i = 0; i < chordCount; ++i)
        if (!chordsHeard[(size_t) i])
            return "chord " + std::to_string (i) + " is silent";

    return {};
}

TEST (PatternPlaybackTest, EveryFixturePatternPlaysAProgressionInRangeInTimeAndInKeyInAllMajorAndMinorKeys)
{
    auto library = PatternFixture::load();
    const auto& scales = MusicTheory::ScalesData::loadBuiltIn();
    // Counts completed rounds, so that the final check notices if the loops ever skip a key or a
    // pattern.
    int rendered = 0;

    for (const auto* type : {" Major scale", " Minor scale"})
    {
        for (const auto* root : {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"})
        {
            // The type begins with a blank, so root and type join to a full scale name such as "C#
            // Minor scale".
            const auto key = scales.getScaleByName (juce::String (root) + type);
            ASSERT_NE (key, nullptr) << root << type;
            SCOPED_TRACE (key->getName());

            for (const auto& set : library.getAllExpressions())
            {
                SCOPED_TRACE (set->name);
                // A new project each time keeps the tracks and transforms of one pattern out of
                // the next round.
                Session session (library, key);
                std::shared_ptr<Transform> pattern;
                const auto category = set->category;

                // Each category has its own transform class; the ones not named here are all
                // played as melodic phrases.
                if (category == "Performances")
                    pattern = session.make<Expression::Performances::Transform> (set->uuid);
                else if (category == "Rhythms")
                    pattern = session.make<Expression::Rhythms::Transform> (set->uuid);
                else if (category == "StrummedSequences")
                    pattern = session.make<Expression::StrummedSequences::Transform> (set->uuid);
                else
                {
                    // In "Scale" mode a phrase plays in the key of the chords.
                    auto melodic = session.make<Expression::MelodicTransform> (set->uuid);
                    // Set before the transform is attached, so the phrase is in this mode from its
                    // first rendering. The pattern's own scale could otherwise bring in notes
                    // outside the key.
                    melodic->getProperties().set<int> (Expression::MelodicTransform::phraseModeKey, 1,
                                                       ActionContext::allClear());
                    pattern = melodic;
                }

                const auto& patterned = session.follow (pattern);
                const auto& bass = session.follow (session.make<BassFollow>());
                // The bass is not held to the pattern rule, because one note on each chord start
                // is a correct bass line.
                EXPECT_EQ (findFault (patterned, *key, true), "");
                EXPECT_EQ (findFault (bass, *key, false), "");
                // Exactly one note per chord; findFault() alone would accept several.
                EXPECT_EQ (bass.getTransformedNotes().size(), (size_t) chordCount);
                ++rendered;
            }
        }
    }

    // Two scale types times twelve roots make the 24 keys.
    EXPECT_EQ (rendered, 24 * (int) library.getAllExpressions().size());
}

} // namespace
} // namespace Quorel::Core::Sequencer::Testing
