/*
 * Turns a root and chord type, or a voicing with or without a scale, into a chord's notes and MIDI
 * notes, and gives the chord a name. The constructors settle the intervals first, then
 * updateMidiNotes sorts them and derives the MIDI notes from octave, inversion and voicing; the
 * choice between a recognised chord, an unknown one and a rest comes after that, because it tests
 * the MIDI notes. The setters repeat just the MIDI step and leave root, type and notes alone.
 * getName looks the current MIDI notes up again and falls back on the stored root and type.
 */
#include "theory/core/Chord.h"

#include "theory/core/ChordTypeData.h"
#include "theory/core/ChordsData.h"
#include "theory/core/MusicTheoryConstants.h"
#include "theory/core/NotesData.h"
#include "theory/scales/Scale.h"
#include "theory/scales/ScalesData.h"

#include <algorithm>
#include <optional>

namespace Quorel::Core::MusicTheory
{
namespace
{
int floorMod12 (int value) noexcept { return ((value % 12) + 12) % 12; }

// Rounds towards minus infinity where plain division rounds towards zero: -1 by 3 gives -1, not 0.
// Negative inversions depend on this.
int floorDivide (int value, int divisor) noexcept
{
    const auto quotient = value / divisor;
    return (value % divisor != 0 && ((value < 0) != (divisor < 0))) ? quotient - 1 : quotient;
}

/** The notes shifted by whole octaves into 0 to 127, or nothing when their span does not fit. */
std::optional<std::vector<int>> foldIntoMidiRange (std::vector<int> notes)
{
    // The list must hold at least one note, since both iterators are dereferenced; getName returns
    // early for an empty chord.
    const auto [lowest, highest] = std::minmax_element (notes.begin(), notes.end());
    auto shift = 0;

    // Adding 11 before dividing rounds up to whole octaves: a lowest note of -5 gives a shift of
    // 12, a highest note of 130 a shift of -12.
    if (*lowest < 0)
        shift = 12 * ((-*lowest + 11) / 12);
    else if (*highest > 127)
        shift = -12 * ((*highest - 127 + 11) / 12);

    if (*lowest + shift < 0 || *highest + shift > 127)
        return std::nullopt;

    for (auto& note : notes)
        note += shift;

    return notes;
}
} // namespace

Chord::Chord (NotePtr rootNote, ChordTypePtr chordType, int octaveToUse, int inversionToUse) :
    root (std::move (rootNote)), type (std::move (chordType)), inversion (inversionToUse), octave (octaveToUse)
{
    const auto rootPitchClass = root != nullptr ? root->pitchClass : 0;
    voicing = std::make_shared<Voicing> (type != nullptr ? type->getIntervals() : std::vector<int>(),
                                         Voicing::chordName, rootPitchClass, 0);
    intervals = voicing->intervals;

    if (root != nullptr)
        notes.push_back (root);

    const auto& table = *NotesData::getInstance();
    // Starts at 1 because the root already stands for the first interval. A missing note in the
    // table is skipped, so notes can be shorter than intervals.
    for (size_t i = 1; i < intervals.size(); ++i)
        if (auto note = table.getNoteByPitchClass (floorMod12 (intervals[i] + rootPitchClass)))
            notes.push_back (std::move (note));

    voicedNotes = notes;
    updateMidiNotes();
}

Chord::Chord (VoicingPtr voicingToRead, int octaveToUse, int inversionToUse) :
    Chord (std::move (voicingToRead), octaveToUse, inversionToUse, *ChordsData::getInstance())
{
}

// The voicing must not be null, since readVoicing dereferences it. This constructor and
// readVoicing look chords up in the library handed in, not in the shared instance.
Chord::Chord (VoicingPtr voicingToRead, int octaveToUse, int inversionToUse, const ChordsData& library) :
    voicing (std::move (voicingToRead)), inversion (inversionToUse), octave (octaveToUse)
{
    readVoicing (library);
}

Chord::Chord (const Scale& scale, VoicingPtr voicingToRead, int octaveToUse, int inversionToUse) :
    voicing (std::move (voicingToRead)), inversion (inversionToUse), octave (octaveToUse)
{
    const auto& library = *ChordsData::getInstance();

    // An absolute voicing does not depend on the scale, so it is read as if none had been given.
    if (voicing->isAbsolute())
    {
        readVoicing (library);
        return;
    }

    notes = ScalesData::getVoicingNotesInScale (voicing->intervals, scale, false);
    voicedNotes = ScalesData::getVoicingNotesInScale (voicing->intervals, scale, true);

    // Offsets are scale steps: each takes the scale's note of its degree, in its octave.
    for (const auto offset : voicing->intervals)
    {
        const auto [stepOctave, degree] = ScalesData::getDegreeOfInterval (offset);
        const auto& numeral = romanNumerals[(size_t) ((degree - 1) % 7)];

        // A degree the scale lacks is left out. Otherwise a note of pitch class 7 one step octave
        // up, with a root pitch of 0, gives the interval 19.
        if (scale.hasNumeral (numeral))
            if (const auto note = scale.getNoteForNumeral (numeral))
                intervals.push_back (note->pitchClass + 12 * stepOctave - voicing->rootPitch);
    }

    const auto recognised = library.getChordForVoicingInScale (voicing, scale);
    updateMidiNotes();

    if (recognised != nullptr && !midiNotes.empty())
    {
        root = recognised->root;
        type = recognised->type;
    }
    else if (!voicedNotes.empty() && !midiNotes.empty())
    {
        root = voicedNotes.front();
        type = std::make_shared<ChordType> (ChordType::unknownName, midiNotes, root->pitchClass);
    }
    else
    {
        root = NotesData::getInstance()->getEmptyNote();
        type = ChordTypeData::getInstance()->getRestChordType();
    }
}

Chord::Chord (NotePtr rootNote, ChordTypePtr chordType, std::vector<NotePtr> chordNotes, std::vector<NotePtr> voiced,
              VoicingPtr voicingToUse, std::vector<int> offsets, int octaveToUse, int inversionToUse) :
    root (std::move (rootNote)),
    type (std::move (chordType)), notes (std::move (chordNotes)), voicedNotes (std::move (voiced)),
    voicing (std::move (voicingToUse)), intervals (std::move (offsets)), inversion (inversionToUse),
    octave (octaveToUse)
{
    // The other parts are taken as given and not checked against each other; only the MIDI notes
    // are computed, which also sorts the offsets.
    updateMidiNotes();
}

void Chord::readVoicing (const ChordsData& library)
{
    notes = ScalesData::getVoicingNotes (voicing->intervals, voicing->rootPitch, voicing->transposition, false);
    voicedNotes = ScalesData::getVoicingNotes (voicing->intervals, voicing->rootPitch, voicing->transposition, true);
    intervals = voicing->intervals;

    const auto recognised = library.getChordForVoicing (voicing);
    // Must follow the assignment of intervals and come before the tests below, which read
    // midiNotes.
    updateMidiNotes();

    if (midiNotes.empty() || voicedNotes.empty())
    {
        root = NotesData::getInstance()->getEmptyNote();
        type = ChordTypeData::getInstance()->getRestChordType();
        return;
    }

    if (recognised != nullptr)
    {
        root = recognised->root;
        type = recognised->type;
        return;
    }

    // From here on the chord is unrecognised: one note is named as a unison-like interval from the
    // table's first entry, two by the interval between them, and more keep the unknown name.
    root = voicedNotes.front();

    juce::String name (ChordType::unknownName);

    if (notes.size() == 1)
    {
        name = intervalNames.front().toLowerCase();
    }
    else if (notes.size() == 2)
    {
        // The lowest MIDI note of each of the two pitch classes.
        const auto firstPitchClass = floorMod12 (midiNotes.front());
        // The MIDI notes are sorted, so the first with another pitch class is the lowest: 60, 67,
        // 72 compares 60 with 67 and passes over the doubled octave.
        const auto other = std::find_if (midiNotes.begin(), midiNotes.end(),
                                         [firstPitchClass] (int note) { return floorMod12 (note) != firstPitchClass; });
        if (other != midiNotes.end())
            name = getIntervalName (midiNotes.front(), *other);
    }

    type = std::make_shared<ChordType> (name, midiNotes, floorMod12 (midiNotes.front()));
}

juce::String Chord::getIntervalName (int lowerMidiNote, int upperMidiNote)
{
    const auto distance = std::abs (upperMidiNote - lowerMidiNote);
    // Wider intervals fold into 1 to 12, so an octave never turns into entry 0: 14 becomes 2 and
    // 24 becomes 12. The table therefore needs 13 entries.
    const auto reduced = distance <= 12 ? distance : ((distance - 13) % 12) + 1;
    return intervalNames[(size_t) reduced].toLowerCase();
}

void Chord::setOctave (int newOctave)
{
    octave = newOctave;
    updateMidiNotes();
}

void Chord::setInversion (int newInversion)
{
    inversion = newInversion;
    updateMidiNotes();
}

void Chord::setVoicing (VoicingPtr newVoicing)
{
    voicing = std::move (newVoicing);
    // The intervals must change together with the voicing, because buildMidiNotes reads both. A
    // null voicing leaves no intervals and so no MIDI notes.
    intervals = voicing != nullptr ? voicing->intervals : std::vector<int>();
    updateMidiNotes();
}

void Chord::updateMidiNotes()
{
    std::sort (intervals.begin(), intervals.end());
    midiNotes = buildMidiNotes (octave);
}

std::vector<int> Chord::buildMidiNotes (int atOctave) const
{
    auto values = intervals;
    std::sort (values.begin(), values.end());

    if (values.empty())
        return {};

    const auto lowestOffset = values.front();

    if (inversion != 0)
    {
        const auto count = (int) values.size();
        // Splits the inversion into whole octaves and a starting offset within 0 to count - 1.
        // With three offsets, inversion 4 gives shift 1 and start 1, and inversion -1 gives shift
        // -1 and start 2.
        const auto shift = floorDivide (inversion, count);
        const auto start = inversion - count * shift;

        std::rotate (values.begin(), values.begin() + start, values.end());

        // The rotated first offset becomes the bass and the others are raised above it. For 0, 4,
        // 7, inversion 1 gives 4, 7, 12; inversion -1 gives 7, 12, 16, which the octave shift
        // below lowers to -5, 0, 4.
        std::vector<int> inverted {values.front()};
        inverted.reserve (values.size());

        for (size_t i = 1; i < values.size(); ++i)
        {
            auto value = values[i];
            while (value < inverted.front())
                value += 12;

            // Two offsets an octave apart would land on one note; keep moving in the inversion's direction.
            while (std::find (inverted.begin(), inverted.end(), value) != inverted.end())
                value += inversion > 0 ? 12 : -12;

            inverted.push_back (value);
        }

        for (auto& value : inverted)
            value += 12 * shift;

        values = std::move (inverted);
    }

    // Octave 3 starts at 60. A voicing named chordName adds its root, so root pitch 7 with offsets
    // 0, 4, 7 gives 67, 71, 74; the four other names add a transposition that keeps its sign, and
    // the rest add nothing.
    auto base = 12 * atOctave + 24;

    if (voicing != nullptr)
    {
        if (voicing->name == Voicing::chordName)
            base += floorMod12 (voicing->rootPitch + lowestOffset);
        else if (voicing->name == Voicing::songName || voicing->name == Voicing::artistName
                 || voicing->name == Voicing::userName || voicing->name == Voicing::communityName)
            base += voicing->transposition % 12;
    }

    for (auto& value : values)
        value += base;

    // Moving a doubled note down can put it below the first one, and other methods take the front
    // of midiNotes as the bass.
    std::sort (values.begin(), values.end());
    return values;
}

juce::String Chord::getName (const Scale* scale, bool withBass) const
{
    if (midiNotes.empty())
        return "Rest";

    if (midiNotes.size() == 1 && !notes.empty() && notes.front() != nullptr)
        return notes.front()->name + " Unison";

    // Names do not depend on the octave, so notes beyond the MIDI range are named an octave or more inside it.
    if (const auto inRange = foldIntoMidiRange (midiNotes))
        if (const auto recognised = ChordsData::getInstance()->getChordForMidiNotes (*inRange))
            return formatName (scale, withBass, *recognised);

    return root != nullptr && type != nullptr ? formatName (scale, withBass, *this) : juce::String();
}

// Root and type come from the recognised chord, which must have both, while the bass comes from
// this chord's own MIDI notes.
juce::String Chord::formatName (const Scale* scale, bool withBass, const Chord& recognised) const
{
    const auto& recognisedRoot = *recognised.root;

    auto rootName = recognisedRoot.name;
    if (scale != nullptr)
    {
        rootName = scale->getSpelledNoteName (recognisedRoot.pitchClass);
        if (rootName.isEmpty())
            rootName = recognisedRoot.getSharpName();
    }

    auto name = rootName + " " + recognised.type->name;

    // The bass is added only when it differs from the root: for root pitch class 0 and notes 64,
    // 67, 72, the bass pitch class is 4 and its name follows the slash.
    if (withBass && midiNotes.size() >= 3)
    {
        const auto bassPitchClass = floorMod12 (midiNotes.front());

        if (bassPitchClass != recognisedRoot.pitchClass)
            if (const auto bass = NotesData::getInstance()->getNoteByPitchClass (bassPitchClass))
                name << " / " << (scale != nullptr ? scale->getNoteName (*bass) : bass->getSharpName());
    }

    return name;
}

std::vector<int> readIntervalsElement (const juce::XmlElement& element)
{
    if (!element.getTagName().equalsIgnoreCase ("INTERVALS"))
        return {};

    std::vector<int> result;
    const auto count = element.getNumAttributes();

    for (int k = 0; k < count; ++k)
    {
        // Attributes are looked up by name from note0 upwards, so their order in the element does
        // not matter, and a missing one gives 0.
        const auto text = element.getStringAttribute ("note" + juce::String (k)).trim();
        const auto digits = text.startsWithChar ('-') || text.startsWithChar ('+') ? text.substring (1) : text;
        // Text with anything but digits after the sign counts as 0; getIntValue alone would read
        // "4b" as 4.
        result.push_back (digits.isNotEmpty() && digits.containsOnly ("0123456789") ? text.getIntValue() : 0);
    }

    return result;
}

} // namespace Quorel::Core::MusicTheory
