#pragma once

#include "theory/core/Chord.h"
#include "theory/scales/Scale.h"

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace Quorel::Core::Sequencer
{

/** The sequencer's chord value: a set of MIDI notes named as a chord of the library, optionally
    spelled and judged against a scale. Held by shared pointer; notes refer to it weakly.

    The library chord is never empty: notes the library cannot name, and no notes at all, give
    its "Rest" chord.
*/
class Chord
{
public:
    using MusicTheoryChord = std::shared_ptr<MusicTheory::Chord>;
    using ScalePtr = std::shared_ptr<MusicTheory::Scale>;

    /** Recognises the chord of the notes, in the order given. */
    explicit Chord (const std::vector<std::uint8_t>& midiNotes);

    /** Keeps the library chord as it is (an empty pointer gives the "Rest" chord). */
    explicit Chord (MusicTheoryChord chord);

    /** The scale to spell and judge against; may be empty. */
    void setScale (ScalePtr newScale) { scale = std::move (newScale); }
    const ScalePtr& getScale() const noexcept { return scale; }

    /** The library chord, but only when a scale is set or force is true; empty otherwise. */
    MusicTheoryChord getChord (bool force) const;

    std::shared_ptr<MusicTheory::Note> getRoot() const;
    MusicTheory::ChordTypePtr getChordType() const;

    /** The chord's MIDI notes, in the chord's order. */
    std::vector<std::uint8_t> getMidiNotes() const;

    /** "<note> Unison" for a chord of one pitch class, else the library's name, spelled against
        the scale when one is set.
    */
    juce::String getName() const;

    /** Distinct pitch classes of the chord that the scale lacks; 0 without a scale. */
    int countNotesOutsideScale() const;

    /** Whether every note lies in the scale; false without a scale. */
    bool isInScale() const;

    /** Whether the root's pitch class is one of the scale's; false without a scale. */
    bool isRootInScale() const;

    /** The scale's roman numeral for the chord, the numeral in the first font and the marks in the
        second; empty without a scale.
    */
    juce::AttributedString getDegreeLabel (const juce::Font& numeralFont, const juce::Font& marksFont) const;

private:
    MusicTheoryChord chord;
    ScalePtr scale;
};

} // namespace Quorel::Core::Sequencer
