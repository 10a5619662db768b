#pragma once

#include "tests/state/rows/RowText.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/Chord.h"
#include "sequencer/notes/NoteSequence.h"
#include "transforms/modifiers/Octaves.h"

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace Quorel::State::Testing
{

/** The chord of a section clip's notes; empty for a clip without one. */
inline Core::MusicTheory::ChordPtr chordOfClip (const Core::Sequencer::Arrangement& arrangement, unsigned int uid)
{
    const auto clip = arrangement.getClip (uid);
    const auto* sequence = clip != nullptr ? clip->getNoteSequence() : nullptr;
    if (sequence == nullptr || !sequence->getChord().has_value() || *sequence->getChord() == nullptr)
        return {};
    return (*sequence->getChord())->getChord (true);
}

/** The section's chords by position (the clip start over the chord length), "-" where no clip starts. */
inline std::string sectionText (const std::weak_ptr<Core::Sequencer::Arrangement>& section, double chordLength)
{
    const auto arrangement = section.lock();
    if (arrangement == nullptr)
        return "absent";
    const auto master = arrangement->getMasterTrack();
    std::vector<Core::MusicTheory::ChordPtr> chords;
    for (const auto uid : master->getClipUids())
    {
        const auto position = (size_t) std::lround (master->getClipStart (uid) / chordLength);
        if (chords.size() <= position)
            chords.resize (position + 1);
        chords[position] = chordOfClip (*arrangement, uid);
    }
    return rowText (chords);
}

/** The section's clips' MIDI notes by position, "-" where no clip starts, joined by " | ". */
inline std::string sectionNotesText (const std::weak_ptr<Core::Sequencer::Arrangement>& section, double chordLength)
{
    const auto arrangement = section.lock();
    if (arrangement == nullptr)
        return "absent";
    const auto master = arrangement->getMasterTrack();
    std::vector<std::string> positions;
    for (const auto uid : master->getClipUids())
    {
        const auto position = (size_t) std::lround (master->getClipStart (uid) / chordLength);
        if (positions.size() <= position)
            positions.resize (position + 1, "-");
        const auto chord = chordOfClip (*arrangement, uid);
        positions[position] = chord != nullptr ? notesText (chord->getMidiNotes()) : "-";
    }
    std::string text;
    for (const auto& position : positions)
    {
        if (!text.empty())
            text += " | ";
        text += position;
    }
    return text;
}

/** The same text for a list of chords. */
inline std::string chordsNotesText (const std::vector<Core::MusicTheory::ChordPtr>& chords)
{
    std::string text;
    for (const auto& chord : chords)
    {
        if (!text.empty())
            text += " | ";
        text += chord != nullptr ? notesText (chord->getMidiNotes()) : "-";
    }
    return text;
}

/** Each clip's octave transform shift in start order, joined by " "; "none" for a clip without one. */
inline std::string octaveShiftsText (const std::weak_ptr<Core::Sequencer::Arrangement>& section)
{
    using Core::Sequencer::Transforms::Modifiers::Octaves;
    const auto arrangement = section.lock();
    std::string text;
    for (const auto uid : arrangement->getMasterTrack()->getClipUids())
    {
        const auto clip = arrangement->getClip (uid);
        const auto transform = clip->getNoteSequence()->getAttachedTransformOfType (typeid (Octaves), false).lock();
        if (!text.empty())
            text += " ";
        text += transform != nullptr ? std::to_string (transform->getProperties().get<int> (Octaves::octaveKey, 0))
                                     : "none";
    }
    return text;
}

} // namespace Quorel::State::Testing
