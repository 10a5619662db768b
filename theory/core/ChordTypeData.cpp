/*
 * Loads the chord types from JSON once and answers lookups by name, row index, interval list and
 * typed text. loadFromStream turns rows into types and fills the lists and maps, then
 * buildIntervalIndex maps each interval set, written as a text key, to a row index. A lookup by
 * intervals writes the same kind of key and goes from the index it finds to the type. For typed
 * text, parseChordQuery splits off a root and searchChordTypes ranks the types against the rest.
 * Loading has to come before the lookups, which take no lock.
 */
#include "theory/core/ChordTypeData.h"

#include "QuorelData.h"
#include "theory/core/DoubleArrayBuilder.h"
#include "theory/core/MusicTheoryConstants.h"
#include "theory/core/NotesData.h"
#include "theory/core/TableUuid.h"
#include "theory/core/WordGraphBuilder.h"

#include <algorithm>
#include <array>
#include <string>

namespace Quorel::Core::MusicTheory
{
JUCE_IMPLEMENT_SINGLETON (ChordTypeData)

namespace
{
// Interval keys that several rows produce and that recognition can ask for (all values below 12). The index
// answers each with one fixed type; the table order alone would not give these answers consistently.
constexpr std::array<std::pair<const char*, const char*>, 12> sharedKeyOwners {{
    {"0-4-7-9", "maj add 13"},
    {"0-3-7-9", "min add 13"},
    {"0-4-5-7-10", "11"},
    {"0-4-5-7-11", "maj7 11"},
    {"0-4-7-9-10", "13"},
    {"0-4-7-9-11", "maj13"},
    {"0-3-5-7-10", "min11"},
    {"0-3-7-9-10", "min13"},
    {"0-2-4-7-9-10", "13"},
    {"0-4-5-7-9-10", "7 11 13"},
    {"0-4-5-7-9-11", "maj7 11 13"},
    {"0-3-5-7-9-10", "min13"},
}};

// This format must stay the same as the one getChordTypeForIntervals writes by hand, or lookups
// would miss the stored keys.
std::string keyOf (const std::vector<int>& intervals)
{
    std::string key;
    for (size_t i = 0; i < intervals.size(); ++i)
    {
        if (i > 0)
            key += '-';

        key += std::to_string (intervals[i]);
    }

    return key;
}

juce::String stripNotation (const juce::String& text) { return text.trim().removeCharacters (notationTrimCharacters); }

// Entries are appended as they are checked, so a false result can leave the formula partly filled;
// the caller then drops the row.
bool readFormula (const juce::var& value, juce::StringArray& formula)
{
    const auto* entries = value.getArray();
    if (entries == nullptr || entries->isEmpty())
        return false;

    for (const auto& entry : *entries)
    {
        if (!entry.isString())
            return false;

        formula.add (entry.toString());
    }

    return true;
}

// Entries that are not integers or lie outside the formula are ignored, and a value that is not an
// array means no degree is optional.
std::vector<int> readOptionalPositions (const juce::var& value, int formulaSize)
{
    std::vector<int> positions;

    if (const auto* entries = value.getArray())
        for (const auto& entry : *entries)
            if ((entry.isInt() || entry.isInt64()) && (int) entry >= 0 && (int) entry < formulaSize)
                positions.push_back ((int) entry);

    return positions;
}

ChordTypePtr readChordType (int index, const juce::var& row)
{
    const auto* object = row.getDynamicObject();
    if (object == nullptr)
        return {};

    const auto& uuidText = object->getProperty ("uuid");
    // A missing, non-text or null id rejects the row, the same as an id that parses to null.
    const auto uuid = uuidText.isString() ? parseTableUuid (uuidText.toString()) : juce::Uuid::null();
    if (uuid.isNull())
        return {};

    // A row without a name or a usable formula could never be found or built; leave it out.
    const auto& name = object->getProperty ("name");
    juce::StringArray formula;
    if (!name.isString() || name.toString().isEmpty() || !readFormula (object->getProperty ("formula"), formula))
        return {};

    const auto& notation = object->getProperty ("notation");
    // A row without a notation object still loads, as not minor and with an empty superscript. The
    // minor flag counts only as a real JSON boolean, so a number 1 reads as false.
    const auto& isMinor = notation.getProperty ("isMinor", false);
    const auto& superscript = notation.getProperty ("superscript", juce::String());

    return std::make_shared<ChordType> (index, uuid, name.toString(), formula,
                                        readOptionalPositions (object->getProperty ("optional"), formula.size()),
                                        isMinor.isBool() && (bool) isMinor, superscript.toString());
}
} // namespace

juce::String joinIntervals (const std::vector<int>& intervals) { return juce::String (keyOf (intervals)); }

// restName is declared before restChordType and therefore already holds its text here. The empty
// note list gives the rest type an empty formula.
ChordTypeData::ChordTypeData() : restChordType (std::make_shared<ChordType> (restName, std::vector<int>(), 0)) {}

// JUCE singletons need this call so that the static instance pointer does not outlive the object.
ChordTypeData::~ChordTypeData() { clearSingletonInstance(); }

ChordTypeData& ChordTypeData::loadBuiltIn()
{
    auto& table = *getInstance();

    // This check merely saves work. Two threads may both pass it, but loadFromStream checks again
    // under its lock and the second stream is deleted unused. The stream reads the embedded data
    // in place, without a copy.
    if (!table.isLoaded())
        table.loadFromStream (new juce::MemoryInputStream (QuorelData::chord_types_json,
                                                           (size_t) QuorelData::chord_types_jsonSize, false));

    return table;
}

void ChordTypeData::loadFromStream (juce::InputStream* stream)
{
    // Ownership is taken before any early return, so the stream is deleted on each path. A null
    // stream leaves the table unloaded, and a later call can still fill it.
    const std::unique_ptr<juce::InputStream> owned (stream);
    const juce::ScopedLock sl (loadLock);

    if (isLoaded() || owned == nullptr)
        return;

    const auto parsed = juce::JSON::parse (*owned);

    if (auto* rows = parsed.getDynamicObject())
    {
        int index = 0;

        for (const auto& member : rows->getProperties())
        {
            if (auto type = readChordType (index, member.value))
            {
                // Pushed together with types, because searchChordTypes pairs the two lists by
                // position.
                queryNotations.push_back ({stripNotation (type->name), stripNotation (type->superscript)});
                types.push_back (type);
                // emplace keeps an existing entry, so the first row of a repeated name answers
                // lookups by name.
                typesByName.emplace (type->name, type);
                typesByIndex.emplace (index, type);
            }

            // Skipped rows advance the index too, so it gives the row's place in the table and can
            // differ from the position in types.
            ++index;
        }

        buildIntervalIndex();
    }

    // The release store pairs with the acquire load in isLoaded: a thread that sees true also sees
    // the filled table. The flag is set even when the JSON gave no rows, so a failed parse is not
    // retried.
    loaded.store (true, std::memory_order_release);
}

void ChordTypeData::buildIntervalIndex()
{
    // Keys in byte order; a key that several types produce goes to the later row, unless it is one of the
    // keys with a fixed owner.
    std::map<std::string, int> indexByKey;

    // Assigning through operator[] overwrites, which is how the later row wins. An empty set, left
    // when each degree is optional, has no key and is passed over.
    for (const auto& type : types)
        for (const auto& set : type->intervalSets)
            if (!set.empty())
                indexByKey[keyOf (set)] = type->index;

    // A fixed owner applies only if some type already produced the key and the owner's name is in
    // the table; otherwise the earlier answer stands.
    for (const auto& [key, owner] : sharedKeyOwners)
        if (const auto found = indexByKey.find (key); found != indexByKey.end())
            if (const auto type = getChordTypeByName (owner))
                found->second = type->index;

    WordGraphBuilder builder;
    for (const auto& [key, index] : indexByKey)
        builder.insert (key, index);

    WordGraph graph;
    builder.finish (graph);

    // Built in a local first, so a failed build leaves the member untouched.
    DoubleArray index;
    if (DoubleArrayBuilder (graph).build (index))
        intervalIndex = std::move (index);
}

ChordTypePtr ChordTypeData::getChordTypeByName (const juce::String& name) const
{
    const auto found = typesByName.find (name);
    return found != typesByName.end() ? found->second : ChordTypePtr();
}

ChordTypePtr ChordTypeData::getChordTypeByIndex (int index) const
{
    const auto found = typesByIndex.find (index);
    return found != typesByIndex.end() ? found->second : ChordTypePtr();
}

ChordTypePtr ChordTypeData::getChordTypeForIntervals (const std::vector<int>& intervals) const
{
    return getChordTypeForIntervals (intervals.data(), intervals.size());
}

ChordTypePtr ChordTypeData::getChordTypeForIntervals (const int* intervals, std::size_t count) const noexcept
{
    // Recognition asks this for every candidate root, so the key is written into a local buffer.
    if (count == 0 || intervalIndex.empty())
        return {};

    std::array<char, 128> key {};
    std::size_t length = 0;

    for (std::size_t i = 0; i < count; ++i)
    {
        auto value = intervals[i];
        // One value takes at most three characters, a dash and two digits, so the length test
        // stops before the buffer can overflow. A list too long for the buffer gives an empty
        // pointer, like an unknown one.
        if (value < 0 || value > 99 || length + 4 > key.size())
            return {}; // no table key holds such a value

        if (i > 0)
            key[length++] = '-';

        if (value >= 10)
            key[length++] = static_cast<char> ('0' + value / 10);

        key[length++] = static_cast<char> ('0' + value % 10);
    }

    // The match is on the whole key, so the caller has to pass the values in ascending order: {0,
    // 4, 7} becomes "0-4-7", while {4, 0, 7} would be a different key.
    const auto index = intervalIndex.find (std::string_view (key.data(), length));
    return index.has_value() ? getChordTypeByIndex (*index) : ChordTypePtr();
}

// An unknown degree gives 0, which is also the root's offset, so callers cannot tell the two
// apart.
int ChordTypeData::getSemitonesForDegree (const juce::String& degree)
{
    const auto found = semitonesByDegree.find (degree);
    return found != semitonesByDegree.end() ? found->second : 0;
}

std::vector<int> ChordTypeData::getSemitonesForFormula (const juce::StringArray& formula)
{
    std::vector<int> result;
    for (const auto& degree : formula)
        result.push_back (getSemitonesForDegree (degree));

    return result;
}

juce::String ChordTypeData::getDegreeForSemitones (int semitones)
{
    const auto found = degreeBySemitones.find (semitones);
    return found != degreeBySemitones.end() ? found->second : juce::String();
}

// Rates a type as 2 for an exact match, 1 for a prefix and 0 for none. A prefix match on the name
// does not return at once, since the superscript may still match exactly. The query must not be
// empty, as an empty text is a prefix of everything.
int ChordTypeData::matchQuery (const QueryNotation& notation, const juce::String& query)
{
    auto startsWith = false;

    if (const auto& name = notation.name; name.isNotEmpty())
    {
        if (name.equalsIgnoreCase (query))
            return 2;

        startsWith = name.startsWithIgnoreCase (query);
    }

    // Superscripts are case-sensitive: "M7" is maj7, "m7" is min7.
    if (const auto& superscript = notation.superscript; superscript.isNotEmpty())
    {
        if (superscript == query)
            return 2;

        startsWith = startsWith || superscript.startsWith (query);
    }

    return startsWith ? 1 : 0;
}

std::vector<ChordTypePtr> ChordTypeData::searchChordTypes (const juce::String& query) const
{
    const auto stripped = stripNotation (query);
    if (stripped.isEmpty())
        return {};

    // Two lists keep table order within each group while exact matches go ahead of prefixes.
    std::vector<ChordTypePtr> exact, partial;

    for (size_t i = 0; i < types.size(); ++i)
    {
        const auto rating = matchQuery (queryNotations[i], stripped);

        if (rating == 2)
            exact.push_back (types[i]);
        else if (rating == 1)
            partial.push_back (types[i]);
    }

    exact.insert (exact.end(), partial.begin(), partial.end());
    return exact;
}

juce::String ChordTypeData::findRootPrefix (const juce::String& text) const
{
    // The accidentals are tried before the bare letter, otherwise "C#m7" would stop at "C" and
    // leave "#m7" as the type. A "b" after the letter is thus read as part of the root: "Cb5"
    // gives "Cb" and "5". The result has the note table's spelling, whatever case was typed.
    for (const auto& natural : NotesData::getInstance()->getNaturalNames())
        for (const auto& candidate : {natural + "b", natural + "#", natural})
            if (text.startsWithIgnoreCase (candidate))
                return candidate;

    return {};
}

ChordQuery ChordTypeData::parseChordQuery (const juce::String& text) const
{
    ChordQuery result;

    const auto trimmed = text.trim();
    if (trimmed.isEmpty())
        return result;

    result.rootName = findRootPrefix (trimmed);

    if (result.rootName.isEmpty())
    {
        result.types = searchChordTypes (trimmed);
        return result;
    }

    // The prefix matched letter for letter apart from case, so its length is also the length to
    // cut from the typed text. A root alone returns with no types, which searchChordsByText takes
    // as a request for all chords of that root.
    const auto rest = trimmed.substring (result.rootName.length()).trimStart();
    if (rest.isEmpty())
        return result;

    result.types = searchChordTypes (rest);

    // "dim7" starts with the root D, but "im7" matches nothing: read the whole text as a type instead.
    if (result.types.empty())
    {
        // The root is dropped even if this search finds nothing too; keeping it would make an
        // unreadable type look like a root typed alone.
        result.types = searchChordTypes (trimmed);
        result.rootName = {};
    }

    return result;
}

} // namespace Quorel::Core::MusicTheory
