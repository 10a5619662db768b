#pragma once

#include "sequencer/model/Clip.h"
#include "theory/core/Chord.h"

namespace Quorel::UI::Components
{

/** The recognised chord of a chord clip (a note-sequence clip marked as a chord), given only when
    its sequence has a scale; empty for any other clip. */
Core::MusicTheory::ChordPtr getClipChord (const Core::Sequencer::Clip& clip);

} // namespace Quorel::UI::Components
