/*
 * Thins each chord of the list to the one note at the chosen index of its group and scales that
 * note's length. Both apply paths end in renderPattern, so the base's pattern laying, tail
 * dropping and timing step are bypassed and starts stay as they came.
 */
#include "transforms/motion/Divisi.h"

#include "sequencer/notes/TransformParameter.h"
#include "transforms/core/NoteListHelpers.h"
#include "transforms/motion/BassFollow.h"

#include <algorithm>

namespace Quorel::Core::Sequencer
{
Divisi::Divisi (unsigned int uid, Project& owner, UndoManager& undoManager, bool shouldSerialize) :
    MotionTransform (uid, owner, undoManager, shouldSerialize)
{
    static const ParameterRecord records[] = {
        TransformParameter::shared (TransformParameter::makeInt (voiceKey, "Divisi", 1, highestVoice, 1)),
        TransformParameter::shared (BassFollow::makeLengthParameter (lengthKey))};

    for (const auto& record : records)
        addParameter (record);
}

bool Divisi::renderPattern (std::vector<TransformedNote>& notes)
{
    // A stored voice below the lowest reads as the lowest.
    const auto voice = (size_t) std::max (1, getProperties().get<int> (voiceKey, 1)) - 1;
    const auto groups = groupTransformedNotesByChord (notes);
    std::vector<TransformedNote> kept;
    size_t largest = 1;

    for (const auto& group : groups)
    {
        // Measured before the voice test, so chords too small for the chosen voice still count.
        largest = std::max (largest, group.size());

        if (voice < group.size())
            kept.push_back (group[voice]);
    }

    maxVoiceCount = groups.empty() ? 1 : (int) largest;

    // Zero and negative lengths pass through unscaled; the base's apply branches on a negative
    // first length.
    for (auto& note : kept)
        if (note.length > 0.0)
            note.length *= getProperties().get<float> (lengthKey, 1.0f);

    notes = std::move (kept);
    return true;
}

} // namespace Quorel::Core::Sequencer
