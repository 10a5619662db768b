#pragma once

#include "theory/core/ChordType.h"
#include "theory/core/DoubleArray.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <map>
#include <vector>

namespace Quorel::Core::MusicTheory
{
/** The result of parsing a typed chord query such as "C#m7": a root name (possibly empty) and the types that
    match the rest, best first. */
struct ChordQuery
{
    juce::String rootName;
    std::vector<ChordTypePtr> types;
};

/** The key of an interval list in the interval index: the values joined by "-" ("0-4-7"). */
juce::String joinIntervals (const std::vector<int>& intervals);

/**
    The process-wide chord-type table: the built-in types in table order, lookups by name and by interval set,
    and the typed chord search.

    Created empty by getInstance() under the singleton's lock and filled once (loadBuiltIn); afterwards it never
    changes, so any thread reads it without locking.
*/
class ChordTypeData : public juce::DeletedAtShutdown
{
public:
    ChordTypeData();
    ~ChordTypeData() override;

    /** Returns the process-wide table, creating it and loading the embedded chord-type table on the first
        call. Later calls return the same table without loading again. */
    static ChordTypeData& loadBuiltIn();

    /** Reads a JSON chord-type table, takes ownership of the stream and builds the interval index. Rows that
        are not well-formed are skipped (their position still counts as an index). Only the first call fills
        the table; later calls delete the stream and change nothing. */
    void loadFromStream (juce::InputStream* stream);

    bool isLoaded() const noexcept { return loaded.load (std::memory_order_acquire); }

    /** The table type with exactly this name (case-sensitive), or an empty pointer. */
    ChordTypePtr getChordTypeByName (const juce::String& name) const;

    /** The table type at a row index, or an empty pointer. */
    ChordTypePtr getChordTypeByIndex (int index) const;

    /** The type whose interval set is exactly this list (ascending, starting with 0), or an empty pointer. */
    ChordTypePtr getChordTypeForIntervals (const std::vector<int>& intervals) const;
    ChordTypePtr getChordTypeForIntervals (const int* intervals, std::size_t count) const noexcept;

    /** The derived type "Rest" shared by every rest chord. */
    ChordTypePtr getRestChordType() const noexcept { return restChordType; }

    /** All table types in table order. */
    const std::vector<ChordTypePtr>& getChordTypes() const noexcept { return types; }
    int getNumChordTypes() const noexcept { return (int) types.size(); }

    /** Table types matching a typed notation ("m7", "M7", "sus4"): exact matches of name (any case) or
        superscript (case-sensitive) first, then types whose name or superscript starts with the query. */
    std::vector<ChordTypePtr> searchChordTypes (const juce::String& query) const;

    /** Splits a typed chord ("C#m7", "bbm7", "Cmaj7") into a root name and the matching types. When the text
        after the root matches nothing, the whole text is searched as a type and the root name is dropped. */
    ChordQuery parseChordQuery (const juce::String& text) const;

    static int getSemitonesForDegree (const juce::String& degree);
    static std::vector<int> getSemitonesForFormula (const juce::StringArray& formula);
    static juce::String getDegreeForSemitones (int semitones);

    const juce::String restName {"Rest"};

    JUCE_DECLARE_SINGLETON (ChordTypeData, false)

private:
    /** A type's name and superscript without notation characters, as typed queries are compared with them. */
    struct QueryNotation
    {
        juce::String name;
        juce::String superscript;
    };

    void buildIntervalIndex();
    static int matchQuery (const QueryNotation& notation, const juce::String& strippedQuery);
    juce::String findRootPrefix (const juce::String& text) const;

    DoubleArray intervalIndex;
    std::map<int, ChordTypePtr> typesByIndex;
    std::vector<ChordTypePtr> types;
    std::vector<QueryNotation> queryNotations; // one per entry of types, made once at load
    ChordTypePtr restChordType;
    std::map<juce::String, ChordTypePtr> typesByName;

    juce::CriticalSection loadLock;
    std::atomic<bool> loaded {false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordTypeData)
};

} // namespace Quorel::Core::MusicTheory
