#pragma once

#include "theory/content/ChordSet.h"
#include "theory/content/CompletionGuide.h"
#include "theory/core/Chord.h"
#include "theory/core/DoubleArray.h"
#include "theory/scales/ScaleAnalyser.h"

#include <juce_core/juce_core.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace Quorel::Core::MusicTheory
{
class Scale;
}

namespace Quorel::Core::Data
{
/**
    Which chord tends to follow which, learnt once from the built-in progressions (song, artist and
    community sets). Every change of chord is counted under two keys: by semitones above the scale root
    ("0_maj-7_7") and by scale degree ("I_maj-V_7"), each also in all its rotations, so that a pattern learnt
    in one key or on one degree answers for all of them. Queries list the followers most frequent first.

    The content library hands over its sets when it is made; the tries are built from them on the first query
    (the costliest part of the library, which a session that asks for no suggestion never pays) and are
    read-only afterwards.
*/
class ChordProgressionIndex
{
public:
    using ChordPtr = MusicTheory::ChordPtr;
    using ScalePtr = std::shared_ptr<MusicTheory::Scale>;
    using KeyCounts = std::unordered_map<std::string, int>;

    explicit ChordProgressionIndex (juce::StringArray numeralsToUse);

    /** Keeps the sets of the two maps (by index), songs first, and counts their progressions into both tries
        on the first query. Called once, before any query. */
    void buildOnFirstQuery (const std::map<int, ChordSetPtr>& songSets, const std::map<int, ChordSetPtr>& artistSets);

    /** Followers of a chord by semitones above the scale root; they need not lie in the scale. */
    std::vector<ChordPtr> suggestByPitch (const ChordPtr& chord, const ScalePtr& scale, int maxCount) const;

    /** Followers of a chord by scale degree; only chords that lie in the scale. */
    std::vector<ChordPtr> suggestByNumeral (const ChordPtr& chord, const ScalePtr& scale, int maxCount) const;

    /** "d_type": semitones of the root above the scale root, and the type name; empty without a scale or root. */
    static std::string pitchKeyOf (const MusicTheory::Chord& chord, const MusicTheory::Scale* scale);

    /** "N_type": the root's numeral in the scale (empty when it has none), and the type name. */
    static std::string numeralKeyOf (const MusicTheory::Chord& chord, const MusicTheory::Scale* scale);

    /** The pair keys of one set, appended to the two lists (sets of fewer than four chords add nothing). */
    void addChordSetKeys (const ConstChordSetPtr& set, MusicTheory::ScaleAnalyser& analyser,
                          std::vector<std::string>& pitchKeys, std::vector<std::string>& numeralKeys) const;

    /** (pair key, count) of the followers of a chord key in one trie, best first. */
    struct Trie
    {
        MusicTheory::DoubleArray array;
        MusicTheory::CompletionGuide guide;
    };

    std::vector<std::pair<std::string, int>> findFollowers (const std::string& chordKey, const Trie& trie) const;

    const Trie& getPitchTrie() const;
    const Trie& getNumeralTrie() const;

private:
    struct CollectedKeys
    {
        std::vector<std::string> pitch, numeral;
    };

    /** The keys of the sets, in this order. */
    CollectedKeys collectChordSetKeys (const std::vector<ChordSetPtr>& sets) const;
    static std::vector<ChordSetPtr> inIndexOrder (const std::map<int, ChordSetPtr>& songSets,
                                                  const std::map<int, ChordSetPtr>& artistSets);
    /** What the keys read of a chord, worked out once per chord: the root's pitch class (-1 when the chord
        gives no key) and the type name. */
    struct ChordKeyParts
    {
        int rootPitchClass = -1;
        std::string typeName;
    };

    /** The sets' chords, read once for every distinct voicing of all the sets; sets share equal chords, as
        the analysis only reads them. */
    struct PreparedSets
    {
        struct Set
        {
            bool present = false;
            std::vector<ChordPtr> chords;

            /** The position of each chord among the distinct ones. */
            std::vector<size_t> distinctChords;
        };

        std::vector<Set> sets;
        std::vector<ChordKeyParts> keyParts;
    };

    static std::string voicingKey (const std::vector<int>& intervals, const juce::String& name, int rootPitch,
                                   int transposition);
    static PreparedSets prepareSets (const std::vector<ChordSetPtr>& sets);

    void addPreparedSetKeys (const PreparedSets::Set& set, const std::vector<ChordKeyParts>& keyParts,
                             MusicTheory::ScaleAnalyser& analyser, std::vector<std::string>& pitchKeys,
                             std::vector<std::string>& numeralKeys) const;
    std::vector<ChordPtr> analyseChordSet (const ConstChordSetPtr& set, MusicTheory::ScaleAnalyser& analyser,
                                           ScalePtr& scale) const;

    /** The pair keys of consecutive chords from the keys of each chord but the last. */
    static void addPairKeys (const std::vector<std::string>& pitch, const std::vector<std::string>& numeral,
                             std::vector<std::string>& pitchKeys, std::vector<std::string>& numeralKeys);
    static void addPitchKeys (const std::vector<std::string>& keys, KeyCounts& counts);
    void addNumeralKeys (const std::vector<std::string>& keys, KeyCounts& counts) const;
    static void buildTrie (const KeyCounts& counts, Trie& trie);

    /** Builds both tries from the kept sets the first time it is called. */
    void buildTries() const;

    const juce::StringArray numerals;
    mutable std::once_flag triesBuilt;
    mutable std::vector<ChordSetPtr> setsToCount;
    mutable Trie pitchTrie, numeralTrie;
};

} // namespace Quorel::Core::Data
