/*
 * Binds the chords of one zone to MIDI keys and offers the result to readers as immutable
 * snapshots. The zone and key setters store an atomic value, then act at once on the message
 * thread or raise a flag that handleAsyncUpdate works off there. applyZone resolves the zone to an
 * arrangement and its master track, and rebuild turns the clips into rendered entries with the
 * parts of bound child tracks. updateKeys then gives keys to entries by position, publishes both
 * together and tells the observers. The entries, zone, scale and child track set are plain members
 * without a lock, so changes to them belong on the message thread; other threads go through the
 * snapshot.
 */
#include "state/bind/Model.h"

#include "state/create/CreateArrangementManager.h"

#include "sequencer/model/Clip.h"
#include "sequencer/model/Scene.h"
#include "theory/scales/ScaleType.h"

#include <algorithm>

namespace Quorel::Bind
{
namespace
{

// Both identifiers are part of the saved state, so renaming one makes deserialize miss what was
// saved under the old name.
const juce::Identifier treeType {"BindModel"};
const juce::Identifier childTracksKey {"BoundChildTrackUids"};

constexpr double chordGrid = 1.0;
constexpr double childClipGrid = 240.0;

// Semitone offsets within one octave. They have to ascend, because updateKeys stops at the first
// key out of range and takes the later ones to be out of range too.
const std::vector<int> whitePattern {0, 2, 4, 5, 7, 9, 11};
const std::vector<int> blackPattern {1, 3, 6, 8, 10};
const std::vector<int> allPattern {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

// Also false while no message manager exists, in which case the setters take the deferred path.
bool isOnMessageThread() { return juce::MessageManager::existsAndIsCurrentThread(); }

bool isOpenEnded (const juce::MidiMessageSequence& sequence)
{
    // An empty sequence has nothing left sounding, so it does not count as open ended.
    if (sequence.getNumEvents() == 0)
        return false;
    // The argument makes a note-on of velocity 0 count as a note-off, the usual MIDI shorthand.
    for (const auto* event : sequence)
        if (event->message.isNoteOff (true))
            return false;
    return true;
}

/** Whether the child clips under a chord play as a pattern rather than as held chord notes: any
    clip but a single chord clip with no motion of its own loops.
*/
bool childClipsLoop (const Core::Sequencer::Track& track, const Core::Sequencer::Arrangement& arrangement, double start,
                     double length)
{
    // One plain chord clip gives false, and so does no clip at all. Two plain chord clips give
    // true by their count alone, and a single detached or moving clip gives true through other.
    int count = 0;
    bool other = false, chord = false;
    for (const auto childUid : track.getClipUidsInInterval (start, length, childClipGrid))
    {
        const auto clip = arrangement.getClip (childUid);
        const auto* notes = clip != nullptr ? clip->getNoteSequence() : nullptr;
        // A clip that is missing or has no note sequence counts as a pattern, while one with an
        // empty sequence is ignored altogether.
        if (notes == nullptr)
        {
            ++count;
            other = true;
        }
        else if (!notes->getNotes().empty())
        {
            ++count;
            if (notes->isDetached() || !notes->hasNoActiveMotionTransform())
                other = true;
            else
                chord = true;
        }
    }
    return !(count < 1 || (count == 1 && chord && !other));
}

/** The track's events under the chord, in ticks from its start; a looping part ends every note it
    starts within its own length.
*/
std::shared_ptr<juce::MidiMessageSequence> cutChildPart (const juce::MidiMessageSequence& trackSequence, double start,
                                                         double length, bool loops)
{
    auto part = std::make_shared<juce::MidiMessageSequence>();
    for (const auto* event : trackSequence)
    {
        const double time = event->message.getTimeStamp();
        // The chord's span includes its start but not its end. With start 960 and length 960, an
        // event at 1200 lands at 240, while one at 1920 is left to the next chord.
        if (time >= start && time < start + length)
        {
            part->addEvent (event->message, -start);
        }
        else if (time < start && event->message.isNoteOn() && event->noteOffObject != nullptr)
        {
            // A note struck before the chord that is still sounding inside it.
            const double off = event->noteOffObject->message.getTimeStamp();
            // A note struck at 900 and released at 1100 begins at 0 in a chord starting at 960,
            // and its release lands at 140. A note released at or after the chord's end is not
            // carried in.
            if (off > start && off < start + length)
                part->addEvent (event->message.withTimeStamp (0.0));
        }
    }
    part->sort();
    if (loops)
    {
        // Copied events carry no link to their note-offs, so the pairs have to be matched before
        // noteOffObject tells which notes are left open.
        part->updateMatchedPairs();
        // The offs are collected first, because adding events while walking the sequence would
        // disturb the iteration.
        std::vector<juce::MidiMessage> missingOffs;
        for (const auto* event : *part)
            if (event->message.isNoteOn() && event->noteOffObject == nullptr)
                missingOffs.push_back (
                    juce::MidiMessage::noteOff (event->message.getChannel(), event->message.getNoteNumber())
                        .withTimeStamp (length));
        for (const auto& noteOff : missingOffs)
            part->addEvent (noteOff);
        // Matched again so that the notes just closed also point to their offs.
        part->updateMatchedPairs();
    }
    return part;
}

void addChildPart (ChildParts& parts, std::uint32_t trackUid, std::shared_ptr<juce::MidiMessageSequence> part,
                   double length, bool loops)
{
    // Only a part with events and a positive length affects the progress fields, yet the part
    // itself is stored either way.
    if (length > 0.0 && part->getNumEvents() > 0)
    {
        parts.progressLength = length;
        if (loops)
        {
            // Looping wins over held notes whatever the order of the tracks: mode 2 overwrites 1,
            // while 1 is set only over 0. The first looping track supplies the uid, with 0
            // standing for none yet.
            parts.progressMode = 2;
            if (parts.progressTrackUid == 0)
                parts.progressTrackUid = trackUid;
        }
        else if (part->getEndTime() > 0.0 && parts.progressMode == 0)
        {
            parts.progressMode = 1;
        }
    }
    // The part is moved away here, so everything that reads it has to come before.
    parts.parts.try_emplace (trackUid, ChildPart {trackUid, std::move (part), loops});
}

} // namespace

Model::Model (Core::Sequencer::Project& projectToUse, State::Browse& browseToUse, Host& hostToUse) :
    project (projectToUse), browse (browseToUse), host (hostToUse)
{
    browse.addListener (this);
    // Publishing the still empty state gives readers a snapshot before the first rebuild has run.
    publish();
}

Model::~Model()
{
    // An update still queued would otherwise call into a destroyed object. The browse object has
    // to outlive this one, since the listener is removed from it here.
    cancelPendingUpdate();
    browse.removeListener (this);
}

void Model::observeMasterTrack (const ArrangementPtr& mainArrangement)
{
    // The old observer goes first, so a null arrangement or one without a master track leaves
    // nothing observed.
    mainMasterTrackObserver.reset();
    if (mainArrangement == nullptr)
        return;
    if (const auto master = mainArrangement->getMasterTrack())
        mainMasterTrackObserver = std::make_unique<TrackObserver> (this, master.get());
}

//==============================================================================
void Model::setBoundZone (int newZone)
{
    // Stored on the message thread as well, because the function returned by deserialize falls
    // back to this value.
    requestedZone.store (newZone);
    if (isOnMessageThread())
    {
        applyZone (newZone);
        return;
    }
    // The flag is raised after the value is stored, so the handler that sees it also finds the new
    // zone. Several requests before the handler runs end in the last one.
    zoneChangePending.store (true);
    triggerAsyncUpdate();
}

void Model::setBindMode (int newMode)
{
    mode.store (newMode);
    keySettingsChanged();
}

void Model::setOctave (int newOctave)
{
    octave.store (newOctave);
    keySettingsChanged();
}

void Model::setSemitoneTranspose (int semitones)
{
    semitoneTranspose.store (semitones);
    keySettingsChanged();
}

void Model::setKeysLockOn (bool on)
{
    keysLockOn.store (on);
    keySettingsChanged();
}

void Model::setKeysLockType (int type)
{
    keysLockType.store (type);
    keySettingsChanged();
}

void Model::keySettingsChanged()
{
    if (isOnMessageThread())
    {
        updateKeys();
        return;
    }
    // No value travels with this flag: updateKeys reads all settings itself, so a burst of changes
    // costs one pass.
    keysChangePending.store (true);
    triggerAsyncUpdate();
}

void Model::pageChanged()
{
    if (isOnMessageThread())
    {
        // The keys are unchanged, so observers are told again without a new snapshot.
        announceKeys();
        return;
    }
    announcePending.store (true);
    triggerAsyncUpdate();
}

void Model::refreshChordSetZone()
{
    if (isOnMessageThread())
    {
        if (zone == chordSetZone)
            applyZone (chordSetZone);
        return;
    }
    // The zone is not atomic, so the test for the chord set zone is left to the handler.
    chordSetRefreshPending.store (true);
    triggerAsyncUpdate();
}

void Model::markDirty()
{
    // Deferred even on the message thread, so that a run of changes ends in a single rebuild.
    dirty.store (true);
    triggerAsyncUpdate();
}

void Model::handleAsyncUpdate()
{
    // Each flag is taken before its value is read, so a value stored meanwhile raises the flag again.
    if (zoneChangePending.exchange (false))
        applyZone (requestedZone.load());
    if (chordSetRefreshPending.exchange (false) && zone == chordSetZone)
        applyZone (chordSetZone);
    if (keysChangePending.exchange (false))
        updateKeys();
    if (announcePending.exchange (false))
        announceKeys();
    // This test comes last because applyZone marks the model dirty; a zone change is thus rebuilt
    // in the same pass.
    if (dirty.exchange (false))
        rebuild();
}

//==============================================================================
void Model::applyZone (int newZone)
{
    // Child tracks belong to the main track zone alone, so leaving it drops them. The set survives
    // a change into that zone, which bindChildTrack depends on.
    if (newZone != mainTrackZone && !boundChildTrackUids.empty())
    {
        boundChildTrackUids.clear();
        announceChildTracks();
    }

    zone = newZone;
    resolveZone (newZone);
    observeBoundTrack();
    markDirty();
}

Model::ArrangementPtr Model::findZoneArrangement (int zoneToFind, bool& keepCurrent) const
{
    keepCurrent = false;
    // For these three zones a null arrangement clears the binding, since keepCurrent stays false.
    // For the sections below, null means the section has expired and the old binding is kept.
    switch (zoneToFind)
    {
        case chordSetZone:
            return host.getChordSetZoneArrangement();
        case scaleSetZone:
            return host.getScaleSetArrangement();
        case mainTrackZone:
            return host.getMainArrangement();
        default:
            break;
    }

    // The result is dereferenced without a test; resolveZone has already returned if there are no
    // sections.
    const auto sections = host.getCreateSections();
    const auto fromSections = [&keepCurrent] (State::CreateArrangementManager::Section section)
    {
        auto arrangement = section.lock();
        // A section that no longer exists leaves the binding as it was.
        keepCurrent = arrangement == nullptr;
        return arrangement;
    };

    if (zoneToFind == exploreZone)
        return fromSections (sections->getExploreArrangement());
    // The blocks of zones are tested from the highest start downwards. Each test has only a lower
    // limit, so a block moved ahead of a higher one would swallow its zones. The distance from the
    // block's start is the index within the section.
    if (zoneToFind >= firstSketchZone)
        return fromSections (sections->getSketchArrangement (zoneToFind - firstSketchZone));
    if (zoneToFind >= firstColoursZone)
        return fromSections (sections->getColorsArrangement (zoneToFind - firstColoursZone));
    if (zoneToFind >= firstNeoRiemannianZone)
        return fromSections (sections->getNeoRiemannianArrangement (zoneToFind - firstNeoRiemannianZone));
    if (zoneToFind >= firstMediantsZone)
        return fromSections (sections->getMediantsArrangement (zoneToFind - firstMediantsZone));
    if (zoneToFind >= firstModalInterchangeZone)
        return fromSections (sections->getModalInterchangeArrangement (zoneToFind - firstModalInterchangeZone));
    // Not the usual offset: the first zone of this block asks for index 0 and the others for 3.
    if (zoneToFind >= firstSecondaryScaleZone)
        return fromSections (sections->getSecondaryScaleArrangement (zoneToFind == firstSecondaryScaleZone ? 0 : 3));
    return fromSections (sections->getProgressionArrangement (zoneToFind - firstProgressionZone));
}

void Model::resolveZone (int zoneToResolve)
{
    // Without sections no zone can be resolved, not even the main track, and the current binding
    // stays.
    if (host.getCreateSections() == nullptr)
        return;

    // Uid 0 stands for nothing bound, and rebuild then finds no zone chords.
    if (zoneToResolve <= chordSelectionZone || zoneToResolve > lastZone)
    {
        boundArrangementUid = 0;
        boundTrackUid = 0;
        return;
    }

    bool keepCurrent = false;
    const auto arrangement = findZoneArrangement (zoneToResolve, keepCurrent);
    if (keepCurrent)
        return;

    // An arrangement without a master track binds nothing.
    const auto master = arrangement != nullptr ? arrangement->getMasterTrack() : nullptr;
    // Both uids hang on the master track, so an arrangement is not bound without its track.
    boundArrangementUid = master != nullptr ? arrangement->getUid() : 0;
    boundTrackUid = master != nullptr ? master->getUid() : 0;
}

void Model::observeBoundTrack()
{
    if (boundArrangementUid == 0 || boundTrackUid == 0)
    {
        boundTrackObserver.reset();
        return;
    }

    const auto arrangement = project.getArrangement (boundArrangementUid);
    if (arrangement == nullptr)
        return;

    arrangementObserver = std::make_unique<ArrangementObserver> (this, arrangement.get());
    if (const auto track = arrangement->getTrack (boundTrackUid))
        boundTrackObserver = std::make_unique<TrackObserver> (this, track.get());
}

//==============================================================================
void Model::bindChildTrack (std::uint32_t trackUid)
{
    // A track that is already bound causes neither a rebuild nor an announcement.
    if (!boundChildTrackUids.insert (trackUid).second)
        return;

    // In the main zone the new part can be mapped at once. Elsewhere the host is asked to change
    // zone, and applying that zone marks the model dirty.
    if (zone == mainTrackZone)
        rebuild();
    else
        host.requestBindZone (mainTrackZone);
    announceChildTracks();
}

void Model::unbindChildTrack (std::uint32_t trackUid)
{
    if (boundChildTrackUids.erase (trackUid) == 0)
        return;

    // Parts are mapped only in the main track zone, so in other zones the entries do not depend on
    // this set.
    if (zone == mainTrackZone)
        rebuild();
    announceChildTracks();
}

void Model::onTrackDeleted (Arrangement& arrangement, std::shared_ptr<Core::Sequencer::Track> track)
{
    const auto mainArrangement = host.getMainArrangement();
    // The erase is the last operand on purpose: it runs only for a track of the main arrangement,
    // and its result tells whether the track was bound.
    if (track == nullptr || mainArrangement.get() != &arrangement || boundChildTrackUids.erase (track->getUid()) == 0)
        return;

    if (zone == mainTrackZone)
        rebuild();
    announceChildTracks();
}

void Model::setSuggestionsBound (bool bound)
{
    JUCE_ASSERT_MESSAGE_THREAD
    suggestionsBound.store (bound);
    // Suggestions are entries of their own, so a new key layout alone would not be enough.
    markDirty();
}

void Model::selectedScaleChanged (State::Browse::ScalePtr newScale)
{
    scale = std::move (newScale);
    // The scale affects only the choice of keys, so the entries need no rebuild.
    updateKeys();
}

//==============================================================================
void Model::rebuild()
{
    // Cleared at the start, so a change marked while the rebuild runs still leads to another one.
    dirty.store (false);
    zoneSequenceObservers.clear();
    childTrackObservers.clear();
    childSequenceObservers.clear();
    entries.clear();

    const auto arrangement =
        boundArrangementUid != 0 && boundTrackUid != 0 ? project.getArrangement (boundArrangementUid) : nullptr;
    const auto track = arrangement != nullptr ? arrangement->getTrack (boundTrackUid) : nullptr;
    if (track != nullptr)
    {
        // A bound scene narrows the zone to the clips in its interval; without one the whole track
        // is taken.
        const auto scene = arrangement->getBoundScene();
        appendEntries (*arrangement, *track,
                       scene != nullptr ? track->getClipUidsInInterval (scene->start, scene->length, chordGrid)
                                        : track->getClipUids(),
                       true);
    }
    // Taken before the suggestions are appended: entries below this index are zone chords, those
    // from it on are suggestions, and updateKeys lays out the two groups separately.
    zoneEntryCount = (int) entries.size();

    if (suggestionsBound.load())
    {
        const auto suggest = host.getSuggestArrangement();
        const auto suggestMaster = suggest != nullptr ? suggest->getMasterTrack() : nullptr;
        if (suggestMaster != nullptr)
        {
            auto uids = suggestMaster->getClipUids();
            // The minimum makes this a cut only; a shorter list is not padded with zero uids.
            uids.resize (std::min (uids.size(), (size_t) maxSuggestions));
            appendEntries (*suggest, *suggestMaster, uids, false);
        }
    }

    for (auto& entry : entries)
        renderEntry (entry);

    observeChildTracks();
    mapChildTracks();
    // Has to come last, because it copies the entries into the snapshot that readers see.
    updateKeys();
}

void Model::appendEntries (const Arrangement& arrangement, const Core::Sequencer::Track& track,
                           const std::vector<unsigned int>& clipUids, bool observeSequences)
{
    for (const auto uid : clipUids)
    {
        // An entry is made even if its clip cannot be found, so positions and keys still follow
        // the list of uids. Such an entry is rendered as an empty sequence.
        BoundChordEntry entry;
        entry.arrangementUid = arrangement.getUid();
        entry.trackUid = track.getUid();
        entry.clipUid = uid;
        entries.push_back (entry);

        const auto clip = arrangement.getClip (uid);
        if (observeSequences && clip != nullptr && clip->getNoteSequence() != nullptr)
            zoneSequenceObservers.push_back (std::make_unique<SequenceObserver> (this, clip->getNoteSequence()));
    }
}

void Model::renderEntry (BoundChordEntry& entry) const
{
    const auto arrangement = project.getArrangement (entry.arrangementUid);
    if (arrangement == nullptr)
        return;

    auto sequence = std::make_shared<juce::MidiMessageSequence>();
    const auto clip = arrangement->getClip (entry.clipUid);
    const auto* notes = clip != nullptr ? clip->getNoteSequence() : nullptr;
    if (notes != nullptr)
    {
        if (notes->isChord())
            notes->addToMidiSequence (*sequence, -1.0, true, 0.0, -1.0f);
        else
            clip->addToMidiSequence (*sequence, -1.0f, 0.0, -1.0);

        // A negative value means the notes bring no step length, and only then may the clip length
        // take its place below.
        entry.loopGrid = notes->getMaxTransformResolution();

        // With child tracks bound, a main-track chord without a step length of its own loops at its length.
        if (entry.loopGrid < 0.0 && zone == mainTrackZone && !boundChildTrackUids.empty())
        {
            const auto mainArrangement = host.getMainArrangement();
            const auto master = mainArrangement != nullptr ? mainArrangement->getMasterTrack() : nullptr;
            if (master != nullptr && entry.arrangementUid == mainArrangement->getUid()
                && entry.trackUid == master->getUid()
                && mainArrangement->getTrackUidOfClip (entry.clipUid) == entry.trackUid)
            {
                const double length = master->getClipLength (entry.clipUid);
                if (length > 0.0)
                    entry.loopGrid = length;
            }
        }
    }

    // Has to be read before the sequence is moved into the entry on the next step.
    entry.openEnded = isOpenEnded (*sequence);
    entry.sequence = std::move (sequence);
}

void Model::observeChildTracks()
{
    if (zone != mainTrackZone)
        return;
    const auto arrangement = project.getArrangement (boundArrangementUid);
    if (arrangement == nullptr)
        return;

    for (const auto uid : boundChildTrackUids)
    {
        // The bound track is left out here because rebuild and observeBoundTrack already deal with
        // it, and uids without a track are passed over.
        const auto track = uid != boundTrackUid ? arrangement->getTrack (uid) : nullptr;
        if (track == nullptr || track->isMaster())
            continue;

        childTrackObservers.push_back (std::make_unique<TrackObserver> (this, track.get()));
        for (const auto clipUid : track->getClipUids())
            if (const auto clip = arrangement->getClip (clipUid); clip != nullptr && clip->getNoteSequence() != nullptr)
                childSequenceObservers.push_back (std::make_unique<SequenceObserver> (this, clip->getNoteSequence()));
    }
}

void Model::mapChildTracks()
{
    // One slot per entry at the same index. Slots left untouched still become ChildParts objects
    // at the end, so after a rebuild no entry has a null pointer there.
    std::vector<ChildParts> mapped (entries.size());

    const auto mainArrangement = host.getMainArrangement();
    const auto master = mainArrangement != nullptr ? mainArrangement->getMasterTrack() : nullptr;
    if (zone == mainTrackZone && master != nullptr)
    {
        for (auto& parts : mapped)
            parts.childTrackUids = boundChildTrackUids;

        for (const auto& track : mainArrangement->getTracks())
        {
            if (boundChildTrackUids.count (track->getUid()) == 0)
                continue;

            juce::MidiMessageSequence trackSequence;
            track->addToMidiSequence (trackSequence, -1.0f, 0.0, -1.0);
            // cutChildPart finds notes held over from before a chord through their matched offs.
            // The track is rendered once and then cut for each entry.
            trackSequence.updateMatchedPairs();

            for (size_t i = 0; i < entries.size(); ++i)
            {
                const auto& entry = entries[i];
                // Suggestions from another arrangement are skipped here, though they have received
                // the set of child track uids above.
                if (entry.arrangementUid != mainArrangement->getUid() || entry.trackUid != master->getUid()
                    || !master->hasClip (entry.clipUid))
                    continue;

                const double start = master->getClipStart (entry.clipUid);
                const double length = master->getClipLength (entry.clipUid);

                // Decided before the cut, since a looping part must have its open notes closed at
                // the chord's length.
                const bool loops = childClipsLoop (*track, *mainArrangement, start, length);
                addChildPart (mapped[i], track->getUid(), cutChildPart (trackSequence, start, length, loops), length,
                              loops);
            }
        }
    }

    // Shared as const, so the entries copied into each snapshot refer to the same parts instead of
    // duplicating them.
    for (size_t i = 0; i < entries.size(); ++i)
        entries[i].childParts = std::make_shared<const ChildParts> (std::move (mapped[i]));
}

//==============================================================================
int Model::effectiveMode() const
{
    const int lockType = keysLockType.load();
    // With the lock on, types 3 to 5 force the black keys whatever mode was set; other types leave
    // the mode alone.
    if (keysLockOn.load() && lockType >= 3 && lockType <= 5)
        return blackKeys;
    return mode.load();
}

void Model::updateKeys()
{
    // Lowered before the settings are read, so a change made during this pass raises it again.
    keysChangePending.store (false);
    const int keyMode = effectiveMode();

    // Octave 3 without transposition gives 12 * 5 = 60, and octave -2 gives 0. In true scale mode
    // the root is added, so pitch class 2 moves 60 to 62.
    int base = 12 * (octave.load() + 2) + semitoneTranspose.load();
    std::vector<int> pattern = whitePattern;
    if (keyMode == blackKeys)
        pattern = blackPattern;
    else if (keyMode == allKeys)
        pattern = allPattern;
    else if (keyMode == trueScaleKeys && scale != nullptr)
    {
        base += scale->getRootNote()->pitchClass;
        pattern = scale->getScaleType()->getIntervals();
    }

    // Keys beyond the MIDI range are not bound: they would name no key, or wrap onto a low one.
    Keys keys;
    const auto appendRun = [&keys, &pattern] (int runBase, int count)
    {
        const int n = (int) pattern.size();
        for (int i = 0; i < count && n > 0; ++i)
        {
            // Past the end of the pattern the keys go on an octave higher: from 60 on white keys,
            // index 8 gives 60 + 12 + 2 = 74.
            const int key = runBase + 12 * (i / n) + pattern[(size_t) (i % n)];
            // The run stops instead of skipping, because a key's position is its entry's index. A
            // base below 0 therefore binds no keys at all.
            if (key < 0 || key > highestKey)
                return;
            keys.push_back ((std::uint8_t) key);
        }
    };

    appendRun (base, zoneEntryCount);
    const int suggestionCount = (int) entries.size() - std::max (zoneEntryCount, 0);
    // Suggestions get keys only if every zone chord has one. Otherwise their keys would fall on
    // positions that belong to zone chords.
    if (suggestionsBound.load() && !keys.empty() && (int) keys.size() == zoneEntryCount && suggestionCount > 0)
    {
        // The suggestions begin on the next key with the base's pitch class, at least two
        // semitones above the last zone key. With base 60 and five white keys the last is 67, so
        // the search starts at 69 and stops at 72.
        int suggestionBase = keys.back() + 2;
        while (suggestionBase < highestKey && suggestionBase % 12 != ((base % 12) + 12) % 12)
            ++suggestionBase;
        appendRun (suggestionBase, suggestionCount);
    }

    boundKeys = std::move (keys);
    // Published before the announcement, so an observer that reads the snapshot when called finds
    // the new keys.
    publish();
    announceKeys();
}

void Model::publish()
{
    // The copying is done outside the lock, which then covers no more than an exchange of
    // pointers.
    auto next = std::make_shared<const Snapshot> (Snapshot {entries, boundKeys});
    std::shared_ptr<const Snapshot> replaced;
    {
        const juce::SpinLock::ScopedLockType lock (snapshotLock);
        replaced = std::exchange (snapshot, std::move (next));
    }

    // The replaced snapshot is kept alive here, so a reader letting go of it does not have to
    // destroy it.
    if (replaced != nullptr)
        retiredSnapshots.push_back (std::move (replaced));
    // A count of 1 means only this list still holds the snapshot. It is no longer the current one,
    // so no new reader can pick it up and the count cannot rise again.
    retiredSnapshots.erase (std::remove_if (retiredSnapshots.begin(), retiredSnapshots.end(),
                                            [] (const auto& retired) { return retired.use_count() == 1; }),
                            retiredSnapshots.end());
}

void Model::announceKeys()
{
    notifyObservers<Observer> ([this] (Observer* observer) { observer->onBoundKeysChanged (boundKeys); });
}

void Model::announceChildTracks()
{
    notifyObservers<Observer> ([this] (Observer* observer)
                               { observer->onBoundChildTracksChanged (boundChildTrackUids); });
}

//==============================================================================
std::shared_ptr<const Model::Snapshot> Model::getSnapshot() const
{
    // Readers do not wait for the lock. A null result can therefore mean that a publish was under
    // way, not that nothing is bound.
    const juce::SpinLock::ScopedTryLockType lock (snapshotLock);
    return lock.isLocked() ? snapshot : nullptr;
}

std::optional<BoundChordEntry> Model::getEntry (int index) const
{
    // A missed lock and an index out of range both give nullopt, so callers cannot tell them
    // apart.
    const juce::SpinLock::ScopedTryLockType lock (snapshotLock);
    if (!lock.isLocked() || snapshot == nullptr || index < 0 || index >= (int) snapshot->entries.size())
        return std::nullopt;
    return snapshot->entries[(size_t) index];
}

std::shared_ptr<const ChildParts> Model::getEntryChildParts (int index) const
{
    // A missed lock, a bad index and an entry without parts all give the same fallback object.
    const juce::SpinLock::ScopedTryLockType lock (snapshotLock);
    if (!lock.isLocked() || snapshot == nullptr || index < 0 || index >= (int) snapshot->entries.size())
        return noChildParts;
    const auto& parts = snapshot->entries[(size_t) index].childParts;
    return parts != nullptr ? parts : noChildParts;
}

//==============================================================================
void Model::saveState (juce::ValueTree& state) const
{
    auto tree = state.getOrCreateChildWithName (treeType, nullptr);
    juce::Array<juce::var> uids;
    // Stored as a signed int, which juce::var can hold. deserialize casts back the same way, so a
    // uid of 4294967295 is saved as -1 and comes back whole.
    for (const auto uid : boundChildTrackUids)
        uids.add ((int) uid);
    tree.setProperty (childTracksKey, uids, nullptr);
}

std::function<void()> Model::deserialize (const juce::ValueTree& state, std::function<int()> currentZone)
{
    // Cleared first, so a state without this tree leaves no child track bound.
    boundChildTrackUids.clear();

    const auto tree = state.getChildWithName (treeType);
    const auto mainArrangement = host.getMainArrangement();
    if (const auto* uids = tree.isValid() ? tree[childTracksKey].getArray() : nullptr;
        uids != nullptr && mainArrangement)
    {
        for (const auto& value : *uids)
        {
            const auto uid = (std::uint32_t) (int) value;
            // Uids are checked against the main arrangement, whose tracks have to be in place by
            // now; deleted tracks and the master drop out.
            if (const auto track = mainArrangement->getTrack (uid); track != nullptr && !track->isMaster())
                boundChildTrackUids.insert (uid);
        }
    }

    // The second half of loading, to be run by the caller. It captures this object and must not
    // outlive it, and it asks for the zone only when run.
    return [this, currentZone = std::move (currentZone)]
    {
        // On the message thread, a zone other than the main track clears the restored set right
        // here, so the announcement that follows reports the set that remains.
        setBoundZone (currentZone != nullptr ? currentZone() : requestedZone.load());
        announceChildTracks();
    };
}

} // namespace Quorel::Bind
