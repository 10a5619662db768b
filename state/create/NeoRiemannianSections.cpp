/*
 * Builds each slot from a source chord and its transforms, and passes a chosen chord on as the
 * source of the next slot. The source is not stored separately: it is the first clip of the slot,
 * and a rebuild reads it back from there. That is why the source has to stay at position 0.
 */
#include "state/create/NeoRiemannianSections.h"

#include "state/Utils.h"
#include "state/create/CreateArrangementManager.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/Chord.h"
#include "sequencer/notes/NoteSequence.h"

#include <algorithm>

namespace Quorel::State
{

NeoRiemannianSections::NeoRiemannianSections (CreateArrangementManager& managerToUse,
                                              std::function<bool()> minimizeMovement) :
    manager (managerToUse),
    shouldMinimizeMovement (std::move (minimizeMovement))
{
}

void NeoRiemannianSections::fillNeoRiemannianSlot (int slot, const ChordPtr& source)
{
    const auto section = manager.getNeoRiemannianArrangement (slot);
    if (source == nullptr || section.expired())
        return;
    manager.clearMasterTrackClips (section);

    auto transforms = Utils::getNeoRiemannianChords (source, false, 0);
    // Nulls go before positions are given out. An empty chord makes no clip, so a null would leave
    // a gap and, as the last entry, would swallow the one notification meant for the transforms.
    transforms.erase (std::remove (transforms.begin(), transforms.end(), nullptr), transforms.end());

    const bool minimize = shouldMinimizeMovement != nullptr && shouldMinimizeMovement();
    // Voice leading needs notes to start from, so a source without any keeps the transforms as
    // they were built.
    if (minimize && !source->getMidiNotes().empty())
        for (const auto& transform : transforms)
            Utils::voiceLeadChord (source, transform);

    // The source notifies by itself, so a slot is announced even when no transform is left.
    manager.addChordClip (section, source, nullptr, 0, CreateArrangementManager::sectionEditContext (true));
    // Announced with the last transform, however many there are, so that views never miss one.
    for (size_t i = 0; i < transforms.size(); ++i)
        manager.addChordClip (section, transforms[i], nullptr, firstTransformPosition + (int) i,
                              CreateArrangementManager::sectionEditContext (i + 1 == transforms.size()));
}

void NeoRiemannianSections::selectNeoRiemannianChord (const ChordPtr& chord, int slot)
{
    const int next = slot + 1;
    // Slot 3 would lead to 4, past the last slot, and slot -1 to 0, which has no slot before it;
    // neither fills anything.
    if (next != 0 && next != CreateArrangementManager::numNeoRiemannian && chord != nullptr)
        fillNeoRiemannianSlot (next, chord);
}

void NeoRiemannianSections::updateNeoRiemannianSuggestions()
{
    for (int slot = 0; slot < CreateArrangementManager::numNeoRiemannian; ++slot)
    {
        const auto arrangement = manager.getNeoRiemannianArrangement (slot).lock();
        // The source is read before the refill, which deletes the clip it comes from. Each slot is
        // rebuilt from its own first chord, not from a choice in the slot before.
        const auto source = arrangement != nullptr ? CreateArrangementManager::firstChordOf (*arrangement) : nullptr;
        if (source == nullptr)
            return;
        fillNeoRiemannianSlot (slot, source);
    }
}

void NeoRiemannianSections::clearNeoRiemannian()
{
    for (int slot = 0; slot < CreateArrangementManager::numNeoRiemannian; ++slot)
        manager.clearMasterTrackClips (manager.getNeoRiemannianArrangement (slot));
}

} // namespace Quorel::State
