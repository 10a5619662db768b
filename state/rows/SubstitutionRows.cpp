/*
 * Turns the triads and notes of a scale into rows of related chords. The dominant and subdominant
 * rows are one search run with two intervals, the drop voicings of getInvertedChords go through
 * makeDropVoicing, and the negative-harmony and open rows compute MIDI notes and let the chord
 * library name them. The rows differ when a chord cannot be made: the parallel and inverted rows
 * keep an empty place, so an index still means a degree, while the others leave the chord out and
 * close up.
 */
#include "state/rows/SubstitutionRows.h"

#include "state/Utils.h"

#include "sequencer/notes/Chord.h"
#include "sequencer/notes/VoicingData.h"
#include "theory/core/ChordTypeData.h"
#include "theory/core/ChordsData.h"
#include "theory/core/NotesData.h"
#include "transforms/voicing/VoicingPitchRules.h"

#include <algorithm>
#include <array>
#include <map>

namespace Quorel::State
{
namespace
{
// Each name lies seven semitones above the one before, and the last leads back to the first.
constexpr std::array<const char*, 12> circleOfFifthsNames {"C",  "G",  "D",  "A",  "E",  "B",
                                                           "F#", "C#", "G#", "D#", "A#", "F"};
constexpr int fifth = 7;
constexpr int fourth = 5;

/** The position of the root on the circle of fifths, by name and else by pitch class; -1 when absent. */
int circleOfFifthsIndex (const Core::MusicTheory::Note& root)
{
    const auto& notes = Core::MusicTheory::NotesData::loadBuiltIn();
    for (size_t i = 0; i < circleOfFifthsNames.size(); ++i)
        if (root.name == circleOfFifthsNames[i])
            return (int) i;
    // A root spelled with a flat is not in the table, so it is matched by sound: Bb shares pitch
    // class 10 with A#, which gives index 10.
    for (size_t i = 0; i < circleOfFifthsNames.size(); ++i)
        if (const auto note = notes.getNoteByName (circleOfFifthsNames[i]);
            note != nullptr && note->pitchClass == root.pitchClass)
            return (int) i;
    return -1;
}

// Returns the voicing mode as a number, or -1 for a colour without an open voicing, which
// getOpenVoicedChords takes as the sign to give an empty row.
int openVoicingMode (int colourIndex)
{
    using Core::Sequencer::Voicing::Mode;
    switch (colourIndex)
    {
        case 8:
            return (int) Mode::open1;
        case 9:
            return (int) Mode::open2;
        case 10:
            return (int) Mode::open3;
        default:
            return -1;
    }
}

} // namespace

SubstitutionRows::ChordList SubstitutionRows::getParallelChords (const ScalePtr& scale, int octave)
{
    if (scale == nullptr)
        return {};

    const auto& types = Core::MusicTheory::ChordTypeData::loadBuiltIn();
    // Both types are fetched once, before the loop, because each triad's type is compared with
    // these objects and not by name.
    const auto major = types.getChordTypeByName ("maj");
    const auto minor = types.getChordTypeByName ("min");

    ChordList chords;
    for (const auto& triad : scale->getTriads (octave))
    {
        // Only major and minor triads have a parallel; a diminished or augmented one leaves its place empty.
        const auto type = triad->getType();
        const auto parallel = type == major ? minor : (type == minor ? major : nullptr);
        chords.push_back (parallel == nullptr
                              ? nullptr
                              : std::make_shared<Core::MusicTheory::Chord> (triad->getRoot(), parallel,
                                                                            triad->getOctave(), triad->getInversion()));
    }
    return chords;
}

SubstitutionRows::ChordList SubstitutionRows::getNegativeHarmonyChords (const ScalePtr& scale, int octave)
{
    if (scale == nullptr || scale->getRootNote() == nullptr)
        return {};
    const int centre = circleOfFifthsIndex (*scale->getRootNote());
    if (centre < 0)
        return {};

    // The names on either side of the axis between the root and its fifth mirror each other.
    const auto& notes = Core::MusicTheory::NotesData::loadBuiltIn();
    // Holds each pair in both directions, so a note finds its mirror image from either side. For C
    // (index 0) the six steps pair 7 with 0, 2 with 5, 9 with 10, 4 with 3, 11 with 8 and 6 with
    // 1, which covers all twelve pitch classes.
    std::map<int, int> partners;
    for (int j = 0; j < 6; ++j)
    {
        const auto a = notes.getNoteByName (circleOfFifthsNames[(size_t) ((centre + 1 + j) % 12)]);
        // Adding 12 keeps the index from going negative: with centre 0 and j at 5 it becomes 7
        // instead of -5.
        const auto b = notes.getNoteByName (circleOfFifthsNames[(size_t) ((centre - j + 12) % 12)]);
        if (a == nullptr || b == nullptr)
            continue;
        partners[a->pitchClass] = b->pitchClass;
        partners[b->pitchClass] = a->pitchClass;
    }

    std::vector<int> mirrored;
    for (const auto& note : scale->getNotes())
        if (const auto found = partners.find (note->pitchClass); found != partners.end())
            mirrored.push_back (found->second);

    const auto& library = *Core::MusicTheory::ChordsData::getInstance();
    const auto count = mirrored.size();
    ChordList chords;
    // Stacks every other mirrored note, wrapping at the end of the list. C major mirrors to 7, 5,
    // 3, 2, 0, 10 and 8, so the first chord takes 7, 3 and 0, the notes of C minor. With no
    // mirrored notes the loop does not run, so the remainder by count never divides by zero.
    for (size_t i = 0; i < count; ++i)
    {
        const int base = 12 * octave;
        auto chord = library.getChordForMidiNotes (
            {base + mirrored[i], base + mirrored[(i + 2) % count], base + mirrored[(i + 4) % count]});
        if (chord == nullptr)
            continue;
        // The three notes come in no fixed order of height, so the octave is set outright,
        // whatever the library read from them.
        chord->setOctave (octave);
        chords.push_back (std::move (chord));
    }
    return chords;
}

// Searches the scale's own triads by root pitch class, so a substitute has the type the scale
// gives that root. In C major with 7 semitones, A (9) leads to (9 + 7) % 12 = 4, the triad on E; 4
// is below 9, so the sum has passed the octave and the chord goes up one. B (11) leads to 6, which
// the scale lacks, and adds nothing.
SubstitutionRows::ChordList SubstitutionRows::getSubstitutesAbove (const ScalePtr& scale, int semitones, int octave)
{
    if (scale == nullptr)
        return {};

    const auto triads = scale->getTriads (octave);
    ChordList chords;
    for (const auto& triad : triads)
    {
        const int root = triad->getRoot()->pitchClass;
        const int target = (root + semitones) % 12;
        const auto found =
            std::find_if (triads.begin(), triads.end(),
                          [target] (const ChordPtr& candidate) { return candidate->getRoot()->pitchClass == target; });
        if (found == triads.end())
            continue;
        // A new chord is built so that the entry found in triads keeps its own octave and
        // inversion.
        chords.push_back (std::make_shared<Core::MusicTheory::Chord> ((*found)->getRoot(), (*found)->getType(),
                                                                      target < root ? octave + 1 : octave, 0));
    }
    return chords;
}

SubstitutionRows::ChordList SubstitutionRows::getDominantSubstitutes (const ScalePtr& scale, int octave)
{
    return getSubstitutesAbove (scale, fifth, octave);
}

SubstitutionRows::ChordList SubstitutionRows::getSubdominantSubstitutes (const ScalePtr& scale, int octave)
{
    return getSubstitutesAbove (scale, fourth, octave);
}

SubstitutionRows::ChordList SubstitutionRows::getInvertedChords (const ScalePtr& scale, unsigned int kind, int octave)
{
    if (scale == nullptr)
        return {};

    auto chords = scale->getTriads (octave);
    for (auto& chord : chords)
    {
        switch (kind)
        {
            case firstInversion:
                chord->setInversion (1);
                break;
            case secondInversion:
                chord->setInversion (2);
                break;
            // A triad of 60, 64 and 67 becomes 52, 60 and 67 with drop2, and 48, 52 and 67 with
            // drop2And3. When the library cannot name the result, the entry becomes empty but
            // keeps its place.
            case drop2:
            case drop2And3:
                // The lowered notes already sit below the triad; naming them again must not move them, so the
                // recognised chord keeps the octave it was read at.
                chord = makeDropVoicing (chord, true, kind == drop2And3, false);
                break;
            default:
                break;
        }
    }
    return chords;
}

SubstitutionRows::ChordPtr SubstitutionRows::makeDropVoicing (const ChordPtr& chord, bool dropSecond, bool dropThird,
                                                              bool dropFourth)
{
    if (chord == nullptr)
        return {};

    // Positions are counted from the end of this list, so it has to be in ascending order for the
    // second from the end to be the second highest note.
    auto notes = chord->getMidiNotes();
    const int count = (int) notes.size();
    const auto lower = [&] (bool drop, int fromTop)
    {
        // A triad has no fourth highest note: 3 - 4 is -1, so that request does nothing.
        if (drop && count - fromTop >= 0)
            notes[(size_t) (count - fromTop)] -= 12;
    };
    lower (dropSecond, 2);
    lower (dropThird, 3);
    lower (dropFourth, 4);
    // Sorting waits until all notes are lowered; sorting in between would change which note the
    // next position points at.
    std::sort (notes.begin(), notes.end());
    return Core::MusicTheory::ChordsData::getInstance()->getChordForMidiNotes (notes);
}

SubstitutionRows::ChordList SubstitutionRows::getOpenVoicedChords (const ScalePtr& scale, int colourIndex, int octave)
{
    const int mode = openVoicingMode (colourIndex);
    if (mode < 0)
        return {};

    const auto rows = Utils::getModeChords (scale, 3, 2);
    if (rows.empty())
        return {};

    const auto& library = *Core::MusicTheory::ChordsData::getInstance();
    ChordList chords;
    for (const auto& triad : rows.front())
    {
        const Core::Sequencer::Chord sequencerChord (triad);
        auto notes =
            Core::Sequencer::Voicing::voiceChord (sequencerChord, Core::Sequencer::Voicing::Data {}, scale, mode);
        if (notes.empty())
            continue;
        // The shift is counted from octave 2: octave 4 adds 24 to each note, octave 2 adds nothing
        // and octave 1 takes 12 away.
        for (auto& note : notes)
            note += 12 * (octave - 2);
        if (auto chord = library.getChordForMidiNotes (notes))
            chords.push_back (std::move (chord));
    }
    return chords;
}

} // namespace Quorel::State
