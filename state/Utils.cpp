/*
 * Builds lists of chords from a scale or a chord, partly here and partly by handing the arguments
 * on to the row builders and theory functions. The work done here is walking the modes of a
 * scale's family and picking related chords from the chord library. The mode rows and the mode
 * names both pass through inModeOrder, so one index means the same mode in either list. Related
 * chords are narrowed by successive filters, then sorted and copied. Nothing is remembered between
 * calls; the scale and chord libraries are shared objects that are only read.
 */
#include "state/Utils.h"

#include "state/rows/MediantRows.h"
#include "state/rows/ModulationPathways.h"
#include "state/rows/SubstitutionRows.h"
#include "state/rows/VoiceLeading.h"

#include "theory/core/ChordsData.h"
#include "theory/scales/NeoRiemannian.h"
#include "theory/scales/ScalesData.h"

#include <algorithm>
#include <array>
#include <set>

namespace Quorel::State
{
namespace
{

// These are compared exactly with the name of a chord type, so a spelling that differs from the
// library's matches nothing.
constexpr std::array<const char*, 14> commonChordTypes {"maj", "min",  "maj7",  "min7",  "sus2", "sus4",  "6",
                                                        "7",   "maj9", "maj11", "maj13", "min9", "min11", "min13"};
constexpr int relatedSizeMargin = 2;
constexpr int smallestRelatedBound = 3;
constexpr int largestRelatedBound = 7;
constexpr int relatedOctave = 2;

// Dereferences the chord, so nulls have to be gone by now; filterChords and chordLessByNotes both
// see to that before they call it.
int noteCount (const Utils::ChordPtr& chord) { return (int) chord->getNotes().size(); }

bool isCommonType (const Utils::ChordPtr& chord)
{
    // A chord of unknown type has a null type and counts as not common.
    const auto type = chord->getType();
    return type != nullptr
           && std::any_of (commonChordTypes.begin(), commonChordTypes.end(),
                           [&] (const char* name) { return type->name == name; });
}

constexpr int triadNoteCount = 3;

/** Calls visit (modeType, isOwnMode) for every mode of the scale's family in ascending degree. */
template <typename Visit>
void forEachMode (const Utils::ScalePtr& scale, Visit visit)
{
    // Without a scale or type nothing is visited and inModeOrder returns an empty list. The
    // callbacks may therefore dereference the scale without a check of their own.
    if (scale == nullptr || scale->getScaleType() == nullptr)
        return;

    // The scale's own mode is recognised by its name within the family, not by the identity of the
    // type object.
    const auto& ownType = scale->getScaleType();
    const auto modes = Core::MusicTheory::ScalesData::loadBuiltIn().getModesOfParentScale (ownType->getParentScale());
    for (const auto& [degree, modeType] : modes)
        if (modeType != nullptr)
            visit (modeType, modeType->getName() == ownType->getName());
}

/** Collects one item per mode with the own mode first, then those after it, then those before it. */
template <typename Item, typename MakeItem>
std::vector<Item> inModeOrder (const Utils::ScalePtr& scale, MakeItem makeItem)
{
    std::vector<Item> items;
    size_t next = 0;
    forEachMode (scale,
                 [&] (const auto& modeType, bool isOwnMode)
                 {
                     // With seven modes and the third as own mode, degrees 1 and 2 go in at
                     // positions 0 and 1. Degree 3 goes in at 0 and pushes them back, and degrees
                     // 4 to 7 follow it at 1 to 4, giving 3, 4, 5, 6, 7, 1, 2. If no name matches,
                     // the order stays ascending.
                     const auto position = isOwnMode ? 0 : next;
                     items.insert (items.begin() + (std::ptrdiff_t) position, makeItem (modeType));
                     next = position + 1;
                 });
    return items;
}

} // namespace

std::vector<Utils::ChordList> Utils::getModeChords (const ScalePtr& scale, int noteCount, int octave)
{
    const auto& scales = Core::MusicTheory::ScalesData::loadBuiltIn();
    return inModeOrder<ChordList> (
        scale,
        [&] (const auto& modeType)
        {
            // The lookup depends on the library naming its scales as root name, space, mode name.
            const auto mode = scales.getScaleByName (scale->getRootNote()->name + " " + modeType->getName());
            return mode == nullptr ? ChordList {} : mode->getDiatonicChords (noteCount, true, octave);
        });
}

Utils::ChordList Utils::getModeChordsAt (const ScalePtr& scale, int octave, int modeIndex)
{
    // Every row is built to pick one. Index 0 is the scale's own mode, not the first degree of the
    // family.
    const auto rows = getModeChords (scale, triadNoteCount, octave);
    if (modeIndex < 0 || modeIndex >= (int) rows.size())
        return {};
    return rows[(size_t) modeIndex];
}

std::vector<juce::String> Utils::getModalInterchangeScaleNames (const ScalePtr& scale)
{
    return inModeOrder<juce::String> (scale, [] (const auto& modeType)
                                      { return modeType->getName().replace (" scale", "").replace (" mode", ""); });
}

Utils::ChordList Utils::getRelatedChords (const ChordPtr& chord)
{
    // The chord itself must not be null; only its notes and its root are checked.
    const auto midiNotes = chord->getMidiNotes();
    const auto root = chord->getRoot();
    if (midiNotes.empty() || root == nullptr)
        return {};

    // Doubled notes fold together: 48, 52, 55 and 60 give the classes 0, 4 and 7, so three. Adding
    // 12 before the second modulo keeps a negative note in 0..11, as in -1 giving 11.
    std::set<int> pitchClasses;
    for (const auto note : midiNotes)
        pitchClasses.insert (((note % 12) + 12) % 12);
    const auto distinct = (int) pitchClasses.size();

    auto related = Core::MusicTheory::ChordsData::getInstance()->getChordsByRootNote (root);
    // The upper bound for 3 distinct classes is 5. For 1 it is 3, and for 6 the sum of 8 is cut to
    // 7.
    related =
        filterChordsByNoteCount (related, std::less_equal<int>(),
                                 std::clamp (distinct + relatedSizeMargin, smallestRelatedBound, largestRelatedBound));
    // The lower bound is not clamped, so a chord of eight or more distinct classes has a lower
    // bound above the upper one and ends with no related chords.
    related = filterChordsByNoteCount (related, std::greater_equal<int>(), distinct);
    related = filterChords (related, isCommonType);
    // Types are compared as handles, not by name. A chord without a type excludes nothing here,
    // since candidates without one were dropped by the step before.
    related = filterChords (related,
                            [&chord] (const ChordPtr& candidate) { return candidate->getType() != chord->getType(); });
    // The candidates are fetched for one root, so those of equal size tie in the comparison, and
    // only a stable sort keeps them in library order.
    std::stable_sort (related.begin(), related.end(), chordLessByNotes);

    // The library's chords are shared with every other reader, so the octave is set on copies.
    for (auto& candidate : related)
    {
        candidate = std::make_shared<Core::MusicTheory::Chord> (*candidate);
        candidate->setOctave (relatedOctave);
    }
    return related;
}

Utils::ChordList Utils::filterChords (const ChordList& chords, const std::function<bool (const ChordPtr&)>& accept)
{
    ChordList kept;
    // Nulls are dropped before the predicate is asked, which lets predicates dereference their
    // argument.
    std::copy_if (chords.begin(), chords.end(), std::back_inserter (kept),
                  [&] (const ChordPtr& chord) { return chord != nullptr && accept (chord); });
    return kept;
}

Utils::ChordList Utils::filterChordsByNoteCount (const ChordList& chords, const std::function<bool (int, int)>& accept,
                                                 int threshold)
{
    // The count comes first and the threshold second, so less_equal sets an upper bound and
    // greater_equal a lower one.
    return filterChords (chords, [&] (const ChordPtr& chord) { return accept (noteCount (chord), threshold); });
}

bool Utils::chordLessByNotes (const ChordPtr& a, const ChordPtr& b)
{
    // Testing a first makes two nulls equivalent, as a strict ordering for std::sort and its kin
    // requires.
    if (a == nullptr)
        return false;
    if (b == nullptr)
        return true;
    // Triads on pitch classes 0 and 2 come in that order, and both come before a four-note chord
    // on 0. Chords of equal size need a root here.
    if (noteCount (a) == noteCount (b))
        return a->getRoot()->pitchClass < b->getRoot()->pitchClass;
    return noteCount (a) < noteCount (b);
}

Utils::ChordList Utils::getCommonChords (const ScalePtr& origin, const ScalePtr& destination, int octave)
{
    // This and the similar functions below pass their arguments on unchanged and add no checks, so
    // the handling of null scales and odd ranges rests with the function called.
    return ModulationPathways::getCommonChords (origin, destination, octave);
}

std::vector<Utils::ChordList> Utils::getModulationPathways (const ScalePtr& origin, const ScalePtr& destination,
                                                            int octave)
{
    return ModulationPathways::build (origin, destination, octave);
}

Utils::ChordList Utils::getSecondaryDominants (const ScalePtr& scale, int octave)
{
    return SecondaryChordRows::getSecondaryDominants (scale, octave);
}

Utils::ChordList Utils::getSecondarySupertonics (const ScalePtr& scale, int noteCount, int octave)
{
    return SecondaryChordRows::getSecondarySupertonics (scale, noteCount, octave);
}

Utils::ChordList Utils::getDestinationScaleChords (const ScalePtr& origin, const ScalePtr& destination, int noteCount,
                                                   int octave)
{
    return SecondaryChordRows::getDestinationScaleChords (origin, destination, noteCount, octave);
}

Utils::ChordList Utils::moveChordsToScale (const ChordList& chords, const ScalePtr& source, const ScalePtr& destination)
{
    return SecondaryChordRows::moveChordsToScale (chords, source, destination);
}

Utils::ChordList Utils::getDegreeChords (const ScalePtr& scale, int degree, int octave)
{
    return SecondaryChordRows::getDegreeChords (scale, degree, octave);
}

NamedChordList Utils::getChordSetForScale (const Core::Data::DataLibrary& library, const ScalePtr& target, int key,
                                           int octave)
{
    return SecondaryChordRows::getChordSetForScale (library, target, key, octave);
}

Utils::ChordList Utils::getParallelChords (const ScalePtr& scale, int octave)
{
    return SubstitutionRows::getParallelChords (scale, octave);
}

Utils::ChordList Utils::getNegativeHarmonyChords (const ScalePtr& scale, int octave)
{
    return SubstitutionRows::getNegativeHarmonyChords (scale, octave);
}

Utils::ChordList Utils::getDominantSubstitutes (const ScalePtr& scale, int octave)
{
    return SubstitutionRows::getDominantSubstitutes (scale, octave);
}

Utils::ChordList Utils::getSubdominantSubstitutes (const ScalePtr& scale, int octave)
{
    return SubstitutionRows::getSubdominantSubstitutes (scale, octave);
}

Utils::ChordList Utils::getInvertedChords (const ScalePtr& scale, unsigned int kind, int octave)
{
    return SubstitutionRows::getInvertedChords (scale, kind, octave);
}

Utils::ChordPtr Utils::makeDropVoicing (const ChordPtr& chord, bool dropSecond, bool dropThird, bool dropFourth)
{
    return SubstitutionRows::makeDropVoicing (chord, dropSecond, dropThird, dropFourth);
}

Utils::ChordList Utils::getOpenVoicedChords (const ScalePtr& scale, int colourIndex, int octave)
{
    return SubstitutionRows::getOpenVoicedChords (scale, colourIndex, octave);
}

Utils::ChordList Utils::getMediants (const ChordPtr& chord, int octave)
{
    return MediantRows::getMediants (chord, octave);
}

Utils::ChordPtr Utils::makeChord (const std::shared_ptr<Core::MusicTheory::Note>& root,
                                  const Core::MusicTheory::ChordTypePtr& type, int octave, int inversion)
{
    return MediantRows::makeChord (root, type, octave, inversion);
}

Utils::ChordList Utils::getNeoRiemannianChords (const ChordPtr& chord, bool flag, int number)
{
    return Core::MusicTheory::getNeoRiemannianNeighbours (chord, flag, number);
}

Utils::ChordPtr Utils::reduceToTriad (const ChordPtr& chord) { return Core::MusicTheory::reduceToTriad (chord); }

std::vector<int> Utils::voiceLeadNotes (const std::vector<int>& reference, const std::vector<int>& target)
{
    return VoiceLeading::voiceLeadNotes (reference, target);
}

void Utils::voiceLeadChord (const ChordPtr& reference, const ChordPtr& chord)
{
    // The callee takes references, so both pointers have to be tested before they are
    // dereferenced.
    if (reference != nullptr && chord != nullptr)
        VoiceLeading::voiceLeadChord (*reference, *chord);
}

void Utils::setDetectionVoicing (const ChordPtr& chord, std::vector<int> midiNotes)
{
    // The notes arrive by value and are moved on, which spares a second copy; without a chord they
    // are simply discarded.
    if (chord != nullptr)
        VoiceLeading::setDetectionVoicing (*chord, std::move (midiNotes));
}

} // namespace Quorel::State
