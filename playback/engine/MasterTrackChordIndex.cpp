/*
 * Keeps a list of chord clips for each arrangement uid, each with the scale, extensions and note
 * names derived from its chord. rebuild and addOrUpdateClip derive entries through makeEntry and
 * fill before they take the spin lock, so the lock covers only the change to the map. Lookups go
 * through tryRead or copyMatching, which try the lock once and answer nothing when it is taken or
 * when no bound project has been published. bindProject only stores the pointer:
 * observeMasterTracks and rebuild must follow for a new project to take effect.
 */
#include "playback/engine/MasterTrackChordIndex.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/notes/Chord.h"
#include "sequencer/notes/NoteSequence.h"
#include "theory/core/Chord.h"
#include "theory/core/ChordType.h"
#include "theory/core/ChordsData.h"
#include "theory/core/Note.h"
#include "theory/scales/ScaleAnalyser.h"

#include <algorithm>

namespace Quorel::Playback
{

namespace
{
// The octave of Scale::stackThirds whose notes start at MIDI 60.
constexpr int stackOctave = 3;
// Lifts the pitch class plus interval of the fallback in fill to the octave that stackOctave gives
// the other branch.
constexpr int extensionBase = 60;

// Matches the exact distance: an interval of 18 does not count as 6.
bool containsInterval (const Core::MusicTheory::Chord& chord, int semitones)
{
    const auto& intervals = chord.getIntervals();
    return std::find (intervals.begin(), intervals.end(), semitones) != intervals.end();
}
} // namespace

MasterTrackChordIndex::MasterTrackChordIndex (Core::Sequencer::Track::Observer& observer) : owner (observer) {}

MasterTrackChordIndex::~MasterTrackChordIndex() = default;

// The project is not owned. Entries and registrations made for the previous one stay until rebuild
// and observeMasterTracks run.
void MasterTrackChordIndex::bindProject (Core::Sequencer::Project* projectToBind) { project = projectToBind; }

void MasterTrackChordIndex::observeMasterTracks()
{
    if (!juce::MessageManager::existsAndIsCurrentThread())
        return;

    // Cleared before the null test, so that calling this with no project bound leaves no
    // registrations behind.
    registrations.clear();

    if (project == nullptr)
        return;

    for (const auto& [uid, arrangement] : project->getArrangements())
        if (auto master = arrangement->getMasterTrack())
            registrations.push_back (
                std::make_unique<
                    Core::Sequencer::ScopedObserver<Core::Sequencer::Track::Observer, Core::Sequencer::Track>> (
                    &owner, master.get()));
}

// Takes the notes first, then a scale from the analyser, then extensions and names by one of two
// routes: from the Browse scale when it fits the chord, otherwise from a thirteenth chord on the
// same root. A true result promises notes only; the extensions and names can still be empty.
bool MasterTrackChordIndex::fill (KeyChordInfo& entry, const Core::Sequencer::Chord& chord, const ScalePtr& browseScale)
{
    entry.notes = chord.getMidiNotes();

    if (entry.notes.empty())
        return false;

    const auto libraryChord = chord.getChord (true);

    if (libraryChord != nullptr)
    {
        // The analyser sees this one chord, and the scale of its first result is kept. The Browse
        // scale has no part in this choice.
        Core::MusicTheory::ScaleAnalyser analyser;
        analyser.setChords ({libraryChord});
        analyser.analyseMainScaleFamilies();

        if (const auto results = analyser.getResults(); results != nullptr && !results->empty())
            entry.scale = results->front().getScale();
    }

    entry.extensions.clear();
    entry.names.clear();
    const auto root = chord.getRoot();

    // Seven notes are required because seven stacked thirds then pass through each degree once: 1
    // 3 5 7 2 4 6.
    if (browseScale != nullptr && libraryChord != nullptr && root != nullptr && browseScale->getNumNotes() == 7
        && browseScale->containsChord (*libraryChord))
    {
        // The clamp comes before the cast, which would otherwise wrap a note above 255 or below 0
        // to an unrelated one.
        for (const int note : browseScale->stackThirds (root, 7, stackOctave).second)
            entry.extensions.push_back ((unsigned char) juce::jlimit (0, 127, note));

        // Names follow the scale's own note order and extensions the order of the thirds, so the
        // two lists must not be paired by index.
        for (const auto& note : browseScale->getNotes())
        {
            const auto spelled = browseScale->getSpelledNoteName (note->pitchClass);
            entry.names.push_back (spelled.isNotEmpty() ? spelled : note->getSharpName());
        }

        return true;
    }

    // Nothing can be derived here, but the entry is still valid: it has its notes, with extensions
    // and names left empty.
    if (root == nullptr || libraryChord == nullptr)
        return true;

    // A chord without a type is treated as not minor. Examples: intervals 0 3 6 of a minor type
    // choose "dim13", 0 3 7 of a minor type "min13", 0 4 7 10 "13" and 0 4 7 "maj13".
    const auto type = libraryChord->getType();
    const bool minor = type != nullptr && type->isMinor;
    const auto* typeName = minor ? (containsInterval (*libraryChord, 6) ? "dim13" : "min13")
                                 : (containsInterval (*libraryChord, 10) ? "13" : "maj13");

    if (auto thirteenth = Core::MusicTheory::ChordsData::getInstance()->getChordByName (root->name, typeName))
    {
        // For a root of pitch class 7, interval 10 becomes 10 + 7 + 60 = 77.
        for (const int interval : thirteenth->getIntervals())
            entry.extensions.push_back (
                (unsigned char) juce::jlimit (0, 127, interval + root->pitchClass + extensionBase));

        for (const auto& note : thirteenth->getNotes())
        {
            // The Browse scale can be missing, or present but without this chord; a note it has no
            // spelling for takes its sharp name.
            const auto spelled =
                browseScale != nullptr ? browseScale->getSpelledNoteName (note->pitchClass) : juce::String();
            entry.names.push_back (spelled.isNotEmpty() ? spelled : note->getSharpName());
        }
    }

    return true;
}

// Gives nothing for a clip that is missing, holds other content, or has no chord with notes, so
// callers can pass any clip uid of the track. It touches neither the map nor the lock.
std::optional<KeyChordInfo> MasterTrackChordIndex::makeEntry (unsigned int clipUid, const Core::Sequencer::Track& track,
                                                              const Core::Sequencer::Arrangement& arrangement,
                                                              const ScalePtr& browseScale) const
{
    const auto clip = arrangement.getClip (clipUid);

    if (clip == nullptr || clip->getContentType() != Core::Sequencer::Clip::noteSequenceContent)
        return std::nullopt;

    const auto* sequence = clip->getNoteSequence();

    // The order matters: the optional must hold a value before it is dereferenced, and the pointer
    // inside it must not be null before fill receives the chord.
    if (sequence == nullptr || !sequence->isChord() || !sequence->getChord().has_value()
        || *sequence->getChord() == nullptr)
        return std::nullopt;

    KeyChordInfo entry;
    entry.clipUid = clipUid;
    entry.arrangementUid = arrangement.getUid();
    entry.start = track.getClipStart (clipUid);
    // A clip at 960 with length 480 covers 960 up to, but not including, 1440, as the position
    // lookups test it.
    entry.end = entry.start + track.getClipLength (clipUid);

    if (!fill (entry, **sequence->getChord(), browseScale))
        return std::nullopt;

    return entry;
}

void MasterTrackChordIndex::rebuild (const ScalePtr& browseScale)
{
    if (!juce::MessageManager::existsAndIsCurrentThread())
        return;

    // Deriving the chords takes far longer than a swap; done under the lock, it would leave
    // lookups without an answer all that time.
    EntryMap rebuilt;

    if (project != nullptr)
        for (const auto& [uid, arrangement] : project->getArrangements())
            if (auto master = arrangement->getMasterTrack())
                for (const auto clipUid : master->getClipUids())
                    if (auto entry = makeEntry (clipUid, *master, *arrangement, browseScale))
                        rebuilt[arrangement->getUid()].push_back (std::move (*entry));

    {
        const juce::SpinLock::ScopedLockType sl (lock);
        std::swap (entries, rebuilt);
        // With no project the map is empty and lookups stop at this flag. addOrUpdateClip does not
        // set it, so entries added before the first rebuild with a project stay invisible.
        published = project != nullptr;
    }
    // The old map is freed here, outside the lock.
}

void MasterTrackChordIndex::addOrUpdateClip (unsigned int clipUid, const Core::Sequencer::Track& track,
                                             const Core::Sequencer::Arrangement& arrangement,
                                             const ScalePtr& browseScale)
{
    auto entry = makeEntry (clipUid, track, arrangement, browseScale);

    if (!entry.has_value())
        return;

    const juce::SpinLock::ScopedLockType sl (lock);
    auto& list = entries[arrangement.getUid()];
    // A clip has one entry per arrangement: a known uid is replaced in its place in the list, a
    // new one goes to the end.
    auto it = std::find_if (list.begin(), list.end(), [clipUid] (const auto& e) { return e.clipUid == clipUid; });

    if (it != list.end())
        *it = std::move (*entry);
    else
        list.push_back (std::move (*entry));
}

void MasterTrackChordIndex::removeClip (unsigned int clipUid, unsigned int arrangementUid)
{
    const juce::SpinLock::ScopedLockType sl (lock);

    // find, unlike operator[], adds no list for an unknown arrangement. Removing the last clip
    // leaves an empty list, which is why first tests for one.
    if (auto found = entries.find (arrangementUid); found != entries.end())
        found->second.erase (std::remove_if (found->second.begin(), found->second.end(),
                                             [clipUid] (const auto& e) { return e.clipUid == clipUid; }),
                             found->second.end());
}

// Only the times change; what was derived from the chord does not depend on them and is kept.
// Takes the end position, not a length.
void MasterTrackChordIndex::moveClip (unsigned int clipUid, unsigned int arrangementUid, double start, double end)
{
    const juce::SpinLock::ScopedLockType sl (lock);

    if (auto found = entries.find (arrangementUid); found != entries.end())
        for (auto& entry : found->second)
            if (entry.clipUid == clipUid)
            {
                entry.start = start;
                entry.end = end;
            }
}

// Runs the function under the lock, so it must be short and return a value rather than a reference
// into the map. The empty result for a busy lock looks the same to the caller as no match.
template <typename Function>
auto MasterTrackChordIndex::tryRead (Function&& function) const -> decltype (function (std::declval<const EntryMap&>()))
{
    const juce::SpinLock::ScopedTryLockType sl (lock);

    if (!sl.isLocked() || !published)
        return {};

    return function (entries);
}

std::optional<KeyChordInfo> MasterTrackChordIndex::findAt (double position, unsigned int arrangementUid) const
{
    return tryRead (
        [&] (const EntryMap& map) -> std::optional<KeyChordInfo>
        {
            // The end is exclusive, so where one clip ends and the next starts at 960, position
            // 960 finds the second. If clips overlap, the earlier one in the list wins.
            if (auto found = map.find (arrangementUid); found != map.end())
                for (const auto& entry : found->second)
                    if (entry.start <= position && position < entry.end)
                        return entry;

            return std::nullopt;
        });
}

std::optional<KeyChordInfo> MasterTrackChordIndex::tryFind (unsigned int clipUid, unsigned int arrangementUid) const
{
    return tryRead (
        [&] (const EntryMap& map) -> std::optional<KeyChordInfo>
        {
            if (auto found = map.find (arrangementUid); found != map.end())
                for (const auto& entry : found->second)
                    if (entry.clipUid == clipUid)
                        return entry;

            return std::nullopt;
        });
}

std::optional<KeyChordInfo> MasterTrackChordIndex::first (unsigned int arrangementUid) const
{
    return tryRead (
        [&] (const EntryMap& map) -> std::optional<KeyChordInfo>
        {
            // First in list order; the list is not sorted by start.
            if (auto found = map.find (arrangementUid); found != map.end() && !found->second.empty())
                return found->second.front();

            return std::nullopt;
        });
}

std::optional<double> MasterTrackChordIndex::nextChangeAfter (double position, unsigned int arrangementUid) const
{
    return tryRead (
        [&] (const EntryMap& map) -> std::optional<double>
        {
            // The unsorted list has to be scanned to its end for the smallest later start. With
            // starts at 0, 1920 and 960, position 0 gives 960 and position 960 gives 1920. Clip
            // ends do not count as changes.
            std::optional<double> next;

            if (auto found = map.find (arrangementUid); found != map.end())
                for (const auto& entry : found->second)
                    if (entry.start > position && (!next.has_value() || entry.start < *next))
                        next = entry.start;

            return next;
        });
}

// The first entry that matches decides. False can mean a busy lock, nothing published, no match,
// or a target that already holds the chord, so the caller should keep its target as it is.
template <typename Predicate>
bool MasterTrackChordIndex::copyMatching (unsigned int arrangementUid, KeyChordInfo& target, bool targetEmpty,
                                          Predicate&& matches) const noexcept
{
    const juce::SpinLock::ScopedTryLockType sl (lock);

    if (!sl.isLocked() || !published)
        return false;

    const auto found = entries.find (arrangementUid);

    if (found == entries.end())
        return false;

    for (const auto& entry : found->second)
    {
        if (!matches (entry))
            continue;

        // The notes are compared as well as the uids, so a chord edited within the same clip is
        // copied again. targetEmpty skips the test for a target whose contents do not count.
        if (!targetEmpty && target.clipUid == entry.clipUid && target.arrangementUid == entry.arrangementUid
            && target.notes == entry.notes)
            return false;

        target.clipUid = entry.clipUid;
        target.arrangementUid = entry.arrangementUid;
        // assign reuses the capacity the target's vectors already have.
        target.notes.assign (entry.notes.begin(), entry.notes.end());
        target.extensions.assign (entry.extensions.begin(), entry.extensions.end());
        target.scale = entry.scale;
        target.names.assign (entry.names.begin(), entry.names.end());
        target.start = entry.start;
        target.end = entry.end;
        return true;
    }

    return false;
}

bool MasterTrackChordIndex::copyAt (double position, unsigned int arrangementUid, KeyChordInfo& target,
                                    bool targetEmpty) const noexcept
{
    return copyMatching (arrangementUid, target, targetEmpty,
                         [position] (const KeyChordInfo& e) { return e.start <= position && position < e.end; });
}

bool MasterTrackChordIndex::copyClip (unsigned int clipUid, unsigned int arrangementUid, KeyChordInfo& target,
                                      bool targetEmpty) const noexcept
{
    return copyMatching (arrangementUid, target, targetEmpty,
                         [clipUid] (const KeyChordInfo& e) { return e.clipUid == clipUid; });
}

bool MasterTrackChordIndex::copyFirst (unsigned int arrangementUid, KeyChordInfo& target,
                                       bool targetEmpty) const noexcept
{
    return copyMatching (arrangementUid, target, targetEmpty, [] (const KeyChordInfo&) { return true; });
}

} // namespace Quorel::Playback
