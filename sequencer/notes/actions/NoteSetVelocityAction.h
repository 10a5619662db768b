#pragma once

#include "sequencer/notes/Note.h"
#include "sequencer/notes/actions/NoteFieldAction.h"

#include <cstdint>

namespace Quorel::Core::Sequencer
{

/** Sets one velocity on notes of a sequence. */
using NoteSetVelocityAction = NoteFieldAction<std::uint8_t, &Note::velocity>;

} // namespace Quorel::Core::Sequencer
