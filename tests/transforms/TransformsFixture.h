/*
 * Gives transform tests a ready project with one arrangement, plus helpers that turn short specs
 * into note lists and split note lists back into plain vectors. A test typically builds or fetches
 * notes, runs them through a transform, and compares the resulting starts, lengths or keys with
 * literal values. The undo manager and the expression sets are handed to the project, which in
 * turn creates the arrangement, so the members depend on their declaration order.
 */
#pragma once

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Project.h"
#include "sequencer/notes/Chord.h"
#include "sequencer/undo/UndoManager.h"
#include "theory/patterns/ExpressionSets.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace Quorel::Core::Sequencer::Testing
{
/** A project with one arrangement, and note lists to transform: 960 ticks per quarter. */
class TransformsFixture : public ::testing::Test
{
protected:
    struct NoteSpec
    {
        double start;
        double length;
        int key = 60;
        int velocity = 100;
    };

    static std::vector<TransformedNote> notesOf (const std::vector<NoteSpec>& specs,
                                                 const std::shared_ptr<Chord>& chord = {})
    {
        std::vector<TransformedNote> notes;

        for (const auto& spec : specs)
        {
            TransformedNote note;
            note.start = spec.start;
            note.length = spec.length;
            // Narrowed to eight bits, so a spec value outside 0..255 would wrap rather than fail.
            note.key = (std::uint8_t) spec.key;
            note.velocity = (std::uint8_t) spec.velocity;
            note.chord = chord;
            notes.push_back (note);
        }

        return notes;
    }

    static std::vector<double> startsOf (const std::vector<TransformedNote>& notes)
    {
        std::vector<double> starts;

        for (const auto& note : notes)
            starts.push_back (note.start);

        return starts;
    }

    static std::vector<double> lengthsOf (const std::vector<TransformedNote>& notes)
    {
        std::vector<double> lengths;

        for (const auto& note : notes)
            lengths.push_back (note.length);

        return lengths;
    }

    static std::vector<int> keysOf (const std::vector<TransformedNote>& notes)
    {
        std::vector<int> keys;

        for (const auto& note : notes)
            keys.push_back (note.key);

        return keys;
    }

    // Creates the transform in the project, then looks it up by uid, so the test holds the
    // project's own object. The result is null if that object is not a T.
    template <typename T>
    std::shared_ptr<T> make()
    {
        const auto uid = project.createTransform<T> (true, ActionContext::allClear());
        return std::dynamic_pointer_cast<T> (project.getTransform (uid).lock());
    }

    static constexpr ActionContext userEdit {};

    // Declared ahead of project, which is constructed from it, and therefore destroyed after it.
    UndoManager undoManager {30000, 30};
    Data::ExpressionSets expressionSets;
    Project project {undoManager, expressionSets};
    std::shared_ptr<Arrangement> arrangement =
        project.createArrangement ({"", "arrange", true, true}, ActionContext::allClear());
};

} // namespace Quorel::Core::Sequencer::Testing
