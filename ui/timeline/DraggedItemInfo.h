#pragma once

#include "sequencer/model/Clip.h"

#include <cstdint>
#include <juce_core/juce_core.h>
#include <memory>
#include <set>
#include <vector>

namespace Quorel::UI::Utility
{

/** The description of a drag of clips: the clip under the mouse first, then the other selected
    clips, each by arrangement, track and clip uid. Travels as a binary var holding a ValueTree. */
struct DraggedItemInfo
{
    struct Record
    {
        std::uint32_t arrangementUid = 0, trackUid = 0, clipUid = 0;
        bool operator== (const Record&) const = default;
    };

    DraggedItemInfo() = default;
    /** An empty anchor gives no records (the MIDI-capture drag). */
    DraggedItemInfo (const std::shared_ptr<Core::Sequencer::Clip>& anchor,
                     const std::set<std::shared_ptr<Core::Sequencer::Clip>>& selection, float imageOffsetX,
                     bool isExternal);

    juce::var toVar() const;
    static bool isDraggedItemInfo (const juce::var& description);
    /** The description, or the empty one for anything malformed or foreign. */
    static DraggedItemInfo fromVar (const juce::var& description);

    static constexpr const char* treeType = "DraggedItemInfo";
    static constexpr const char* dataProperty = "DraggedItemInfoData";

    float imageOffsetX = 0.0f;
    /** A drag that does not move clips between lanes (MIDI capture, a track's drag button). */
    bool isExternal = false;
    std::vector<Record> items;
};

} // namespace Quorel::UI::Utility
