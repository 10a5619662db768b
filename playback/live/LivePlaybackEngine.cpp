#include "playback/live/LivePlaybackEngine.h"

#include "playback/engine/PlaybackEngineManager.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"

#include <algorithm>
#include <cmath>

namespace Quorel::Playback
{

namespace
{
constexpr double ticksPerQuarter = 960.0;
constexpr double trackPlayerChase = 240.0;
constexpr double mainPlayerChase = 960.0;

bool inRange (int channel, int note) noexcept { return channel >= 1 && channel <= 16 && note >= 12 && note <= 127; }
} // namespace

LivePlaybackEngine::LivePlaybackEngine (Host& h) : host (h)
{
    for (auto* buffer : {&engineBuffer, &outputBuffer, &keysLockBuffer, &scratchBuffer})
        buffer->ensureSize (bufferBytes);

    startTimerHz (20);
}

LivePlaybackEngine::~LivePlaybackEngine() { stopTimer(); }

double LivePlaybackEngine::chordDurationForChoice (int choice) noexcept
{
    if (choice == 0)
        return 0.5;
    return choice == 9 ? 16.0 : (double) choice;
}

void LivePlaybackEngine::requestStop (bool force) noexcept
{
    if (force || !latch.load())
        stopRequested.store (true);
}

void LivePlaybackEngine::setLatch (bool on) noexcept
{
    latch.store (on);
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
    if (sequence.getNumEvents() == 0)
        return false;

    for (const auto* event : sequence)
        if (event->message.isNoteOff (true))
            return false;

    return true;
}

void LivePlaybackEngine::storeRequest (PreviewRequest request)
{
    if (request.sequence != nullptr)
    {
        request.openEnded = isOpenEnded (*request.sequence);
        retainedSequences.push_back (request.sequence);
    }

    const juce::SpinLock::ScopedLockType lock (requestLock);
    pendingRequest = std::move (request);
}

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

    if (notes != nullptr && notes->isChord() && !raw)
        notes->addToMidiSequence (*sequence, -1.0, true, 0.0, onMain ? -1.0f : project->getDefaultVelocity());
    else
        clip->addToMidiSequence (*sequence, -1.0f, 0.0, -1.0);

    sequence->updateMatchedPairs();

    PreviewRequest request {
        arrangementUid,      trackUid, clipUid, notes != nullptr ? notes->getMaxTransformResolution() : -1.0, raw,
        std::move (sequence)};
    const auto master = onMain ? main->getMasterTrack() : nullptr;
    request.onOwnTrackEngine = master != nullptr && master->getUid() != trackUid;
    storeRequest (std::move (request));
}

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

void LivePlaybackEngine::stopClip (std::uint32_t arrangementUid, std::uint32_t clipUid)
{
    storeRequest ({arrangementUid, 0, clipUid});
}

//==============================================================================
void LivePlaybackEngine::timerCallback()
{
    const auto before = publishedState;
    {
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
            if (std::abs (end) < 1.0e-9)
                publishedState = {};
            else
                publishedState.clipUid = track->getClipUidAtTime (std::max (0.0f, mainPlayer.getProgress()) * end);
        }
    }

    // Sequences nobody but this list holds any more are freed here, off the audio thread.
    {
        const juce::SpinLock::ScopedLockType lock (requestLock);
        std::erase_if (retainedSequences, [] (const SequencePtr& s) { return s.use_count() == 1; });
    }

    const auto& now = publishedState;
    if (now.isTrackPreview != before.isTrackPreview || now.arrangementUid != before.arrangementUid
        || now.trackUid != before.trackUid || (!now.isTrackPreview && now.clipUid != before.clipUid))
        notifyObservers<Observer> (
            [&now] (Observer* o) {
                o->onLivePlaybackChanged (now.arrangementUid, now.trackUid, now.isTrackPreview ? 0 : now.clipUid,
                                          now.kind);
            });
}

float LivePlaybackEngine::getPlaybackProgress() const noexcept
{
    const auto& state = publishedState;
    if (state.arrangementUid == 0 || state.trackUid == 0 || (!state.isTrackPreview && state.clipUid == 0))
        return -1.0f;
    if (!state.isTrackPreview && state.openEnded)
        return 1.0f;
    return mainPlayer.getProgress();
}

//==============================================================================
void LivePlaybackEngine::takeRequest() noexcept
{
    std::optional<PreviewRequest> request;
    {
        const juce::SpinLock::ScopedTryLockType lock (requestLock);
        if (!lock.isLocked() || !pendingRequest.has_value())
            return;
        request = std::move (pendingRequest);
        pendingRequest.reset();
    }

    if (request->sequence != nullptr)
    {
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
        pendingItem = std::move (item);
        return;
    }

    if (pendingItem.has_value() && pendingItem->kind == preview)
        pendingItem.reset();
    if (!latch.load())
        stopCurrent();
}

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

        std::array<bool, 256> marked {};
        int index = 0;
        for (auto a = it; a != groupEnd && index < (int) marked.size(); ++a, ++index)
        {
            const auto message = (*a).getMessage();
            if (marked[(size_t) index] || !message.isNoteOn())
                continue;

            int other = index + 1;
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
            return r != q ? offset + r : offset;
        }
    }
    return offset;
}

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

    renderUpTo ((int) *schedule);
    startPending();
    updateTimings();
    schedule.reset();
}

void LivePlaybackEngine::startPending() noexcept
{
    if (!pendingItem.has_value())
        return;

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

    const bool restart = !currentItem->keepPosition && (retrigger.load() || currentItem->openEnded || !follows);
    LivePlayer::StartOptions options;
    options.restart = restart;
    options.chaseWindow = mainPlayerChase;
    options.legato = true;
    mainPlayer.setSequence (currentItem->sequence, currentItem->velocity, options);

    routeToTrackEngine = activeMotionTrackUid != 0 || currentItem->onOwnTrackEngine;
    host.setKeysLockPreviewClip (currentItem->clipUid, currentItem->arrangementUid);
}

void LivePlaybackEngine::silenceEngines() noexcept
{
    if (blockEngines == nullptr || !currentItem.has_value() || !routeToTrackEngine)
        return;

    const auto target = activeMotionTrackUid != 0 ? activeMotionTrackUid : currentItem->trackUid;
    blockEngines->requestAllNotesOffForTrack (target);
}

void LivePlaybackEngine::stopCurrent() noexcept
{
    silenceEngines();
    currentItem.reset();

    LivePlayer::StartOptions options;
    options.restart = true;
    options.chaseWindow = trackPlayerChase;
    mainPlayer.setSequence (nullptr, 1.0f, options);
    host.clearPlayedKeys();
}

void LivePlaybackEngine::stopAll() noexcept
{
    for (auto& channel : passThroughCounts)
        channel.fill (0);
    boundKeyHolds.fill (0);
    pendingItem.reset();
    stopCurrent();
}

void LivePlaybackEngine::updateTimings() noexcept
{
    if (currentItem.has_value())
        mainPlayer.setTiming ({blockSampleRate, bpm, ticksPerQuarter, currentItem->loopGrid});
}

void LivePlaybackEngine::renderUpTo (int sample) noexcept
{
    const int n = sample - renderedUpTo;
    if (n < 1)
        return;

    const int from = renderedUpTo;
    renderedUpTo = sample;

    if (!routeToTrackEngine)
    {
        mainPlayer.renderBlock (outputBuffer, n, from, {});
        return;
    }

    engineBuffer.clear();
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
    auto& holds = boundKeyHolds[(size_t) note];

    if (pressed)
        ++holds;
    else if (holds > 0)
        --holds;

    renderUpTo (sample);

    if (!pressed)
    {
        if (!latch.load() && holds == 0)
        {
            if (pendingItem.has_value() && pendingItem->kind == boundChord && pendingItem->note == note)
                pendingItem.reset();
            if (currentItem.has_value() && currentItem->kind == boundChord && currentItem->note == note)
                stopCurrent();
        }
        return;
    }

    if (latch.load() && currentItem.has_value() && currentItem->note == note)
    {
        stopCurrent();
        return;
    }

    PlayItem item;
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
    startIfDue (sample);
}

void LivePlaybackEngine::passThroughNote (const juce::MidiMessage& message, int sample) noexcept
{
    const int channel = message.getChannel();
    const int note = message.getNoteNumber();

    if (inRange (channel, note))
    {
        auto& count = passThroughCounts[(size_t) channel - 1][(size_t) note];
        if (message.isNoteOn())
            ++count;
        else if (count > 0)
            --count;
    }

    outputBuffer.addEvent (message, sample);
}

void LivePlaybackEngine::walkEvents (int numSamples, const juce::MidiBuffer& midi) noexcept
{
    auto it = midi.begin();
    while (it != midi.end())
    {
        const int sample = (*it).samplePosition;
        keysLockBuffer.clear();

        // One sample position at a time: bound keys and controllers in order, played notes as one
        // group through the keys lock.
        for (; it != midi.end() && (*it).samplePosition == sample; ++it)
        {
            const auto message = (*it).getMessage();

            if (message.isNoteOnOrOff() && host.isZoneKey (message.getNoteNumber()))
            {
                if (message.isNoteOn())
                    host.selectZoneKey (message.getNoteNumber());
                continue;
            }

            startIfDue (sample);

            if (message.isNoteOnOrOff() && host.isBoundKey (message.getNoteNumber()))
                handleBoundKey (message, sample);
            else if (message.isAllNotesOff())
            {
                renderUpTo (sample);
                stopAll();
                outputBuffer.addEvent (message, sample);
            }
            else if (message.isNoteOnOrOff())
                keysLockBuffer.addEvent (message, sample);
            else
                outputBuffer.addEvent (message, sample);
        }

        if (keysLockBuffer.isEmpty())
            continue;

        renderUpTo (sample);
        scratchBuffer.clear();
        const auto clipUid = currentItem.has_value() ? currentItem->clipUid : 0u;
        const auto arrangementUid = currentItem.has_value() ? currentItem->arrangementUid : 0u;

        if (host.applyKeysLock (keysLockBuffer, scratchBuffer, clipUid, arrangementUid, sample, sample + 1,
                                *currentBlock))
        {
            keysLockApplied = true;
            keysLockBuffer.swapWith (scratchBuffer);
        }

        for (const auto metadata : keysLockBuffer)
        {
            const auto message = metadata.getMessage();
            if (message.isNoteOnOrOff())
                passThroughNote (message, sample);
            else
                outputBuffer.addEvent (message, sample);
        }

        keysLockBuffer.clear();
        scratchBuffer.clear();
    }

    juce::ignoreUnused (numSamples);
}

void LivePlaybackEngine::processBlock (int numSamples, juce::MidiBuffer& midi, const Transport::BlockPosition& block,
                                       PlaybackEngineManager* engines) noexcept
{
    blockEngines = engines;
    currentBlock = &block;
    outputBuffer.clear();
    removeZeroLengthNotes (midi);

    if (stopRequested.exchange (false))
        stopAll();

    bpm = position.getBpm().orFallback (120.0);
    if (sampleRate <= 0.0 || bpm <= 0.0)
        return;

    blockSampleRate = sampleRate;
    const bool following = block.isPlaying;
    if (following)
    {
        if (const auto time = position.getTimeInSamples())
            samplePosition = *time;
    }
    else if (wasFollowing)
    {
        samplePosition = 0;
        if (latch.load())
            stopAll();
    }
    wasFollowing = following;

    updateTimings();

    if (const auto motionTrack = motionPreviewTrackUid.load(); motionTrack != activeMotionTrackUid)
    {
        stopCurrent();
        activeMotionTrackUid = motionTrack;
    }

    takeRequest();
    renderedUpTo = 0;
    keysLockApplied = false;
    schedule.reset();
    schedulePending (0);

    walkEvents (numSamples, midi);

    // A start on the block's end waits for the next block's first sample, so that the item has
    // rendered before its end is checked below.
    if (schedule.has_value() && *schedule < numSamples)
        startIfDue ((int) *schedule);
    renderUpTo (numSamples);

    if (!keysLockApplied)
    {
        keysLockBuffer.clear();
        scratchBuffer.clear();
        host.applyKeysLock (keysLockBuffer, scratchBuffer, 0, 0, 0, numSamples, block);
        scratchBuffer.clear();
    }

    if (currentItem.has_value() && !currentItem->openEnded && mainPlayer.getProgress() < 0.0f)
        stopCurrent();

    for (const auto metadata : outputBuffer)
    {
        const auto message = metadata.getMessage();
        if (message.isNoteOnOrOff())
            host.setPlayedKey (message.getNoteNumber(), message.isNoteOn());
    }

    samplePosition += numSamples;
    midi.clear();
    midi.addEvents (outputBuffer, 0, -1, 0);
    outputBuffer.clear();
    publish();
    blockEngines = nullptr;
    currentBlock = nullptr;
}

void LivePlaybackEngine::publish() noexcept
{
    PlayingState state;
    if (currentItem.has_value())
        state = {currentItem->kind,    currentItem->arrangementUid, currentItem->trackUid,
                 currentItem->clipUid, currentItem->clipUid == 0,   currentItem->openEnded};

    const juce::SpinLock::ScopedTryLockType lock (stateLock);
    if (!lock.isLocked())
        return;

    const int back = 1 - frontSlot;
    stateSlots[(size_t) back] = state;
    frontSlot = back;
}

} // namespace Quorel::Playback
