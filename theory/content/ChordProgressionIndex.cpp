/*
 * Learns which chord follows which and answers suggestion queries from two completion tries. The
 * first query runs the build: prepareSets makes the shared chords, addPreparedSetKeys finds a
 * scale for a set and writes its pair keys, addPitchKeys and addNumeralKeys count them with their
 * rotations, and buildTrie packs the counts. The suggest methods then spell the given chord as a
 * key, let findFollowers list the pairs that begin with it, and turn the second half of each pair
 * back into a chord. Writing and parsing share one key format, so the '_' and '-' separators must
 * change on both sides together.
 */
#include "theory/content/ChordProgressionIndex.h"

#include "theory/core/ChordTypeData.h"
#include "theory/core/DoubleArrayBuilder.h"
#include "theory/core/NotesData.h"
#include "theory/core/WordGraphBuilder.h"
#include "theory/scales/Scale.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <unordered_map>

namespace Quorel::Core::Data
{
namespace
{
// Cuts at the first underscore, so "7_maj" gives "7" and "maj", and a later underscore stays in
// the type name. Without an underscore the whole key becomes the first part and the type is empty.
std::pair<std::string, std::string> splitChordKey (const std::string& key)
{
    const auto separator = key.find ('_');
    if (separator == std::string::npos)
        return {key, {}};
    return {key.substr (0, separator), key.substr (separator + 1)};
}

// Takes what follows the first dash: "0_maj-7_7" gives "7_7". A key without a dash gives an empty
// string.
std::string secondChordKey (const std::string& pairKey)
{
    const auto dash = pairKey.find ('-');
    return dash == std::string::npos ? std::string() : pairKey.substr (dash + 1);
}

// getIntValue reads leading digits and gives 0 for text without a number, so an empty degree
// counts as 0.
int parseDegree (const std::string& text) { return juce::String (text).getIntValue(); }

void appendNumber (std::string& text, int value)
{
    // Sixteen characters hold any 32-bit int with its sign (at most 11), so the error code of
    // to_chars needs no check. It writes no terminator, hence the append by range.
    char digits[16];
    const auto end = std::to_chars (std::begin (digits), std::end (digits), value).ptr;
    text.append (digits, end);
}
} // namespace

ChordProgressionIndex::ChordProgressionIndex (juce::StringArray numeralsToUse) : numerals (std::move (numeralsToUse)) {}

void ChordProgressionIndex::buildOnFirstQuery (const std::map<int, ChordSetPtr>& songSets,
                                               const std::map<int, ChordSetPtr>& artistSets)
{
    // Copies the shared pointers, so the sets stay alive until the tries are built. Sets handed
    // over after the first query would be kept but not counted, because the once flag is already
    // set.
    setsToCount = inIndexOrder (songSets, artistSets);
}

void ChordProgressionIndex::buildTries() const
{
    // A build that throws leaves the flag unset, so the next query tries again.
    std::call_once (triesBuilt,
                    [this]
                    {
                        const auto keys = collectChordSetKeys (setsToCount);

                        KeyCounts pitchCounts;
                        addPitchKeys (keys.pitch, pitchCounts);
                        buildTrie (pitchCounts, pitchTrie);

                        KeyCounts numeralCounts;
                        addNumeralKeys (keys.numeral, numeralCounts);
                        buildTrie (numeralCounts, numeralTrie);

                        // Drops the references to the sets once both tries are done. This has to
                        // stay the last step: a retry after an exception still needs the sets.
                        setsToCount = {};
                    });
}

const ChordProgressionIndex::Trie& ChordProgressionIndex::getPitchTrie() const
{
    buildTries();
    return pitchTrie;
}

const ChordProgressionIndex::Trie& ChordProgressionIndex::getNumeralTrie() const
{
    buildTries();
    return numeralTrie;
}

std::string ChordProgressionIndex::pitchKeyOf (const MusicTheory::Chord& chord, const MusicTheory::Scale* scale)
{
    const auto root = chord.getRoot();

    if (scale == nullptr || root == nullptr || root->pitchClass < 0 || chord.getType() == nullptr)
        return {};

    // Wraps the distance upwards into 0 to 11: root 2 over scale root 7 gives -5, then 7, so a
    // chord of type "maj" gets the key "7_maj".
    auto degree = root->pitchClass - scale->getRootNote()->pitchClass;
    if (degree < 0)
        degree += 12;

    return std::to_string (degree) + "_" + chord.getType()->name.toStdString();
}

// Same guards as pitchKeyOf, but the first part is the numeral. A root without a numeral gives a
// key that starts with '_', which addPairKeys recognises and leaves out.
std::string ChordProgressionIndex::numeralKeyOf (const MusicTheory::Chord& chord, const MusicTheory::Scale* scale)
{
    const auto root = chord.getRoot();

    if (scale == nullptr || root == nullptr || root->pitchClass < 0 || chord.getType() == nullptr)
        return {};

    return scale->getRomanNumeral (root->pitchClass).toStdString() + "_" + chord.getType()->name.toStdString();
}

std::vector<ChordProgressionIndex::ChordPtr>
ChordProgressionIndex::analyseChordSet (const ConstChordSetPtr& set, MusicTheory::ScaleAnalyser& analyser,
                                        ScalePtr& scale) const
{
    // The set must not be null here, since the copy of a null set is null; addChordSetKeys checks
    // that first. The copy has transposition 0, so a transposed set is analysed as it was written.
    const auto chords = copyChordSetWithVoicingValue (set, 0)->createChords (3);

    // The analyser is shared between sets, so the state of the previous one is cleared before the
    // new chords go in.
    analyser.clear();
    analyser.setChords (chords);
    analyser.analyseMainScaleFamilies();

    // Reset first, so that an analysis without results leaves the caller with no scale instead of
    // an older one.
    scale.reset();
    if (const auto results = analyser.getResults(); results != nullptr && !results->empty())
        scale = results->front().getScale();

    return chords;
}

// Works on one set by itself and makes its own chords, while addPreparedSetKeys reaches the same
// pair keys from chords shared between sets. A change to the rules of one has to be made in the
// other.
void ChordProgressionIndex::addChordSetKeys (const ConstChordSetPtr& set, MusicTheory::ScaleAnalyser& analyser,
                                             std::vector<std::string>& pitchKeys,
                                             std::vector<std::string>& numeralKeys) const
{
    if (set == nullptr)
        return;

    ScalePtr scale;
    const auto chords = analyseChordSet (set, analyser, scale);

    if (chords.size() < 4)
        return;

    // Takes either key function as an argument, so both kinds of key treat a null chord alike: it
    // gives an empty key.
    const auto keyOf = [&] (auto function, const ChordPtr& chord)
    { return chord != nullptr ? function (*chord, scale.get()) : std::string(); };

    std::vector<std::string> pitch, numeral;
    for (size_t i = 0; i + 1 < chords.size(); ++i)
    {
        pitch.push_back (keyOf (pitchKeyOf, chords[i]));
        numeral.push_back (keyOf (numeralKeyOf, chords[i]));
    }

    addPairKeys (pitch, numeral, pitchKeys, numeralKeys);
}

// Both lists hold one key per chord but the last, at matching positions. A set of four chords
// therefore brings three keys and at most two pairs: first to second and second to third.
void ChordProgressionIndex::addPairKeys (const std::vector<std::string>& pitch, const std::vector<std::string>& numeral,
                                         std::vector<std::string>& pitchKeys, std::vector<std::string>& numeralKeys)
{
    // The last chord of a set is never counted as a follower, so its keys are not needed.
    for (size_t i = 0; i + 1 < pitch.size() && i + 1 < numeral.size(); ++i)
    {
        const auto& firstPitch = pitch[i];
        const auto& secondPitch = pitch[i + 1];

        // Equal neighbours are a repeated chord, not a change, and are not counted. This also
        // drops the pairs of a set without a scale, where all keys are empty.
        if (firstPitch != secondPitch)
            pitchKeys.push_back (firstPitch + "-" + secondPitch);

        const auto& firstNumeral = numeral[i];
        const auto& secondNumeral = numeral[i + 1];

        // Both chords need a numeral: an empty key means the chord or scale could not be read, and
        // a leading '_' means the root has no numeral in the scale.
        if (firstNumeral != secondNumeral && !firstNumeral.empty() && firstNumeral[0] != '_' && !secondNumeral.empty()
            && secondNumeral[0] != '_')
            numeralKeys.push_back (firstNumeral + "-" + secondNumeral);
    }
}

// Writes the four values into one string that serves as a map key. Name "maj", root pitch 0,
// transposition 0 and intervals 0 4 7 give "maj|0|0 0 4 7". The space before each interval keeps 1
// 12 apart from 11 2.
std::string ChordProgressionIndex::voicingKey (const std::vector<int>& intervals, const juce::String& name,
                                               int rootPitch, int transposition)
{
    auto key = name.toStdString();
    key += '|';
    appendNumber (key, rootPitch);
    key += '|';
    appendNumber (key, transposition);

    for (const auto interval : intervals)
    {
        key += ' ';
        appendNumber (key, interval);
    }

    return key;
}

ChordProgressionIndex::PreparedSets ChordProgressionIndex::prepareSets (const std::vector<ChordSetPtr>& sets)
{
    // A set is analysed as its copy without transposition (see analyseChordSet); the chords are read from the
    // voicings of that copy, which differ from the set's own only in having no transposition.
    PreparedSets prepared;
    // One entry per input set, null ones included, so positions match the input. A null set keeps
    // present at false and is passed over later.
    prepared.sets.resize (sets.size());

    std::unordered_map<std::string, size_t> distinctByKey;
    std::vector<MusicTheory::VoicingPtr> distinct;

    for (size_t i = 0; i < sets.size(); ++i)
    {
        if (sets[i] == nullptr)
            continue;

        auto& set = prepared.sets[i];
        set.present = true;
        set.distinctChords.reserve (sets[i]->voicings.size());

        for (const auto& voicing : sets[i]->voicings)
        {
            // The size of distinct is the position a new voicing will get, so the push_back below
            // must follow at once. For a known key emplace changes nothing and entry points to the
            // earlier position. Transposition is passed as 0, so voicings that differ in nothing
            // else share one chord.
            const auto [entry, isNew] = distinctByKey.emplace (
                voicingKey (voicing->intervals, voicing->name, voicing->rootPitch, 0), distinct.size());

            if (isNew)
                distinct.push_back (
                    std::make_shared<MusicTheory::Voicing> (voicing->intervals, voicing->name, voicing->rootPitch, 0));

            set.distinctChords.push_back (entry->second);
        }
    }

    std::vector<ChordPtr> chords (distinct.size());
    // Runs parallel to chords and distinct: the same index means the same voicing in all three. A
    // chord without a usable root or type keeps the default pitch class of -1.
    prepared.keyParts.resize (distinct.size());

    for (size_t i = 0; i < distinct.size(); ++i)
    {
        chords[i] = std::make_shared<MusicTheory::Chord> (distinct[i], 3, 0);

        // As pitchKeyOf and numeralKeyOf read them.
        const auto root = chords[i]->getRoot();
        const auto type = chords[i]->getType();
        if (root != nullptr && root->pitchClass >= 0 && type != nullptr)
            prepared.keyParts[i] = {root->pitchClass, type->name.toStdString()};
    }

    // Done in a second pass because the chords exist only after the voicings of all sets have been
    // gathered. Sets with equal voicings receive the same chord object, so nobody may modify a
    // chord through one set.
    for (auto& set : prepared.sets)
    {
        set.chords.reserve (set.distinctChords.size());
        for (const auto index : set.distinctChords)
            set.chords.push_back (chords[index]);
    }

    return prepared;
}

void ChordProgressionIndex::addPreparedSetKeys (const PreparedSets::Set& set,
                                                const std::vector<ChordKeyParts>& keyParts,
                                                MusicTheory::ScaleAnalyser& analyser,
                                                std::vector<std::string>& pitchKeys,
                                                std::vector<std::string>& numeralKeys) const
{
    // Sets of fewer than four chords add no keys, so they need no analysis either.
    if (!set.present || set.chords.size() < 4)
        return;

    analyser.clear();
    analyser.setChords (set.chords);
    analyser.analyseMainScaleFamilies();

    const auto results = analyser.getResults();
    // A raw pointer without ownership; it is used only before the analyser is cleared for the next
    // set.
    const auto* scale = results != nullptr && !results->empty() ? results->front().getScale().get() : nullptr;

    // The keys of every chord but the last, as pitchKeyOf and numeralKeyOf give them.
    const auto numKeyed = set.chords.size() - 1;
    std::vector<std::string> pitch (numKeyed), numeral (numKeyed);

    if (scale != nullptr)
    {
        const auto scaleRoot = scale->getRootNote()->pitchClass;
        // Remembers the numeral of each pitch class for this set, so repeated roots are looked up
        // once. It cannot outlive the call, because the next set may have another scale.
        std::array<std::string, 12> numeralOf;
        // Kept apart from the texts because an empty numeral is a valid answer and could not be
        // told from one not yet looked up.
        std::array<bool, 12> numeralKnown {};

        for (size_t i = 0; i < numKeyed; ++i)
        {
            const auto& parts = keyParts[set.distinctChords[i]];
            const auto pitchClass = parts.rootPitchClass;

            // Leaves both keys of this chord empty, as pitchKeyOf and numeralKeyOf do for a chord
            // without a root or type.
            if (pitchClass < 0)
                continue;

            auto degree = pitchClass - scaleRoot;
            if (degree < 0)
                degree += 12;

            pitch[i] = std::to_string (degree) + "_" + parts.typeName;

            // Guards the two arrays of twelve; a higher pitch class is looked up directly.
            if (pitchClass < 12)
            {
                if (!numeralKnown[(size_t) pitchClass])
                {
                    numeralOf[(size_t) pitchClass] = scale->getRomanNumeral (pitchClass).toStdString();
                    numeralKnown[(size_t) pitchClass] = true;
                }

                numeral[i] = numeralOf[(size_t) pitchClass] + "_" + parts.typeName;
            }
            else
            {
                numeral[i] = scale->getRomanNumeral (pitchClass).toStdString() + "_" + parts.typeName;
            }
        }
    }

    addPairKeys (pitch, numeral, pitchKeys, numeralKeys);
}

std::vector<ChordSetPtr> ChordProgressionIndex::inIndexOrder (const std::map<int, ChordSetPtr>& songSets,
                                                              const std::map<int, ChordSetPtr>& artistSets)
{
    std::vector<ChordSetPtr> ordered;
    ordered.reserve (songSets.size() + artistSets.size());

    // A std::map is walked by ascending index, so the order does not depend on how the maps were
    // filled. Null sets are carried along and skipped by prepareSets.
    for (const auto* sets : {&songSets, &artistSets})
        for (const auto& [index, set] : *sets)
            ordered.push_back (set);

    return ordered;
}

ChordProgressionIndex::CollectedKeys
ChordProgressionIndex::collectChordSetKeys (const std::vector<ChordSetPtr>& sets) const
{
    // Sets share many chords, so every distinct chord is made once; one analyser serves all sets.
    const auto prepared = prepareSets (sets);
    MusicTheory::ScaleAnalyser analyser;
    CollectedKeys keys;

    for (const auto& set : prepared.sets)
        addPreparedSetKeys (set, prepared.keyParts, analyser, keys.pitch, keys.numeral);

    return keys;
}

namespace
{
/** Occurrences of each distinct key: every rotation of a key occurs as often as the key itself. */
std::map<std::string, int> countDistinct (const std::vector<std::string>& keys)
{
    std::map<std::string, int> counts;
    for (const auto& key : keys)
        ++counts[key];
    return counts;
}
} // namespace

// Counts each pair at its own degrees and at the eleven other transpositions. Rotating the
// distinct keys and adding their occurrences gives the same sums as rotating each occurrence, with
// far less string work when keys repeat.
void ChordProgressionIndex::addPitchKeys (const std::vector<std::string>& keys, KeyCounts& counts)
{
    const auto distinct = countDistinct (keys);
    counts.reserve (counts.size() + 12 * distinct.size());
    std::string rotated;

    for (const auto& [key, occurrences] : distinct)
    {
        counts[key] += occurrences;

        const auto dash = key.find ('-');
        if (dash == std::string::npos)
            continue;

        const auto [firstDegree, firstType] = splitChordKey (key.substr (0, dash));
        const auto [secondDegree, secondType] = splitChordKey (key.substr (dash + 1));
        const auto a = parseDegree (firstDegree);
        const auto b = parseDegree (secondDegree);

        // Moves both degrees by the same amount, so their distance stays. For "0_maj-7_7" a is 0
        // and b is 7: m = 1 gives "1_maj-8_7" and m = 11 gives "11_maj-6_7". Stopping at a + 11
        // avoids counting the key itself twice.
        for (auto m = a + 1; m <= a + 11; ++m)
        {
            rotated.clear();
            appendNumber (rotated, m % 12);
            rotated += '_';
            rotated += firstType;
            rotated += '-';
            appendNumber (rotated, (b + m - a) % 12);
            rotated += '_';
            rotated += secondType;
            counts[rotated] += occurrences;
        }
    }
}

void ChordProgressionIndex::addNumeralKeys (const std::vector<std::string>& keys, KeyCounts& counts) const
{
    const auto numNumerals = numerals.size();

    std::vector<std::string> numeralTexts;
    for (const auto& numeral : numerals)
        numeralTexts.push_back (numeral.toStdString());

    // A numeral that is not in the list gets the list's size, which the modulo below treats like
    // position 0, so the index stays in range.
    const auto indexOf = [&] (const std::string& numeral)
    {
        const auto found = std::find (numeralTexts.begin(), numeralTexts.end(), numeral);
        return found != numeralTexts.end() ? (int) std::distance (numeralTexts.begin(), found) : numNumerals;
    };

    const auto distinct = countDistinct (keys);
    counts.reserve (counts.size() + 7 * distinct.size());
    std::string rotated;

    for (const auto& [key, occurrences] : distinct)
    {
        counts[key] += occurrences;

        const auto dash = key.find ('-');
        // An empty numeral list would mean a modulo by zero below, so then just the key itself is
        // counted.
        if (dash == std::string::npos || numNumerals == 0)
            continue;

        const auto [first, firstType] = splitChordKey (key.substr (0, dash));
        const auto [second, secondType] = splitChordKey (key.substr (dash + 1));
        const auto p = indexOf (first);
        const auto q = indexOf (second);

        // Shifts both numerals by the same number of places and keeps the types. With seven
        // numerals, positions 0 and 4 become 3 and 0 at i = 3, and the six shifts reach each other
        // position once.
        for (int i = 1; i <= 6; ++i)
        {
            rotated.clear();
            rotated += numeralTexts[(size_t) ((i + p) % numNumerals)];
            rotated += '_';
            rotated += firstType;
            rotated += '-';
            rotated += numeralTexts[(size_t) ((i + q) % numNumerals)];
            rotated += '_';
            rotated += secondType;
            counts[rotated] += occurrences;
        }
    }
}

void ChordProgressionIndex::buildTrie (const KeyCounts& counts, Trie& trie)
{
    // The builder takes keys in byte order; the entries are sorted in place of copies of the keys.
    std::vector<const KeyCounts::value_type*> sorted;
    sorted.reserve (counts.size());
    for (const auto& entry : counts)
        sorted.push_back (&entry);

    // std::string compares its characters as unsigned bytes, which is the order the builder needs.
    // The pointers stay valid because counts is not changed while they are in use.
    std::sort (sorted.begin(), sorted.end(), [] (const auto* a, const auto* b) { return a->first < b->first; });

    MusicTheory::WordGraphBuilder builder (256);

    for (const auto* entry : sorted)
        if (!entry->first.empty() && entry->second >= 0)
            builder.insert (entry->first, entry->second);

    MusicTheory::WordGraph graph;
    builder.finish (graph);

    MusicTheory::DoubleArray array;
    MusicTheory::CompletionGuide guide;

    // On failure the trie is left as it was. Array and guide are moved in together after both
    // builds succeed, so the two always belong to the same graph.
    if (!MusicTheory::DoubleArrayBuilder (graph).build (array))
        return;

    if (!MusicTheory::CompletionGuideBuilder (graph, array).build (guide))
        return;

    trie.array = std::move (array);
    trie.guide = std::move (guide);
}

std::vector<std::pair<std::string, int>> ChordProgressionIndex::findFollowers (const std::string& chordKey,
                                                                               const Trie& trie) const
{
    std::vector<std::pair<std::string, int>> followers;

    if (chordKey.empty() || trie.array.empty() || trie.guide.empty())
        return followers;

    // The dash ends the chord key, so "0_maj" finds "0_maj-7_7" but not a pair whose first type
    // merely begins with "maj".
    const auto prefix = chordKey + "-";
    auto index = MusicTheory::DoubleArray::root();

    // Walks the prefix byte by byte. The cast avoids negative values where char is signed, and a
    // missing step means that no pair starts with this chord.
    for (const auto character : prefix)
        if (!trie.array.follow (static_cast<std::uint8_t> (character), index))
            return followers;

    MusicTheory::CompletionCursor cursor (trie.array, trie.guide);
    cursor.start (index, prefix);

    while (cursor.next())
        followers.emplace_back (cursor.key(), cursor.value());

    return followers;
}

std::vector<ChordProgressionIndex::ChordPtr>
ChordProgressionIndex::suggestByPitch (const ChordPtr& chord, const ScalePtr& scale, int maxCount) const
{
    std::vector<ChordPtr> result;

    if (chord == nullptr || scale == nullptr)
        return result;

    auto& types = MusicTheory::ChordTypeData::loadBuiltIn();
    auto& notes = MusicTheory::NotesData::loadBuiltIn();

    // The trie is fetched even when the chord gives an empty key, so such a query can also trigger
    // the build.
    for (const auto& [pairKey, count] : findFollowers (pitchKeyOf (*chord, scale.get()), getPitchTrie()))
    {
        const auto [degree, typeName] = splitChordKey (secondChordKey (pairKey));
        const auto type = types.getChordTypeByName (juce::String (typeName));

        if (type == nullptr)
            continue;

        // Tested before adding, so a maxCount of 0 or less returns nothing. Followers skipped for
        // an unknown type use up no place.
        if ((int) result.size() >= maxCount)
            break;

        // Undoes the subtraction of pitchKeyOf: degree 7 over scale root 7 gives 14 % 12 = 2.
        const auto root = notes.getNoteByPitchClass ((parseDegree (degree) + scale->getRootNote()->pitchClass) % 12);
        if (root != nullptr)
            result.push_back (std::make_shared<MusicTheory::Chord> (root, type, 3, 0));
    }

    return result;
}

std::vector<ChordProgressionIndex::ChordPtr>
ChordProgressionIndex::suggestByNumeral (const ChordPtr& chord, const ScalePtr& scale, int maxCount) const
{
    std::vector<ChordPtr> result;

    if (chord == nullptr || scale == nullptr)
        return result;

    auto& types = MusicTheory::ChordTypeData::loadBuiltIn();

    for (const auto& [pairKey, count] : findFollowers (numeralKeyOf (*chord, scale.get()), getNumeralTrie()))
    {
        const auto [numeral, typeName] = splitChordKey (secondChordKey (pairKey));
        const auto type = types.getChordTypeByName (juce::String (typeName));
        const auto root = scale->getNoteForNumeral (juce::String (numeral));

        if (type == nullptr || root == nullptr)
            continue;

        auto candidate = std::make_shared<MusicTheory::Chord> (root, type, 3, 0);

        if ((int) result.size() >= maxCount)
            break;

        // A numeral fixes just the root, so the chord type may still bring notes from outside the
        // scale. Rejected candidates do not count towards maxCount, and the loop goes on to less
        // frequent followers.
        if (scale->containsAllNotes (candidate->getNotes()))
            result.push_back (std::move (candidate));
    }

    return result;
}

} // namespace Quorel::Core::Data
