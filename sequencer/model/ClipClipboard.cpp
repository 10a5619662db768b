#include "sequencer/model/ClipClipboard.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Project.h"

#include <algorithm>
#include <limits>

namespace Quorel::Core::Sequencer
{

ClipClipboard::ClipClipboard (Project& owner) : project (owner) {}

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
    if (arrangementUid != sourceArrangementUid)
        return false;

    for (const auto& group : content)
        for (const auto& entry : group.second)
            if (entry.clip != nullptr && entry.clip->getUid() == clipUid)
                return true;

    return false;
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

    if (std::any_of (clipsToCopy.begin(), clipsToCopy.end(),
                     [&] (const auto& c) { return &c->getArrangement() != &sourceArrangement; }))
        return;

    span = latestEnd - earliest;
    sourceArrangementUid = sourceArrangement.getUid();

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
