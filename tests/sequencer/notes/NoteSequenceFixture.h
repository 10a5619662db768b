/*
 * Gives the note sequence tests a scriptable transform, a recorder of observer calls, functions
 * that flatten notes into comparable values, and a fixture that owns the undo manager, the project
 * and one arrangement. A test takes sequences and transforms from the fixture, attaches the
 * transforms by uid, and reads the outcome through stateOf, keysOf or the recorder. The fixture's
 * constructor installs the transform maker before the test body runs, so transforms that the
 * project makes from a kind name are fakes too.
 */
#pragma once

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Project.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/undo/UndoManager.h"
#include "theory/patterns/ExpressionSets.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <typeindex>
#include <vector>

namespace Quorel::Core::Sequencer::Testing
{

/** A transform kind for driving the chain: it takes any kind's document name, so the sequence
    treats it as that kind, and it moves keys by a fixed amount, or spreads the notes in time as a
    pattern would.
*/
class FakeTransform : public Transform
{
public:
    // The tests fill this by position, so the member order matters: {"arpeggioTransform", 0,
    // false, true} sets the kind, a shift of 0, no chord shaping, and spreading. Members left out
    // keep their defaults.
    struct Behaviour
    {
        std::string typeName = "semitonesModifierTransform";
        int keyShift = 0;
        bool shapesChord = false;

        /** Lays the notes out one after the other, 480 ticks each, twice; the second pass is a repeat. */
        bool spreadsNotes = false;

        /** Moves the lowest note up an octave and sorts by key. */
        bool invertsOnce = false;

        double resolution = -1.0;
    };

    FakeTransform (unsigned int uid, Project& owner, UndoManager& manager, bool serialize, Behaviour b) :
        Transform (uid, owner, manager, serialize), behaviour (std::move (b))
    {
    }

    // The C++ type is the same whatever the kind name, so a lookup by type finds a fake of any
    // kind; only getTypeName tells them apart.
    std::type_index getTypeInfo() const override { return typeid (FakeTransform); }
    std::string_view getTypeName() const override { return behaviour.typeName; }
    bool modifiesChord() const override { return behaviour.shapesChord; }
    double getResolution() const override { return behaviour.resolution; }

    // Runs shift, inversion and spreading in that order, each on the result of the one before.
    bool apply (std::vector<TransformedNote>& notes) override
    {
        ++applyCount;

        // The sum is narrowed to eight bits without a clamp, so a test has to choose a shift that
        // keeps its keys in MIDI range.
        for (auto& note : notes)
            note.key = (std::uint8_t) (note.key + behaviour.keyShift);

        // On an empty list min_element returns end, which must not be dereferenced.
        if (behaviour.invertsOnce && !notes.empty())
        {
            auto lowest = std::min_element (notes.begin(), notes.end(),
                                            [] (const auto& x, const auto& y) { return x.key < y.key; });
            // Keys 60, 64, 67 become 72, 64, 67 here, and the sort below makes that 64, 67, 72.
            lowest->key = (std::uint8_t) (lowest->key + 12);

            std::vector<TransformedNote> sorted (notes);
            std::stable_sort (sorted.begin(), sorted.end(),
                              [] (const auto& x, const auto& y) { return x.key < y.key; });
            notes = std::vector<TransformedNote> (sorted);
        }

        if (behaviour.spreadsNotes)
        {
            std::vector<TransformedNote> pattern;

            for (int pass = 0; pass < 2; ++pass)
            {
                for (const auto& note : notes)
                {
                    auto step = note;
                    // The index counts on across both passes: three notes start at 0, 480 and 960,
                    // their repeats at 1440, 1920 and 2400.
                    step.start = (double) pattern.size() * 480.0;
                    // A negative length marks a note that lasts as long as its chord, and it has
                    // to survive the spreading.
                    step.length = note.length < 0 ? -1.0 : 480.0;
                    step.repeat = pass > 0;
                    pattern.push_back (step);
                }
            }

            notes = std::vector<TransformedNote> (pattern);
        }

        return true;
    }

    // Takes back the key shift only; inversion and spreading are not reversed.
    void revert (NoteData& data) const override { data.key = (std::uint8_t) (data.key - behaviour.keyShift); }

    void setKeyShift (int shift)
    {
        behaviour.keyShift = shift;
        // Notifies even when the shift is the same as before, which lets a test check that an
        // unchanged result stays silent.
        notifyNeedsReapply();
    }

    Behaviour behaviour;
    int applyCount = 0;
};

/** Records what a sequence tells its observers, in order. */
struct SequenceRecorder : public NoteSequence::Observer
{
    void onNoteSequenceChanged (NoteSequence&) override { events.push_back ("changed"); }
    void onTransformedNotesChanged (NoteSequence&) override { events.push_back ("transformedNotes"); }
    void onTransformsChanged (NoteSequence&) override { events.push_back ("transforms"); }

    void onNoteSequencePropertyChanged (NoteSequence&, const std::string& key, const std::any&,
                                        const std::optional<std::any>&) override
    {
        // The prefix keeps a property event apart from the plain names, so "property:isChord" is
        // not counted as "chord".
        events.push_back ("property:" + key);
    }

    void onChordChanged (NoteSequence&) override { events.push_back ("chord"); }
    void onSlaveChordChanged (NoteSequence&) override { events.push_back ("slaveChord"); }
    void onTransformedChordChanged (NoteSequence&) override { events.push_back ("transformedChord"); }

    int count (const std::string& event) const { return (int) std::count (events.begin(), events.end(), event); }

    std::vector<std::string> events;
};

/** uid, start, length, key, velocity. */
using NoteState = std::tuple<std::uint32_t, double, double, int, int>;

inline std::vector<NoteState> stateOf (const NoteSequence& sequence)
{
    std::vector<NoteState> result;

    // Keeps the order of getNotes, which the tests expect to be by uid.
    for (const auto& [uid, note] : sequence.getNotes())
        result.emplace_back (uid, note->start, note->length, (int) note->key, (int) note->velocity);

    return result;
}

inline std::vector<int> keysOf (const std::vector<TransformedNote>& notes)
{
    std::vector<int> keys;

    for (const auto& note : notes)
        keys.push_back (note.key);

    return keys;
}

inline std::vector<int> sortedKeys (std::vector<int> keys)
{
    std::sort (keys.begin(), keys.end());
    return keys;
}

/** A project with one arrangement, and sequences made on it. Copies of transforms are fake
    transforms of the same kind name with neutral settings.
*/
class NoteSequenceFixture : public ::testing::Test
{
protected:
    NoteSequenceFixture()
    {
        project.setTransformMaker (
            [] (Project& owner, UndoManager& manager, std::string_view typeName, unsigned int uid, const juce::Uuid&,
                bool serialize)
            {
                // Only the kind name is carried over. A copy of a transform that shifts by 12
                // therefore shifts by 0.
                return std::make_shared<FakeTransform> (uid, owner, manager, serialize,
                                                        FakeTransform::Behaviour {std::string (typeName)});
            });
    }

    static constexpr ActionContext userEdit {};

    /** Applied, told and recomputed, but not recorded. */
    static constexpr ActionContext unrecorded {.undoable = false, .newTransaction = false};

    std::unique_ptr<NoteSequence> makeSequence (bool isChord = false, bool detached = false)
    {
        // Options takes the two flags in the opposite order to this function's parameters.
        return std::make_unique<NoteSequence> (*arrangement, undoManager, NoteSequence::Options {detached, isChord});
    }

    std::shared_ptr<FakeTransform> makeTransform (FakeTransform::Behaviour behaviour)
    {
        // Creation with allClear leaves nothing to undo, so a test's history holds only its own
        // edits.
        const auto uid =
            project.createTransform<FakeTransform> (true, ActionContext::allClear(), std::move (behaviour));
        return std::dynamic_pointer_cast<FakeTransform> (project.getTransform (uid).lock());
    }

    std::shared_ptr<Note> addNote (NoteSequence& sequence, int key, double start, double length, int velocity = 100)
    {
        // The note data wants velocity before start and length, unlike the parameters here. A
        // length of -1 makes a chord-length note.
        return sequence.createNote ({(std::uint8_t) key, (std::uint8_t) velocity, start, length}, userEdit);
    }

    juce::String lastTransactionName() const { return undoManager.getUndoDescription(); }

    // The declaration order is the construction order: the project needs the undo manager and
    // expression sets, and the arrangement needs the project and its transform maker's owner.
    // Destruction runs the other way round.
    UndoManager undoManager {30000, 30};
    Data::ExpressionSets expressionSets;
    Project project {undoManager, expressionSets};
    std::shared_ptr<Arrangement> arrangement =
        project.createArrangement ({"", "arrange", true, true}, ActionContext::allClear());
};

} // namespace Quorel::Core::Sequencer::Testing
