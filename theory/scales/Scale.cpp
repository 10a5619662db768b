/*
 * Turns a root note and a type's semitone intervals into a scale that can be spelled, played and
 * harmonised. The constructor works out the notes and pitch-class mask first, then the spelling,
 * the numeral lookup and the two key tables, since each step reads what earlier ones stored.
 * Chords go by numeral: stackThirds picks the notes, buildChordOnNote has the chord library
 * recognise them, and the triad and diatonic lists gather the results. Note lookups compare
 * pointers, so they depend on notes coming from the shared note table. The diatonic-chord cache is
 * filled on first request, under the lock.
 */
#include "theory/scales/Scale.h"

#include "theory/core/Chord.h"
#include "theory/core/ChordsData.h"
#include "theory/core/MusicTheoryConstants.h"
#include "theory/core/NotesData.h"
#include "theory/core/Voicing.h"
#include "theory/scales/ScalesData.h"

#include <algorithm>

namespace Quorel::Core::MusicTheory
{
// The id is declared ahead of root and type in the class, so it is initialised first, while both
// parameters still hold their objects. Declaring it after them would make it read pointers that
// had already been moved from.
Scale::Scale (NotePtr rootNote, ScaleTypePtr scaleType) :
    id {rootNote->uuid, scaleType->getUuid()}, root (std::move (rootNote)), type (std::move (scaleType))
{
    const auto& table = NotesData::loadBuiltIn();
    const auto& intervals = type->getIntervals();
    notes.reserve (intervals.size());

    for (size_t k = 0; k < intervals.size(); ++k)
    {
        // Wraps into one octave: root A (9) with interval 3 gives 12 % 12 = 0, which is C.
        const auto pitchClass = (root->pitchClass + intervals[k]) % 12;
        notes.push_back (table.getNoteByPitchClass (pitchClass));
        indexByPitchClass[pitchClass] = (int) k;
        pitchClassMask = (std::uint16_t) (pitchClassMask | (1u << pitchClass));
    }

    // Must follow the loop, because comparing the spellings of an accidental root already calls
    // spellNotes on the finished notes.
    chooseSpelling();

    const auto& numerals = type->getNumerals();
    // Numerals pair with notes by position, and the shorter list ends the pairing.
    for (int h = 0; h < numerals.size() && h < (int) notes.size(); ++h)
        noteByNumeral[numerals[h]] = notes[(size_t) h];

    // The resolution table needs the complete mask, and the white-key map needs noteByNumeral, so
    // both come last.
    buildResolutionTable();
    buildWhiteKeyMap();
}

Scale::NotePtr Scale::getNote (int position) const
{
    return juce::isPositiveAndBelow (position, (int) notes.size()) ? notes[(size_t) position] : NotePtr();
}

juce::String Scale::getName() const { return root->name + " " + type->getName(); }

juce::String Scale::getNameWithFlats() const { return root->getFlatName() + " " + type->getName(); }

juce::String Scale::getNameWithSharps() const { return root->getSharpName() + " " + type->getName(); }

bool Scale::containsAllNotes (const std::vector<NotePtr>& notesToTest) const
{
    // Without this test an empty list would run through the loop unopposed and count as contained.
    if (notesToTest.empty())
        return false;

    for (const auto& note : notesToTest)
        if (note == nullptr || !containsNote (*note))
            return false;
    return true;
}

bool Scale::containsChord (const Chord& chord) const
{
    const auto chordNotes = chord.getNotes();
    return containsAllNotes (chordNotes);
}

int Scale::countNotesInScale (const std::vector<int>& midiNotes) const
{
    int count = 0;
    // Each entry counts, so octave doublings add up: 60 and 72 in C major give 2.
    for (auto midiNote : midiNotes)
        if (containsPitchClass (midiNote % 12))
            ++count;
    return count;
}

int Scale::getNoteIndex (int pitchClass) const
{
    const auto note = NotesData::loadBuiltIn().getNoteByPitchClass (pitchClass);
    if (note == nullptr)
        return -1;

    // Matches by object identity, which works because the constructor took its notes from this
    // same table.
    for (size_t k = 0; k < notes.size(); ++k)
        if (notes[k] == note)
            return (int) k;
    return -1;
}

juce::String Scale::getFormulaDegree (int pitchClass) const
{
    const auto index = getNoteIndex (pitchClass);
    // Notes and formula share one order, so a note's position also picks its formula entry.
    return index >= 0 ? type->getFormula()[index] : juce::String();
}

juce::String Scale::getRomanNumeral (int pitchClass) const
{
    const auto index = getNoteIndex (pitchClass);
    return index >= 0 ? ScaleType::getNumeralForDegree (type->getFormula()[index]) : juce::String();
}

bool Scale::hasNumeral (const juce::String& numeral) const
{
    return noteByNumeral.find (numeral) != noteByNumeral.end();
}

Scale::NotePtr Scale::getNoteForNumeral (const juce::String& numeral) const
{
    const auto found = noteByNumeral.find (numeral);
    return found != noteByNumeral.end() ? found->second : NotePtr();
}

// Letters are gathered by rising degree number and then paired with the notes by position, so the
// formula has to list its degrees in rising order. The given letter stands for the root, which is
// why the search starts at degree 2. The letter index wraps: from k = 5, degree 4 takes (5 + 3) %
// 7 = 1. An unknown letter gives an empty list.
juce::StringArray Scale::spellNotes (const juce::String& letter) const
{
    const auto& naturalNames = NotesData::loadBuiltIn().getNaturalNames();
    const auto k = naturalNames.indexOf (letter);
    if (k < 0)
        return {};

    // Each formula entry takes the letter of its degree number, so "b3" and "3" both sit on the third letter.
    juce::StringArray letters {letter};
    const auto& formula = type->getFormula();
    for (int degreeNumber = 2; degreeNumber <= 7; ++degreeNumber)
        for (const auto& entry : formula)
            if (entry.contains (juce::String (degreeNumber)))
                letters.add (naturalNames[(k + degreeNumber - 1) % 7]);

    juce::StringArray names;
    for (int i = 0; i < (int) notes.size() && i < letters.size(); ++i)
        names.add (notes[(size_t) i]->getNameForLetter (letters[i]));
    return names;
}

void Scale::chooseSpelling()
{
    if (!root->isAccidental)
    {
        // A natural root's name is itself a letter, so it serves as the spelling letter and as
        // both root spellings.
        spellingLetter = rootSpelling = otherRootSpelling = root->name;
        return;
    }

    const auto sharpSpelling = root->getSharpName();
    const auto flatSpelling = root->getFlatName();

    // Every name carries one letter, so any extra length comes from accidentals. On C#/Db, a major
    // scale needs 14 characters as C# D# E# F# G# A# B# but 12 as Db Eb F Gb Ab Bb C, so the flats
    // win.
    const auto totalLength = [] (const juce::StringArray& names)
    {
        int total = 0;
        for (const auto& name : names)
            total += name.length();
        return total;
    };

    // The spelling that needs fewer accidentals wins; a tie goes to the flats.
    if (totalLength (spellNotes (sharpSpelling.substring (0, 1)))
        < totalLength (spellNotes (flatSpelling.substring (0, 1))))
    {
        spellingLetter = sharpSpelling.substring (0, 1);
        rootSpelling = sharpSpelling;
        otherRootSpelling = flatSpelling;
    }
    else
    {
        spellingLetter = flatSpelling.substring (0, 1);
        rootSpelling = flatSpelling;
        otherRootSpelling = sharpSpelling;
    }
}

juce::String Scale::getSpelledNoteName (int pitchClass) const
{
    juce::String letter;
    {
        // Holds the lock just long enough to copy the letter; the spelling itself runs outside it.
        const juce::ScopedLock sl (lock);
        letter = spellingLetter;
    }

    const auto index = getNoteIndex (pitchClass);
    if (index < 0)
        return {};
    // Indexing a juce::StringArray past its end yields an empty string, so a note left without a
    // letter reads as empty text.
    return spellNotes (letter)[index];
}

juce::String Scale::getNoteNamesText() const
{
    juce::String letter;
    {
        const juce::ScopedLock sl (lock);
        letter = spellingLetter;
    }
    return spellNotes (letter).joinIntoString (", ");
}

juce::String Scale::getNoteName (const Note& note) const
{
    if (containsNote (note))
        return getSpelledNoteName (note.pitchClass);
    return note.isAccidental ? note.getSharpName() : note.name;
}

std::vector<int> Scale::getScaleMidiNotes (int octave) const
{
    const auto base = root->pitchClass + 12 * octave + 24;
    const auto& intervals = type->getIntervals();

    std::vector<int> result;
    result.reserve (intervals.size() + 1);
    // The base stands in for the first interval, so the loop starts at 1. C major in octave 3
    // gives 60, 62, 64, 65, 67, 69, 71 and the closing 72.
    result.push_back (base);
    for (size_t i = 1; i < intervals.size(); ++i)
        result.push_back (base + intervals[i]);
    result.push_back (base + 12);
    return result;
}

Scale::NotePtr Scale::getTritoneNote() const
{
    return NotesData::loadBuiltIn().getNoteByPitchClass ((root->pitchClass + 6) % 12);
}

std::shared_ptr<Scale> Scale::getNextMode() const
{
    auto* library = ScalesData::getInstance();
    if (library == nullptr)
        return {};

    const auto modes = library->getModesOfParentScale (type->getParentScale());
    if (modes.empty())
        return {};

    // A family with a gap in its degrees (ryo has 1, 3 and 4) has no next mode where the gap falls.
    const auto nextDegree = (type->getDegree() % (int) modes.size()) + 1;
    const auto found = modes.find (nextDegree);
    if (found == modes.end())
        return {};

    return library->getScaleByName (root->name + " " + found->second->getName());
}

void Scale::buildResolutionTable()
{
    // The mask test accepts only 0 to 11, so every neighbour below is wrapped first; adding 11 is
    // one semitone down without going negative.
    const auto in = [this] (int pitchClass) { return containsPitchClass (pitchClass); };

    for (int i = 0; i < 12; ++i)
    {
        if (in (i))
        {
            resolutionByPitchClass[i] = 0;
            continue;
        }

        const auto degree = getMajorScaleDegree (i);
        const auto twoUp = (i + 2) % 12;
        const auto up = (i + 1) % 12;
        const auto down = (i + 11) % 12;
        int step = 0;

        switch (degree)
        {
            case 1:
            case 4: // C or F: the white key a semitone below is a half step away
                step = in (up) ? 1 : -1;
                break;
            case 3:
            case 7: // E or B: the white key a semitone above is a half step away
                step = in (down) ? -1 : 1;
                break;
            // A black key. With scale notes on both sides, the note two semitones up decides. In C
            // major, D# has F there and rises to E, while C# has D# there, outside the scale, and
            // falls to C.
            case -1:
                if (in (down) && in (up))
                    step = in (twoUp) ? 1 : -1;
                else
                    step = in (up) ? 1 : -1;
                break;
            default: // D, G or A
                if (in (down) && in (up))
                    step = in (twoUp) ? 1 : -1;
                else
                    step = in (down) ? -1 : 1;
                break;
        }

        // Reached when the chosen neighbour is outside the scale too; two semitones up is then
        // tried before two down. In a scale with C and E but nothing between, D first points to D#
        // and ends with +2, on E. Adding 12 keeps the sum from going negative when C steps down.
        if (!in ((i + step + 12) % 12))
        {
            if (in (twoUp))
                step = 2;
            else if (in ((i + 10) % 12))
                step = -2;
        }

        resolutionByPitchClass[i] = step;
    }
}

void Scale::buildWhiteKeyMap()
{
    // With six numerals the white keys C to A take the notes by position and B plays nothing.
    // Otherwise each key asks for its own numeral, so a degree the scale lacks leaves its key
    // silent.
    const auto sixNotes = type->getNumerals().size() == 6;

    for (int i = 0; i < 128; ++i)
    {
        const auto degree = getMajorScaleDegree (i % 12);
        NotePtr note;

        // Black keys have no major-scale degree, so their note stays empty and they map to -1.
        if (degree > 0)
        {
            if (sixNotes)
                note = degree - 1 < 6 ? getNote (degree - 1) : NotePtr();
            else
                note = getNoteForNumeral (romanNumerals[(size_t) (degree - 1)]);
        }

        auto target = -1;
        if (note != nullptr)
        {
            target = 12 * (i / 12) + note->pitchClass;
            // Notes below the root's pitch class move up an octave so that the keys from C to B
            // keep rising. In D major, key 60 plays 62 (D) and key 71 plays 60 + 1 + 12 = 73 (C#).
            if (note->pitchClass < root->pitchClass)
                target += 12;
            // Drops targets in the lowest octave or beyond the MIDI range: key 127 in D major
            // would need 129.
            if (target < 12 || target > 127)
                target = -1;
        }

        whiteKeyMap[i] = target;
    }
}

std::pair<std::vector<Scale::NotePtr>, std::vector<int>> Scale::stackThirds (const NotePtr& chordRoot, int count,
                                                                             int octave) const
{
    std::pair<std::vector<NotePtr>, std::vector<int>> result;
    if (chordRoot == nullptr)
        return result;

    const auto numeral = getRomanNumeral (chordRoot->pitchClass);
    if (numeral.isEmpty())
        return result;

    auto step =
        (int) std::distance (romanNumerals.begin(), std::find (romanNumerals.begin(), romanNumerals.end(), numeral));
    const auto base = 12 * octave + 24;
    auto last = -1;

    // A third is two numerals on, wrapping after VII. The step advances even when a degree is
    // missing, so the later notes keep their places in the stack.
    for (int i = 0; i < count; ++i, step += 2)
    {
        const auto note = getNoteForNumeral (romanNumerals[(size_t) (step % 7)]);
        if (note == nullptr)
            continue;

        // Each note starts in the chord octave and climbs until it passes the one before. The
        // chord on B in C major at octave 3 gives 71, then D from 62 to 74 and F from 65 to 77.
        auto midiNote = base + note->pitchClass;
        while (midiNote <= last)
            midiNote += 12;

        result.first.push_back (note);
        result.second.push_back (midiNote);
        last = midiNote;
    }
    return result;
}

Scale::ChordPtr Scale::buildChordOnNote (const NotePtr& chordRoot, int count, int octave) const
{
    const auto [stackedNotes, midiNotes] = stackThirds (chordRoot, count, octave);
    // A stack with a gap is refused rather than passed on as a smaller chord. The count test also
    // catches zero, where an empty stack would match its size.
    if ((int) stackedNotes.size() != count || count <= 0)
        return {};

    // Only notes that some library chord names make a diatonic chord; recognition would otherwise still name
    // them (as tensions or "?").
    const auto& library = *ChordsData::getInstance();
    if (library.getCandidateChords (stackedNotes).empty())
        return {};

    auto chord = library.getChordForMidiNotes (midiNotes);
    if (chord == nullptr || chord->isRest())
        return {};

    // The recognised chord may place its notes differently, so a voicing is set that restores the
    // stacked ones. Its offsets count from the C of the chord octave, not from the chord's root:
    // 71, 74, 77 over base 60 become 11, 14, 17.
    if (chord->getMidiNotes() != midiNotes)
    {
        juce::Logger::writeToLog ("This chord is not displayed as a Diatonic Chord");

        const auto base = 12 * octave + 24;
        std::vector<int> offsets;
        offsets.reserve (midiNotes.size());
        for (auto midiNote : midiNotes)
            offsets.push_back (midiNote - base);

        chord->setVoicing (std::make_shared<Voicing> (std::move (offsets), Voicing::namedName, 0, 0));
    }

    return chord;
}

std::vector<Scale::ChordPtr> Scale::getTriads (int octave) const
{
    std::vector<ChordPtr> triads;
    for (const auto& note : notes)
    {
        // Keeps the chord roots rising from the scale's root. In G major at octave 3, the triad on
        // C is built in octave 4 and starts at 72, above the G at 67.
        const auto chordOctave = note->pitchClass < root->pitchClass ? octave + 1 : octave;
        // Notes that form no triad are left out, so a position in the result need not match a
        // scale degree.
        if (auto chord = buildChordOnNote (note, 3, chordOctave))
            triads.push_back (std::move (chord));
    }
    return triads;
}

std::vector<Scale::ChordPtr> Scale::getDiatonicChords (int count, bool wrap, int octave) const
{
    std::vector<ChordPtr> chords;
    for (const auto& note : notes)
    {
        auto chord = buildChordOnNote (note, count, octave);
        if (chord == nullptr)
            continue;

        // The raise happens after recognition and tests the root the chord reports, not the note
        // it was stacked on.
        if (wrap && chord->getRoot()->pitchClass < root->pitchClass)
            chord->setOctave (chord->getOctave() + 1);

        chords.push_back (std::move (chord));
    }
    return chords;
}

bool Scale::isMinorTriadOn (const NotePtr& note) const
{
    const auto chord = buildChordOnNote (note, 3, 3);
    // A null note, a note outside the scale or one that carries no recognised triad answers false.
    return chord != nullptr && chord->getType() != nullptr && chord->getType()->isMinor;
}

void Scale::buildDiatonicChordCache() const
{
    // getDiatonicChordsForRoot already holds this lock when it calls here, which works because
    // juce::CriticalSection is re-entrant.
    const juce::ScopedLock sl (lock);
    if (chordCacheBuilt)
        return;

    const auto& library = *ChordsData::getInstance();

    for (const auto& note : notes)
    {
        auto& fitting = chordCache[note];
        for (const auto& chord : library.getChordsByRootNote (note))
        {
            const auto chordNotes = chord->getNotes();
            // Fitting chords are copied, so the cache holds its own objects rather than the
            // library's.
            if (containsAllNotes (chordNotes))
                fitting.push_back (std::make_shared<Chord> (*chord));
        }
    }

    // Set last, so the cache counts as built only once every note has its list.
    chordCacheBuilt = true;
}

std::vector<Scale::ChordPtr> Scale::getDiatonicChordsForRoot (const NotePtr& chordRoot) const
{
    const juce::ScopedLock sl (lock);
    buildDiatonicChordCache();
    // The lookup inserts an empty list for an unknown root, so even this read changes the map and
    // needs the lock. The returned vector is a copy, but its pointers lead to the cached chords,
    // so a change to one shows up for every later caller.
    return chordCache[chordRoot];
}

juce::AttributedString Scale::getRomanNumeralText (const Chord& chord, const juce::Font& numeralFont,
                                                   const juce::Font& superscriptFont) const
{
    const auto chordType = chord.getType();
    // A chord without a type is treated as not minor and gets an empty superscript.
    const auto minor = chordType != nullptr && chordType->isMinor;

    // The numeral that holds the chord's root; when several do, the last in text order.
    juce::String numeral;
    // Compares note objects, not pitch classes. A root outside the scale leaves the numeral empty,
    // so the text starts with the blank.
    for (const auto& [text, note] : noteByNumeral)
        if (note == chord.getRoot())
            numeral = text;

    if (minor)
        numeral = numeral.toLowerCase();

    juce::AttributedString result;
    result.append (numeral, numeralFont);
    result.append (" ");

    const auto superscript = chordType != nullptr ? chordType->superscript : juce::String();
    // Case already shows minor, so the letter is dropped here: "m7" on the second degree reads "ii
    // 7".
    result.append (superscript.removeCharacters ("Mm").trim(), superscriptFont);
    return result;
}

} // namespace Quorel::Core::MusicTheory
