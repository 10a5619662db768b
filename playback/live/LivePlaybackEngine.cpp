/*
 * Turns what the user previews or plays into one current item at a time and renders it as MIDI
 * into the host's block. The message thread builds sequences and leaves them as requests, while
 * processBlock on the audio thread takes the latest request, walks the incoming events and renders
 * the stretches between them. Clip and track previews, chords bound to keys and patterns made from
 * held notes all become a pending item first, which replaces the current one at its scheduled
 * sample. Locks held briefly, atomics and serial numbers join the two threads, and memory the
 * audio thread gives up is freed by the message thread.
 */
#include "playback/live/LivePlaybackEngine.h"

#include "playback/engine/PlaybackEngineManager.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/notes/TransformOrder.h"

#include <algorithm>
#include <cmath>

namespace Quorel::Playback
{

namespace
{
constexpr double ticksPerQuarter = 960.0;
constexpr double trackPlayerChase = 240.0;
constexpr double mainPlayerChase = 960.0;
constexpr size_t trackPlayerBufferBytes = 1 << 16;

// Passing this check makes channel - 1 and note usable as indexes into the count tables. Notes 0
// to 11 fail it, so they are not counted and cannot act as bound keys.
bool inRange (int channel, int note) noexcept { return channel >= 1 && channel <= 16 && note >= 12 && note <= 127; }
} // namespace

LivePlaybackEngine::LivePlaybackEngine (Host& h) : host (h)
{
    // The size is reserved here, before the first block, because these buffers are filled and
    // cleared on the audio thread, where growing them would mean allocating.
    for (auto* buffer : {&engineBuffer, &outputBuffer, &keysLockBuffer, &scratchBuffer})
        buffer->ensureSize (bufferBytes);

    // The host may have no project yet; observeProject has to be called later in that case.
    if (auto* project = host.getProject())
        observeProject (*project);

    // 20 Hz gives a callback about every 50 ms, which bounds how old the published state and the
    // lists waiting to be freed get.
    startTimerHz (20);
}

LivePlaybackEngine::~LivePlaybackEngine()
{
    // The timer stops first, since its callback reads the state and the lists that are torn down
    // below. The registrations go next, so that no model change can publish a new list after the
    // slots are emptied.
    stopTimer();
    arrangementRegistration.reset();
    projectRegistration.reset();
    delete pendingTrackPlayers.exchange (nullptr);
    delete retiredTrackPlayers.exchange (nullptr);
    delete playingTrackPlayers.exchange (nullptr);
}

// Hands a new player list to the audio thread through three slots: pending, playing and retired. A
// list holds plain pointers to players that ownedTrackPlayers owns, so deleting a list leaves the
// players alone.
void LivePlaybackEngine::publishTrackPlayers (std::unique_ptr<TrackPlayerList> list)
{
    delete retiredTrackPlayers.exchange (nullptr);
    // A list still in the pending slot was not taken by the audio thread, so it can be deleted
    // here as soon as the newer one has replaced it.
    delete pendingTrackPlayers.exchange (list.release());
}

// The audio thread's half of the exchange: it swaps pointers only and frees nothing. When the
// retired slot is still occupied, the new list waits for a later block, after the timer has
// emptied the slot.
void LivePlaybackEngine::takeTrackPlayers() noexcept
{
    // The slot for the list given back must be free, or that list would be lost.
    if (retiredTrackPlayers.load() != nullptr || pendingTrackPlayers.load() == nullptr)
        return;

    // The pending slot is emptied in one step, so a list published at the same moment is either
    // taken now or left whole for a later block.
    if (auto* next = pendingTrackPlayers.exchange (nullptr))
        retiredTrackPlayers.store (playingTrackPlayers.exchange (next));
}

//==============================================================================
void LivePlaybackEngine::observeProject (Core::Sequencer::Project& project)
{
    // The old registration is dropped before the new one is made, so the engine does not observe
    // two projects at once.
    projectRegistration.reset();
    projectRegistration =
        std::make_unique<Core::Sequencer::ScopedObserver<LivePlaybackEngine, Core::Sequencer::Project>> (*this,
                                                                                                         project);

    takeFirstGlobalMotion (project);
    followMainArrangement();
}

// Takes the first global transform that is a motion, in the project's own order. When there is
// none, motion is still null at the end, and passing that on removes the former one.
void LivePlaybackEngine::takeFirstGlobalMotion (Core::Sequencer::Project& project)
{
    std::shared_ptr<Core::Sequencer::MotionTransform> motion;
    for (const auto uid : project.getGlobalTransformUids())
        if ((motion = project.getTransformAs<Core::Sequencer::MotionTransform> (uid).lock()) != nullptr)
            break;
    performances.setMotionTransform (motion);
}

// Compares the objects and not their uids, so a restored arrangement that carries the same uid as
// the old one is still picked up.
void LivePlaybackEngine::followMainArrangement()
{
    // A restore replaces the main arrangement together with the project.
    if (auto main = host.getMainArrangement(); main != nullptr && main != observedArrangement.lock())
        observeArrangement (main);
}

// Returns null unless the type name is in the list of motion kinds and the object really is a
// motion transform; callers need only test the result.
std::shared_ptr<Core::Sequencer::MotionTransform>
LivePlaybackEngine::asMotion (const std::shared_ptr<Core::Sequencer::Transform>& transform)
{
    if (transform == nullptr)
        return nullptr;

    const auto& kinds = Core::Sequencer::TransformOrder::getMotionTransformTypes();
    if (std::find (kinds.begin(), kinds.end(), transform->getTypeName()) == kinds.end())
        return nullptr;

    return std::dynamic_pointer_cast<Core::Sequencer::MotionTransform> (transform);
}

void LivePlaybackEngine::onGlobalTransformCreated (Core::Sequencer::Project& project, unsigned int transformUid)
{
    if (auto motion = asMotion (project.getTransform (transformUid).lock()))
        performances.setMotionTransform (motion);
}

void LivePlaybackEngine::onTransformAdded (Core::Sequencer::Project& project, unsigned int transformUid)
{
    // A redone creation brings a global motion back without announcing it as created.
    const auto transform = project.getTransform (transformUid).lock();
    if (transform == nullptr || !transform->isGlobal())
        return;

    if (auto motion = asMotion (transform))
        performances.setMotionTransform (motion);
}

void LivePlaybackEngine::onTransformRemoved (Core::Sequencer::Project& project,
                                             std::shared_ptr<Core::Sequencer::Transform> transform)
{
    // An undone creation leaves the transform alive in the undo history; it must not play on.
    const auto current = performances.getMotionTransform();
    // Removing some other transform must not disturb the motion in use, so only a match with the
    // current one starts a new search.
    if (current != nullptr && static_cast<Core::Sequencer::Transform*> (current.get()) == transform.get())
        takeFirstGlobalMotion (project);
}

// Moves the engine to another main arrangement, or to none. Both uids are stored in atomics
// because liveInputTargetsAnotherTrack reads them on the audio thread.
void LivePlaybackEngine::observeArrangement (const std::shared_ptr<Core::Sequencer::Arrangement>& arrangement)
{
    arrangementRegistration.reset();
    observedArrangement = arrangement;
    mainArrangementUid.store (arrangement != nullptr ? arrangement->getUid() : 0u);
    // Cleared until onTrackAdded finds the new master track, so the former arrangement's master
    // uid cannot match in the meantime.
    mainMasterTrackUid.store (0);
    if (arrangement == nullptr)
        return;

    arrangementRegistration =
        std::make_unique<Core::Sequencer::ScopedObserver<LivePlaybackEngine, Core::Sequencer::Arrangement>> (
            *this, *arrangement);
    onTrackAdded (*arrangement, 0);
}

// Gives each track other than the master its own player. A trackUid of 0 stands for all tracks of
// the arrangement: with master 1 and tracks 2 and 3, players are made for 2 and 3.
void LivePlaybackEngine::onTrackAdded (Core::Sequencer::Arrangement& arrangement, unsigned int trackUid)
{
    if (const auto master = arrangement.getMasterTrack())
        mainMasterTrackUid.store (master->getUid());

    std::vector<std::uint32_t> uids;
    if (trackUid != 0)
        uids.push_back (trackUid);
    else
        for (const auto& track : arrangement.getTracks())
            uids.push_back (track->getUid());

    bool added = false;

    for (const auto uid : uids)
    {
        const auto track = arrangement.getTrack (uid);
        if (track == nullptr || track->isMaster())
            continue;

        // A track can be announced again, for instance when its arrangement is observed a second
        // time; the player it already has is kept, along with whatever it is playing.
        if (std::any_of (ownedTrackPlayers.begin(), ownedTrackPlayers.end(),
                         [uid] (const auto& player) { return player->uid == uid; }))
            continue;

        auto player = std::make_unique<TrackPlayer>();
        player->uid = uid;
        player->buffer.ensureSize (trackPlayerBufferBytes);
        ownedTrackPlayers.push_back (std::move (player));
        added = true;
    }

    // The audio thread may be walking the list in use, so that list is not extended; a complete
    // new one is built and published instead.
    if (added)
    {
        auto list = std::make_unique<TrackPlayerList>();
        for (const auto& player : ownedTrackPlayers)
            list->push_back (player.get());
        publishTrackPlayers (std::move (list));
    }
}

// Maps a menu choice to beats: 0 gives half a beat, 9 gives 16 beats, and the others give their
// own number, so 4 gives 4 beats.
double LivePlaybackEngine::chordDurationForChoice (int choice) noexcept
{
    if (choice == 0)
        return 0.5;
    return choice == 9 ? 16.0 : (double) choice;
}

// Without force, a latched item plays on and the call does nothing.
void LivePlaybackEngine::requestStop (bool force) noexcept
{
    if (force || !latch.load())
    {
        // The serial is stored before the flag is raised, because processBlock clears the flag
        // first and then reads the serial. It orders the stop among the requests: with a stop at
        // 8, request 7 is dropped and request 9 still plays.
        stopSerial.store (++requestSerials);
        stopRequested.store (true);
    }
}

void LivePlaybackEngine::setLatch (bool on) noexcept
{
    latch.store (on);
    // No new serial is drawn here, so what is sounding stops, but a preview request that has not
    // been taken yet still starts.
    stopRequested.store (true);
}

void LivePlaybackEngine::setChordsOnly (bool on) noexcept
{
    chordsOnly.store (on);
    stopRequested.store (true);
}

//==============================================================================
bool LivePlaybackEngine::isOpenEnded (const juce::MidiMessageSequence& sequence) noexcept
{
    // An empty sequence has nothing to hold, so it counts as ended and not as open.
    if (sequence.getNumEvents() == 0)
        return false;

    // A note-on with velocity 0 counts as a note-off here. Three note-ons alone are open-ended;
    // one note-off among them makes the sequence a normal one with an end.
    for (const auto* event : sequence)
        if (event->message.isNoteOff (true))
            return false;

    return true;
}

// Completes a request and leaves it for takeRequest. There is one slot, so a request the audio
// thread has not taken yet is replaced by the newer one.
void LivePlaybackEngine::storeRequest (PreviewRequest request)
{
    if (request.sequence != nullptr)
    {
        request.openEnded = isOpenEnded (*request.sequence);
        // This extra reference keeps the audio thread from being the last owner, so dropping an
        // item there does not free the sequence. It is added before the request becomes visible;
        // timerCallback removes it once nobody else holds one.
        retainedSequences.push_back (request.sequence);
    }

    // Everything slow is done before this point, since takeRequest only tries the lock and puts
    // the request off to a later block when it is taken.
    const juce::SpinLock::ScopedLockType lock (requestLock);
    request.serial = ++requestSerials;
    pendingRequest = std::move (request);
}

// Builds the clip's sequence here on the message thread, so the audio thread does not touch the
// model. Unknown uids end the call without a request, and what is playing goes on.
void LivePlaybackEngine::playClip (std::uint32_t arrangementUid, std::uint32_t clipUid, bool raw)
{
    auto* project = host.getProject();
    auto arrangement = project != nullptr ? project->getArrangement (arrangementUid) : nullptr;
    if (arrangement == nullptr)
        return;

    const auto trackUid = arrangement->getTrackUidOfClip (clipUid);
    auto track = arrangement->getTrack (trackUid);
    auto clip = arrangement->getClip (clipUid);
    if (track == nullptr || clip == nullptr)
        return;

    const auto main = host.getMainArrangement();
    const bool onMain = main != nullptr && main->getUid() == arrangementUid;
    auto sequence = std::make_shared<juce::MidiMessageSequence>();
    const auto* notes = clip->getNoteSequence();

    // A chord clip is written from its note sequence unless raw is asked for; other clips, and raw
    // ones, are written by the clip itself.
    if (notes != nullptr && notes->isChord() && !raw)
        notes->addToMidiSequence (*sequence, -1.0, true, 0.0, onMain ? -1.0f : project->getDefaultVelocity());
    else
        clip->addToMidiSequence (*sequence, -1.0f, 0.0, -1.0);

    sequence->updateMatchedPairs();

    PreviewRequest request {
        arrangementUid,      trackUid, clipUid, notes != nullptr ? notes->getMaxTransformResolution() : -1.0, raw,
        std::move (sequence)};
    const auto master = onMain ? main->getMasterTrack() : nullptr;
    // A clip on the main arrangement goes to its own track's engine unless it lies on the master
    // track. With master 1, a clip on track 3 is sent to track 3, while one on track 1 goes into
    // the block's output.
    request.onOwnTrackEngine = master != nullptr && master->getUid() != trackUid;
    storeRequest (std::move (request));
}

// Previews a whole track in the same way as playClip does a clip. The clip uid stays 0, which is
// how the published state tells a track preview from a clip preview.
void LivePlaybackEngine::playTrack (std::uint32_t arrangementUid, std::uint32_t trackUid)
{
    auto* project = host.getProject();
    auto arrangement = project != nullptr ? project->getArrangement (arrangementUid) : nullptr;
    auto track = arrangement != nullptr ? arrangement->getTrack (trackUid) : nullptr;
    if (track == nullptr)
        return;

    const auto main = host.getMainArrangement();
    const bool onMain = main != nullptr && main->getUid() == arrangementUid;
    auto sequence = std::make_shared<juce::MidiMessageSequence>();
    track->addToMidiSequence (*sequence, onMain ? -1.0f : project->getDefaultVelocity(), 0.0, -1.0);
    sequence->updateMatchedPairs();

    PreviewRequest request {arrangementUid, trackUid, 0, -1.0, false, std::move (sequence)};
    const auto master = onMain ? main->getMasterTrack() : nullptr;
    request.onOwnTrackEngine = master != nullptr && master->getUid() != trackUid;
    storeRequest (std::move (request));
}

// A request without a sequence is a stop; takeRequest tells the two apart by that alone.
void LivePlaybackEngine::stopClip (std::uint32_t arrangementUid, std::uint32_t clipUid)
{
    storeRequest ({arrangementUid, 0, clipUid});
}

//==============================================================================
void LivePlaybackEngine::timerCallback()
{
    // Kept from the last tick, after its clip lookup, so that the comparison at the end sees what
    // observers were last told.
    const auto before = publishedState;
    {
        // publish only tries this lock, so it is held just for the copy; a longer hold would make
        // the audio thread skip updates.
        const juce::SpinLock::ScopedLockType lock (stateLock);
        publishedState = stateSlots[(size_t) frontSlot];
    }

    if (publishedState.isTrackPreview)
    {
        auto* project = host.getProject();
        auto arrangement = project != nullptr ? project->getArrangement (publishedState.arrangementUid) : nullptr;
        if (auto track = arrangement != nullptr ? arrangement->getTrack (publishedState.trackUid) : nullptr)
        {
            const auto end = track->getContentEnd();
            // A track without content has no clip to point at and no length to scale by, so it is
            // reported as nothing playing.
            if (std::abs (end) < 1.0e-9)
                publishedState = {};
            else
                publishedState.clipUid = track->getClipUidAtTime (std::max (0.0f, mainPlayer.getProgress()) * end);
        }
    }

    performances.refresh();

    // Sequences nobody but this list holds any more are freed here, off the audio thread. Only
    // this thread touches the list, so no lock is held while they are freed.
    std::erase_if (retainedSequences, [] (const SequencePtr& s) { return s.use_count() == 1; });

    // A player list given back is freed here too, so that a list published meanwhile is taken.
    delete retiredTrackPlayers.exchange (nullptr);

    // In a track preview the clip uid changes as the playhead passes from clip to clip; that is
    // not a change of what is previewed, so it is left out of the comparison and observers get 0
    // for it.
    const auto& now = publishedState;
    if (now.isTrackPreview != before.isTrackPreview || now.arrangementUid != before.arrangementUid
        || now.trackUid != before.trackUid || (!now.isTrackPreview && now.clipUid != before.clipUid))
        notifyObservers<Observer> (
            [&now] (Observer* o) {
                o->onLivePlaybackChanged (now.arrangementUid, now.trackUid, now.isTrackPreview ? 0 : now.clipUid,
                                          now.kind);
            });
}

// Returns -1 when no clip or track preview position can be given. The other results come from the
// first source that applies: a track player, the main player against a given length, or the main
// player itself.
float LivePlaybackEngine::getPlaybackProgress() const noexcept
{
    const auto& state = publishedState;
    if (state.arrangementUid == 0 || state.trackUid == 0 || (!state.isTrackPreview && state.clipUid == 0))
        return -1.0f;

    if (state.progressMode == 2 && state.progressTrackUid != 0)
    {
        // When that track's player is not playing, its progress is negative and the search falls
        // through to the main player below.
        for (const auto& track : ownedTrackPlayers)
            if (track->uid == state.progressTrackUid && track->player.getProgress() >= 0.0f)
                return track->player.getProgress();
    }

    if (state.progressMode != 0 && state.progressLength > 0.0)
        return mainPlayer.progressAgainst (state.progressLength);
    // A held chord has no end to measure against, so it shows as complete.
    if (!state.isTrackPreview && state.openEnded)
        return 1.0f;
    return mainPlayer.getProgress();
}

//==============================================================================
void LivePlaybackEngine::takeRequest() noexcept
{
    std::optional<PreviewRequest> request;
    {
        // The audio thread must not wait for the message thread, so a busy lock leaves the request
        // where it is until the next block.
        const juce::SpinLock::ScopedTryLockType lock (requestLock);
        if (!lock.isLocked() || !pendingRequest.has_value())
            return;
        request = std::move (pendingRequest);
        // Moving from an optional leaves it engaged, so without the reset the emptied request
        // would be taken again in the next block as a stop.
        pendingRequest.reset();
    }

    // A stop asked for after this request was made has already ended it.
    if (request->serial < handledStopSerial)
        return;

    if (request->sequence != nullptr)
    {
        // Asking again for the clip or track that is playing turns it off, unless the current item
        // is a raw one. A waiting repeat of the same preview goes too, or it would start right
        // after the stop.
        if (currentItem.has_value() && !currentItem->raw && currentItem->arrangementUid == request->arrangementUid
            && currentItem->trackUid == request->trackUid && currentItem->clipUid == request->clipUid)
        {
            if (pendingItem.has_value() && pendingItem->kind == preview
                && pendingItem->arrangementUid == request->arrangementUid && pendingItem->trackUid == request->trackUid
                && pendingItem->clipUid == request->clipUid)
                pendingItem.reset();
            stopCurrent();
            return;
        }

        PlayItem item;
        static_cast<PreviewRequest&> (item) = std::move (*request);
        item.kind = preview;
        // Only made pending here: processBlock schedules it afterwards, so a preview keeps to the
        // same quantised start as a chord.
        pendingItem = std::move (item);
        return;
    }

    if (pendingItem.has_value() && pendingItem->kind == preview)
        pendingItem.reset();
    if (!latch.load())
        stopCurrent();
}

// Drops a note-on together with a later note-off of the same channel and note at the same sample.
// handleNoteGroup treats note-offs before note-ons, so such a pair would otherwise leave the key
// held. A note-off followed by a note-on stays, since that is a key struck again.
void LivePlaybackEngine::removeZeroLengthNotes (juce::MidiBuffer& midi) noexcept
{
    if (midi.isEmpty())
        return;

    // Marks are kept per event index in a fixed window of one sample position at a time.
    bool anyRemoved = false;
    scratchBuffer.clear();

    auto it = midi.begin();
    while (it != midi.end())
    {
        const int sample = (*it).samplePosition;
        auto groupEnd = it;
        while (groupEnd != midi.end() && (*groupEnd).samplePosition == sample)
            ++groupEnd;

        // The window lives on the stack to avoid allocating. Events past the first 256 at one
        // position are not examined and are kept.
        std::array<bool, 256> marked {};
        int index = 0;
        for (auto a = it; a != groupEnd && index < (int) marked.size(); ++a, ++index)
        {
            const auto message = (*a).getMessage();
            if (marked[(size_t) index] || !message.isNoteOn())
                continue;

            int other = index + 1;
            // Only later events are searched, and a note-off already paired is skipped, so two
            // note-ons of the same note need two note-offs to disappear.
            for (auto b = std::next (a); b != groupEnd && other < (int) marked.size(); ++b, ++other)
            {
                const auto candidate = (*b).getMessage();
                if (!marked[(size_t) other] && candidate.isNoteOff (true)
                    && candidate.getChannel() == message.getChannel()
                    && candidate.getNoteNumber() == message.getNoteNumber())
                {
                    marked[(size_t) index] = marked[(size_t) other] = true;
                    anyRemoved = true;
                    break;
                }
            }
        }

        index = 0;
        for (auto a = it; a != groupEnd; ++a, ++index)
            if (index >= (int) marked.size() || !marked[(size_t) index])
                scratchBuffer.addEvent ((*a).data, (*a).numBytes, sample);

        it = groupEnd;
    }

    // Copied, not swapped: the engine's buffers keep the capacity reserved for them, whatever
    // buffers the host passes.
    if (anyRemoved)
    {
        midi.clear();
        midi.addEvents (scratchBuffer, 0, -1, 0);
    }
    scratchBuffer.clear();
}

// Gives the sample, counted from the block's start, of the next grid point at or after offset. At
// 48000 Hz, 120 bpm and 1 beat, q is 24000; from position 30000 the phase is 6000 and the start
// lies 18000 samples ahead. The result may lie beyond the block.
std::int64_t LivePlaybackEngine::quantisedStart (int offset) const noexcept
{
    if (playQuantize.load() && bpm > 0.0)
    {
        const double beats = quantizeToChordDuration.load() ? chordDurationBeats.load() : 1.0;
        const auto q = (std::int64_t) (beats * blockSampleRate * (60.0 / bpm));

        if (q > 0)
        {
            // A positive modulo, so a negative clock (a count-in) waits for one grid step at most.
            const auto phase = ((samplePosition + offset) % q + q) % q;
            const auto r = q - phase;
            // Exactly on the grid the phase is 0 and r equals q, which would wait a whole step;
            // the item starts at once instead.
            return r != q ? offset + r : offset;
        }
    }
    return offset;
}

// The schedule is relative to the current block, so processBlock works it out again each time
// until the item starts. It must also be called after pendingItem changes, or a stale start time
// would remain.
void LivePlaybackEngine::schedulePending (int offset) noexcept
{
    if (pendingItem.has_value())
        schedule = quantisedStart (offset);
    else
        schedule.reset();
}

void LivePlaybackEngine::startIfDue (int sample) noexcept
{
    if (!schedule.has_value() || *schedule > sample)
        return;

    // The former item is rendered up to the start before it is replaced, so its last stretch still
    // sounds and the new item begins exactly there.
    renderUpTo ((int) *schedule);
    startPending();
    updateTimings();
    schedule.reset();
}

// Makes the pending item the current one. The order matters: the old item's engines are silenced
// while currentItem and routeToTrackEngine still describe it, and only then is it replaced.
void LivePlaybackEngine::startPending() noexcept
{
    if (!pendingItem.has_value())
        return;

    // A quantised chord can wait past the release of its key; without latch it is dropped here, as
    // there would be no later release to end it.
    if (pendingItem->kind == boundChord && !latch.load() && pendingItem->note >= 12 && pendingItem->note <= 127
        && boundKeyHolds[(size_t) pendingItem->note] == 0)
    {
        pendingItem.reset();
        return;
    }

    host.clearPlayedKeys();
    silenceEngines();
    // With nothing playing there is no position to follow: the item starts at tick 0.
    const bool follows = currentItem.has_value();
    currentItem = std::move (pendingItem);
    pendingItem.reset();

    // Changing chords normally carries on from the same position. It starts over with retrigger
    // on, for an open-ended item, or when nothing was playing, unless the item asks to keep the
    // position.
    const bool restart = !currentItem->keepPosition && (retrigger.load() || currentItem->openEnded || !follows);
    LivePlayer::StartOptions options;
    options.restart = restart;
    options.chaseWindow = mainPlayerChase;
    options.legato = true;
    mainPlayer.setSequence (currentItem->sequence, currentItem->velocity, options);

    routeToTrackEngine =
        activeMotionTrackUid != 0 || currentItem->onOwnTrackEngine || liveInputTargetsAnotherTrack (*currentItem);

    {
        for (auto* track : *playingTrackPlayers.load())
        {
            ChildPart part;
            const bool hasPart =
                currentItem->childParts != nullptr && host.getChildPart (*currentItem, track->uid, part);
            LivePlayer::StartOptions partOptions;
            partOptions.restart =
                !currentItem->keepPosition && (retrigger.load() || (hasPart && !part.loops) || !follows);
            partOptions.chaseWindow = trackPlayerChase;
            // Tracks the item has no part for get a null sequence, so that a part left from the
            // former item does not play on.
            track->player.setSequence (hasPart ? part.sequence : nullptr, hasPart ? currentItem->velocity : 1.0f,
                                       partOptions);
        }
    }

    host.setKeysLockPreviewClip (currentItem->clipUid, currentItem->arrangementUid);
}

// True when a bound chord on the main master track should go to a track engine because live input
// is aimed at a different track. Previews, performed patterns and chords from other arrangements
// are not affected.
bool LivePlaybackEngine::liveInputTargetsAnotherTrack (const PlayItem& item) noexcept
{
    if (item.kind != boundChord || item.trackUid == 0 || item.arrangementUid != mainArrangementUid.load()
        || item.trackUid != mainMasterTrackUid.load())
        return false;

    const auto target = host.getLiveInputTarget();
    if (target.trackUid == 0 || target.trackUid == item.trackUid)
        return false;

    if (target.mode == LiveInputTarget::chosenTrack)
        return true;

    if (target.mode != LiveInputTarget::recordedTrack)
        return false;

    // Recording into one of the chord's child tracks takes the chord along.
    for (int i = 0;; ++i)
    {
        const auto uid = host.getChildTrackUid (item, i);
        if (uid == 0)
            return true;
        if (uid == target.trackUid)
            return false;
    }
}

// Asks the engines that received the current item's notes to release them. It reads currentItem,
// so it has to run before the item is reset or replaced.
void LivePlaybackEngine::silenceEngines() noexcept
{
    if (blockEngines == nullptr || !currentItem.has_value())
        return;

    if (routeToTrackEngine)
        blockEngines->requestAllNotesOffForTrack (activeMotionTrackUid != 0 ? activeMotionTrackUid
                                                                            : currentItem->trackUid);

    if (currentItem->childParts != nullptr)
        for (int i = 0;; ++i)
        {
            const auto uid = host.getChildTrackUid (*currentItem, i);
            if (uid == 0)
                break;
            blockEngines->requestAllNotesOffForTrack (uid);
        }
}

// Ends the current item only. A pending item is left alone, so callers that want silence must
// reset that as well.
void LivePlaybackEngine::stopCurrent() noexcept
{
    silenceEngines();
    currentItem.reset();

    LivePlayer::StartOptions options;
    options.restart = true;
    options.chaseWindow = trackPlayerChase;
    mainPlayer.setSequence (nullptr, 1.0f, options);
    for (auto* track : *playingTrackPlayers.load())
        track->player.setSequence (nullptr, 1.0f, options);
    host.clearPlayedKeys();
}

// Clears every source that could start something again: held notes, a pattern still being built,
// key counts and the pending item, and then the current item.
void LivePlaybackEngine::stopAll() noexcept
{
    clearHeldNotes();
    cancelPerformance();
    for (auto& channel : passThroughCounts)
        channel.fill (0);
    boundKeyHolds.fill (0);
    pendingItem.reset();
    stopCurrent();
}

// Must follow a change of item, tempo or sample rate, since the players work from the values given
// here.
void LivePlaybackEngine::updateTimings() noexcept
{
    if (!currentItem.has_value())
        return;

    // An open-ended chord with child parts is held: only its looping parts repeat.
    const bool held =
        currentItem->openEnded && currentItem->childParts != nullptr && host.getChildTrackUid (*currentItem, 0) != 0;
    mainPlayer.setTiming ({blockSampleRate, bpm, ticksPerQuarter, held ? -1.0 : currentItem->loopGrid});

    for (auto* track : *playingTrackPlayers.load())
    {
        ChildPart part;
        const bool loops = currentItem->childParts != nullptr && currentItem->progressMode == 2
                           && host.getChildPart (*currentItem, track->uid, part) && part.loops;
        // Only looping parts get the chord's length to repeat over; the others get -1.0, as does
        // the main player for a held chord.
        track->player.setTiming ({blockSampleRate, bpm, ticksPerQuarter, loops ? currentItem->progressLength : -1.0});
    }
}

// Renders the samples from renderedUpTo up to, but not including, the given one. Calling it before
// each change cuts the block at that change: events at 100 and 300 in a block of 512 give 0 to 99,
// 100 to 299 and 300 to 511.
void LivePlaybackEngine::renderUpTo (int sample) noexcept
{
    const int n = sample - renderedUpTo;
    if (n < 1)
        return;

    const int from = renderedUpTo;
    // Moved on before rendering, and a sample at or before it returns early, so no stretch is
    // rendered twice.
    renderedUpTo = sample;

    if (blockEngines != nullptr)
    {
        for (auto* track : *playingTrackPlayers.load())
        {
            auto& buffer = track->buffer;
            buffer.clear();
            track->player.renderBlock (buffer, n, from, {});
            if (!buffer.isEmpty())
                blockEngines->forwardLiveMidiToTrack (track->uid, buffer);
            buffer.clear();
        }
    }

    if (!routeToTrackEngine)
    {
        mainPlayer.renderBlock (outputBuffer, n, from, {});
        return;
    }

    engineBuffer.clear();
    // Rendered into a separate buffer so that these notes reach the track's engine only and do not
    // also appear in the block's output.
    mainPlayer.renderBlock (engineBuffer, n, from, {});
    const auto target =
        activeMotionTrackUid != 0 ? activeMotionTrackUid : (currentItem.has_value() ? currentItem->trackUid : 0u);

    if (blockEngines != nullptr && !engineBuffer.isEmpty())
        blockEngines->forwardLiveMidiToTrack (target, engineBuffer);
    engineBuffer.clear();
}

//==============================================================================
void LivePlaybackEngine::handleBoundKey (const juce::MidiMessage& message, int sample) noexcept
{
    const int note = message.getNoteNumber();
    if (!inRange (message.getChannel(), note))
        return;

    const bool pressed = message.isNoteOn();
    // Counted, not flagged, because the same note may be held on two channels: after presses on
    // channels 1 and 2, the first release leaves a count of 1 and the chord plays on.
    auto& holds = boundKeyHolds[(size_t) note];

    if (pressed)
        ++holds;
    else if (holds > 0)
        --holds;

    // The stretch before this key belongs to the old state, so it is rendered before anything is
    // stopped or started.
    renderUpTo (sample);

    if (!pressed)
    {
        // The stop waits for a later sample: a key pressed at this same sample switches chords
        // directly instead.
        if (!latch.load() && holds == 0)
        {
            if (pendingItem.has_value() && pendingItem->kind == boundChord && pendingItem->note == note)
            {
                pendingItem.reset();
                schedule.reset();
            }

            // Also a chord whose key was let go while this one waited for its quantised start:
            // with nothing left to replace it, it would otherwise play on with no key held.
            if (currentItem.has_value() && currentItem->kind == boundChord && currentItem->note >= 12
                && currentItem->note <= 127 && boundKeyHolds[(size_t) currentItem->note] == 0)
                deferredRelease = {currentItem->note, sample, true};
        }
        return;
    }

    // With latch on, releases do not stop the chord, so pressing its own key again does.
    if (latch.load() && currentItem.has_value() && currentItem->note == note)
    {
        stopCurrent();
        return;
    }

    PlayItem item;
    // A key without a chord to give leaves the current item playing.
    if (!host.getBoundChord (note, item))
    {
        updateTimings();
        return;
    }

    item.kind = boundChord;
    item.note = note;
    item.velocity = message.getFloatVelocity();
    pendingItem = std::move (item);
    updateTimings();
    schedulePending (sample);
    // Starts the chord within this very event when no quantising is set or the key falls on the
    // grid; otherwise the schedule stays for a later event or block.
    startIfDue (sample);
}

// Carries out a release noted by handleBoundKey once the walk has moved past its sample. For a
// release at 100, events at 100 leave it waiting and the next one at 101 or later, or the block's
// end, settles it.
void LivePlaybackEngine::checkDeferredRelease (int sample) noexcept
{
    if (!deferredRelease.active || deferredRelease.sample >= sample)
        return;

    deferredRelease.active = false;
    const int note = deferredRelease.note;
    // The conditions are tested anew, because a key pressed at the same sample may have replaced
    // the chord, queued another or raised the count again.
    if (!latch.load() && boundKeyHolds[(size_t) note] == 0 && !pendingItem.has_value() && currentItem.has_value()
        && currentItem->kind == boundChord && currentItem->note == note)
    {
        stopCurrent();
    }
}

void LivePlaybackEngine::passThroughNote (const juce::MidiMessage& message, int sample) noexcept
{
    const int channel = message.getChannel();
    const int note = message.getNoteNumber();

    if (inRange (channel, note))
    {
        // The count lets handleInputNote send the matching note-off the same way, even if a motion
        // has become active since the note-on.
        auto& count = passThroughCounts[(size_t) channel - 1][(size_t) note];
        if (message.isNoteOn())
            ++count;
        else if (count > 0)
            --count;
    }

    outputBuffer.addEvent (message, sample);
}

// Handles the block's events in time order and sends each to the part that owns it: zone keys,
// bound keys, All Notes Off, played notes, or straight to the output.
void LivePlaybackEngine::walkEvents (int numSamples, const juce::MidiBuffer& midi) noexcept
{
    // Played notes are gathered per sample position and handled as one group, through the keys
    // lock; a bound key or an All Notes Off first handles the notes gathered before it.
    keysLockBuffer.clear();
    int groupSample = 0;

    for (const auto metadata : midi)
    {
        const int sample = metadata.samplePosition;
        const auto message = metadata.getMessage();

        // Settled before anything at this sample is rendered, so the released chord does not sound
        // past the release.
        checkDeferredRelease (sample);
        if (!keysLockBuffer.isEmpty() && sample != groupSample)
            handleNoteGroup (groupSample);

        if (message.isNoteOnOrOff() && host.isZoneKey (message.getNoteNumber()))
        {
            // Both halves of a zone key are swallowed here; only the press selects.
            if (message.isNoteOn())
                host.selectZoneKey (message.getNoteNumber());
            continue;
        }

        const bool boundHit = message.isNoteOnOrOff() && host.isBoundKey (message.getNoteNumber());
        // Notes gathered so far came earlier in the stream, so they are dealt with before this
        // event changes what is playing.
        if (boundHit || message.isAllNotesOff())
            handleNoteGroup (groupSample);

        startIfDue (sample);

        if (boundHit)
            handleBoundKey (message, sample);
        else if (message.isAllNotesOff())
        {
            renderUpTo (sample);
            stopAll();
            outputBuffer.addEvent (message, sample);
        }
        else if (message.isNoteOnOrOff())
        {
            keysLockBuffer.addEvent (message, sample);
            groupSample = sample;
        }
        else
            outputBuffer.addEvent (message, sample);
    }

    // The last group has no following event to trigger it. The deferred release is settled here
    // too, because processBlock clears it at the start of the next block.
    handleNoteGroup (groupSample);
    checkDeferredRelease (numSamples);
}

// Treats the notes at one sample as one chord change: the keys lock may rewrite them first, then
// they go through handleInputNote, and at most one pattern is asked for.
void LivePlaybackEngine::handleNoteGroup (int sample) noexcept
{
    if (keysLockBuffer.isEmpty())
        return;

    startIfDue (sample);
    renderUpTo (sample);

    // Read before the group is applied, since the first note-on would already make it false for
    // the rest of the chord.
    const bool noneHeldBefore = heldNotes.empty();
    scratchBuffer.clear();
    const auto clipUid = currentItem.has_value() ? currentItem->clipUid : 0u;
    const auto arrangementUid = currentItem.has_value() ? currentItem->arrangementUid : 0u;
    if (host.applyKeysLock (keysLockBuffer, scratchBuffer, clipUid, arrangementUid, sample, sample + 1, *currentBlock))
    {
        keysLockApplied = true;
        // Both buffers belong to the engine and had the same size reserved, so swapping them loses
        // no capacity.
        keysLockBuffer.swapWith (scratchBuffer);
    }
    scratchBuffer.clear();

    int noteOffs = 0, noteOns = 0;
    for (const auto metadata : keysLockBuffer)
    {
        const auto message = metadata.getMessage();
        noteOffs += message.isNoteOff (true) ? 1 : 0;
        noteOns += message.isNoteOn() ? 1 : 0;
    }

    // Note-offs first, then note-ons: the pattern is asked for once, after the last of them.
    int seen = 0;
    // Only the last event that counts gets the flag: with one note-off and two note-ons the values
    // are false, false and true; with two note-offs alone they are false and true.
    for (const auto metadata : keysLockBuffer)
        if (const auto message = metadata.getMessage(); message.isNoteOff (true))
            handleInputNote (message, sample, ++seen == noteOffs && noteOns == 0, noneHeldBefore);
    seen = 0;
    for (const auto metadata : keysLockBuffer)
        if (const auto message = metadata.getMessage(); message.isNoteOn())
            handleInputNote (message, sample, ++seen == noteOns, noneHeldBefore);
    for (const auto metadata : keysLockBuffer)
        if (const auto message = metadata.getMessage(); !message.isNoteOnOrOff())
            handleInputNote (message, sample, false, noneHeldBefore);

    // Without latch, letting go of the last key ends a performed pattern at once, whether it is
    // playing, waiting to start or still being built.
    if (!latch.load() && heldNotes.empty())
    {
        if (pendingItem.has_value() && pendingItem->kind == performance)
        {
            pendingItem.reset();
            schedule.reset();
        }
        if (currentItem.has_value() && currentItem->kind == performance)
        {
            stopCurrent();
            schedule.reset();
        }
        cancelPerformance();
    }
    // The latched notes gather while any key is held; clearing them once all are up makes the next
    // key begin a new chord instead of adding to the old one.
    if (heldNotes.empty())
        latchedNotes.clear();

    keysLockBuffer.clear();
    schedulePending (sample);
    startIfDue (sample);
}

bool LivePlaybackEngine::isBoundChordActive() const noexcept
{
    return (currentItem.has_value() && currentItem->kind == boundChord)
           || (pendingItem.has_value() && pendingItem->kind == boundChord);
}

// Decides whether a played note feeds the motion or passes straight to the output. The motion gets
// it only when one is effective, no track is armed, chordsOnly is off and no bound chord is
// playing or waiting.
void LivePlaybackEngine::handleInputNote (const juce::MidiMessage& message, int sample, bool last,
                                          bool noneHeldBefore) noexcept
{
    if (message.isAllNotesOff())
    {
        stopAll();
        outputBuffer.addEvent (message, sample);
        return;
    }
    if (!message.isNoteOnOrOff())
    {
        outputBuffer.addEvent (message, sample);
        return;
    }

    const int channel = message.getChannel();
    const int note = message.getNoteNumber();
    // A note-off whose note-on was passed through must pass as well, or that note would hang in
    // the output.
    const bool passedBefore = message.isNoteOff (true) && inRange (channel, note)
                              && passThroughCounts[(size_t) channel - 1][(size_t) note] > 0;
    const bool motionAllowed = performances.isMotionEffective()
                               && (blockEngines == nullptr || blockEngines->getArmedTrackUid() == 0)
                               && !chordsOnly.load();
    const bool boundActive = isBoundChordActive();

    if (!passedBefore && !boundActive && motionAllowed)
    {
        handlePerformanceNote (message, last, noneHeldBefore);
        return;
    }

    // Held notes are forgotten while the motion is out of play, so that they do not join a pattern
    // when it comes back.
    if (boundActive || !motionAllowed)
        clearHeldNotes();
    passThroughNote (message, sample);
}

void LivePlaybackEngine::handlePerformanceNote (const juce::MidiMessage& message, bool last,
                                                bool noneHeldBefore) noexcept
{
    const int key = message.getNoteNumber();
    const bool pressed = message.isNoteOn();

    if (pressed)
    {
        ++heldNoteCounts[(size_t) key];
        heldNotes.set (key, message.getVelocity());
        latchedNotes.set (key, message.getVelocity());
    }
    else if (heldNoteCounts[(size_t) key] > 0 && --heldNoteCounts[(size_t) key] < 1)
        heldNotes.remove (key);

    // Earlier notes of the group only update the held notes, so the pattern is built from the
    // complete chord.
    if (!last)
        return;

    const auto& notes = latch.load() ? latchedNotes : heldNotes;
    if (notes.empty())
        return;

    // The pattern starts over only for a key press, and then only with retrigger on or when no key
    // was held before; releases and added notes keep the position.
    const bool keepPosition = !(pressed && (retrigger.load() || noneHeldBefore));
    // A start from the beginning that could not be sent yet must survive later notes: if the first
    // key asked for it and a second key follows before the post succeeds, the result is still
    // false.
    unsentKeepPosition = keepPosition && (!performanceUnsent || unsentKeepPosition);
    performanceUnsent = true;
    postPerformance();
}

// Tries to hand the notes over for building. A refused post leaves performanceUnsent set, and
// takePerformance tries again in the next block with whatever notes are held by then.
void LivePlaybackEngine::postPerformance() noexcept
{
    if (!performanceUnsent)
        return;

    const auto& notes = latch.load() ? latchedNotes : heldNotes;
    if (notes.empty())
    {
        performanceUnsent = false;
        return;
    }

    // The serial moves on only once the post is accepted, so it names the newest request that is
    // really under way.
    if (performances.post (notes, unsentKeepPosition, performanceSerial + 1))
    {
        ++performanceSerial;
        performanceUnsent = false;
        unsentKeepPosition = true;
    }
}

void LivePlaybackEngine::cancelPerformance() noexcept
{
    // A pattern still being built for the former chord is dropped when it arrives.
    ++performanceSerial;
    performanceUnsent = false;
    unsentKeepPosition = true;
}

// Runs once a block, before the events are walked, so a chord played in this block is heard from a
// later block at the earliest. Patterns with an old serial, overtaken by a bound chord, or without
// any notes left are dropped.
void LivePlaybackEngine::takePerformance() noexcept
{
    postPerformance();

    auto pattern = performances.take();
    if (!pattern.has_value() || pattern->serial != performanceSerial || isBoundChordActive()
        || (latch.load() ? latchedNotes : heldNotes).empty())
        return;

    PlayItem item;
    item.kind = performance;
    item.sequence = std::move (pattern->sequence);
    item.openEnded = pattern->openEnded;
    item.loopGrid = pattern->loopGrid;
    item.keepPosition = pattern->keepPosition;
    pendingItem = std::move (item);
    updateTimings();
}

void LivePlaybackEngine::clearHeldNotes() noexcept
{
    heldNotes.clear();
    latchedNotes.clear();
    heldNoteCounts.fill (0);
}

// Runs one block on the audio thread in a fixed order: take new lists and stops, update the clock,
// take requests and patterns, walk the events, render the rest, then publish. The incoming MIDI is
// replaced by the engine's output.
void LivePlaybackEngine::processBlock (int numSamples, juce::MidiBuffer& midi, const Transport::BlockPosition& block,
                                       PlaybackEngineManager* engines) noexcept
{
    blockEngines = engines;
    currentBlock = &block;
    takeTrackPlayers();
    outputBuffer.clear();
    removeZeroLengthNotes (midi);

    if (stopRequested.exchange (false))
    {
        // takeRequest runs later in this block and compares against this serial, so a request
        // older than the stop is not started after it.
        handledStopSerial = stopSerial.load();
        stopAll();
    }

    if (boundKeysReplaced.exchange (false))
        boundKeyHolds.fill (0);

    // The answer can also be empty, which equals neither true nor false; only a definite no clears
    // the bound chord.
    if (host.hasBoundKeys() == std::optional<bool> (false))
    {
        boundKeyHolds.fill (0);
        if (pendingItem.has_value() && pendingItem->kind == boundChord)
            pendingItem.reset();
        if (currentItem.has_value() && currentItem->kind == boundChord)
            stopCurrent();
    }

    bpm = position.getBpm().orFallback (120.0);
    if (sampleRate <= 0.0 || bpm <= 0.0)
        return;

    blockSampleRate = sampleRate;
    const bool following = block.isPlaying;
    if (following)
    {
        // While the transport runs, its position is the clock, so quantised starts fall on the
        // song's own grid. A host that gives no time leaves the clock running on by block lengths.
        if (const auto time = position.getTimeInSamples())
            samplePosition = *time;
    }
    else if (wasFollowing)
    {
        // After the transport stops, the clock starts again from 0 and then runs freely, which
        // gives quantised starts a grid without playback.
        samplePosition = 0;
        if (latch.load())
            stopAll();
    }
    wasFollowing = following;

    updateTimings();

    if (const auto motionTrack = motionPreviewTrackUid.load(); motionTrack != activeMotionTrackUid)
    {
        // stopCurrent silences the engine named by activeMotionTrackUid, so it has to run before
        // the new uid is stored.
        stopCurrent();
        activeMotionTrackUid = motionTrack;
    }

    takeRequest();
    takePerformance();
    renderedUpTo = 0;
    keysLockApplied = false;
    deferredRelease = {};
    schedule.reset();
    // An item still waiting from an earlier block gets its start worked out again from this
    // block's position.
    schedulePending (0);

    walkEvents (numSamples, midi);

    // A start on the block's end waits for the next block's first sample, so that the item has
    // rendered before its end is checked below.
    if (schedule.has_value() && *schedule < numSamples)
        startIfDue ((int) *schedule);
    renderUpTo (numSamples);

    // When the keys lock changed no group in this block, it is still called once, with empty
    // buffers and the whole block as its range; what it writes to the scratch buffer is dropped.
    if (!keysLockApplied)
    {
        keysLockBuffer.clear();
        scratchBuffer.clear();
        host.applyKeysLock (keysLockBuffer, scratchBuffer, 0, 0, 0, numSamples, block);
        scratchBuffer.clear();
    }

    // A negative progress means the player has run out, which ends the item. Open-ended items are
    // exempt, as they last until a key release or a stop.
    if (currentItem.has_value() && !currentItem->openEnded && mainPlayer.getProgress() < 0.0f)
        stopCurrent();

    // Taken from the finished output, so the keys shown include both passed notes and rendered
    // ones, but not those sent to track engines.
    for (const auto metadata : outputBuffer)
    {
        const auto message = metadata.getMessage();
        if (message.isNoteOnOrOff())
            host.setPlayedKey (message.getNoteNumber(), message.isNoteOn());
    }

    // Moved on while the transport is stopped too, which keeps the free-running grid for quantised
    // starts going.
    samplePosition += numSamples;
    midi.clear();
    midi.addEvents (outputBuffer, 0, -1, 0);
    outputBuffer.clear();
    publish();
    blockEngines = nullptr;
    currentBlock = nullptr;
}

// Copies the current item's state out for timerCallback. With nothing playing, a default state is
// published, which clears the display.
void LivePlaybackEngine::publish() noexcept
{
    PlayingState state;
    if (currentItem.has_value())
        state = {currentItem->kind,         currentItem->arrangementUid, currentItem->trackUid,
                 currentItem->clipUid,      currentItem->clipUid == 0,   currentItem->openEnded,
                 currentItem->progressMode, currentItem->progressLength, currentItem->progressTrackUid};

    // When the timer is reading, this update is skipped instead of waited for; the next block
    // publishes again.
    const juce::SpinLock::ScopedTryLockType lock (stateLock);
    if (!lock.isLocked())
        return;

    const int back = 1 - frontSlot;
    // The back slot is filled before frontSlot points to it, and both happen under the lock that
    // the reader takes.
    stateSlots[(size_t) back] = state;
    frontSlot = back;
}

} // namespace Quorel::Playback
