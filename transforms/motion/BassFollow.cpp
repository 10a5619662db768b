/*
 * Reduces a list to one note per chord: groupTransformedNotesByChord splits it, the front note of
 * each group is kept, and its length is multiplied by the stored factor. Which note counts as the
 * bass is therefore decided by the order within the groups, not here.
 */
#include "transforms/motion/BassFollow.h"

#include "sequencer/notes/TransformParameter.h"
#include "transforms/core/NoteListHelpers.h"

namespace Quorel::Core::Sequencer
{
BassFollow::BassFollow (unsigned int uid, Project& owner, UndoManager& undoManager, bool shouldSerialize) :
    MotionTransform (uid, owner, undoManager, shouldSerialize)
{
    static const auto length = TransformParameter::shared (makeLengthParameter (lengthKey));
    addParameter (length);
}

Parameters::ParamData BassFollow::makeLengthParameter (const juce::String& id)
{
    auto length = TransformParameter::makeFloat (id, "Length", 0.05f, 2.0f, 1.0f);
    length.range.interval = 0.05f;
    length.valueToText = [] (float value, int, const Parameters::ParamData&) { return juce::String (value * 100.0f); };
    // Must stay the inverse of the text above: 50 is read as 0.5.
    length.textToValue = [] (const juce::String& text) { return text.getFloatValue() / 100.0f; };
    return length;
}

bool BassFollow::renderPattern (std::vector<TransformedNote>& notes)
{
    std::vector<TransformedNote> bass;

    for (const auto& group : groupTransformedNotesByChord (notes))
        bass.push_back (group.front());

    // Lengths of 0 or below stay as they are, as -1 means lasting to the end of the clip.
    for (auto& note : bass)
        if (note.length > 0.0)
            note.length *= getProperties().get<float> (lengthKey, 1.0f);

    notes = std::move (bass);
    return true;
}

} // namespace Quorel::Core::Sequencer
