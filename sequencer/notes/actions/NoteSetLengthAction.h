#pragma once

#include "sequencer/notes/Note.h"
#include "sequencer/notes/actions/NoteFieldAction.h"

namespace Quorel::Core::Sequencer
{

/** Sets one length on notes of a sequence. */
using NoteSetLengthAction = NoteFieldAction<double, &Note::length>;

} // namespace Quorel::Core::Sequencer
