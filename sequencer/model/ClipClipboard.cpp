/*
 * Copies clips into an in-memory clipboard and pastes fresh copies of them as one undo step. fill
 * does the work of both copy and clear: it resets every field, then measures the common time range
 * and stores each clip's copy under the uid of its track. getPasteMode compares the stored source
 * with a target, and paste follows its answer. The stored copies are never placed themselves, so
 * one copy can be pasted many times.
 */
#include "sequencer/model/ClipClipboard.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/undo/ScopedTransaction.h"

#include <algorithm>
#include <limits>

namespace Quorel::Core::Sequencer
{

ClipClipboard::ClipClipboard (Project& owner) : project (owner) {}

// An empty set stops fill right after its reset, so every field is back at its starting value.
void ClipClipboard::clear() { fill ({}, ActionContext::allClear()); }

bool ClipClipboard::copy (const std::set<std::shared_ptr<Clip>>& clipsToCopy)
{
    clear();
    fill (clipsToCopy, ActionContext::allClear());

    if (!valid)
        clear();

    return valid;
}

bool ClipClipboard::contains (unsigned int arrangementUid, unsigned int clipUid) const
{
    // Each arrangement gives out its own clip uids, so a match counts only within the source
    // arrangement. The uids compared are those of the stored copies, not of the originals.
    if (arrangementUid != sourceArrangementUid)
        return false;

    for (const auto& group : content)
        for (const auto& entry : group.second)
            if (entry.clip != nullptr && entry.clip->getUid() == clipUid)
                return true;

    return false;
}

int ClipClipboard::getPasteMode (const Arrangement& arrangement, unsigned int trackUid) const
{
    const auto track = arrangement.getTrack (trackUid);

    if (!valid || track == nullptr)
        return cannotPaste;

    // In the source arrangement any existing track will do as target, because the clips go back to
    // their own tracks.
    if (arrangement.getUid() == sourceArrangementUid)
        return pasteOntoSourceTracks;

    return allFromMaster && track->isMaster() ? pasteOntoTrack : cannotPaste;
}

int ClipClipboard::getPasteMode (unsigned int arrangementUid, unsigned int trackUid) const
{
    const auto arrangement = project.getArrangement (arrangementUid);
    return arrangement != nullptr ? getPasteMode (*arrangement, trackUid) : cannotPaste;
}

bool ClipClipboard::canPaste (unsigned int arrangementUid, unsigned int trackUid) const
{
    return getPasteMode (arrangementUid, trackUid) != cannotPaste;
}

bool ClipClipboard::paste (Track& target, double time, const ActionContext& ctx)
{
    auto& arrangement = target.getArrangement();
    const auto mode = getPasteMode (arrangement, target.getUid());

    if (mode == cannotPaste)
        return false;

    const ScopedTransaction scope (target.getUndoManager(), "Paste Clips");

    const auto at = std::max (time, 0.0);
    // Copies the stored clips once more for this paste. A copy that comes back as uid 0 is left
    // out and the others are still placed.
    const auto copiesOf = [&] (const std::vector<Entry>& entries, std::vector<Track::ClipPlacement>& placements)
    {
        for (const auto& entry : entries)
            if (const auto copyUid = arrangement.copyClip (entry.clip, ctx); copyUid != 0)
                placements.push_back ({copyUid, entry.offset, entry.length, entry.contentOffset});
    };

    auto pasted = false;

    if (mode == pasteOntoTrack)
    {
        // The target arrangement's tracks have their own uids: every group goes onto the target, in one
        // overwrite, so that no group clears what another has just placed.
        std::vector<Track::ClipPlacement> placements;

        for (const auto& group : content)
            copiesOf (group.second, placements);

        pasted = !target.overwriteWithClips (placements, at, span, 0.0, ctx).empty();
    }
    else
    {
        for (const auto& [sourceTrackUid, entries] : content)
        {
            const auto track = arrangement.getTrack (sourceTrackUid);

            if (track == nullptr)
                continue;

            std::vector<Track::ClipPlacement> placements;
            copiesOf (entries, placements);
            // The overwrite stands left of ||, so it runs for each track even after an earlier one
            // has succeeded. Each track gets the same at and span, which keeps clips of different
            // tracks aligned.
            pasted = !track->overwriteWithClips (placements, at, span, 0.0, ctx).empty() || pasted;
        }
    }

    return pasted;
}

void ClipClipboard::onArrangementRemoved (unsigned int arrangementUid)
{
    if (arrangementUid == sourceArrangementUid)
        clear();
}

void ClipClipboard::fill (const std::set<std::shared_ptr<Clip>>& clipsToCopy, const ActionContext& ctx)
{
    valid = false;
    content.clear();
    sourceArrangementUid = 0;
    span = 0.0;
    allFromMaster = true;

    if (clipsToCopy.empty()
        || std::any_of (clipsToCopy.begin(), clipsToCopy.end(), [] (const auto& c) { return c == nullptr; }))
        return;

    // With clips at [4, 8) and [6, 12), earliest is 4 and latestEnd 12, so span is 8 and the
    // offsets are 0 and 2. If no clip lies on a track, latestEnd - earliest stays far below zero
    // and the check below returns.
    auto earliest = std::numeric_limits<double>::max();
    auto latestEnd = 0.0;

    for (const auto& clip : clipsToCopy)
    {
        auto& arrangement = clip->getArrangement();

        if (const auto track = arrangement.getTrack (arrangement.getTrackUidOfClip (clip->getUid())))
        {
            const auto start = track->getClipStart (clip->getUid());
            earliest = std::min (earliest, start);
            latestEnd = std::max (latestEnd, start + track->getClipLength (clip->getUid()));
        }
    }

    if (earliest < 0.0 || latestEnd - earliest <= 0.0)
        return;

    auto& sourceArrangement = (*clipsToCopy.begin())->getArrangement();

    // One source uid is stored for the whole content, so a single clip from another arrangement
    // rejects the copy.
    if (std::any_of (clipsToCopy.begin(), clipsToCopy.end(),
                     [&] (const auto& c) { return &c->getArrangement() != &sourceArrangement; }))
        return;

    span = latestEnd - earliest;
    sourceArrangementUid = sourceArrangement.getUid();

    // The set is ordered by pointer, so a track's entries are not in time order; their offsets
    // carry the timing.
    for (const auto& clip : clipsToCopy)
    {
        const auto trackUid = sourceArrangement.getTrackUidOfClip (clip->getUid());
        const auto track = sourceArrangement.getTrack (trackUid);

        if (track == nullptr)
            continue;

        const auto start = track->getClipStart (clip->getUid());
        const auto length = track->getClipLength (clip->getUid());

        if (start - earliest < 0.0 || length <= 0.0)
            continue;

        const auto copyUid = sourceArrangement.copyClip (clip, ctx);

        if (auto copy = sourceArrangement.getClip (copyUid))
        {
            content[trackUid].push_back ({std::move (copy), trackUid, copyUid, start - earliest, length,
                                          track->getClipContentOffset (clip->getUid())});
            allFromMaster = allFromMaster && track->isMaster();
        }
    }

    valid = !content.empty();

    if (!valid)
    {
        sourceArrangementUid = 0;
        span = 0.0;
    }
}

} // namespace Quorel::Core::Sequencer
