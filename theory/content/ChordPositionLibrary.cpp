/*
 * Builds a lookup from root note and chord type to guitar fingerings out of a JSON table. Each
 * shape in the table is parsed once, then copied and shifted up the neck for each of twelve roots,
 * and copies that do not fit are dropped. Reading checks structure and array sizes, placing works
 * out the shift and the start fret, and a final validation checks the values. The constructor must
 * have resolved the open strings' pitch classes before any shape can be placed, since these tell
 * which root a shape is written for.
 */
#include "theory/content/ChordPositionLibrary.h"

#include "theory/content/EmbeddedTable.h"
#include "theory/core/NotesData.h"
#include "theory/core/TableUuid.h"

#include <algorithm>

namespace Quorel::Core::Data
{
const std::array<const char*, 12> ChordPositionLibrary::rootUuids {
    "ad72b5cb-571e-401b-a882-a686c8bdaec6", "d7e9a48f-e82d-4e19-93a4-5123578431ca",
    "cea7d06c-355e-4089-8945-b2b5091824f8", "43540aa4-26e7-4d4d-81e6-43405d2e4b28",
    "e9e30a0e-2d8b-43f0-8801-f8ac9e202093", "2a1ee224-8319-4723-8f15-4e83eb21f3c4",
    "992a4689-fcbe-4823-bc03-b011f4734aa9", "2e88c13b-77fd-4677-a5aa-ab3b891467ed",
    "44ecbf63-c6de-405c-8386-b33b8eb6a115", "86cbd097-5128-43eb-b077-6bb6bcc9c99d",
    "3fc5a065-7e11-4800-ae45-124b141bccac", "dfd64d32-7927-44aa-8da1-f2a3858a3a1d",
};

namespace
{
namespace Keys
{
const juce::Identifier suffixUuid {"suffix_uuid"}, positions {"positions"}, frets {"frets"}, fingers {"fingers"},
    openFingers {"openFingers"}, barres {"barres"}, tonicString {"tonicString"}, transposable {"transposable"},
    positionUuid {"position_uuid"};
} // namespace Keys

// Returns false for anything but an array of integers. The target may then be partly filled, so
// callers have to discard it.
bool readIntArray (const juce::var& value, std::vector<int>& target)
{
    const auto* array = value.getArray();

    if (array == nullptr)
        return false;

    target.clear();
    target.reserve ((size_t) array->size());

    // Only JSON integers: a decimal such as 2.0 parses as a double and marks a damaged row.
    for (const auto& element : *array)
    {
        if (!element.isInt() && !element.isInt64())
            return false;
        target.push_back ((int) element);
    }

    return true;
}

bool allWithin (const std::vector<int>& values, int low, int high)
{
    return std::all_of (values.begin(), values.end(), [=] (int v) { return v >= low && v <= high; });
}
} // namespace

void ChordPositionData::transpose (int semitones)
{
    // -1 marks a string that is not played and has to survive the shift. An open string is fret 0
    // and moves like the others: shifted by 3 it is stopped at fret 3.
    for (auto& fret : frets)
        if (fret != -1)
            fret += semitones;

    for (auto& barre : barres)
        if (barre != -1)
            barre += semitones;
}

bool ChordPositionData::isValidFor (const InstrumentData& instrument) const
{
    const auto size = frets.size();

    // Equal sizes come first because the loop below indexes all four arrays with one counter.
    if (fingers.size() != size || openFingers.size() != size || barres.size() != size)
        return false;

    if (!allWithin (frets, -1, 24) || !allWithin (fingers, -1, 4) || !allWithin (openFingers, -1, 4)
        || !allWithin (barres, -1, 24))
        return false;

    // A string that is not played may carry no finger and no barre. The reverse is allowed: an
    // open string has fret 0 and may have finger -1.
    for (size_t i = 0; i < size; ++i)
        if (frets[i] == -1 && (fingers[i] != -1 || openFingers[i] != -1 || barres[i] != -1))
            return false;

    if (uuid.isNull() || tonicString < 1 || (int) size != instrument.numStrings || tonicString > instrument.numStrings)
        return false;

    return std::all_of (frets.begin(), frets.end(),
                        [&] (int fret) { return fret - startFret <= instrument.fretsPerDiagram; });
}

ChordPositionLibrary::ChordPositionLibrary() : instrument (std::make_shared<const InstrumentData>())
{
    // The note names of the open strings, octave digits removed ("E2" is "E").
    auto& notes = MusicTheory::NotesData::loadBuiltIn();
    for (const auto& name : instrument->openStrings)
    {
        const auto note = notes.getNoteByName (name.removeCharacters ("0123456789"));
        // An unknown note still gets an entry of -1, so that string number n stays at index n - 1.
        openStringPitchClasses.push_back (note != nullptr ? note->pitchClass : -1);
    }
}

void ChordPositionLibrary::loadFromStream (std::unique_ptr<juce::InputStream> stream)
{
    // Cleared before the stream is looked at, so a missing or unreadable table leaves no positions
    // of an earlier one behind.
    positions.clear();

    if (stream == nullptr)
        return;

    const auto table = juce::JSON::parse (readJsonText (*stream));

    if (const auto* entries = table.getArray())
        for (const auto& entry : *entries)
            if (entry.isObject())
                addChordTypeEntry (entry);
}

// The list is a copy but its elements are shared with the library, so changing a position through
// the result changes it for later callers too.
std::vector<ChordPositionPtr> ChordPositionLibrary::getPositions (const juce::Uuid& rootNoteUuid,
                                                                  const juce::Uuid& chordTypeUuid) const
{
    const auto root = positions.find (rootNoteUuid);

    if (root == positions.end())
        return {};

    const auto type = root->second.find (chordTypeUuid);
    return type != root->second.end() ? type->second : std::vector<ChordPositionPtr>();
}

void ChordPositionLibrary::addChordTypeEntry (const juce::var& entry)
{
    const auto suffix = entry.getProperty (Keys::suffixUuid, {});

    if (!suffix.isString())
        return;

    const auto typeUuid = MusicTheory::parseTableUuid (suffix.toString());

    if (typeUuid.isNull())
        return;

    const auto* shapes = entry.getProperty (Keys::positions, {}).getArray();

    // Each shape is read once; every root then gets its own copy, moved into place.
    std::vector<ChordPositionPtr> parsedShapes;
    // Damaged shapes leave a null in the list, which the placing loop below skips, so one bad row
    // does not cost the chord type its other shapes.
    if (shapes != nullptr)
        for (const auto& shape : *shapes)
            parsedShapes.push_back (shape.isObject() ? readShape (shape) : ChordPositionPtr());

    // The root identities are parsed on the first call and reused for all later entries.
    static const auto parsedRoots = []
    {
        std::array<juce::Uuid, 12> roots;
        for (size_t i = 0; i < roots.size(); ++i)
            roots[i] = MusicTheory::parseTableUuid (rootUuids[i]);
        return roots;
    }();

    for (const auto& rootUuid : parsedRoots)
    {

        if (rootUuid.isNull())
            break;

        auto& byType = positions[rootUuid];

        // An entry fills the roots together, so a type found on the first root has been handled on
        // the others as well, and the loop can stop.
        if (byType.find (typeUuid) != byType.end())
            break;

        // Leaves before the type is recorded, so a later entry of the same type can still supply
        // its shapes. An empty array, by contrast, does claim the type.
        if (shapes == nullptr)
            break;

        const auto wantedPitchClass = pitchClassOf (rootUuid);
        auto& list = byType[typeUuid];
        list.reserve (parsedShapes.size());

        for (const auto& shape : parsedShapes)
            if (shape != nullptr)
                if (auto position = placeOnRoot (*shape, wantedPitchClass))
                    list.push_back (std::move (position));

        // Stable, so shapes with the same start fret and tonic string stay in table order.
        std::stable_sort (list.begin(), list.end(),
                          [] (const ChordPositionPtr& a, const ChordPositionPtr& b)
                          {
                              if (a->startFret != b->startFret)
                                  return a->startFret < b->startFret;
                              return a->tonicString < b->tonicString;
                          });
    }
}

int ChordPositionLibrary::pitchClassOf (const juce::Uuid& noteUuid)
{
    const auto note = MusicTheory::NotesData::loadBuiltIn().getNoteByUuid (noteUuid);
    return note != nullptr ? note->pitchClass : -1;
}

// Takes a string number counted from 1. A result of -1 means either that there is no such string
// or that its note name was not found.
int ChordPositionLibrary::getOpenStringPitchClass (int stringNumber) const
{
    return stringNumber >= 1 && stringNumber <= (int) openStringPitchClasses.size()
               ? openStringPitchClasses[(size_t) stringNumber - 1]
               : -1;
}

ChordPositionPtr ChordPositionLibrary::parsePosition (const juce::var& shape, const juce::Uuid& rootUuid) const
{
    const auto parsed = readShape (shape);
    return parsed != nullptr ? placeOnRoot (*parsed, pitchClassOf (rootUuid)) : ChordPositionPtr();
}

// Checks the types and sizes of a row but not the range of its frets and fingers, which isValidFor
// does after placing. The start fret keeps its default here, as it depends on the root.
ChordPositionPtr ChordPositionLibrary::readShape (const juce::var& shape) const
{
    auto position = std::make_shared<ChordPositionData>();

    if (!readIntArray (shape.getProperty (Keys::frets, {}), position->frets)
        || !readIntArray (shape.getProperty (Keys::fingers, {}), position->fingers)
        || !readIntArray (shape.getProperty (Keys::openFingers, {}), position->openFingers)
        || !readIntArray (shape.getProperty (Keys::barres, {}), position->barres))
        return {};

    const auto tonic = shape.getProperty (Keys::tonicString, {});
    const auto transposable = shape.getProperty (Keys::transposable, {});
    const auto uuidText = shape.getProperty (Keys::positionUuid, {});

    if (!(tonic.isInt() || tonic.isInt64()) || !transposable.isBool() || !uuidText.isString())
        return {};

    position->tonicString = (int) tonic;
    position->transposable = (bool) transposable;
    position->uuid = MusicTheory::parseTableUuid (uuidText.toString());

    // Checked before any array is indexed by string number.
    const auto numStrings = (size_t) instrument->numStrings;

    if (position->uuid.isNull() || position->frets.size() != numStrings || position->fingers.size() != numStrings
        || position->openFingers.size() != numStrings || position->barres.size() != numStrings
        || position->tonicString < 1 || position->tonicString > instrument->numStrings)
        return {};

    return position;
}

// Suppose the open tonic string has pitch class 4 and the shape stops it at fret 1: the shape
// sounds 5. For a wanted 2 the difference is -3, so it moves up by 9. A highest fret of 2 becomes
// 11 and is kept, while 3 would become 12 and this root gets no position from the shape.
ChordPositionPtr ChordPositionLibrary::placeOnRoot (const ChordPositionData& shape, int wantedPitchClass) const
{
    // The note the shape plays on its tonic string is the root it is written for.
    const auto openPitchClass = getOpenStringPitchClass (shape.tonicString);

    if (openPitchClass < 0 || wantedPitchClass < 0)
        return {};

    // Works on a copy, because the same parsed shape is placed on the other roots afterwards and
    // must not keep this shift.
    auto position = std::make_shared<ChordPositionData> (shape);
    const auto tonicFret = position->frets[(size_t) position->tonicString - 1];

    // The tonic string is not played, so there is no note to tell the shape's root by.
    if (tonicFret < 0)
        return {};

    const auto shapePitchClass = (tonicFret + openPitchClass) % 12;

    if (shapePitchClass != wantedPitchClass)
    {
        // A fixed shape is good just for the root it already sits on.
        if (!position->transposable)
            return {};

        auto shift = wantedPitchClass - shapePitchClass;
        // Shapes move up only, by 1 to 11 frets, so no played fret can fall below the open string.
        if (shift < 0)
            shift += 12;
        position->transpose (shift);
    }

    // readShape has made sure there is one fret per string, so the range is not empty and the
    // iterator can be read.
    const auto highest = *std::max_element (position->frets.begin(), position->frets.end());

    if (highest > 11)
        return {};

    // With four frets per diagram, a highest fret of 4 still fits a diagram from fret 1. A highest
    // fret of 5 starts it at 2, and 11 starts it at 8, which puts the highest fret in the last
    // row.
    position->startFret = highest > instrument->fretsPerDiagram ? highest - instrument->fretsPerDiagram + 1 : 1;

    return position->isValidFor (*instrument) ? position : ChordPositionPtr();
}

} // namespace Quorel::Core::Data
