/*
 * Walks a fixed table of root steps and qualities and turns each entry into a root-position triad
 * through makeChord, whose null result drops that entry.
 */
#include "state/rows/MediantRows.h"

#include "theory/core/ChordTypeData.h"
#include "theory/core/NotesData.h"

#include <array>

namespace Quorel::State
{
namespace
{
struct MediantStep
{
    int semitones;
    bool major;
};

// Thirds below are stored as upward steps, 8 for four down and 9 for three down, so the sum is
// never negative before the modulo. Table order is result order.
constexpr std::array<MediantStep, 8> mediantSteps {
    {{8, false}, {8, true}, {9, false}, {9, true}, {3, false}, {3, true}, {4, false}, {4, true}}};
} // namespace

MediantRows::ChordList MediantRows::getMediants (const ChordPtr& chord, int octave)
{
    if (chord == nullptr || chord->getRoot() == nullptr || chord->getRoot()->pitchClass < 0)
        return {};

    const auto& types = Core::MusicTheory::ChordTypeData::loadBuiltIn();
    const auto& notes = Core::MusicTheory::NotesData::loadBuiltIn();
    const auto major = types.getChordTypeByName ("maj");
    const auto minor = types.getChordTypeByName ("min");
    const int root = chord->getRoot()->pitchClass;

    ChordList mediants;
    for (const auto& step : mediantSteps)
    {
        // With root 9, a step of 8 gives 17 % 12 = 5, which is below 9, so that triad goes to
        // octave + 1; with root 0 it gives 8 and stays at octave.
        const int pitchClass = (root + step.semitones) % 12;
        if (auto mediant = makeChord (notes.getNoteByPitchClass (pitchClass), step.major ? major : minor,
                                      pitchClass < root ? octave + 1 : octave, 0))
            mediants.push_back (std::move (mediant));
    }
    return mediants;
}

MediantRows::ChordPtr MediantRows::makeChord (const std::shared_ptr<Core::MusicTheory::Note>& root,
                                              const Core::MusicTheory::ChordTypePtr& type, int octave, int inversion)
{
    if (root == nullptr || type == nullptr)
        return {};
    return std::make_shared<Core::MusicTheory::Chord> (root, type, octave, inversion);
}

} // namespace Quorel::State
