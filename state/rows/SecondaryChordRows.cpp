/*
 * Builds each row from the scales passed in and the built-in scale and chord libraries, keeping no
 * state between calls. The two secondary-chord rows share one helper, which looks up a same-type
 * scale on each note and picks a single degree from it; the other methods read the chords of a
 * scale or a stored set more directly. Missing scales or sets lead to an empty row, while
 * moveChordsToScale keeps an empty place for each empty chord it is given.
 */
#include "state/rows/SecondaryChordRows.h"

#include "theory/core/ChordsData.h"
#include "theory/scales/ScalesData.h"

namespace Quorel::State
{
namespace
{
constexpr int seventhNoteCount = 4;
// Degrees count from zero: 4 is the fifth degree and 1 the second.
constexpr int dominantIndex = 4;
constexpr int supertonicIndex = 1;
} // namespace

SecondaryChordRows::ChordList SecondaryChordRows::chordOfEachRelatedScale (const ScalePtr& scale, int noteCount,
                                                                           int chordIndex, int octave)
{
    if (scale == nullptr || scale->getRootNote() == nullptr || scale->getScaleType() == nullptr)
        return {};

    const auto& scales = Core::MusicTheory::ScalesData::loadBuiltIn();
    const auto rootPitchClass = scale->getRootNote()->pitchClass;
    ChordList chords;
    for (const auto& note : scale->getNotes())
    {
        // The lookup goes by name, note first and then type, so a note whose spelling the scale
        // library does not know is passed over.
        const auto related = scales.getScaleByName (note->name + " " + scale->getScaleType()->getName());
        if (related == nullptr)
            continue;

        const auto diatonic = related->getDiatonicChords (noteCount, true, octave);
        // A related scale with four chords has indexes 0 to 3 and so nothing at the dominant's
        // index 4; it is skipped before the access below.
        if ((int) diatonic.size() <= chordIndex)
            continue;

        auto chord = diatonic[(size_t) chordIndex];
        // The comparison uses the note the related scale stands on, not the root of the chord: for
        // a scale on G (7), the note C (0) lies below, so its chord goes up an octave.
        if (note->pitchClass < rootPitchClass)
            chord->setOctave (chord->getOctave() + 1);
        chords.push_back (std::move (chord));
    }
    return chords;
}

SecondaryChordRows::ChordList SecondaryChordRows::getSecondaryDominants (const ScalePtr& scale, int octave)
{
    return chordOfEachRelatedScale (scale, seventhNoteCount, dominantIndex, octave);
}

SecondaryChordRows::ChordList SecondaryChordRows::getSecondarySupertonics (const ScalePtr& scale, int noteCount,
                                                                           int octave)
{
    return chordOfEachRelatedScale (scale, noteCount, supertonicIndex, octave);
}

SecondaryChordRows::ChordList SecondaryChordRows::getDestinationScaleChords (const ScalePtr& origin,
                                                                             const ScalePtr& destination, int noteCount,
                                                                             int octave)
{
    if (origin == nullptr || destination == nullptr || origin->getRootNote() == nullptr
        || destination->getRootNote() == nullptr)
        return {};

    const int rootStep = destination->getRootNote()->pitchClass - origin->getRootNote()->pitchClass;
    // The difference of two pitch classes runs from -11 to 11. From C (0) to B (11) it is 11, so
    // the chords drop an octave; from B to C it is -11, so they rise one. The limits are not
    // symmetric: 6 stays, -6 is raised.
    const int shift = rootStep <= -6 ? 1 : (rootStep > 6 ? -1 : 0);
    return destination->getDiatonicChords (noteCount, true, octave + shift);
}

SecondaryChordRows::ChordList SecondaryChordRows::moveChordsToScale (const ChordList& chords, const ScalePtr& source,
                                                                     const ScalePtr& destination)
{
    if (source == nullptr || destination == nullptr)
        return {};

    const auto& scales = Core::MusicTheory::ScalesData::loadBuiltIn();
    const auto& library = *Core::MusicTheory::ChordsData::getInstance();
    ChordList moved;
    moved.reserve (chords.size());
    for (const auto& chord : chords)
    {
        // Empty entries are passed through so that the result matches the input index for index.
        if (chord == nullptr)
        {
            moved.push_back (nullptr);
            continue;
        }
        moved.push_back (library.getChordForMidiNotes (
            scales.transposeNotesToScale (chord->getMidiNotes(), *source, *destination, true)));
    }
    return moved;
}

SecondaryChordRows::ChordList SecondaryChordRows::getDegreeChords (const ScalePtr& scale, int degree, int octave)
{
    // The degree counts from zero, so 6 is the last one a seven-note scale accepts.
    if (scale == nullptr || degree < 0 || degree >= scale->getNumNotes())
        return {};

    ChordList chords;
    for (const auto& cached : scale->getDiatonicChordsForRoot (scale->getNote (degree)))
    {
        // The scale's cache is shared, so the octave is set on copies.
        auto chord = std::make_shared<Core::MusicTheory::Chord> (*cached);
        chord->setOctave (octave);
        chords.push_back (std::move (chord));
    }
    return chords;
}

NamedChordList SecondaryChordRows::getChordSetForScale (const Core::Data::DataLibrary& library, const ScalePtr& target,
                                                        int key, int octave)
{
    const auto set = library.getVoicingChordSet (key);
    if (set == nullptr)
        return {};

    NamedChordList named {set->name.toStdString(), {}};
    const auto source = Core::MusicTheory::ScalesData::loadBuiltIn().findScale (library.getVoicingChordSetScale (key));
    // Both branches ask for octave + 1, so the requested octave does not depend on whether the set
    // can be carried over.
    if (source != nullptr && target != nullptr)
        named.chords = Core::Data::ChordSet::getChordsForScale (set, source, target, octave + 1, false);
    else
        named.chords = set->createChords (octave + 1);
    return named;
}

} // namespace Quorel::State
