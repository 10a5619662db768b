/*
 * Sets a placed clip's content offset and keeps the delay that the call reports, so undo can
 * restore the old offset and also shift the notes back, by -2.0 for a delay of 2.0.
 */
#include "sequencer/model/actions/TrackSetContentOffsetAction.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Track.h"

namespace Quorel::Core::Sequencer
{

TrackSetContentOffsetAction::TrackSetContentOffsetAction (const ActionContext& ctx, Track& target, unsigned int uid,
                                                          double newOffsetValue) :
    TrackAction (ctx, target),
    clipUid (uid), oldOffset (target.getClipContentOffset (uid)), newOffset (newOffsetValue)
{
}

bool TrackSetContentOffsetAction::perform()
{
    delayed = track->setContentOffset (context, clipUid, newOffset);
    return true;
}

bool TrackSetContentOffsetAction::undo()
{
    track->setContentOffset (context, clipUid, oldOffset);

    if (delayed > 0.0)
    {
        if (auto clip = track->getArrangement().getClip (clipUid))
        {
            // The shift belongs to this undo, so it runs unrecorded and opens no transaction.
            auto inner = context;
            inner.undoable = false;
            inner.newTransaction = false;
            clip->shiftDetachedContent (-delayed, inner);
        }

        // Cleared so the same delay is not taken back twice.
        delayed = 0.0;
    }
    return true;
}

} // namespace Quorel::Core::Sequencer
