#pragma once

#include "theory/core/Note.h"
#include "theory/scales/ScalesData.h"

#include <memory>

namespace Quorel::UI::Components
{

/** The major or minor scale of a key clicked on the circle of fifths, named with the root's flat
    spelling when asked ("Bb Minor scale"); empty when the library has no such scale or its id is
    incomplete. */
Core::MusicTheory::ScalesData::ScalePtr findDestinationKeyScale (const std::shared_ptr<Core::MusicTheory::Note>& note,
                                                                 bool isMinor, bool useFlatName);

} // namespace Quorel::UI::Components
