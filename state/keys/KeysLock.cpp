/*
 * Turns the keys played into the notes sounded, following the lock type, the selected scale and
 * the current chord. The setters store values and raise flags; process picks these up through
 * updateTables, takes the chord from the index and maps note events with mapKey. The notes a held
 * key started are kept on a stack per channel and key, so its note-off ends the right note even
 * after the mapping changed. Labels, the shown scale and observer calls wait for the timer, which
 * runs on the message thread.
 */
#include "state/keys/KeysLock.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/notes/NoteSequence.h"
#include "state/keys/KeyboardStateManager.h"
#include "theory/core/Note.h"
#include "theory/scales/Scale.h"

#include <cmath>

namespace Quorel::Playback
{

namespace
{
// Keyboard state owners the keys lock writes.
constexpr int soundingOwner = 3;
constexpr int silentOwner = 9;
constexpr int movedOwner = 10;
constexpr int chordToneOwner = 11;
// Owner 14 highlights bound keys on request, apart from owner 6, which marks the binding itself.
constexpr int boundOwner = 14;
constexpr double ticksPerQuarter = Transport::ticksPerQuarterNote;

/** C = 1 … B = 7 for white keys, -1 for black keys. */
int whiteKeyDegree (int key) noexcept
{
    static constexpr int degrees[12] = {1, -1, 2, -1, 3, 4, -1, 5, -1, 6, -1, 7};
    // Adding 12 keeps negative keys inside the table: key -1 gives index 11 and so degree 7.
    return degrees[((key % 12) + 12) % 12];
}

// Sounding notes start at 12, so a key below 12 that maps to itself, a bound one included, starts
// no note while the lock is on.
bool isValidOutput (int key) noexcept { return key >= 12 && key <= 127; }
} // namespace

KeysLock::KeysLock (KeyboardStateManager& keyboardState, State::Browse& browseState, Bind::Model& bindModel,
                    Arrangements sources) :
    keyboard (keyboardState),
    browse (browseState), arrangements (std::move (sources)), modelRegistration (this, &bindModel)
{
    for (int k = 0; k < 128; ++k)
        whiteKeyTable[(size_t) k] = chordScaleTable[(size_t) k] = (unsigned char) k;

    // Room for any chord, so that taking one on the audio thread allocates nothing.
    currentChord.notes.reserve (128);
    currentChord.extensions.reserve (128);
    currentChord.names.reserve (128);

    browse.addListener (this);
    scale = browse.getSelectedScale();
    tablesDirty.store (true);
    startTimerHz (20);
}

KeysLock::~KeysLock()
{
    // The timer stops first, so no tick meets members that are being destroyed.
    stopTimer();
    browse.removeListener (this);
}

unsigned int
KeysLock::arrangementUidOf (const std::function<std::shared_ptr<Core::Sequencer::Arrangement>()>& source) const
{
    if (source)
        if (auto arrangement = source())
            return arrangement->getUid();

    return 0;
}

void KeysLock::bindToProject (Core::Sequencer::Project& project)
{
    projectRegistration =
        std::make_unique<Core::Sequencer::ScopedObserver<KeysLock, Core::Sequencer::Project>> (this, &project);
    chordIndex.bindProject (&project);
    rebuildIndex();
}

void KeysLock::rebuildIndex()
{
    // The identifiers are kept in atomics so that process can read them without calling the
    // sources; they are refreshed when an arrangement is added or removed.
    mainArrangementUid.store (arrangementUidOf (arrangements.main));
    scaleTrackArrangementUid.store (arrangementUidOf (arrangements.scaleTrack));
    chordIndex.observeMasterTracks();
    chordIndex.rebuild (browse.getSelectedScale());
}

//==============================================================================
void KeysLock::setType (int newType)
{
    // The value is stored before its flags, so whoever takes a flag finds the new type.
    // tablesDirty is meant for updateTables, stateChanged for the timer that tells the observers.
    type.store (newType);
    tablesDirty.store (true);
    stateChanged.store (true);
}

void KeysLock::setDisabled (bool shouldBeDisabled)
{
    disabled.store (shouldBeDisabled);
    tablesDirty.store (true);
    stateChanged.store (true);
}

void KeysLock::setSuspended (bool shouldBeSuspended)
{
    suspended.store (shouldBeSuspended);
    tablesDirty.store (true);
    stateChanged.store (true);
}

bool KeysLock::isChordScalesActive() const noexcept
{
    return !disabled.load() && !suspended.load() && type.load() == chordScales;
}

void KeysLock::showBoundKeys (bool show)
{
    // The wish is stored before the request; updateTables takes the request and writes the marks
    // of the keys bound at that time.
    highlightOn.store (show);
    highlightRequested.store (true);
}

void KeysLock::selectedScaleChanged (State::Browse::ScalePtr newScale)
{
    {
        const juce::SpinLock::ScopedLockType sl (scaleLock);
        scale = std::move (newScale);
    }
    tablesDirty.store (true);
}

void KeysLock::onBoundKeysChanged (const Bind::Model::Keys& keys)
{
    for (auto& key : boundKeys)
        key.store (false);

    for (const auto key : keys)
        if (key < 128)
            boundKeys[key].store (true);

    tablesDirty.store (true);
}

void KeysLock::onArrangementAdded (Core::Sequencer::Project&, unsigned int) { rebuildIndex(); }

void KeysLock::onArrangementRemoved (Core::Sequencer::Project&, std::shared_ptr<Core::Sequencer::Arrangement>)
{
    rebuildIndex();
}

void KeysLock::onClipAttached (Core::Sequencer::Track& track, unsigned int clipUid)
{
    chordIndex.addOrUpdateClip (clipUid, track, track.getArrangement(), browse.getSelectedScale());
}

void KeysLock::onClipChanged (Core::Sequencer::Track& track, unsigned int clipUid)
{
    chordIndex.addOrUpdateClip (clipUid, track, track.getArrangement(), browse.getSelectedScale());
}

void KeysLock::onClipDetached (Core::Sequencer::Track& track, unsigned int clipUid)
{
    chordIndex.removeClip (clipUid, track.getArrangement().getUid());
}

void KeysLock::onClipMoved (Core::Sequencer::Track& track, unsigned int clipUid)
{
    const auto start = track.getClipStart (clipUid);
    // The index takes start and end: a clip at 960 with length 480 covers 960 to 1440. A resize
    // moves the end, so it is handled in the same way.
    chordIndex.moveClip (clipUid, track.getArrangement().getUid(), start, start + track.getClipLength (clipUid));
}

void KeysLock::onClipResized (Core::Sequencer::Track& track, unsigned int clipUid) { onClipMoved (track, clipUid); }

//==============================================================================
unsigned char KeysLock::mapKey (int key) const noexcept
{
    if (key < 0 || key > 127)
        return silent;

    // Bound keys are tested before the lock type, so no type can move or silence them.
    if (boundKeys[(size_t) key].load())
        return (unsigned char) key;

    const int pc = key % 12;
    const bool hasScale = tableScale != nullptr;

    // A type that lacks its scale or chord lets the key through unchanged.
    switch (type.load())
    {
        case scaleNotesMapped:
            return hasScale ? (unsigned char) (key + scaleOffsets[(size_t) pc]) : (unsigned char) key;

        case scaleNotesOnly:
            return hasScale && !tableScale->containsPitchClass (pc) ? silent : (unsigned char) key;

        case scaleWhiteKeys:
            return hasScale ? whiteKeyTable[(size_t) key] : (unsigned char) key;

        case chordNotes:
        case chordExtensions:
        {
            if (!hasCurrentChord)
                return (unsigned char) key;

            const auto& notes = type.load() == chordNotes ? currentChord.notes : currentChord.extensions;

            if (notes.empty())
                return (unsigned char) key;

            // Only white keys play chord notes, counted from C; black keys are silent.
            const int d = whiteKeyDegree (key) - 1;

            if (d < 0)
                return silent;

            const int n = (int) notes.size();
            // Rounding down keeps keys below 72 in the right octave: 71 gives -1, where integer
            // division would give 0.
            const int octave = (int) std::floor ((key - 72) / 12.0);
            // With chord notes 60, 64 and 67, key 77 is an F, so d is 3: index 0 and one extra
            // octave give 72. Extensions wrap to their first note without the extra octave.
            const int out = notes[(size_t) (d % n)] + 12 * (octave + (type.load() == chordNotes ? d / n : 0));
            return isValidOutput (out) ? (unsigned char) out : silent;
        }

        case chordScales:
            return hasCurrentChord && currentChord.scale != nullptr ? chordScaleTable[(size_t) key]
                                                                    : (unsigned char) key;

        default:
            return (unsigned char) key;
    }
}

void KeysLock::buildDegreeTable (std::array<unsigned char, 128>& table, const Core::MusicTheory::Scale& source) noexcept
{
    const auto& root = source.getRootNote();
    const int rootClass = root != nullptr ? root->pitchClass : 0;

    for (int k = 0; k < 128; ++k)
    {
        const int degree = whiteKeyDegree (k);

        if (degree < 0)
        {
            table[(size_t) k] = silent;
            continue;
        }

        // A scale without a note for this numeral leaves the key silent.
        const auto note = source.getNoteForNumeral (numerals[(size_t) degree - 1]);

        if (note == nullptr)
        {
            table[(size_t) k] = silent;
            continue;
        }

        // Notes with a class below the root's go up an octave, so that the white keys rise from
        // the root. With root D, key 60 gives 62, and key 71, when the seventh note is C sharp,
        // gives 60 + 1 + 12 = 73.
        const int target = 12 * (k / 12) + note->pitchClass + (note->pitchClass < rootClass ? 12 : 0);
        table[(size_t) k] = isValidOutput (target) ? (unsigned char) target : silent;
    }
}

void KeysLock::rebuildTables() noexcept
{
    // Notes of the scale keep offset 0. Without a scale the white key table keeps its old content,
    // which mapKey does not read then.
    scaleOffsets.fill (0);

    if (tableScale != nullptr)
    {
        const auto in = [this] (int x) { return tableScale->containsPitchClass (((x % 12) + 12) % 12); };

        for (int pc = 0; pc < 12; ++pc)
        {
            if (in (pc))
                continue;

            int l = 0;
            const int degree = whiteKeyDegree (pc);

            // Black keys and D, G and A, which have a black key on both sides, can go either way.
            // C and F have one only above and look up first; E and B have one only below and look
            // down first.
            if (degree < 0 || degree == 2 || degree == 5 || degree == 6)
            {
                // Between two scale notes the upper one wins when the note after it is in the
                // scale too. In C major, D sharp moves to E because F is in the scale, but C sharp
                // moves to C because D sharp is not.
                if (in (pc - 1) && in (pc + 1))
                    l = in (pc + 2) ? 1 : -1;
                else if (degree < 0)
                    l = in (pc + 1) ? 1 : -1;
                else
                    l = in (pc - 1) ? -1 : 1;
            }
            else if (degree == 1 || degree == 4)
            {
                l = in (pc + 1) ? 1 : -1;
            }
            else
            {
                l = in (pc - 1) ? -1 : 1;
            }

            // When that neighbour is no scale note either, two semitones are tried, up before
            // down. In a scale of C, D, E flat, G and A flat, F finds neither F sharp nor E and
            // moves to G.
            if (!in (pc + l))
            {
                if (in (pc + 2))
                    l = 2;
                else if (in (pc - 2))
                    l = -2;
            }

            scaleOffsets[(size_t) pc] = (signed char) l;
        }

        buildDegreeTable (whiteKeyTable, *tableScale);
    }

    if (hasCurrentChord && currentChord.scale != nullptr)
        buildDegreeTable (chordScaleTable, *currentChord.scale);

    // The key marks are atomic bits and can be written here; labels and the shown scale belong to
    // the message thread, so they are only requested from the timer.
    updateHighlights();
    labelsPending.store (true);
    shownScalePending.store (true);
}

void KeysLock::updateHighlights() noexcept
{
    // The old marks go first, so a disabled or suspended lock leaves none.
    for (const int owner : {silentOwner, movedOwner, chordToneOwner})
        keyboard.setAllKeysState (owner, false);

    if (disabled.load() || suspended.load())
        return;

    const int current = type.load();

    // The keyboard holds 127 keys, so key 127 gets no mark. Chord notes and extensions are marked
    // from key 24 up, the same limit as for their labels.
    for (int k = 0; k < 127; ++k)
    {
        const bool white = whiteKeyDegree (k) > 0;

        // Types up to scaleNotesOnly mark the keys outside the scale: as moved when they are
        // mapped, as silent otherwise.
        if (current <= scaleNotesOnly && tableScale != nullptr && !tableScale->containsPitchClass (k % 12))
            keyboard.setKeyState (k, current == scaleNotesMapped ? movedOwner : silentOwner, true);
        else if (current == scaleWhiteKeys && tableScale != nullptr && !white && k >= 12)
            keyboard.setKeyState (k, silentOwner, true);
        else if ((current == chordNotes || current == chordExtensions) && hasCurrentChord && white && k >= 24
                 && !(current == chordNotes ? currentChord.notes : currentChord.extensions).empty())
            keyboard.setKeyState (k, chordToneOwner, true);
        else if (current == chordScales && hasCurrentChord && currentChord.scale != nullptr && white && k >= 12)
            keyboard.setKeyState (k, chordToneOwner, true);
    }
}

void KeysLock::updateTables() noexcept
{
    const int current = type.load();

    // While no chord is held, the chord types take the first one of the scale track's arrangement,
    // so they can work before playback reaches a chord.
    if (!hasCurrentChord && current >= chordNotes && current <= chordScales)
        if (takeChord ([this] (KeyChordInfo& target, bool empty)
                       { return chordIndex.copyFirst (scaleTrackArrangementUid.load(), target, empty); }))
            tablesDirty.store (true);

    if (highlightRequested.exchange (false))
        for (int k = 0; k < 128; ++k)
            if (boundKeys[(size_t) k].load())
                keyboard.setKeyState (k, boundOwner, highlightOn.load());

    const juce::SpinLock::ScopedTryLockType sl (scaleLock);

    // The flag is taken only with the lock held. If the lock is busy, the flag stays up and the
    // next call tries again.
    if (sl.isLocked() && tablesDirty.exchange (false))
    {
        tableScale = scale;
        rebuildTables();
    }
}

template <typename Copy>
bool KeysLock::takeChord (Copy&& copy) noexcept
{
    const juce::SpinLock::ScopedLockType sl (currentChordLock);

    // The callback learns whether no chord is held yet; when it returns false, the held chord
    // stays current and no new labels are requested.
    if (!copy (currentChord, !hasCurrentChord))
        return false;

    hasCurrentChord = true;
    labelsPending.store (true);
    return true;
}

void KeysLock::followPosition (double ppq) noexcept
{
    // A position before the start counts as tick 0.
    const double ticks = std::max (ppq * ticksPerQuarter, 0.0);

    if (takeChord ([this, ticks] (KeyChordInfo& target, bool empty)
                   { return chordIndex.copyAt (ticks, mainArrangementUid.load(), target, empty); }))
        tablesDirty.store (true);
}

bool KeysLock::takePreviewChord (unsigned int clipUid, unsigned int arrangementUid) noexcept
{
    if (clipUid == 0)
        return false;

    // The chord counts as taken also when it did not change.
    bool found = false;
    takeChord (
        [&] (KeyChordInfo& target, bool empty)
        {
            // A false from copyClip still counts as found when the held chord comes from this very
            // clip.
            found = chordIndex.copyClip (clipUid, arrangementUid, target, empty)
                    || (!empty && target.clipUid == clipUid && target.arrangementUid == arrangementUid);
            return found;
        });

    if (found)
    {
        // The tables are rebuilt at once, so the events handled next already use the chord.
        tablesDirty.store (true);
        labelsPending.store (true);
        updateTables();
    }

    return found;
}

void KeysLock::setPreviewClip (unsigned int clipUid, unsigned int arrangementUid) noexcept
{
    takePreviewChord (clipUid, arrangementUid);
}

void KeysLock::release (int channel, int key, float velocity, juce::MidiBuffer& output, int samplePosition) noexcept
{
    if (channel < 1 || channel > 16 || !isValidOutput (key))
        return;

    auto& count = useCounts[(size_t) channel - 1][(size_t) key];

    // Several keys can map to one note, so its uses are counted: at a count of 2 the first release
    // leaves the key lit and the second clears it. A note-off goes out each time.
    if (count == 1)
        keyboard.setKeyState (key, soundingOwner, false);

    count = std::max (count - 1, 0);
    output.addEvent (juce::MidiMessage::noteOff (channel, key, velocity), samplePosition);
}

void KeysLock::processEvents (const juce::MidiBuffer& input, juce::MidiBuffer& output, int s, int e) noexcept
{
    for (const auto metadata : input)
    {
        // The range excludes e, so neighbouring pieces of a block handle each event once.
        if (metadata.samplePosition < s || metadata.samplePosition >= e)
            continue;

        const auto message = metadata.getMessage();
        const int position = metadata.samplePosition;
        const int channel = message.getChannel();

        if (!message.isNoteOnOrOff())
        {
            if (message.isAllNotesOff() && channel >= 1 && channel <= 16)
            {
                for (int key = 0; key < 128; ++key)
                {
                    auto& stack = stacks[(size_t) channel - 1][(size_t) key];

                    for (int i = 0; i < stack.size; ++i)
                        release (channel, stack.keys[(size_t) i], 0.0f, output, position);

                    stack.size = 0;
                }

                // A full stack remembers fewer notes than were counted, so the counts and sounding
                // marks are cleared separately.
                for (int key = 0; key < 128; ++key)
                {
                    if (useCounts[(size_t) channel - 1][(size_t) key] > 0)
                        keyboard.setKeyState (key, soundingOwner, false);

                    useCounts[(size_t) channel - 1][(size_t) key] = 0;
                }
            }

            // Messages other than notes pass unchanged; an all-notes-off follows the note-offs
            // made for it.
            output.addEvent (message, position);
            continue;
        }

        const int key = message.getNoteNumber();

        if (channel < 1 || channel > 16 || key > 127)
            continue;

        const int out = mapKey (key);
        auto& stack = stacks[(size_t) channel - 1][(size_t) key];

        // JUCE reports a note-on with velocity 0 as no note-on, so it takes the note-off branch.
        if (message.isNoteOn())
        {
            // A key struck again without a note-off may map to another note by now. If it started
            // 60 and now gives 62, 60 is released before 62 begins.
            if (stack.size > 0)
                if (const int top = stack.keys[(size_t) stack.size - 1]; isValidOutput (top) && top != out)
                {
                    --stack.size;
                    release (channel, top, message.getFloatVelocity(), output, position);
                }

            if (isValidOutput (out))
            {
                output.addEvent (juce::MidiMessage::noteOn (channel, out, message.getVelocity()), position);
                keyboard.setKeyState (out, soundingOwner, true);
                ++useCounts[(size_t) channel - 1][(size_t) out];

                // A full stack keeps counting but remembers no more keys.
                if (stack.size < stackDepth)
                    stack.keys[(size_t) stack.size++] = (unsigned char) out;
            }
        }
        else
        {
            // The note-off ends the note this key started, not the one it would give now. With an
            // empty stack the current mapping is used, and release ignores a silent one.
            const int played = stack.size > 0 ? stack.keys[(size_t) --stack.size] : out;
            release (channel, played, message.getFloatVelocity(), output, position);
        }
    }
}

void KeysLock::process (const juce::MidiBuffer& input, juce::MidiBuffer& output, unsigned int previewClipUid,
                        unsigned int previewArrangementUid, int s, int e,
                        const Transport::BlockPosition& block) noexcept
{
    // This runs before the test below, so that switching the lock off also clears its key marks.
    updateTables();

    if (disabled.load() || suspended.load())
    {
        for (const auto metadata : input)
            if (metadata.samplePosition >= s && metadata.samplePosition < e)
                output.addEvent (metadata.getMessage(), metadata.samplePosition);

        return;
    }

    wasPlaying = block.isPlaying;
    const double q = block.ppqPerSample;
    const auto positionAt = [&] (int x)
    {
        // Samples from the jump on count from its target. Starting at 3.5 with 0.001 quarters per
        // sample and a jump to 0 at sample 500, sample 400 lies at 3.9 and sample 600 at 0.1.
        if (block.jump.has_value() && block.jump->sampleOffset <= x)
            return block.jump->toPpq + (x - block.jump->sampleOffset) * q;

        return block.startPpq + x * q;
    };

    if (block.isPlaying && e - s > 1 && q > 0.0)
    {
        double p0 = positionAt (s);
        const double p1 = positionAt (e);

        // Each piece runs to the next chord change or the end of the range. Its chord is taken
        // before its events are mapped, so a change within the block takes effect near its own
        // sample.
        while (p0 < p1 && s < e)
        {
            followPosition (p0);
            updateTables();
            double pieceEnd = p1;

            if (const auto next = chordIndex.nextChangeAfter (p0 * ticksPerQuarter, mainArrangementUid.load()))
                if (*next / ticksPerQuarter > p0 && *next / ticksPerQuarter < p1)
                    pieceEnd = *next / ticksPerQuarter;

            // From position 1.0 to a change at 1.25, with 0.001 quarters per sample, the piece is
            // 250 samples long; a fraction of a sample is cut off.
            const int endSample = std::min (s + (int) ((pieceEnd - p0) / q), e);
            processEvents (input, output, s, endSample);

            if (endSample <= s)
                break;

            s = endSample;
            p0 = pieceEnd;
        }

        // Cut-off fractions can leave a last sample, whose events use the tables as they stand.
        if (s < e)
            processEvents (input, output, s, e);

        return;
    }

    if (block.isPlaying)
    {
        followPosition (positionAt (s));
        updateTables();
    }
    else
    {
        // With the transport stopped, the chord comes from the previewed clip; identifier 0 keeps
        // the current one.
        takePreviewChord (previewClipUid, previewArrangementUid);
    }

    updateTables();
    processEvents (input, output, s, e);
}

//==============================================================================
void KeysLock::timerCallback()
{
    if (stateChanged.exchange (false))
        notifyObservers<Observer> ([] (Observer* o) { o->onKeysLockStateChanged(); });

    if (shownScalePending.exchange (false))
    {
        std::shared_ptr<Core::MusicTheory::Scale> chordScale;
        {
            const juce::SpinLock::ScopedTryLockType sl (currentChordLock);

            // A busy lock puts the request back for the next tick instead of making the timer
            // wait.
            if (!sl.isLocked())
                shownScalePending.store (true);
            else if (hasCurrentChord)
                chordScale = currentChord.scale;
        }

        // Only the chord scales type shows the chord's scale; otherwise the keyboard goes back to
        // the Browse scale.
        const bool showChordScale = isChordScalesActive() && chordScale != nullptr;
        keyboard.setShownScale (showChordScale, showChordScale ? chordScale : nullptr);
    }

    if (labelsPending.exchange (false))
        updateLabels();
}

void KeysLock::updateLabels()
{
    std::optional<KeyChordInfo> chord;
    {
        // The chord is copied under the lock, and the labels are made from the copy after its
        // release.
        const juce::SpinLock::ScopedTryLockType sl (currentChordLock);

        if (sl.isLocked() && hasCurrentChord)
            chord = currentChord;
    }

    if (!chord.has_value())
    {
        // Without a copy the old labels stay and the request is repeated at the next tick.
        labelsPending.store (true);
        notifyObservers<Observer> ([] (Observer* o) { o->onChordScaleChanged ({}); });
        return;
    }

    keyboard.clearKeyLabels();

    if (!disabled.load() && !suspended.load())
    {
        const int current = type.load();

        for (int k = 0; k < 127; ++k)
        {
            const int degree = whiteKeyDegree (k);

            if (degree < 0)
                continue;

            // Chord note numbers repeat as the notes do in mapKey: with three notes, degree 5 gets
            // (5 - 1) % 3 + 1 = 2. Extension names do not repeat, so keys past the last name stay
            // blank.
            if ((current == scaleWhiteKeys && browse.getSelectedScale() != nullptr)
                || (current == chordScales && chord->scale != nullptr))
                keyboard.setKeyLabel (k, juce::String (degree));
            else if (current == chordNotes && !chord->notes.empty() && k >= 24)
                keyboard.setKeyLabel (k, juce::String ((degree - 1) % (int) chord->notes.size() + 1));
            else if (current == chordExtensions && !chord->extensions.empty() && k >= 24
                     && degree - 1 < (int) chord->names.size())
                keyboard.setKeyLabel (k, chord->names[(size_t) degree - 1]);
        }
    }

    // The chord's scale is reported whatever the lock type, even while the lock is disabled.
    notifyObservers<Observer> ([&] (Observer* o) { o->onChordScaleChanged (chord->scale); });
}

} // namespace Quorel::Playback
