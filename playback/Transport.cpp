/*
 * Keeps musical time for audio blocks and reports changes to observers. Requests made on the
 * message thread are either stored straight into atomics or queued as commands, and
 * processPendingCommands applies the queued ones before processBlock works out the next block.
 * Each block then follows the playing host or the internal clock, leaving its result both in the
 * returned record and in the published position info. The stored position is the start of the last
 * block, so the next block adds that block's length to it, and code that moves the position has to
 * keep the two in step. Changes worth announcing are collected as bits in one mask, which
 * handleAsyncUpdate empties and turns into observer calls.
 */
#include "playback/Transport.h"

#include <chrono>
#include <cmath>
#include <limits>

namespace Quorel::Playback
{

namespace
{
constexpr const char* loopStartKey = "loop_start";
constexpr const char* loopEndKey = "loop_end";
constexpr const char* isLoopingKey = "is_looping";

// A steady clock does not follow changes to the system time, so the position extrapolated from it
// cannot leap when the wall clock is set.
int64_t steadyNowNanoseconds() noexcept
{
    return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
} // namespace

bool Transport::BlockPosition::isValid (int numSamples) const noexcept
{
    // A loop wrap puts the end below the start, so the order of the two is checked just for blocks
    // without a jump. A jump has to fall on a sample of the block: with 512 samples, offset 511
    // passes and 512 does not.
    if (jump.has_value())
    {
        if (jump->sampleOffset < 0 || jump->sampleOffset >= numSamples)
            return false;
    }
    else if (startPpq > endPpq)
    {
        return false;
    }
    // A default-constructed record has zero here and is therefore invalid, which is how
    // processBlock answers before a sample rate is set.
    return ppqPerSample > 0.0;
}

Transport::PositionInfo Transport::makeDefaultPositionInfo()
{
    PositionInfo info;
    info.setPpqPosition (0.0);
    info.setPpqPositionOfLastBarStart (0.0);
    info.setBarCount (1);
    info.setBpm (120.0);
    info.setTimeSignature (TimeSignature {4, 4});
    info.setTimeInSamples (0);
    info.setIsPlaying (false);
    info.setTimeInSeconds (0.0);
    return info;
}

Transport::Transport (bool isStandalone) :
    hostPosition (makeDefaultPositionInfo()), published (makeDefaultPositionInfo()), standalone (isStandalone)
{
    startTimer (notificationPollMs);
}

Transport::~Transport()
{
    // Both the timer and a pending update end in handleAsyncUpdate, so both are stopped before the
    // members it reads are destroyed.
    stopTimer();
    cancelPendingUpdate();
}

void Transport::dispatchPendingNotifications()
{
    // Cancelling first keeps a message already on its way from delivering a second time; the call
    // below empties the mask, so the timer finds nothing left either.
    cancelPendingUpdate();
    handleAsyncUpdate();
}

//==============================================================================
void Transport::push (Command command) noexcept
{
    // The scope publishes the slot when it is destroyed at the end of the function, after the
    // command has been written, so the reader cannot see a half-filled entry. One free slot falls
    // in either the first or the second block, depending on where the ring wraps.
    const auto scope = commandFifo.write (1);
    if (scope.blockSize1 > 0)
        commands[(size_t) scope.startIndex1] = command;
    else if (scope.blockSize2 > 0)
        commands[(size_t) scope.startIndex2] = command;
    // A full queue drops the command.
}

void Transport::start (double offset) { push ({Command::Kind::start, offset}); }

void Transport::startWithCountIn()
{
    // The flag is set before the command is queued, so it is already visible when the audio thread
    // runs that start and chooses between counting in and playing.
    countInRequested.store (true);
    push ({Command::Kind::start, startOffset});
}

void Transport::stop (StopSource source)
{
    // The source travels through the queue as a number and is cast back in run. Another thread
    // must not push, because the queue allows a single producer.
    if (juce::MessageManager::existsAndIsCurrentThread())
        push ({Command::Kind::stop, (double) static_cast<int> (source)});
    else
        applyStop (source);
}

void Transport::rewindToStart() { push ({Command::Kind::rewind, 0.0}); }

void Transport::setTransportPosition (double ppq) { push ({Command::Kind::setPosition, std::max (ppq, 0.0)}); }

void Transport::setBpm (float newBpm)
{
    if (!standalone)
        return;

    // The tempo parameter's callback runs on the audio thread, which applies it at once and so
    // leaves the message thread the queue's only producer.
    if (juce::MessageManager::existsAndIsCurrentThread())
        push ({Command::Kind::setBpm, (double) newBpm});
    else
        bpm.store ((double) newBpm);
}

void Transport::setTimeSignature (int numerator, int denominator, bool notify)
{
    if (!standalone)
        return;

    timeSignature.store (TimeSignature {std::max (numerator, 1), std::max (denominator, 1)});
    if (notify)
        post (timeSignatureChanged);
}

void Transport::setIsLooping (bool shouldLoop)
{
    looping.store (shouldLoop);
    post (loopingChanged);
}

void Transport::setLoopPointsInTicks (int startTicks, int endTicks)
{
    // There are 960 ticks to a quarter note, so 3840 ticks become 4.0. The division is done in
    // double and narrowed afterwards.
    setLoopPointInQuarterNotes ((float) (startTicks / (double) ticksPerQuarterNote),
                                (float) (endTicks / (double) ticksPerQuarterNote));
}

void Transport::setLoopPointInQuarterNotes (float start, float end)
{
    start = std::max (start, 0.0f);
    // The end is raised to the start, so 8 and 4 become the empty loop 8 to 8, which the wrapping
    // code treats as no loop. Both ends are stored in one atomic value, so a reader cannot pair an
    // old start with a new end.
    end = std::max (start, end);
    loop.store (LoopPoints {start, end});
    post (loopPointsChanged);
}

Transport::LoopRange Transport::getLoopPointsInQuarterNotes() const noexcept
{
    const auto points = loop.load();
    return {points.start, points.end};
}

Transport::LoopRange Transport::makeLoopRange (float a, float b) noexcept
{
    // Including a in the maximum means the start always fits below the end: 8 and 4 give 8 to 8,
    // while -2 and 4 give 0 to 4.
    const float end = std::max ({a, b, 0.0f});
    return {juce::jlimit (0.0f, end, a), end};
}

// A user stop has to silence the transport even though the host keeps rolling, hence the second
// condition on the host's state.
bool Transport::isPlaying() const noexcept { return running.load() || (hostPlaying.load() && !userStopped.load()); }

double Transport::getCurrentPositionInQuarterNotes() const noexcept
{
    // During a count-in the cursor rests at the position being counted towards, and after a user
    // stop under a rolling host it rests where playback ended.
    if (countingIn.load() || (hostPlaying.load() && userStopped.load()))
        return heldPosition.load();

    if (isPlaying())
    {
        // The stored position belongs to the start of the last block, so time passed since then is
        // added at the current tempo: 10 ms at 120 bpm adds 0.02 quarter notes.
        const auto elapsedMicroseconds = (steadyNowNanoseconds() - lastBlockTimeNanoseconds.load()) / 1000;
        return position.load() + (double) elapsedMicroseconds / 1000000.0 * bpm.load() / 60.0;
    }

    return position.load();
}

//==============================================================================
void Transport::processPendingCommands() noexcept
{
    while (commandFifo.getNumReady() > 0)
    {
        // The command is copied out in an inner scope, so its slot is released to the producer
        // before the command runs.
        Command command;
        {
            const auto scope = commandFifo.read (1);
            command = commands[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
        }
        run (command);
    }

    // The host's cursor is applied after the queue, so it wins over a position set by a command
    // drained in the same call.
    if (hostCursorPending.exchange (false))
        applyPosition (hostCursorTarget.load());
}

void Transport::run (const Command& command) noexcept
{
    switch (command.kind)
    {
        case Command::Kind::start:
            applyStart (command.value);
            break;
        case Command::Kind::stop:
            applyStop (static_cast<StopSource> ((int) command.value));
            break;
        case Command::Kind::rewind:
            // Without this reset the next block would add the previous block's length to the new
            // position. Landing just below zero lets the first playing block cross the beat at 0
            // and report it.
            previousBlockSamples.store (0);
            position.store (startOffset);
            heldPosition.store (0.0);
            break;
        case Command::Kind::setPosition:
            applyPosition (command.value);
            break;
        case Command::Kind::setBpm:
            bpm.store (command.value);
            break;
    }
}

void Transport::applyStart (double offset) noexcept
{
    // A start while already playing leaves the position alone and does not apply the offset.
    if (isPlaying())
    {
        userStopped.store (false);
        return;
    }

    userStopped.store (false);
    previousBlockSamples.store (0);
    // A seek made before the start is already part of the stored position, so the first block
    // plays from it without reporting a separate jump.
    positionChanged = false;

    if (countInRequested.exchange (false))
    {
        const double bar = getBarLength();
        const double current = position.load();
        heldPosition.store (current);
        // Counting begins one bar before the bar that holds the current position. At 9.0 in 4/4
        // with the usual offset this gives (2 - 1) * 4 - 0.0001 = 3.9999, and the count-in lasts
        // until 9.0 is reached.
        position.store ((std::floor (current / bar) - 1.0) * bar + offset);
        countingIn.store (true);
    }
    else
    {
        position.store (position.load() + offset);
    }
    running.store (true);
}

void Transport::applyStop (StopSource source) noexcept
{
    running.store (false);
    countingIn.store (false);

    if (source == StopSource::User)
    {
        // This mark keeps isPlaying false while the host rolls on. A host stop clears it instead,
        // so the host's next start is followed again.
        userStopped.store (true);
        heldPosition.store (position.load());
    }
    else if (source == StopSource::Host)
    {
        userStopped.store (false);
    }
}

void Transport::applyPosition (double ppq) noexcept
{
    // While the host plays, its own position drives each block, so a requested one is dropped
    // rather than kept for later.
    if (hostPlaying.load())
        return;

    position.store (ppq);
    heldPosition.store (ppq);
    // The next call to advance turns this into an internalMove jump and starts from exactly the
    // stored position.
    positionChanged = true;
}

//==============================================================================
void Transport::post (Notification notification) noexcept
{
    pendingNotifications.fetch_or (notification);
    if (juce::MessageManager::existsAndIsCurrentThread())
        triggerAsyncUpdate();
}

void Transport::raise (Notification notification) noexcept { pendingNotifications.fetch_or (notification); }

void Transport::timerCallback()
{
    if (pendingNotifications.load() != 0)
        handleAsyncUpdate();
}

void Transport::handleAsyncUpdate()
{
    // All bits are taken in one step, so a change raised during delivery stays in the mask for the
    // next round, and repeated changes of one kind before delivery result in one call.
    const auto pending = pendingNotifications.exchange (0);

    if ((pending & runningChanged) != 0)
        notifyObservers<Observer> ([playing = isPlaying()] (Observer* o) { o->onRunningStateChanged (playing); });
    if ((pending & timeSignatureChanged) != 0)
    {
        const auto signature = getTimeSignature();
        notifyObservers<Observer> ([signature] (Observer* o)
                                   { o->onTimeSignatureChanged (signature.numerator, signature.denominator); });
    }
    if ((pending & bpmChanged) != 0)
        notifyObservers<Observer> ([value = getBpm()] (Observer* o) { o->onBpmChanged (value); });
    if ((pending & recordingChanged) != 0)
        notifyObservers<Observer> ([value = isRecording()] (Observer* o) { o->onRecordingStateChanged (value); });
    if ((pending & loopPointsChanged) != 0)
        notifyObservers<Observer> ([points = getLoopPointsInQuarterNotes()] (Observer* o)
                                   { o->onLoopPointsChanged (points); });
    if ((pending & loopingChanged) != 0)
        notifyObservers<Observer> ([value = isLooping()] (Observer* o) { o->onLoopingChanged (value); });
}

//==============================================================================
double Transport::getPpqPerSample() const noexcept
{
    const double rate = sampleRate.load();
    // At 120 bpm and 48000 Hz this is 2 / 48000, or 1 / 24000 of a quarter note per sample. It is
    // zero while the rate or tempo is zero, so callers test it before dividing.
    return rate == 0.0 ? 0.0 : bpm.load() / 60.0 / rate;
}

double Transport::getBeatLength() const noexcept
{
    const auto signature = timeSignature.load();
    // Positions count quarter notes while a beat follows the denominator: in 6/8 a beat is 0.5
    // long and a bar 3.0.
    return signature.denominator > 0 ? 4.0 / signature.denominator : 1.0;
}

double Transport::getBarLength() const noexcept
{
    const auto signature = timeSignature.load();
    if (signature.numerator <= 0 || signature.denominator <= 0)
        return 4.0;
    return 4.0 / signature.denominator * signature.numerator;
}

double Transport::beatInBarOf (double ppq) const noexcept
{
    const double beatLength = getBeatLength();
    const int numerator = timeSignature.load().numerator;
    if (beatLength <= 0.0 || numerator <= 0)
        return 0.0;

    // The remainder keeps the sign of the position, so negative values from a count-in need
    // shifting: in 4/4, -1.0 becomes 3.0, and 9.5 gives 1.5.
    auto beat = std::fmod (ppq / beatLength, (double) numerator);
    if (beat < 0.0)
        beat += numerator;
    return beat;
}

std::optional<Transport::BeatCrossing> Transport::firstBeatCrossing (double start, double end,
                                                                     double ppqPerSample) const noexcept
{
    if (ppqPerSample <= 0.0)
        return std::nullopt;

    const double beatLength = getBeatLength();
    // A beat exactly on the end belongs to this block and one exactly on the start does not, so
    // adjoining blocks report it once. That is why playback starts slightly early: from 3.9999 the
    // beat at 4 is found, from 4.0 it is not. A wrapped end also differs, so in a loop from 0 to
    // 16 a block from 15.99 to 0.01 finds the beat at 16.
    const double beatIndex = std::floor (start / beatLength);
    if (std::floor (end / beatLength) == beatIndex)
        return std::nullopt;

    const double nextBeat = (beatIndex + 1.0) * beatLength;
    return BeatCrossing {(int) ((nextBeat - start) / ppqPerSample), beatInBarOf (nextBeat)};
}

double Transport::wrapIntoLoop (double ppq) const noexcept
{
    const auto points = loop.load();
    const double length = (double) points.end - (double) points.start;
    if (length <= 0.0)
        return ppq;

    // In a loop from 4 to 8, position 9 becomes 5 and position 3 becomes 7; the negative remainder
    // of the latter needs one loop length added.
    auto wrapped = std::fmod (ppq - points.start, length);
    if (wrapped < 0.0)
        wrapped += length;
    return points.start + wrapped;
}

//==============================================================================
Transport::BlockPosition Transport::processBlock (const std::optional<PositionInfo>& host, int numSamples,
                                                  bool notify) noexcept
{
    if (const double rate = sampleRate.load();
        juce::approximatelyEqual (rate, unpreparedSampleRate) || juce::approximatelyEqual (rate, 0.0))
        return {};

    // Tempo comes first, because the length of the block in quarter notes is derived from it.
    updateBpmAndSignature (host, notify);

    BlockPosition block;
    if (hostPosition.getIsPlaying())
    {
        block = processHostBlock (numSamples);
    }
    else
    {
        // A stopped host's cursor is followed only when it has moved and nothing plays here. This
        // test runs before hostPlaying is cleared below, so in the first block after a host stop
        // the move normally waits for the following block.
        if (const auto hostPpq = hostPosition.getPpqPosition();
            hostPpq.hasValue() && !juce::approximatelyEqual (*hostPpq, lastHostPosition) && !isPlaying())
        {
            lastHostPosition = *hostPpq;
            hostCursorTarget.store (std::max (*hostPpq, 0.0));
            hostCursorPending.store (true);
            previousBlockSamples.store (0);
        }

        // The exchange makes the host stop take effect once, on the change from playing to
        // stopped.
        if (hostPlaying.exchange (false))
            applyStop (StopSource::Host);

        block = processInternalBlock (numSamples);
    }

    lastBlockTimeNanoseconds.store (steadyNowNanoseconds());
    updateRunningAndRecordingStates (notify);
    // Stored last, since the block calculations above still need the previous block's length.
    previousBlockSamples.store (numSamples);

    if (const auto ppq = published.getPpqPosition())
        block.beatInBarAtStart = beatInBarOf (*ppq);

    block.isPlaying = isPlaying();
    return block;
}

void Transport::updateBpmAndSignature (const std::optional<PositionInfo>& host, bool notify) noexcept
{
    // Without a new record the last one stays in hostPosition and goes on steering the block.
    if (!host.has_value())
        return;

    hostPosition = *host;
    if (standalone)
        return;

    if (const auto hostBpm = host->getBpm())
    {
        const double old = bpm.exchange (*hostBpm);
        if (!juce::approximatelyEqual (old, *hostBpm) && notify)
            raise (bpmChanged);
    }

    if (const auto signature = host->getTimeSignature())
    {
        const auto old = timeSignature.exchange (*signature);
        if (old != *signature && notify)
            raise (timeSignatureChanged);
    }
}

void Transport::updateRunningAndRecordingStates (bool notify) noexcept
{
    const bool playing = isPlaying();
    if (playing != lastNotifiedRunning && notify)
        raise (runningChanged);
    if (recording != lastNotifiedRecording && notify)
        raise (recordingChanged);
    // These are updated even when notify is false, so a change that happened silently is not
    // announced by a later block.
    lastNotifiedRunning = playing;
    lastNotifiedRecording = recording;
}

std::optional<std::pair<double, double>> Transport::findHostLoop() const noexcept
{
    if (hostPosition.getIsLooping())
        if (const auto points = hostPosition.getLoopPoints())
        {
            const auto range = makeLoopRange ((float) points->ppqStart, (float) points->ppqEnd);
            return std::pair<double, double> {range.first, range.second};
        }

    return std::nullopt;
}

double Transport::advanceInOwnLoop (BlockPosition& block, double& start, bool jumped, bool wasPlaying, int n,
                                    double q) noexcept
{
    const auto points = loop.load();
    const double loopStart = points.start, loopEnd = points.end;
    double end = 0.0;

    // The end of the last block has already been wrapped, so the host's free-running position is
    // brought into the loop before the two are compared. Differences of up to two samples are
    // treated as rounding and ignored.
    start = wrapIntoLoop (start);
    if (jumped)
    {
        block.jump = PositionJump {lastBlockEnd, start, 0, PositionJump::hostMoved};
        end = start + n * q;
    }
    else if (!wasPlaying || std::abs (start - lastBlockEnd) > 2.0 * q)
    {
        end = start + n * q;
    }
    else
    {
        // The transport keeps its own continuity.
        start = lastBlockEnd;
        end = lastBlockEnd + n * q;
    }

    if (loopEnd <= end && start < loopEnd && loopStart < loopEnd)
    {
        // With a loop from 4 to 8, a block from 7.99 to 8.01 ends at 4.01 and carries a jump from
        // 8 to 4 at the sample where 8 is reached. This jump replaces a hostMoved one noted above.
        end = end + loopStart - loopEnd;
        block.jump =
            PositionJump {loopEnd, loopStart, q != 0.0 ? (int) ((loopEnd - start) / q) : 0, PositionJump::hostLoop};
        published.setIsLooping (true);
        published.setLoopPoints (juce::AudioPlayHead::LoopPoints {loopStart, loopEnd});
    }

    return end;
}

double Transport::advanceWithHost (BlockPosition& block, double start, bool jumped,
                                   const std::optional<std::pair<double, double>>& hostLoop, int n, double q) noexcept
{
    if (jumped)
        block.jump = PositionJump {lastBlockEnd, start, 0, PositionJump::hostMoved};

    auto end = start + n * q;

    if (hostLoop.has_value())
    {
        const auto [loopStart, loopEnd] = *hostLoop;
        // The same wrap is predicted in processHostBlock, so the host's position after its loop is
        // not mistaken for a jump.
        if (end >= loopEnd && start < loopEnd && loopEnd > loopStart)
        {
            end = loopStart + end - loopEnd;
            const int offset = q != 0.0 ? juce::jlimit (0, n, (int) ((loopEnd - start) / q)) : 0;
            block.jump = PositionJump {loopEnd, loopStart, offset, PositionJump::hostLoop};
        }
    }

    return end;
}

Transport::BlockPosition Transport::processHostBlock (int n) noexcept
{
    BlockPosition block;
    published = hostPosition;

    const bool wasPlaying = hostPlaying.exchange (true);
    block.hostStarted = !wasPlaying;

    published.setIsPlaying (isPlaying());
    countingIn.store (false);

    const double q = getPpqPerSample();

    // If the host gives no position, the block's start and end stay at zero and the stored
    // position is left as it was.
    if (const auto hostPpq = hostPosition.getPpqPosition())
    {
        // The host should have moved on by the previous block: from 4.0, 512 samples at 120 bpm
        // and 48000 Hz lead to about 4.0213.
        double expected = previousBlockSamples.load() * q + lastHostPosition;

        const auto hostLoop = findHostLoop();
        const bool ownLoop = looping.load();
        // The host's wrap is predicted only while the transport's own loop is off; otherwise a
        // wrap of the host's loop counts as a jump.
        if (!ownLoop && hostLoop.has_value())
        {
            const auto [loopStart, loopEnd] = *hostLoop;
            if (loopEnd <= expected && lastHostPosition < loopEnd && loopStart < loopEnd)
                expected = loopStart + expected - loopEnd;
        }

        const bool jumped = std::abs (*hostPpq - expected) > 2.0 * q;
        // Within two samples the predicted start is used, which hides rounding in the host's
        // position; beyond that the host's value is taken as it is.
        double start = jumped ? *hostPpq : expected;
        lastHostPosition = *hostPpq;
        const auto end = ownLoop ? advanceInOwnLoop (block, start, jumped, wasPlaying, n, q)
                                 : advanceWithHost (block, start, jumped, hostLoop, n, q);

        published.setPpqPosition (start);
        block.startPpq = start;
        block.endPpq = end;
        position.store (start);
        lastBlockEnd = end;
        block.beat = firstBeatCrossing (start, end, q);
    }

    block.ppqPerSample = q;
    block.sampleRate = sampleRate.load();
    block.countingIn = false;
    return block;
}

Transport::BlockPosition Transport::processInternalBlock (int n) noexcept
{
    BlockPosition block;
    block.countingIn = countingIn.load();
    block.isPlaying = isPlaying();
    const double q = getPpqPerSample();
    block.ppqPerSample = q;
    block.sampleRate = sampleRate.load();

    // A stopped clock must not advance: with no previous samples and a length of zero below, the
    // start and end both equal the stored position.
    if (!isPlaying())
        previousBlockSamples.store (0);

    if (countingIn.load())
    {
        const int remaining = processCountIn (block, previousBlockSamples.load(), n);
        if (remaining > 0)
        {
            block.countInEndSample = n - remaining;
            // The rest of the block plays from the target of the count-in, and this flag makes
            // advance report the move there. If a 512-sample block reaches the target at sample
            // 200, the remaining 312 samples are played at offset 200.
            positionChanged = true;
            advance (block, n - remaining, 0, isPlaying() ? remaining : 0);
        }
    }
    else if (n > 0)
    {
        advance (block, 0, previousBlockSamples.load(), isPlaying() ? n : 0);
    }

    const double currentBpm = bpm.load();
    const auto signature = timeSignature.load();
    const auto points = loop.load();
    // During a count-in the published position is relative to its target and so negative: at 4.0
    // on the way to 8.0 it is -4.0.
    const double ppq = position.load() - (countingIn.load() ? heldPosition.load() : 0.0);
    const double bar = (signature.numerator <= 0 || signature.denominator <= 0)
                           ? 4.0
                           : 4.0 / signature.denominator * signature.numerator;

    published.setBpm (currentBpm);
    published.setIsPlaying (running.load());
    published.setIsLooping (looping.load());
    published.setLoopPoints (juce::AudioPlayHead::LoopPoints {points.start, points.end});
    published.setPpqPosition (ppq);
    published.setPpqPositionOfLastBarStart (std::floor (ppq / bar) * bar);
    published.setTimeSignature (signature);
    // Time is worked back from the position as if the current tempo had held since zero: 4.0 at
    // 120 bpm and 48000 Hz gives 96000 samples and 2 seconds.
    published.setTimeInSamples (q != 0.0 ? (int64_t) std::llround (ppq / q) : 0);
    published.setTimeInSeconds (currentBpm != 0.0 ? ppq / (currentBpm / 60.0) : 0.0);
    return block;
}

int Transport::processCountIn (BlockPosition& block, int previousSamples, int n) noexcept
{
    const double q = getPpqPerSample();
    const double start = previousSamples * q + position.load();
    const double end = n * q + start;

    if (isPlaying())
        block.beat = firstBeatCrossing (start, end, q);

    block.startPpq = start;
    block.endPpq = end;

    const double target = heldPosition.load();
    if (end < target)
    {
        // The target lies beyond this block, so its start is stored and the next block adds its
        // length.
        position.store (start);
        return 0;
    }

    // From 7.99 towards 8.0 at 120 bpm and 48000 Hz the target comes after about 240 samples, and
    // the samples left after it are returned for normal playback. A target already passed gives
    // offset 0.
    const int offset = (target - start > 0.0 && q != 0.0) ? (int) ((target - start) / q) : 0;
    block.countInEndSample = offset;
    countingIn.store (false);
    position.store (target);
    return std::max (n - offset, 0);
}

void Transport::advance (BlockPosition& block, int offset, int previousSamples, int n) noexcept
{
    const double q = getPpqPerSample();
    double start = previousSamples * q + position.load();
    double end = start + n * q;

    if (positionChanged)
    {
        block.jump = PositionJump {lastBlockEnd, position.load(), offset, PositionJump::internalMove};
        positionChanged = false;
        // After a move the previous block's length must not be added, or playback would begin one
        // block past the requested position.
        start = position.load();
        end = start + n * q;
    }

    const auto points = loop.load();
    const double loopStart = points.start, loopEnd = points.end;
    if (looping.load() && loopEnd > loopStart)
    {
        // The stored position is the previous block's start, from before its wrap, so the wrap is
        // repeated here: with a loop from 4 to 8, 7.99 plus a block gives 8.01, which becomes
        // 4.01. A position set at or beyond the loop's end fails the second condition and plays on
        // unlooped.
        if (start >= loopEnd && position.load() < loopEnd)
        {
            start = start + loopStart - loopEnd;
            end = start + n * q;
        }
        if (end >= loopEnd && start < loopEnd)
        {
            block.jump = PositionJump {loopEnd, loopStart, offset + (q != 0.0 ? (int) ((loopEnd - start) / q) : 0),
                                       PositionJump::internalLoop};
            end = end + loopStart - loopEnd;
        }
    }

    if (isPlaying())
        if (auto beat = firstBeatCrossing (start, end, q))
        {
            // The crossing is counted from where playback begins, so the offset turns it into a
            // sample of the whole block.
            beat->sampleOffset += offset;
            block.beat = beat;
        }

    // The next block starts a whole block after the stored position; a block that began playing
    // at an offset stores where its first sample would have been.
    position.store (start - offset * q);
    heldPosition.store (start);
    lastBlockEnd = end;
    block.endPpq = end;
    // When a count-in ends inside the block, the start recorded by processCountIn is kept.
    if (offset == 0)
        block.startPpq = start;
}

//==============================================================================
Core::Sequencer::SerializedData Transport::serialize() const
{
    const auto points = loop.load();
    Core::Sequencer::SerializedData data;
    data.set (loopStartKey, points.start);
    data.set (loopEndKey, points.end);
    data.set (isLoopingKey, looping.load());
    return data;
}

std::function<void()> Transport::deserialize (const Core::Sequencer::SerializedData& data)
{
    // A damaged document may hold any float; keep the tick conversion inside int.
    constexpr float maxQuarterNotes = (float) (std::numeric_limits<int>::max() / ticksPerQuarterNote - 1);
    // Infinite or undefined values take the fallback, while finite ones are limited to the allowed
    // range. The fallbacks used below equal the loop a new transport begins with.
    const auto sane = [] (float value, float fallback)
    { return std::isfinite (value) ? juce::jlimit (0.0f, maxQuarterNotes, value) : fallback; };

    const float start = sane (data.get<float> (loopStartKey, 0.0f), 0.0f);
    const float end = sane (data.get<float> (loopEndKey, 16.0f), 16.0f);
    const bool shouldLoop = data.get<bool> (isLoopingKey, false);

    // Values are read and cleaned now, but the transport changes only when the returned function
    // runs. It captures this, so it must not outlive the transport.
    return [this, start, end, shouldLoop]
    {
        // Loop points are rounded to whole ticks: 1.3333 becomes 1280 ticks, which is stored as
        // one and a third quarter notes.
        setLoopPointsInTicks (juce::roundToInt (start * ticksPerQuarterNote),
                              juce::roundToInt (end * ticksPerQuarterNote));
        setIsLooping (shouldLoop);
    };
}

} // namespace Quorel::Playback
