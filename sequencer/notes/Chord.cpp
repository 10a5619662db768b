/*
 * Wraps a library chord and answers questions about its notes, its name and its fit to an optional
 * scale. Both constructors replace a null chord with the library's Rest chord, so the other
 * methods use the pointer without a check. The scale may be null, and each method that uses it
 * deals with that case itself.
 */
#include "sequencer/notes/Chord.h"

#include "theory/core/ChordsData.h"

#include <set>

namespace Quorel::Core::Sequencer
{
namespace
{

Chord::MusicTheoryChord restChord() { return MusicTheory::ChordsData::getInstance()->getRestChord(); }

} // namespace

Chord::Chord (const std::vector<std::uint8_t>& midiNotes)
{
    // The bytes are widened to int for the lookup; an empty list skips it and ends at the Rest
    // chord below.
    if (!midiNotes.empty())
        chord = MusicTheory::ChordsData::getInstance()->getChordForMidiNotes (
            std::vector<int> (midiNotes.begin(), midiNotes.end()));

    if (chord == nullptr)
        chord = restChord();
}

Chord::Chord (MusicTheoryChord libraryChord) : chord (std::move (libraryChord))
{
    if (chord == nullptr)
        chord = restChord();
}

// The condition groups as scale set or force, because || binds tighter than the conditional
// operator.
Chord::MusicTheoryChord Chord::getChord (bool force) const { return scale != nullptr || force ? chord : nullptr; }

std::shared_ptr<MusicTheory::Note> Chord::getRoot() const { return chord->getRoot(); }

MusicTheory::ChordTypePtr Chord::getChordType() const { return chord->getType(); }

std::vector<std::uint8_t> Chord::getMidiNotes() const
{
    const auto notes = chord->getMidiNotes();
    std::vector<std::uint8_t> bytes;
    bytes.reserve (notes.size());

    for (auto note : notes)
        bytes.push_back (static_cast<std::uint8_t> (note));

    return bytes;
}

juce::String Chord::getName() const
{
    // A lone note is named directly, whether or not a scale is set.
    if (const auto notes = chord->getNotes(); notes.size() == 1 && notes.front() != nullptr)
        return notes.front()->name + " Unison";

    return scale != nullptr ? chord->getName (scale, false) : chord->getName (false);
}

int Chord::countNotesOutsideScale() const
{
    if (scale == nullptr)
        return 0;

    // The set counts a repeated pitch class once: classes 0, 4, 4 against a scale without 4 give
    // 1, not 2.
    std::set<int> pitchClasses;

    for (const auto& note : chord->getNotes())
        if (note != nullptr)
            pitchClasses.insert (note->pitchClass);

    int outside = 0;

    for (auto pitchClass : pitchClasses)
        if (!scale->containsPitchClass (pitchClass))
            ++outside;

    return outside;
}

bool Chord::isInScale() const { return scale != nullptr && scale->containsChord (*chord); }

bool Chord::isRootInScale() const
{
    const auto root = chord->getRoot();

    if (scale == nullptr || root == nullptr)
        return false;

    // Pitch classes are compared, not names, so the spelling of the root does not matter.
    for (const auto& note : scale->getNotes())
        if (note != nullptr && note->pitchClass == root->pitchClass)
            return true;

    return false;
}

juce::AttributedString Chord::getDegreeLabel (const juce::Font& numeralFont, const juce::Font& marksFont) const
{
    if (scale == nullptr)
        return {};

    return scale->getRomanNumeralText (*chord, numeralFont, marksFont);
}

} // namespace Quorel::Core::Sequencer
