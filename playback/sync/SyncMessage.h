#pragma once

#include "theory/scales/ScaleId.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string>

namespace Quorel::Sync
{

/** One live-sync message, as the payload of a frame carries it.

    A payload starts with the type as a signed 32-bit little-endian integer. A state request is that
    alone, and so is the notice a leader sends in place of a full state too large for one frame (a
    peer that does not know the notice ignores it). A full state follows the type with three
    zero-terminated UTF-8 texts (the transforms, clips and track documents as JSON) and, when the
    leader has a selected scale, 32 bytes: the raw root-note uuid, then the raw scale-type uuid.
*/
struct SyncMessage
{
    enum class Type : std::int32_t
    {
        fullState = 0,
        stateRequest = 1,
        trackTooLarge = 2
    };

    Type type = Type::stateRequest;
    std::string transforms, clips, track;
    std::optional<Core::MusicTheory::ScaleId> scale;

    static juce::MemoryBlock encodeRequest();
    static juce::MemoryBlock encodeTrackTooLarge();
    static juce::MemoryBlock encodeFullState (const std::string& transforms, const std::string& clips,
                                              const std::string& track,
                                              const std::optional<Core::MusicTheory::ScaleId>& scale);

    /** A type-only full state: what a leader without a master track sends. */
    static juce::MemoryBlock encodeEmptyFullState();

    /** The message when the payload is whole and well formed; nothing for a short payload, an
        unknown type, a request or notice with trailing bytes, or a full state whose three texts are
        not all zero-terminated or hold a zero byte. Fewer than 32 bytes after the texts mean no
        scale.
    */
    static std::optional<SyncMessage> decode (const void* data, size_t size);
};

} // namespace Quorel::Sync
