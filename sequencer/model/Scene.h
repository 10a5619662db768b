#pragma once

#include "sequencer/document/SerializedData.h"

#include <juce_core/juce_core.h>

namespace Quorel::Core::Sequencer
{

class Arrangement;

/** A named range [start, start + length) of an arrangement's timeline, across all its tracks.

    No track or clip refers to a scene. The arrangement holds its scenes by shared pointer, and
    undo actions keep removed scenes alive so that an undo puts back the very same record.
*/
struct Scene
{
    unsigned int uid = 0;
    double start = 0.0;
    double length = 0.0;
    juce::String name;
    Arrangement* arrangement = nullptr;

    double getEnd() const noexcept { return start + length; }

    /** The scene document. "sceneEndTime" holds the length, not the end: stored sessions rely on it. */
    SerializedData serialize() const;

    /** Reads each key only when it holds the kind written; anything else gives 0 or an empty name. */
    void deserialize (const SerializedData& data);
};

} // namespace Quorel::Core::Sequencer
