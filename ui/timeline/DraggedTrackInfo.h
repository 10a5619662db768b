#pragma once

#include "sequencer/model/Track.h"

#include <cstdint>
#include <juce_core/juce_core.h>
#include <memory>
#include <vector>

namespace Quorel::UI::Utility
{

/** The description of a drag of tracks: the track under the mouse first, each by arrangement and
    track uid. Travels as a binary var holding a ValueTree. */
struct DraggedTrackInfo
{
    struct Record
    {
        std::uint32_t arrangementUid = 0, trackUid = 0;
        bool operator== (const Record&) const = default;
    };

    juce::var toVar() const;
    static bool isDraggedTrackInfo (const juce::var& description);
    /** The description, or the empty one for anything malformed or foreign. */
    static DraggedTrackInfo fromVar (const juce::var& description);

    static constexpr const char* treeType = "DraggedTrackInfo";
    static constexpr const char* dataProperty = "DraggedTrackInfoData";

    float imageOffsetY = 0.0f;
    std::vector<Record> items;
};

} // namespace Quorel::UI::Utility
