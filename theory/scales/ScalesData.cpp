/*
 * Builds the scale library from a JSON table and answers lookups, searches and note conversions on
 * it. Loading parses each row into a shared type, files it under name, family, mode and uuid, then
 * pairs the types with the notes of the note table and indexes the resulting scales by id and
 * name. Lookups take no lock, which works because the loaded flag is published after the last
 * write. The voicing helpers are static and work from the note table or a given scale instead of
 * the library's maps.
 */
#include "theory/scales/ScalesData.h"

#include "QuorelData.h"
#include "theory/core/MusicTheoryConstants.h"
#include "theory/core/NotesData.h"
#include "theory/core/TableUuid.h"

#include <algorithm>
#include <stdexcept>

namespace Quorel::Core::MusicTheory
{
JUCE_IMPLEMENT_SINGLETON (ScalesData)

namespace
{
// A value that is not an array gives an empty list, so a row whose formula is a plain text is
// later rejected for having no formula.
juce::StringArray readTexts (const juce::var& value)
{
    juce::StringArray result;
    if (const auto* array = value.getArray())
        for (const auto& element : *array)
            result.add (element.toString());
    return result;
}

juce::StringArray splitStyles (const juce::String& styleText)
{
    // Pieces keep their trailing blanks; only the blanks after each comma go.
    juce::StringArray pieces;
    pieces.addTokens (styleText, ",", {});
    for (auto& piece : pieces)
        piece = piece.trimCharactersAtStart (" ");
    return pieces;
}

// Unlike %, the result is never negative for a positive divisor: -1 by 12 gives 11, not -1. Pitch
// classes below the root therefore stay valid table indices.
int floorModulo (int value, int divisor) noexcept
{
    const auto remainder = value % divisor;
    return remainder < 0 ? remainder + divisor : remainder;
}

// Taking the floor remainder off first makes the division exact, so it rounds down: -1 by 12
// becomes (-1 - 11) / 12 = -1, where plain division would give 0.
int floorDivide (int value, int divisor) noexcept { return (value - floorModulo (value, divisor)) / divisor; }

// The comparison is exact and case-sensitive, and accepts the stored name as well as the flat and
// sharp spellings.
bool isNoteName (const juce::String& text)
{
    for (const auto& note : NotesData::loadBuiltIn().getNotes())
        if (text == note->name || text == note->flatName || text == note->sharpName)
            return true;
    return false;
}
} // namespace

// Clears the singleton pointer so that it does not keep pointing at the deleted library.
ScalesData::~ScalesData() { clearSingletonInstance(); }

ScalesData& ScalesData::loadBuiltIn()
{
    NotesData::loadBuiltIn();
    auto& library = *getInstance();

    // This check avoids opening a stream once the library is filled. Two threads may both pass it
    // at first; loadScales checks again under its lock, and the second stream is simply freed.
    if (!library.isLoaded())
        library.loadScales (
            new juce::MemoryInputStream (QuorelData::scales_json, (size_t) QuorelData::scales_jsonSize, false));

    return library;
}

// Gives an empty pointer for a row that is no object or lacks a name, a formula or a readable
// uuid. An absent priority or degree does not reject the row; it reads as 0.
ScalesData::ScaleTypePtr ScalesData::readScaleType (int index, const juce::var& row)
{
    const auto* object = row.getDynamicObject();
    if (object == nullptr)
        return {};

    const auto name = object->getProperty ("name").toString();
    const auto formula = readTexts (object->getProperty ("formula"));
    const auto uuid = parseTableUuid (object->getProperty ("uuid").toString());
    if (name.isEmpty() || formula.isEmpty() || uuid.isNull())
        return {};

    // Style words join the shared set after the row has passed its checks, so a rejected row
    // leaves no word behind.
    const auto rowStyles = splitStyles (object->getProperty ("style").toString());
    for (const auto& style : rowStyles)
        styles.insert (style);

    return std::make_shared<const ScaleType> (index, name, formula, static_cast<int> (object->getProperty ("priority")),
                                              readTexts (object->getProperty ("alt names")), rowStyles,
                                              static_cast<int> (object->getProperty ("degree")),
                                              object->getProperty ("parent scale").toString().toLowerCase(),
                                              object->getProperty ("modDisplayName").toString().toLowerCase(), uuid);
}

void ScalesData::loadScales (juce::InputStream* stream)
{
    // Ownership is taken before the early return below, so the stream is freed on that path too.
    const std::unique_ptr<juce::InputStream> owned (stream);
    const juce::ScopedLock sl (loadLock);

    // A null stream returns without setting the loaded flag, so a later call can still fill the
    // library.
    if (isLoaded() || owned == nullptr)
        return;

    types.clear();
    const auto parsed = juce::JSON::parse (owned->readEntireStreamAsString());

    if (auto* table = parsed.getDynamicObject())
    {
        const auto& members = table->getProperties();
        types.reserve ((size_t) members.size());

        for (int i = 0; i < members.size(); ++i)
        {
            // The index counts table rows, including skipped ones. If row 1 is rejected, the type
            // from row 2 keeps index 2 but sits at position 1 in the list.
            const auto type = readScaleType (i, members.getValueAt (i));
            if (type == nullptr)
                continue;

            const auto& family = type->getParentScale();
            types.push_back (type);
            // Duplicates are settled differently per map: emplace keeps the first type of a name,
            // while the assignments by degree and by uuid below keep the last.
            typesByName.emplace (type->getName(), type);
            familyNames.insert (family);
            modesByFamily[family][type->getDegree()] = type;
            typesByFamily[family].push_back (type);
            typesByUuid[type->getUuid()] = type;
        }
    }

    buildScales();
    // Set after the scales are built. The release store pairs with the acquire load in isLoaded,
    // so a thread that sees true also sees the finished lists and maps. It is set even when the
    // table gave no types, which makes that result final.
    loaded.store (true, std::memory_order_release);
}

// Takes no lock itself: loadScales calls it while holding loadLock and before the loaded flag is
// set. With n types, the scale of note i and type k lands at position i * n + k.
void ScalesData::buildScales()
{
    const auto& notes = NotesData::loadBuiltIn().getNotes();

    scales.clear();
    scales.reserve (notes.size() * types.size());

    for (const auto& note : notes)
    {
        for (const auto& type : types)
        {
            const auto scale = std::make_shared<Scale> (note, type);
            scales.push_back (scale);
            scalesById[scale->getScaleId()] = scale;
            scalesByName[scale->getName()] = scale;

            // An accidental root gets two more keys for the same scale object, so "C#/Db", "C#"
            // and "Db" followed by the type name all lead to one pointer.
            if (scale->getRootNote()->isAccidental)
            {
                scalesByName[scale->getNameWithFlats()] = scale;
                scalesByName[scale->getNameWithSharps()] = scale;
            }
        }
    }
}

ScalesData::ScalePtr ScalesData::getScale (const ScaleId& id) const
{
    const auto found = scalesById.find (id);
    if (found == scalesById.end())
        throw std::out_of_range ("ScalesData::getScale: unknown scale id");
    return found->second;
}

ScalesData::ScalePtr ScalesData::findScale (const ScaleId& id) const
{
    const auto found = scalesById.find (id);
    return found != scalesById.end() ? found->second : ScalePtr();
}

ScalesData::ScalePtr ScalesData::getScaleByName (const juce::String& name) const
{
    const auto found = scalesByName.find (name);
    return found != scalesByName.end() ? found->second : ScalePtr();
}

ScalesData::ModeMap ScalesData::getModesOfParentScale (const juce::String& family) const
{
    const auto found = modesByFamily.find (family);
    return found != modesByFamily.end() ? found->second : ModeMap();
}

ScalesData::ScaleTypePtr ScalesData::getScaleTypeByName (const juce::String& name) const
{
    const auto found = typesByName.find (name);
    return found != typesByName.end() ? found->second : ScaleTypePtr();
}

ScalesData::ScaleTypePtr ScalesData::getScaleTypeByUuid (const juce::Uuid& uuid) const
{
    const auto found = typesByUuid.find (uuid);
    return found != typesByUuid.end() ? found->second : ScaleTypePtr();
}

// Filters by root and type first, then matches the free text against names or styles, and finally
// reorders the hits for two kinds of search. Without reordering, hits keep the library's
// root-major order.
std::vector<ScalesData::ScalePtr> ScalesData::findScales (const juce::String& rootName, const juce::String& typeName,
                                                          const juce::String& search) const
{
    const auto searchIsNoteName = isNoteName (search);

    // -1 means no root filter. A root name that cannot be resolved returns nothing instead of
    // being ignored, which would list every root.
    auto rootPitchClass = -1;
    if (rootName.isNotEmpty())
    {
        if (const auto rootNote = NotesData::loadBuiltIn().getNoteByName (rootName))
            rootPitchClass = rootNote->pitchClass;
        else
            return {};
    }

    std::vector<ScalePtr> result;

    for (const auto& scale : scales)
    {
        const auto& root = *scale->getRootNote();
        const auto& type = *scale->getScaleType();

        if (rootPitchClass >= 0 && root.pitchClass != rootPitchClass)
            continue;

        if (typeName.isNotEmpty() && type.getName() != typeName)
            continue;

        if (search.isEmpty())
        {
            result.push_back (scale);
            continue;
        }

        juce::StringArray candidates;
        // A search that is itself a note name is compared with root spellings alone. Otherwise "D"
        // would also hit every "Dorian mode" through the type name.
        if (searchIsNoteName)
        {
            if (root.isAccidental)
                candidates.addArray ({root.getSharpName(), root.getFlatName()});
            else
                candidates.add (root.name);
        }
        else if (root.isAccidental)
        {
            // The forms without a blank let "c#major" find "C#/Db Major scale".
            candidates.addArray ({scale->getNameWithSharps(), scale->getNameWithFlats(),
                                  root.getSharpName() + type.getName(), root.getFlatName() + type.getName()});
        }
        else
        {
            candidates.addArray ({scale->getName(), root.name + type.getName()});
        }

        const auto nameMatch =
            std::any_of (candidates.begin(), candidates.end(),
                         [&] (const juce::String& candidate) { return candidate.containsIgnoreCase (search); });

        // Styles match from their start, names anywhere: "jaz" finds "Jazzy", but "azz" does not
        // find it by style.
        const auto styleMatch = std::any_of (type.getStyles().begin(), type.getStyles().end(),
                                             [&] (const juce::String& style) {
                                                 return style.trimCharactersAtStart (" ").startsWithIgnoreCase (search);
                                             });

        if (styleMatch || nameMatch)
            result.push_back (scale);
    }

    // A text starting with "b" may mean the note or a flat, so roots whose stored name starts with
    // B lead, followed by higher priority. This branch wins over the one below, so a search for
    // "B" is sorted, not rotated. The rotation lifts the sixth hit to second place, turning a b c
    // d e f into a f b c d e; it needs six hits and relies on the order of the table's rows.
    if (search.startsWithIgnoreCase ("b"))
    {
        const auto startsWithB = [] (const Scale& scale)
        { return scale.getRootNote()->name.startsWithIgnoreCase ("b"); };

        std::stable_sort (result.begin(), result.end(),
                          [&] (const ScalePtr& a, const ScalePtr& b)
                          {
                              const auto aOnB = startsWithB (*a);
                              if (aOnB != startsWithB (*b))
                                  return aOnB;

                              const auto aPriority = a->getScaleType()->getPriority();
                              const auto bPriority = b->getScaleType()->getPriority();
                              if (aPriority != bPriority)
                                  return aPriority > bPriority;

                              // Equal priorities list by display name descending.
                              return a->getName() > b->getName();
                          });
    }
    else if (typeName.isEmpty() && (search.isEmpty() || searchIsNoteName) && result.size() >= 6)
    {
        // Bring the minor scale up beside the major scale at the head of the list.
        std::rotate (result.begin() + 1, result.begin() + 5, result.begin() + 6);
    }

    return result;
}

// Works relative to the source root, swaps degrees, then adds the target root. From C major to A
// natural minor, 64 lies 4 above C and is III; the target's III lies at 3, giving 63. With
// keepNear, adding 9 - 12 gives 60, the C that is the third of A minor.
std::vector<int> ScalesData::transposeNotesToScale (const std::vector<int>& midiNotes, const Scale& source,
                                                    const Scale& target, bool keepNear) const
{
    // Degrees are read on the C-rooted scales of both types, where a pitch class equals its interval.
    const auto fromC = getScaleByName ("C " + source.getScaleType()->getName());
    const auto toC = getScaleByName ("C " + target.getScaleType()->getName());
    // If either C-rooted scale is missing, the notes come back as they were, neither transposed
    // nor sorted.
    if (fromC == nullptr || toC == nullptr)
        return midiNotes;

    const auto sourceRoot = source.getRootNote()->pitchClass;
    const auto targetRoot = target.getRootNote()->pitchClass;

    std::vector<int> kept;
    kept.reserve (midiNotes.size());

    for (auto midiNote : midiNotes)
    {
        const auto diff = midiNote - sourceRoot;
        const auto remainder = diff % 12;
        const auto fromNumeral = fromC->getRomanNumeral (remainder);
        const auto toNumeral = toC->getRomanNumeral (remainder);

        // A pitch outside the source scale has no numeral to follow, so it keeps its distance from
        // the root.
        if (fromNumeral == toNumeral || fromNumeral.isEmpty())
        {
            kept.push_back (diff);
        }
        else if (fromC->hasNumeral (fromNumeral))
        {
            // Removing the remainder leaves the octave part, onto which the target's interval is
            // set.
            if (const auto targetNote = toC->getNoteForNumeral (fromNumeral))
                kept.push_back (diff - remainder + targetNote->pitchClass);
        }
    }

    // Two notes can land on the same pitch after the degree change. Sorting first brings them
    // together, as std::unique removes only neighbouring repeats.
    std::sort (kept.begin(), kept.end());
    kept.erase (std::unique (kept.begin(), kept.end()), kept.end());

    auto shift = 0;
    if (keepNear)
    {
        // Roots more than six semitones apart go the shorter way round: C to A is +9, so an octave
        // down makes it -3. A distance of exactly six stays as it is.
        const auto delta = targetRoot - sourceRoot;
        shift = delta < -6 ? 1 : delta > 6 ? -1 : 0;
    }

    for (auto& value : kept)
        value += targetRoot + 12 * shift;
    return kept;
}

std::vector<ScalesData::NotePtr> ScalesData::getVoicingNotes (const std::vector<int>& intervals, int rootPitch,
                                                              int transposition, bool keepDuplicates)
{
    const auto& table = NotesData::loadBuiltIn();
    // Root 60 with transposition -1 gives base 11; an interval of 14 then counts as 2 and lands on
    // pitch class 1.
    const auto base = floorModulo (rootPitch + transposition % 12, 12);

    std::vector<NotePtr> result;
    for (auto interval : intervals)
    {
        auto note = table.getNoteByPitchClass ((base + floorModulo (interval, 12)) % 12);
        if (note == nullptr)
            continue;
        // Repeats are found by comparing pointers, so this relies on equal pitches sharing one
        // note object. The first occurrence keeps its place.
        if (!keepDuplicates && std::find (result.begin(), result.end(), note) != result.end())
            continue;
        result.push_back (std::move (note));
    }
    return result;
}

std::vector<ScalesData::NotePtr> ScalesData::getVoicingNotesInScale (const std::vector<int>& intervals,
                                                                     const Scale& scale, bool keepDuplicates)
{
    std::vector<NotePtr> result;
    for (auto interval : intervals)
    {
        // The octave is dropped and the scale decides the size of the step: offsets 3 and 4 are
        // both degree 3 and give the scale's own "III".
        const auto degree = getDegreeOfInterval (interval).second;
        auto note = scale.getNoteForNumeral (romanNumerals[(size_t) ((degree - 1) % 7)]);
        if (note == nullptr)
            continue;
        if (!keepDuplicates && std::find (result.begin(), result.end(), note) != result.end())
            continue;
        result.push_back (std::move (note));
    }
    return result;
}

// Both halves round down, so -1 is degree 7 of octave -1 and 14 is degree 2 of octave 1. Six
// semitones count as degree 5.
std::pair<int, int> ScalesData::getDegreeOfInterval (int semitones) noexcept
{
    static constexpr int degreeByPitchClass[12] {1, 2, 2, 3, 3, 4, 5, 5, 6, 6, 7, 7};
    return {floorDivide (semitones, 12), degreeByPitchClass[floorModulo (semitones, 12)]};
}

} // namespace Quorel::Core::MusicTheory
