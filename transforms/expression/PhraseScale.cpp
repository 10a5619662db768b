/*
 * Chooses a scale for a chord in steps and moves pitches between scales. With a known root and
 * chord type, a linear phrase takes the best mode of four families, while other phrases try a
 * fixed table of chord types and fall back on ranking scales against the pitches. Without a root
 * or type, scales are ranked on a root taken from the pitches. A search may end with an empty
 * pointer, which mapPitchesToScale answers with an empty list.
 */
#include "transforms/expression/PhraseScale.h"

#include "theory/core/ChordsData.h"
#include "theory/core/NotesData.h"
#include "theory/scales/ScaleAnalyser.h"
#include "theory/scales/ScalesData.h"

#include <algorithm>
#include <array>

namespace Quorel::Core::Sequencer::Expression::PhraseScale
{
namespace
{
constexpr int modesPerFamily = 7;

// One scale type and the chord type names it serves. The names are compared as exact text, so they
// must be spelled as the chord types spell them.
struct TypeRow
{
    std::vector<const char*> chordTypes;
    const char* scaleType;
};

const std::array<TypeRow, 4>& scaleTypesByChordType()
{
    static const std::array<TypeRow, 4> rows {{
        {{"maj", "maj7", "maj9", "maj11", "maj13"}, "Major scale"},
        {{"min", "min7", "min9", "min11", "min13", "min11 b13"}, "Minor scale"},
        {{"dim", "min7(b5)", "min7(b5) b9", "min11(b5 b9)", "min11(b5 b9) b13"}, "Locrian mode"},
        {{"aug", "maj7(#5)", "maj7(#5) #9", "maj7(#5) #9 #11", "maj13(#5 #9 #11)"}, "Lydian Augmented #2 scale"},
    }};
    return rows;
}

// The second remainder folds negative pitches into range: -1 leaves -1, becomes 11 and stays 11,
// while 14 gives 2, then 14, then 2.
int pitchClassOf (int pitch) { return ((pitch % 12) + 12) % 12; }

/** The best ranked scale with exactly seven notes on the reference pitch class. */
ScalePtr analyseScale (const std::vector<int>& pitches, int rootPitchClass)
{
    const auto& notesTable = MusicTheory::NotesData::loadBuiltIn();
    std::vector<std::shared_ptr<MusicTheory::Note>> notes;

    for (const auto pitch : pitches)
        if (auto note = notesTable.getNoteByPitchClass (pitchClassOf (pitch)))
            notes.push_back (note);

    MusicTheory::ScaleAnalyser analyser;
    analyser.setNotes (notes);
    analyser.analyseAllScales();

    // The first match ends the search, so a higher ranked scale on another root or with another
    // number of notes is passed over.
    if (const auto results = analyser.getResults())
        for (const auto& result : *results)
            if (const auto& scale = result.getScale(); scale != nullptr && scale->getRootNote() != nullptr
                                                       && scale->getRootNote()->pitchClass == rootPitchClass
                                                       && scale->hasSevenNotes())
                return scale;

    return {};
}

/** Of the modes of four families on the root, those that hold most chord pitches and, among them,
    lie closest to the chord's scale; preferably of that scale's own family.
*/
ScalePtr searchModes (const std::vector<int>& pitches, const MusicTheory::Note& root, ScalePtr chordScale)
{
    const auto& library = MusicTheory::ScalesData::loadBuiltIn();

    // The closeness test below needs a scale to measure against, so C major stands in when the
    // chord has none.
    if (chordScale == nullptr)
        chordScale = library.getScaleByName ("C Major scale");

    if (chordScale == nullptr)
        return {};

    std::vector<ScalePtr> candidates;

    for (const auto* family :
         {" Major scale", " Harmonic Minor scale", " Melodic Minor scale (asc)", " Harmonic Major scale"})
    {
        // A family or mode missing from the library is left out, with the modes after it.
        auto scale = library.getScaleByName (root.name + family);

        for (int mode = 0; mode < modesPerFamily && scale != nullptr; ++mode)
        {
            candidates.push_back (scale);
            scale = scale->getNextMode();
        }
    }

    std::vector<ScalePtr> fullest;
    auto bestCount = -1;

    // A higher count discards what was gathered and an equal one joins it: counts of 3, 4, 4 leave
    // the last two. Starting from -1 lets even a candidate without a chord pitch enter, so the
    // list is empty only when there were no candidates.
    for (const auto& candidate : candidates)
    {
        const auto count = candidate->countNotesInScale (pitches);

        if (count > bestCount)
        {
            bestCount = count;
            fullest.clear();
        }

        if (count == bestCount)
            fullest.push_back (candidate);
    }

    std::vector<ScalePtr> closest;
    auto fewestOutside = 8;

    for (const auto& candidate : fullest)
    {
        // Lower is closer: shared counts of 8 and 7 score 0 and 1. A candidate that shares nothing
        // scores 8, which equals the starting value, so it is still kept.
        const auto outside = 8 - chordScale->countNotesInScale (candidate->getScaleMidiNotes (3));

        if (outside < fewestOutside)
        {
            fewestOutside = outside;
            closest.clear();
        }

        if (outside == fewestOutside)
            closest.push_back (candidate);
    }

    if (closest.empty())
        return {};

    // Without a family match the earliest candidate wins, which follows the order of the family
    // list above and then that of the modes. The loop runs on after a match, so among several
    // later ones the last is taken.
    auto pick = closest.front();
    const auto& family = chordScale->getScaleType()->getParentScale();

    for (size_t i = 1; i < closest.size(); ++i)
        if (closest[i]->getScaleType()->getParentScale() == family)
            pick = closest[i];

    return pick;
}
} // namespace

ScalePtr findPhraseScale (const std::vector<int>& pitches, const std::shared_ptr<MusicTheory::Note>& root,
                          const MusicTheory::ChordTypePtr& chordType, const ScalePtr& chordScale, int playMode,
                          bool linear)
{
    if (playMode == 1)
        return chordScale;

    if (playMode != 0 || pitches.empty())
        return {};

    if (root != nullptr && chordType != nullptr)
    {
        // This result is final: when it is empty, neither the table nor the analyser is tried for
        // a linear phrase.
        if (linear)
            return searchModes (pitches, *root, chordScale);

        for (const auto& row : scaleTypesByChordType())
        {
            if (std::find (row.chordTypes.begin(), row.chordTypes.end(), chordType->name) == row.chordTypes.end())
                continue;

            // Root D with chord type "min7" asks the library for "D Minor scale".
            if (auto scale = MusicTheory::ScalesData::loadBuiltIn().getScaleByName (root->name + " " + row.scaleType))
                return scale;

            // No chord type stands in two rows, so a scale the library lacks is left to the
            // analyser instead of the remaining rows.
            break;
        }

        return analyseScale (pitches, root->pitchClass);
    }

    auto rootPitchClass = pitchClassOf (pitches.front());

    // The first pitch is only a provisional root. For a linear phrase the recognised chord's root
    // replaces it, so an inversion such as 64, 67, 72 can be ranked on class 0 instead of 4.
    if (linear)
        if (const auto chord = MusicTheory::ChordsData::getInstance()->getChordForMidiNotes (pitches);
            chord != nullptr && chord->getRoot() != nullptr)
            rootPitchClass = chord->getRoot()->pitchClass;

    return analyseScale (pitches, rootPitchClass);
}

std::vector<int> mapPitchesToScale (const std::vector<int>& pitches, const ScalePtr& source, const ScalePtr& target,
                                    bool nearestRoot)
{
    // A scale without a root note is treated like a missing one, since the move between scales is
    // made relative to their roots.
    if (source == nullptr || target == nullptr || source->getRootNote() == nullptr || target->getRootNote() == nullptr)
        return {};

    return MusicTheory::ScalesData::loadBuiltIn().transposeNotesToScale (pitches, *source, *target, nearestRoot);
}

std::vector<int> distinctPitchClasses (const std::vector<int>& pitches)
{
    std::vector<int> classes;

    // Pitches 64, 67, 60, 76 give 4, 7, 0. Unlike pitchClassOf, the remainder is not folded here,
    // so pitches are expected to be 0 or above.
    for (const auto pitch : pitches)
        if (const auto pitchClass = pitch % 12; std::find (classes.begin(), classes.end(), pitchClass) == classes.end())
            classes.push_back (pitchClass);

    return classes;
}

} // namespace Quorel::Core::Sequencer::Expression::PhraseScale
