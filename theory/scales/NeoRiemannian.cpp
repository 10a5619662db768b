/*
 * Finds the triads related to a chord by small changes to its basic triad. Each operation first
 * goes through reduceToTriad, so sevenths, extensions and altered fifths have no influence. P
 * swaps the chord type by name, while L and R shift one pitch class among the MIDI notes and look
 * up the chord that results. N and S chain these three, and an empty result passes through the
 * chain because reducing no chord gives no chord.
 */
#include "theory/scales/NeoRiemannian.h"

#include "theory/core/ChordTypeData.h"
#include "theory/core/ChordsData.h"
#include "theory/core/Voicing.h"

#include <optional>

namespace Quorel::Core::MusicTheory
{
namespace
{
// The third is not listed because L and R leave it in place; P changes it by swapping the type.
enum class Move
{
    root,
    fifth
};

/** Moves every note on the triad's root or fifth pitch class and names what results. */
ChordPtr moveTriadNotes (const Chord& triad, Move move, int semitones)
{
    const auto root = triad.getRoot();
    const auto type = triad.getType();
    if (root == nullptr || type == nullptr)
        return {};

    // Stays empty when the formula has no fifth, and a move of the fifth then gives no chord. With
    // root 9 and degree "5" it becomes (7 + 9) % 12 = 4.
    std::optional<int> fifth;
    for (const auto& degree : type->formula)
        if (degree == "b5" || degree == "5" || degree == "#5")
            fifth = (ChordTypeData::getSemitonesForDegree (degree) + root->pitchClass) % 12;

    const auto target = move == Move::root ? std::optional<int> (root->pitchClass) : fifth;
    if (!target.has_value())
        return {};

    // Works on a copy, so the triad itself stays as it was. Notes doubled in other octaves move
    // too, as they share the pitch class.
    auto midiNotes = triad.getMidiNotes();
    for (auto& midiNote : midiNotes)
        if (midiNote % 12 == *target)
            midiNote += semitones;

    return ChordsData::getInstance()->getChordForMidiNotes (midiNotes);
}
} // namespace

ChordPtr reduceToTriad (const ChordPtr& chord)
{
    if (chord == nullptr || chord->getType() == nullptr || chord->getRoot() == nullptr)
        return {};

    const auto& formula = chord->getType()->formula;
    juce::StringArray kept;
    bool hasRoot = false, hasThird = false, hasFifth = false;

    for (const auto& degree : formula)
    {
        if (degree == "1" && !hasRoot)
        {
            kept.add (degree);
            hasRoot = true;
        }
        else if ((degree == "b3" || degree == "3") && !hasThird)
        {
            kept.add (degree);
            hasThird = true;
        }
        else if (degree == "5" && !hasFifth)
        {
            kept.add (degree);
            hasFifth = true;
        }
    }

    if (!hasRoot)
        kept.add ("1");
    // A sharp ninth sounds the same pitch class as a minor third, so a chord without a third but
    // with "#9" is taken as minor.
    if (!hasThird)
        kept.add (formula.contains ("#9") ? "b3" : "3");
    if (!hasFifth)
        kept.add ("5");

    auto voicing = std::make_shared<Voicing> (ChordTypeData::getSemitonesForFormula (kept), Voicing::chordName,
                                              chord->getRoot()->pitchClass, 0);
    return std::make_shared<Chord> (std::move (voicing), chord->getOctave(), chord->getInversion());
}

ChordPtr neoRiemannianP (const ChordPtr& chord)
{
    const auto triad = reduceToTriad (chord);
    if (triad == nullptr)
        return {};

    const auto& name = triad->getType()->name;
    if (name != "maj" && name != "min")
        return {};

    const auto swapped = ChordTypeData::loadBuiltIn().getChordTypeByName (name == "maj" ? "min" : "maj");
    if (swapped == nullptr)
        return {};

    // Built from root and type rather than from moved notes, which lets the octave and inversion
    // carry over.
    return std::make_shared<Chord> (triad->getRoot(), swapped, triad->getOctave(), triad->getInversion());
}

ChordPtr neoRiemannianL (const ChordPtr& chord)
{
    const auto triad = reduceToTriad (chord);
    if (triad == nullptr)
        return {};

    // C major 60, 64, 67 becomes 59, 64, 67, which is E minor; A minor 57, 60, 64 becomes 57, 60,
    // 65, which is F major.
    return triad->getType()->isMinor ? moveTriadNotes (*triad, Move::fifth, 1)
                                     : moveTriadNotes (*triad, Move::root, -1);
}

ChordPtr neoRiemannianR (const ChordPtr& chord)
{
    const auto triad = reduceToTriad (chord);
    if (triad == nullptr)
        return {};

    // C major 60, 64, 67 becomes 60, 64, 69, which is A minor, and A minor 57, 60, 64 becomes 55,
    // 60, 64, which is C major again.
    return triad->getType()->isMinor ? moveTriadNotes (*triad, Move::root, -2)
                                     : moveTriadNotes (*triad, Move::fifth, 2);
}

// The innermost call runs first: C major goes to A minor, then F major, then F minor.
ChordPtr neoRiemannianN (const ChordPtr& chord) { return neoRiemannianP (neoRiemannianL (neoRiemannianR (chord))); }

// C major goes to E minor, then E major, then C sharp minor, which keeps the third of the first
// chord.
ChordPtr neoRiemannianS (const ChordPtr& chord) { return neoRiemannianR (neoRiemannianP (neoRiemannianL (chord))); }

ChordPtr applyNeoRiemannian (const ChordPtr& chord, const juce::String& operation, bool)
{
    const auto triad = reduceToTriad (chord);

    if (operation == "P")
        return neoRiemannianP (triad);
    if (operation == "L")
        return neoRiemannianL (triad);
    if (operation == "R")
        return neoRiemannianR (triad);
    if (operation == "N")
        return neoRiemannianN (triad);
    if (operation == "S")
        return neoRiemannianS (triad);
    return triad;
}

std::vector<ChordPtr> getNeoRiemannianNeighbours (const ChordPtr& chord, bool, int)
{
    if (chord == nullptr)
        return {};

    // Failed operations keep their empty entry, so a result's position always tells which
    // operation it came from.
    return {neoRiemannianP (chord), neoRiemannianL (chord), neoRiemannianR (chord), neoRiemannianN (chord),
            neoRiemannianS (chord)};
}

} // namespace Quorel::Core::MusicTheory
