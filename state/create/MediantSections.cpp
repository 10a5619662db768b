/*
 * Fills the mediant rows, each from a chord the caller passes in, and keeps a growing list of
 * played chords. Kind 0 is filled from the scale, kinds 1 to 3 from chosen chords, and kind 4 is
 * the list. The rows form a chain, so refilling one of kinds 1 to 3 empties the mediant rows
 * behind it, while the list is left alone. Clips are written through the manager; the choices are
 * kept in the Create state.
 */
#include "state/create/MediantSections.h"

#include "state/Utils.h"
#include "state/create/CreateArrangementManager.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/Chord.h"
#include "sequencer/notes/NoteSequence.h"

namespace Quorel::State
{
namespace
{
constexpr int rowOctave = 2;
constexpr int triadNoteCount = 3;
} // namespace

MediantSections::MediantSections (CreateArrangementManager& managerToUse, Create& createToUse) :
    manager (managerToUse), create (createToUse)
{
}

void MediantSections::fillFirstRow (const ScalePtr& scale)
{
    const auto section = manager.getMediantsArrangement (0);
    manager.clearMasterTrackClips (section);

    // The row is already empty at this point, so a scale that yields no mode chords leaves it
    // empty. Of the modes, just the first is used.
    const auto rows = Utils::getModeChords (scale, triadNoteCount, rowOctave);
    if (rows.empty())
        return;
    const auto& triads = rows.front();
    for (size_t i = 0; i < triads.size(); ++i)
        manager.addChordClip (section, triads[i], nullptr, (int) i,
                              CreateArrangementManager::sectionEditContext (i + 1 == triads.size()));
}

void MediantSections::fillMediantsRow (int kind, const ChordPtr& chord)
{
    if (chord == nullptr)
        return;

    const auto target = manager.getMediantsArrangement (kind);
    manager.clearMasterTrackClips (target);

    // Choosing in a row empties the rows after it, and their choices.
    for (int later = kind + 1; kind >= 1 && later < lastPlayedKind; ++later)
    {
        // Filling kind 1 empties kinds 2 and 3 and resets the choices at indices 1 and 2, as a
        // choice is indexed by kind less one. Kinds 0 and 4 empty no other row.
        const auto section = manager.getMediantsArrangement (later);
        manager.clearMasterTrackClips (section);
        if (!section.expired())
            create.setMediantsSelectedRow (later - 1, -1);
    }

    const auto mediants = Utils::getMediants (chord, rowOctave);
    for (size_t i = 0; i < mediants.size(); ++i)
        manager.addChordClip (target, mediants[i], nullptr, (int) i,
                              CreateArrangementManager::sectionEditContext (true));
}

void MediantSections::clearMediants()
{
    // Starts at 1 because the first row depends on the scale, not on a chosen chord.
    for (int kind = 1; kind <= lastPlayedKind; ++kind)
        manager.clearMasterTrackClips (manager.getMediantsArrangement (kind));
}

void MediantSections::addLastPlayedChord (const ChordPtr& chord)
{
    const auto section = manager.getMediantsArrangement (lastPlayedKind);
    const auto arrangement = section.lock();
    const auto master = arrangement != nullptr ? arrangement->getMasterTrack() : nullptr;
    if (master == nullptr || chord == nullptr)
        return;

    // A clip keeps the chord's notes, not the chord itself, so a repeat is known by its notes.
    const auto uids = master->getClipUids();
    // Only the last clip is compared, so playing A, B, A adds three clips, while A, A adds one.
    if (!uids.empty())
    {
        const auto clip = arrangement->getClip (uids.back());
        const auto* sequence = clip != nullptr ? clip->getNoteSequence() : nullptr;
        if (sequence != nullptr && sequence->isChord() && sequence->getChord().has_value()
            && *sequence->getChord() != nullptr)
        {
            // The MIDI notes are compared, so the same chord in another octave or inversion counts
            // as new.
            const auto last = (*sequence->getChord())->getChord (true);
            if (last != nullptr && last->getMidiNotes() == chord->getMidiNotes())
                return;
        }
    }

    // The clip count is the next free position, since the list grows by one clip at a time from 0.
    manager.addChordClip (section, chord, nullptr, (int) uids.size(),
                          CreateArrangementManager::sectionEditContext (true));
}

} // namespace Quorel::State
