#pragma once

#include <juce_core/juce_core.h>

namespace Quorel::Core::MusicTheory
{
/** Identifies a scale by its root note and its scale type. Saved state and the models refer to scales by it. */
struct ScaleId
{
    juce::Uuid rootNoteUuid;
    juce::Uuid scaleTypeUuid;

    bool operator== (const ScaleId& other) const noexcept
    {
        return rootNoteUuid == other.rootNoteUuid && scaleTypeUuid == other.scaleTypeUuid;
    }

    bool operator!= (const ScaleId& other) const noexcept { return !operator== (other); }

    /** Orders by the root's uuid, then the type's, each compared as unsigned bytes from the first. */
    bool operator<(const ScaleId& other) const noexcept
    {
        if (rootNoteUuid != other.rootNoteUuid)
            return rootNoteUuid < other.rootNoteUuid;
        return scaleTypeUuid < other.scaleTypeUuid;
    }
};

} // namespace Quorel::Core::MusicTheory
