/*
 * Fills three circle-of-fifths arrangements that CreateArrangementManager hands out: chords on the
 * scale's root, chords related to a given chord, and search results. A fill clears the section's
 * master track, adds one clip per chord with the list index as its position, then notifies once.
 * No chords are kept here between calls, so a fill replaces the section's earlier content.
 */
#include "state/create/CircleOfFifthsSections.h"

#include "state/Utils.h"
#include "state/create/CreateArrangementManager.h"

#include "theory/core/ChordsData.h"

namespace Quorel::State
{
namespace
{

enum Row
{
    suggestions = 0,
    circle = 1,
    search = 2
};

} // namespace

CircleOfFifthsSections::CircleOfFifthsSections (CreateArrangementManager& managerToUse) : manager (managerToUse) {}

void CircleOfFifthsSections::selectedScaleChanged (const ScalePtr& scale, const ScalePtr& browseScale)
{
    // browseScale only gates the fill; the chords come from scale alone. A null in either leaves
    // the old clips in place.
    if (browseScale == nullptr || scale == nullptr)
        return;

    const auto section = manager.getCircleOfFifthsArrangement (circle);
    manager.clearMasterTrackClips (section);

    ChordList kept;
    for (const auto& chord : Core::MusicTheory::ChordsData::getInstance()->getChordsByRootNote (scale->getRootNote()))
    {
        // A minor scale on A keeps only the chords on A whose type is flagged minor.
        if (chord == nullptr || chord->getType() == nullptr || chord->getType()->isMinor != scale->isMinor())
            continue;

        // The library's chords are shared with every other reader, so the octave is set on a copy.
        auto copy = std::make_shared<Core::MusicTheory::Chord> (*chord);
        if (copy->getOctave() != chordOctave)
            copy->setOctave (chordOctave);
        kept.push_back (std::move (copy));
    }

    // Filtering into a list first makes the last clip known: three chords pass false, false, true.
    for (size_t position = 0; position < kept.size(); ++position)
        manager.addChordClip (section, kept[position], nullptr, (int) position,
                              CreateArrangementManager::sectionEditContext (position + 1 == kept.size()));

    manager.notifySectionChanged (section);
}

void CircleOfFifthsSections::setSuggestionsForChord (const ChordPtr& chord)
{
    // A null chord gives an empty list, which empties the section instead of leaving old
    // suggestions.
    const auto related = chord != nullptr ? Utils::getRelatedChords (chord) : ChordList {};

    const auto section = manager.getCircleOfFifthsArrangement (suggestions);
    if (section.expired())
        return;

    manager.clearMasterTrackClips (section);
    for (size_t position = 0; position < related.size(); ++position)
        manager.addChordClip (section, related[position], nullptr, (int) position,
                              CreateArrangementManager::sectionEditContext (true));
    manager.notifySectionChanged (section);
}

void CircleOfFifthsSections::updateSearchResults (const ChordList& chords)
{
    const auto section = manager.getCircleOfFifthsArrangement (search);
    if (section.expired())
        return;

    manager.clearMasterTrackClips (section);
    // Results go in at the octave they arrive with; an empty list just clears the section.
    for (size_t position = 0; position < chords.size(); ++position)
        manager.addChordClip (section, chords[position], nullptr, (int) position,
                              CreateArrangementManager::sectionEditContext (position + 1 == chords.size()));
    manager.notifySectionChanged (section);
}

} // namespace Quorel::State
