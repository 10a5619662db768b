#pragma once

#include "theory/core/Chord.h"

#include <functional>

namespace Quorel::State
{
class CreateArrangementManager;

/**
    The Neo-Riemannian tool: four slots, each a source chord at position 0 and its P, L, R, N and S transforms
    from position 2 (position 1 stays empty); choosing a transform in one slot makes it the source of the
    next. With minimised movement every transform is voice-led from its source. Message thread only.
*/
class NeoRiemannianSections
{
public:
    using ChordPtr = Core::MusicTheory::ChordPtr;

    static constexpr int firstTransformPosition = 2;

    NeoRiemannianSections (CreateArrangementManager& manager, std::function<bool()> shouldMinimizeMovement);

    /** Refills the slot (0..3) from the source chord; nothing for an empty chord or another slot. */
    void fillNeoRiemannianSlot (int slot, const ChordPtr& source);

    /** A chord chosen in slot 0..2 becomes the source of the next slot; one in the last slot does nothing. */
    void selectNeoRiemannianChord (const ChordPtr& chord, int slot);

    /** Rebuilds the slots from their own sources, up to the first slot without one. */
    void updateNeoRiemannianSuggestions();

    void clearNeoRiemannian();

private:
    CreateArrangementManager& manager;
    std::function<bool()> shouldMinimizeMovement;
};

} // namespace Quorel::State
