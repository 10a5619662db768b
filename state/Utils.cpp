#include "state/Utils.h"

#include "theory/core/ChordsData.h"

#include <algorithm>
#include <array>
#include <set>

namespace Quorel::State
{
namespace
{

constexpr std::array<const char*, 14> commonChordTypes {"maj", "min",  "maj7",  "min7",  "sus2", "sus4",  "6",
                                                        "7",   "maj9", "maj11", "maj13", "min9", "min11", "min13"};
constexpr int relatedSizeMargin = 2;
constexpr int smallestRelatedBound = 3;
constexpr int largestRelatedBound = 7;
constexpr int relatedOctave = 2;

int noteCount (const Utils::ChordPtr& chord) { return (int) chord->getNotes().size(); }

bool isCommonType (const Utils::ChordPtr& chord)
{
    const auto type = chord->getType();
    return type != nullptr
           && std::any_of (commonChordTypes.begin(), commonChordTypes.end(),
                           [&] (const char* name) { return type->name == name; });
}

} // namespace

Utils::ChordList Utils::getRelatedChords (const ChordPtr& chord)
{
    const auto midiNotes = chord->getMidiNotes();
    const auto root = chord->getRoot();
    if (midiNotes.empty() || root == nullptr)
        return {};

    std::set<int> pitchClasses;
    for (const auto note : midiNotes)
        pitchClasses.insert (((note % 12) + 12) % 12);
    const auto distinct = (int) pitchClasses.size();

    auto related = Core::MusicTheory::ChordsData::getInstance()->getChordsByRootNote (root);
    related =
        filterChordsByNoteCount (related, std::less_equal<int>(),
                                 std::clamp (distinct + relatedSizeMargin, smallestRelatedBound, largestRelatedBound));
    related = filterChordsByNoteCount (related, std::greater_equal<int>(), distinct);
    related = filterChords (related, isCommonType);
    related = filterChords (related,
                            [&chord] (const ChordPtr& candidate) { return candidate->getType() != chord->getType(); });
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
    std::copy_if (chords.begin(), chords.end(), std::back_inserter (kept),
                  [&] (const ChordPtr& chord) { return chord != nullptr && accept (chord); });
    return kept;
}

Utils::ChordList Utils::filterChordsByNoteCount (const ChordList& chords, const std::function<bool (int, int)>& accept,
                                                 int threshold)
{
    return filterChords (chords, [&] (const ChordPtr& chord) { return accept (noteCount (chord), threshold); });
}

bool Utils::chordLessByNotes (const ChordPtr& a, const ChordPtr& b)
{
    if (a == nullptr)
        return false;
    if (b == nullptr)
        return true;
    if (noteCount (a) == noteCount (b))
        return a->getRoot()->pitchClass < b->getRoot()->pitchClass;
    return noteCount (a) < noteCount (b);
}

} // namespace Quorel::State
