#include "state/rows/ModulationPathways.h"

#include "theory/core/ChordsData.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <numeric>

namespace Quorel::State
{
namespace
{

using ChordPtr = ModulationPathways::ChordPtr;
using ChordList = ModulationPathways::Pathway;

/** A chord of a pathway: a triad of the origin (o) or destination (d) by degree, or a built chord. */
enum class Step
{
    o1,
    o2,
    o3,
    o4,
    o5,
    o6,
    o7,
    d1,
    d2,
    d3,
    d4,
    d5,
    d6,
    d7,
    majorOnOrigin2,      // "maj" on the root of the origin's second triad
    majorOnOrigin4,      // "maj" on the root of the origin's fourth triad
    majorOnDestination2, // "maj" on the root of the destination's second triad
    minor7OnDestination4,
    dominant7OnDestination5,
    minor7OnDestination5,
    numBuilt
};

using Steps = std::array<Step, 4>;

constexpr int numBuiltChords = (int) Step::numBuilt - (int) Step::majorOnOrigin2;

struct Cell
{
    bool majorOrigin;
    bool majorDestination;
    int keyDistance;
    std::vector<Steps> pathways;
};

using enum Step;

const std::vector<Steps> relativeMajorPathways {{d4, d3, d4, d5}, {d6, d1, d2, d5}};
const std::vector<Steps> relativeMinorPathways {{d1, d4, d2, d5}, {d1, d6, d4, d5}, {d1, d2, d4, d7},
                                                {d1, d4, d6, d7}, {d1, d4, d5, d4}, {d1, d6, d7, d4}};

// Without a pivot chord: by origin type, destination type and key distance.
const std::vector<Cell> distantKeyCells {
    {true, true, 3, {{o3, d1, d4, dominant7OnDestination5}, {o3, d1, majorOnDestination2, dominant7OnDestination5}}},
    {true, true, 4, {{o4, o1, d4, d5}, {o1, d1, d4, d5}}},
    {true, true, 5, {{o6, majorOnOrigin2, d4, d5}}},
    {true, true, 6, {{majorOnOrigin2, d4, d2, dominant7OnDestination5}}},
    {true, false, 3, {{o6, d6, d7, d5}, {d6, d3, d4, minor7OnDestination5}}},
    {true, false, 4, {{o6, d6, d7, d5}, {o6, d3, d6, d7}}},
    {true, false, 5, {{majorOnOrigin2, d6, d4, d7}, {majorOnOrigin2, d6, minor7OnDestination4, minor7OnDestination5}}},
    {true, false, 6, {{majorOnOrigin2, d6, d3, d7}}},
    {false, true, 3, {{o6, o3, d4, d5}, {o6, o4, d4, d5}, {o6, d4, majorOnDestination2, d5}}},
    {false, true, 4, {{o4, d1, d4, d5}}},
    {false, true, 5, {{o4, o5, d4, d5}}},
    {false, true, 6, {{majorOnOrigin4, d4, d2, d5}}},
    {false, false, 3, {{o4, d3, d4, d5}}},
    {false, false, 4, {{majorOnOrigin4, d3, d6, d7}}},
    {false, false, 5, {{o4, d6, d4, d7}}},
    {false, false, 6, {{o5, d6, d3, d7}}},
};

constexpr const char* majorTypeName = "Major scale";
constexpr const char* minorTypeName = "Minor scale";

ChordPtr triadAt (const ChordList& triads, int degree)
{
    return degree >= 0 && degree < (int) triads.size() ? triads[(size_t) degree] : nullptr;
}

/** The triad on one degree, an octave up when its root lies below the scale's root; empty when the scale
    lacks the degree or the library cannot name the triad.
*/
ChordPtr triadOnDegree (const Core::MusicTheory::Scale& scale, int degree, int octave)
{
    const auto note = scale.getNote (degree);
    if (note == nullptr)
        return {};
    return scale.buildChordOnNote (note, 3, note->pitchClass < scale.getRootNote()->pitchClass ? octave + 1 : octave);
}

/** One entry per degree, empty where the triad cannot be named. */
ChordList triadsByDegree (const Core::MusicTheory::Scale& scale, int octave)
{
    ChordList triads;
    for (int degree = 0; degree < scale.getNumNotes(); ++degree)
        triads.push_back (triadOnDegree (scale, degree, octave));
    return triads;
}

/** The chord of a type on the root of a triad, at the triad's octave; empty when either is missing. */
ChordPtr chordOnRootOf (const ChordPtr& triad, const char* typeName)
{
    if (triad == nullptr || triad->getRoot() == nullptr)
        return {};
    auto chord =
        Core::MusicTheory::ChordsData::getInstance()->getChordBySymbol (triad->getRoot()->name + " " + typeName);
    if (chord != nullptr)
        chord->setOctave (triad->getOctave());
    return chord;
}

/** The chords of the steps that exist, in order. */
ChordList chordsOf (const Steps& steps, const ChordList& origin, const ChordList& destination,
                    const std::array<ChordPtr, numBuiltChords>& built)
{
    ChordList chords;
    for (const auto step : steps)
    {
        const auto index = (int) step;
        ChordPtr chord;
        if (step <= o7)
            chord = triadAt (origin, index - (int) o1);
        else if (step <= d7)
            chord = triadAt (destination, index - (int) d1);
        else
            chord = built[(size_t) (index - (int) majorOnOrigin2)];
        if (chord != nullptr)
            chords.push_back (chord);
    }
    return chords;
}

void addPathways (std::vector<ChordList>& pathways, const std::vector<Steps>& table, const ChordList& origin,
                  const ChordList& destination, const std::array<ChordPtr, numBuiltChords>& built)
{
    for (const auto& steps : table)
        if (auto chords = chordsOf (steps, origin, destination, built); !chords.empty())
            pathways.push_back (std::move (chords));
}

/** Distance on the circle of fifths, three more for scales of different types, folded into 0..6. */
int keyDistance (const Core::MusicTheory::Scale& origin, const Core::MusicTheory::Scale& destination)
{
    const int c = (std::abs (destination.getRootNote()->pitchClass - origin.getRootNote()->pitchClass) * 7) % 12;
    int distance = c <= 6 ? c : 12 - c;
    if (origin.getScaleType() != destination.getScaleType())
        distance += 3;
    return distance <= 6 ? distance : 12 - distance;
}

bool hasRootAndType (const ModulationPathways::ScalePtr& scale)
{
    return scale != nullptr && scale->getRootNote() != nullptr && scale->getScaleType() != nullptr;
}

} // namespace

ModulationPathways::Pathway ModulationPathways::getCommonChords (const ScalePtr& origin, const ScalePtr& destination,
                                                                 int octave)
{
    if (origin == nullptr || destination == nullptr || origin->getRootNote() == nullptr)
        return {};
    return inScale (origin->getTriads (octave), *destination);
}

ModulationPathways::Pathway ModulationPathways::inScale (const Pathway& chords,
                                                         const Core::MusicTheory::Scale& destination)
{
    Pathway inside;
    for (const auto& chord : chords)
        if (chord != nullptr && destination.containsChord (*chord))
            inside.push_back (chord);
    return inside;
}

std::vector<ModulationPathways::Pathway> ModulationPathways::build (const ScalePtr& origin, const ScalePtr& destination,
                                                                    int octave)
{
    if (!hasRootAndType (origin) || !hasRootAndType (destination))
        return {};

    // The pivots are the origin's own triads; pathways share their chords, and one may repeat a step.
    const auto originTriads = triadsByDegree (*origin, octave);
    const auto common = inScale (originTriads, *destination);

    const auto& originType = origin->getScaleType()->getName();
    const auto& destinationType = destination->getScaleType()->getName();
    const auto isMajorOrMinor = [] (const juce::String& name)
    { return name == majorTypeName || name == minorTypeName; };

    // Most pairs of scales have no pathway; the destination's triads are only built for those that may.
    const bool relative = common.size() == 7 && isMajorOrMinor (destinationType);
    const bool pivots = common.size() >= 2 && common.size() <= 4;
    const bool distant = common.empty() && isMajorOrMinor (originType) && isMajorOrMinor (destinationType);
    if (!relative && !pivots && !distant)
        return {};

    const int rootStep = destination->getRootNote()->pitchClass - origin->getRootNote()->pitchClass;
    const int destinationOctave = rootStep <= -6 ? octave + 1 : (rootStep > 6 ? octave - 1 : octave);

    std::vector<Pathway> pathways;
    if (pivots)
    {
        // Every ordering of the pivots, each played backwards into the destination's subdominant when a pivot
        // already is its dominant, else into the dominant.
        const bool pivotOnDominant = std::any_of (
            common.begin(), common.end(),
            [&] (const ChordPtr& chord) { return destination->getRomanNumeral (chord->getRoot()->pitchClass) == "V"; });
        const auto last = triadOnDegree (*destination, pivotOnDominant ? 3 : 4, destinationOctave);

        // The orderings follow the pivots' degree order, so that every rebuild numbers its pages alike.
        std::vector<size_t> order (common.size());
        std::iota (order.begin(), order.end(), size_t {0});
        do
        {
            Pathway pathway;
            for (auto index = order.rbegin(); index != order.rend(); ++index)
                pathway.push_back (common[*index]);
            if (last != nullptr)
                pathway.push_back (last);
            pathways.push_back (std::move (pathway));
        } while (std::next_permutation (order.begin(), order.end()));
        return pathways;
    }

    const auto destinationTriads = triadsByDegree (*destination, destinationOctave);
    if (relative)
    {
        addPathways (pathways, destinationType == majorTypeName ? relativeMajorPathways : relativeMinorPathways,
                     originTriads, destinationTriads, {});
    }
    else
    {
        const std::array<ChordPtr, numBuiltChords> built {chordOnRootOf (triadAt (originTriads, 1), "maj"),
                                                          chordOnRootOf (triadAt (originTriads, 3), "maj"),
                                                          chordOnRootOf (triadAt (destinationTriads, 1), "maj"),
                                                          chordOnRootOf (triadAt (destinationTriads, 3), "min7"),
                                                          chordOnRootOf (triadAt (destinationTriads, 4), "7"),
                                                          chordOnRootOf (triadAt (destinationTriads, 4), "min7")};

        const int distance = keyDistance (*origin, *destination);
        for (const auto& cell : distantKeyCells)
            if (cell.majorOrigin == (originType == majorTypeName)
                && cell.majorDestination == (destinationType == majorTypeName) && cell.keyDistance == distance)
                addPathways (pathways, cell.pathways, originTriads, destinationTriads, built);
    }
    return pathways;
}

} // namespace Quorel::State
