/*
 * Reads a clip's chord by ruling out, step by step, clips that cannot have one, and gives null at
 * the first failed test.
 */
#include "ui/create/modulation/ClipChord.h"

#include "sequencer/notes/Chord.h"
#include "sequencer/notes/NoteSequence.h"

namespace Quorel::UI::Components
{

Core::MusicTheory::ChordPtr getClipChord (const Core::Sequencer::Clip& clip)
{
    if (clip.getContentType() != Core::Sequencer::Clip::noteSequenceContent)
        return nullptr;

    const auto* sequence = clip.getNoteSequence();
    if (sequence == nullptr || !sequence->isChord())
        return nullptr;

    // The optional may be unset or hold a null pointer.
    const auto& chord = sequence->getChord();
    return chord.has_value() && *chord != nullptr ? (*chord)->getChord (false) : nullptr;
}

} // namespace Quorel::UI::Components
