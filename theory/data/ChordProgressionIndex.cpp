/*
 * Turns the chords of song and artist sets into pair keys such as "0_x-7_y", counts them together
 * with their shifted forms, and packs the counts into two tries, one by pitch degree and one by
 * Roman numeral. Data runs from the sets through a scale analysis to key lists, then through count
 * tables and sorted keys to a word graph, a double array and its completion guide. startCollecting
 * can run the analysis ahead in the background; build takes up that result or does the analysis
 * itself. Until build has filled the tries, the suggest methods return nothing. They look up the
 * followers of one chord and turn the found keys back into chords on the given scale.
 */
#include "theory/data/ChordProgressionIndex.h"

#include "theory/ChordTypeData.h"
#include "theory/DoubleArrayBuilder.h"
#include "theory/NotesData.h"
#include "theory/Scale.h"
#include "theory/WordGraphBuilder.h"
#include "theory/data/DataLibrary.h"
#include "theory/data/ParallelFor.h"

#include <algorithm>
#include <thread>
#include <unordered_map>

namespace Quorel::Core::Data
{
namespace
{
// Only the first '_' divides the key, so "5_a_b" gives "5" and "a_b". A key without one comes back
// whole, with an empty type.
std::pair<std::string, std::string> splitChordKey (const std::string& key)
{
    const auto separator = key.find ('_');
    if (separator == std::string::npos)
        return {key, {}};
    return {key.substr (0, separator), key.substr (separator + 1)};
}

std::string secondChordKey (const std::string& pairKey)
{
    const auto dash = pairKey.find ('-');
    return dash == std::string::npos ? std::string() : pairKey.substr (dash + 1);
}

// Text that does not start with a number reads as 0 rather than failing.
int parseDegree (const std::string& text) { return juce::String (text).getIntValue(); }
} // namespace

// The order of the numerals matters: addNumeralKeys moves chord pairs along this list by position.
// With an empty list, numeral pairs are counted only as they were found.
ChordProgressionIndex::ChordProgressionIndex (juce::StringArray numeralsToUse) : numerals (std::move (numeralsToUse)) {}

void ChordProgressionIndex::build (const DataLibrary& libraryToUse)
{
    // Only the address is kept, not a copy of the library.
    library = &libraryToUse;
    build (libraryToUse.songSetsByIndex, libraryToUse.artistSetsByIndex);
}

void ChordProgressionIndex::build (const std::map<int, ChordSetPtr>& songSets,
                                   const std::map<int, ChordSetPtr>& artistSets)
{
    built = true;

    // With a collection already started, get() waits for it and the keys come from the sets given
    // to startCollecting; the two maps passed here are then not read.
    const auto keys =
        pendingKeys.valid() ? pendingKeys.get() : collectChordSetKeys (inIndexOrder (songSets, artistSets));
    const auto& pitchKeys = keys.pitch;
    const auto& numeralKeys = keys.numeral;

    // The two tries are independent of each other.
    std::thread numeralBuild (
        [&]
        {
            KeyCounts numeralCounts;
            addNumeralKeys (numeralKeys, numeralCounts);
            buildTrie (numeralCounts, numeralTrie);
        });

    KeyCounts pitchCounts;
    addPitchKeys (pitchKeys, pitchCounts);
    buildTrie (pitchCounts, pitchTrie);

    // The thread holds references to the local key lists, so it must end before they go out of
    // scope. Until then it writes only numeralTrie while the calling thread writes only pitchTrie,
    // which is why no lock is needed.
    numeralBuild.join();
}

std::string ChordProgressionIndex::pitchKeyOf (const MusicTheory::Chord& chord, const MusicTheory::Scale* scale)
{
    const auto root = chord.getRoot();

    if (scale == nullptr || root == nullptr || root->pitchClass < 0 || chord.getType() == nullptr)
        return {};

    // The degree is the distance upwards from the scale root, so a negative difference wraps by an
    // octave: root 2 over scale root 9 gives -7, then 5. suggestByPitch undoes the same step.
    auto degree = root->pitchClass - scale->getRootNote()->pitchClass;
    if (degree < 0)
        degree += 12;

    return std::to_string (degree) + "_" + chord.getType()->name.toStdString();
}

std::string ChordProgressionIndex::numeralKeyOf (const MusicTheory::Chord& chord, const MusicTheory::Scale* scale)
{
    const auto root = chord.getRoot();

    if (scale == nullptr || root == nullptr || root->pitchClass < 0 || chord.getType() == nullptr)
        return {};

    // When the scale has no numeral text for the root, the key starts with '_', which
    // addChordSetKeys checks for.
    return scale->getRomanNumeral (root->pitchClass).toStdString() + "_" + chord.getType()->name.toStdString();
}

std::vector<ChordProgressionIndex::ChordPtr>
ChordProgressionIndex::analyseChordSet (const ConstChordSetPtr& set, MusicTheory::ScaleAnalyser& analyser,
                                        const ChordCache* cache, ScalePtr& scale) const
{
    const auto copy = copyChordSetWithVoicingValue (set, 0);
    std::vector<ChordPtr> chords;

    if (cache != nullptr)
    {
        // Equal voicings read as equal chords; the analysis only reads them, so sets may share them.
        for (const auto& voicing : copy->voicings)
        {
            const auto found = cache->find (voicingKey (*voicing));
            // A voicing that is not in the cache still gets its own chord, so the cache affects
            // only the work done, not which voicings are analysed.
            chords.push_back (found != cache->end() ? found->second
                                                    : std::make_shared<MusicTheory::Chord> (voicing, 3, 0));
        }
    }
    else
    {
        chords = copy->createChords (3);
    }

    // The analyser is reused from set to set, so the chords of the previous one have to go first.
    analyser.clear();
    analyser.setChords (chords);
    analyser.analyseMainScaleFamilies();

    // Cleared before the results are read, so a set without any result leaves a null scale instead
    // of the caller's old one. A null scale makes every key of the set empty.
    scale.reset();
    if (const auto results = analyser.getResults(); results != nullptr && !results->empty())
        scale = results->front().getScale();

    return chords;
}

void ChordProgressionIndex::addChordSetKeys (const ConstChordSetPtr& set, MusicTheory::ScaleAnalyser& analyser,
                                             std::vector<std::string>& pitchKeys,
                                             std::vector<std::string>& numeralKeys) const
{
    addChordSetKeys (set, analyser, pitchKeys, numeralKeys, nullptr);
}

// Joins the fields that tell voicings apart in the cache: name "x", root pitch 60, transposition 0
// and intervals 0 4 7 give "x|60|0 0 4 7". Interval order counts. A further field that affects the
// chord would have to be added here, or different voicings would share one chord.
std::string ChordProgressionIndex::voicingKey (const MusicTheory::Voicing& voicing)
{
    auto key = voicing.name.toStdString();
    key += '|' + std::to_string (voicing.rootPitch) + '|' + std::to_string (voicing.transposition);
    for (const auto interval : voicing.intervals)
        key += ' ' + std::to_string (interval);
    return key;
}

ChordProgressionIndex::ChordCache ChordProgressionIndex::makeChordCache (const std::vector<ChordSetPtr>& sets)
{
    // Keyed as analyseChordSet looks them up: the voicings of the sets' copies, which have no transposition.
    ChordCache cache;
    std::vector<std::pair<std::string, MusicTheory::VoicingPtr>> distinct;

    for (const auto& set : sets)
    {
        if (set == nullptr)
            continue;

        for (const auto& voicing : set->voicings)
        {
            auto copy =
                std::make_shared<MusicTheory::Voicing> (voicing->intervals, voicing->name, voicing->rootPitch, 0);
            // The null entry claims the key, so a voicing that turns up in many sets is listed,
            // and its chord built, once.
            if (auto key = voicingKey (*copy); cache.emplace (key, nullptr).second)
                distinct.emplace_back (std::move (key), std::move (copy));
        }
    }

    // Each thread fills its own positions of a vector sized beforehand. The map is completed
    // afterwards on one thread, since it must not be changed by several at once; from then on the
    // analysis threads only read it.
    std::vector<ChordPtr> chords (distinct.size());
    parallelFor (distinct.size(),
                 [&] (size_t begin, size_t end)
                 {
                     for (auto i = begin; i < end; ++i)
                         chords[i] = std::make_shared<MusicTheory::Chord> (distinct[i].second, 3, 0);
                 });

    for (size_t i = 0; i < distinct.size(); ++i)
        cache[distinct[i].first] = std::move (chords[i]);

    return cache;
}

void ChordProgressionIndex::addChordSetKeys (const ConstChordSetPtr& set, MusicTheory::ScaleAnalyser& analyser,
                                             std::vector<std::string>& pitchKeys, std::vector<std::string>& numeralKeys,
                                             const ChordCache* cache) const
{
    if (set == nullptr)
        return;

    ScalePtr scale;
    const auto chords = analyseChordSet (set, analyser, cache, scale);

    // Shorter sets add no keys at all. The smallest set that counts, with four chords, gives the
    // pairs (0, 1) and (1, 2).
    if (chords.size() < 4)
        return;

    // A missing chord gives an empty key, as a missing scale does inside the key functions.
    // Without a scale both keys of a pair are therefore equal, and the checks below drop the pair.
    const auto keyOf = [&] (auto function, const ChordPtr& chord)
    { return chord != nullptr ? function (*chord, scale.get()) : std::string(); };

    // The last chord of a set is never counted as a follower.
    for (size_t i = 0; i + 2 < chords.size(); ++i)
    {
        const auto firstPitch = keyOf (pitchKeyOf, chords[i]);
        const auto secondPitch = keyOf (pitchKeyOf, chords[i + 1]);

        // A chord that repeats is not a progression, so pairs with equal keys are left out. The
        // pitch and numeral forms are compared separately.
        if (firstPitch != secondPitch)
            pitchKeys.push_back (firstPitch + "-" + secondPitch);

        const auto firstNumeral = keyOf (numeralKeyOf, chords[i]);
        const auto secondNumeral = keyOf (numeralKeyOf, chords[i + 1]);

        // Both sides need a numeral: an empty key means that the chord or scale was missing, and a
        // leading '_' that the numeral text was empty.
        if (firstNumeral != secondNumeral && !firstNumeral.empty() && firstNumeral[0] != '_' && !secondNumeral.empty()
            && secondNumeral[0] != '_')
            numeralKeys.push_back (firstNumeral + "-" + secondNumeral);
    }
}

void ChordProgressionIndex::startCollecting (const std::map<int, ChordSetPtr>& songSets,
                                             const std::map<int, ChordSetPtr>& artistSets)
{
    // The list of sets is made on the calling thread before the task starts, so the task never
    // touches the caller's maps. It does use this object, which must stay alive and in place until
    // the task ends.
    pendingKeys = std::async (std::launch::async, [this, sets = inIndexOrder (songSets, artistSets)]
                              { return collectChordSetKeys (sets); });
}

std::vector<ChordSetPtr> ChordProgressionIndex::inIndexOrder (const std::map<int, ChordSetPtr>& songSets,
                                                              const std::map<int, ChordSetPtr>& artistSets)
{
    std::vector<ChordSetPtr> ordered;
    ordered.reserve (songSets.size() + artistSets.size());

    // Songs come before artists, each in ascending index order as the maps keep it. Null sets stay
    // in the list and are skipped later.
    for (const auto* sets : {&songSets, &artistSets})
        for (const auto& [index, set] : *sets)
            ordered.push_back (set);

    return ordered;
}

ChordProgressionIndex::CollectedKeys
ChordProgressionIndex::collectChordSetKeys (const std::vector<ChordSetPtr>& sets) const
{
    // Analysing a set is independent of every other set and by far the largest part of start-up, so the sets
    // are shared out between a few threads, each with its own analyser; the keys are then joined in order,
    // exactly as one pass would list them. The theory tables are read-only by now.
    std::vector<CollectedKeys> keysBySet (sets.size());
    // The cache is complete before the threads below start and is passed to them as const, so they
    // can share it without a lock.
    const auto cache = makeChordCache (sets);

    parallelFor (sets.size(),
                 [&] (size_t begin, size_t end)
                 {
                     MusicTheory::ScaleAnalyser analyser;
                     // Each set writes to its own slot of keysBySet, so threads never append to
                     // the same list and the order of the result does not depend on their timing.
                     for (auto i = begin; i < end; ++i)
                         addChordSetKeys (sets[i], analyser, keysBySet[i].pitch, keysBySet[i].numeral, &cache);
                 });

    CollectedKeys keys;

    for (auto& setKeys : keysBySet)
    {
        keys.pitch.insert (keys.pitch.end(), setKeys.pitch.begin(), setKeys.pitch.end());
        keys.numeral.insert (keys.numeral.end(), setKeys.numeral.begin(), setKeys.numeral.end());
    }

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

// Counts each pair in all twelve transpositions, so that a progression is found whatever degree it
// starts on. Counting distinct keys first means that the eleven shifted strings are built once per
// distinct key, not once per occurrence. Pairs that are shifts of each other add up: "0_x-7_y"
// seen twice and "2_x-9_y" seen three times give 5 for every transposition.
void ChordProgressionIndex::addPitchKeys (const std::vector<std::string>& keys, KeyCounts& counts)
{
    for (const auto& [key, occurrences] : countDistinct (keys))
    {
        counts[key] += occurrences;

        const auto dash = key.find ('-');
        if (dash == std::string::npos)
            continue;

        const auto [firstDegree, firstType] = splitChordKey (key.substr (0, dash));
        const auto [secondDegree, secondType] = splitChordKey (key.substr (dash + 1));
        const auto a = parseDegree (firstDegree);
        const auto b = parseDegree (secondDegree);

        // Both degrees move by the same amount, m - a, which runs from 1 to 11; 0 is the key
        // counted above. From degrees 0 and 7 the first step gives 1 and 8, the last 11 and 6.
        for (auto m = a + 1; m <= a + 11; ++m)
            counts[std::to_string (m % 12) + "_" + firstType + "-" + std::to_string ((b + m - a) % 12) + "_"
                   + secondType] += occurrences;
    }
}

void ChordProgressionIndex::addNumeralKeys (const std::vector<std::string>& keys, KeyCounts& counts) const
{
    const auto numNumerals = numerals.size();

    const auto indexOf = [&] (const std::string& numeral)
    {
        const auto found = numerals.indexOf (juce::String (numeral));
        // A numeral that is not in the list gets the list size, which the modulo below treats like
        // position 0.
        return found >= 0 ? found : numNumerals;
    };

    for (const auto& [key, occurrences] : countDistinct (keys))
    {
        counts[key] += occurrences;

        const auto dash = key.find ('-');
        if (dash == std::string::npos || numNumerals == 0)
            continue;

        const auto [first, firstType] = splitChordKey (key.substr (0, dash));
        const auto [second, secondType] = splitChordKey (key.substr (dash + 1));
        const auto p = indexOf (first);
        const auto q = indexOf (second);

        // Shifts both chords by the same number of places. In a list of seven numerals, positions
        // 1 and 4 become 2 and 5, then so on up to 0 and 3, which covers the six other places.
        for (int i = 1; i <= 6; ++i)
            counts[numerals[(i + p) % numNumerals].toStdString() + "_" + firstType + "-"
                   + numerals[(i + q) % numNumerals].toStdString() + "_" + secondType] += occurrences;
    }
}

void ChordProgressionIndex::buildTrie (const KeyCounts& counts, Trie& trie)
{
    // The builder takes keys in byte order.
    std::vector<std::pair<std::string, int>> sorted (counts.begin(), counts.end());
    // Strings compare by unsigned bytes, which matches the order that insert demands; it refuses a
    // key that sorts before the previous one.
    std::sort (sorted.begin(), sorted.end());

    MusicTheory::WordGraphBuilder builder (256);

    for (const auto& [key, count] : sorted)
        if (!key.empty() && count >= 0)
            builder.insert (key, count);

    MusicTheory::WordGraph graph;
    builder.finish (graph);

    MusicTheory::DoubleArray array;
    MusicTheory::CompletionGuide guide;

    // Array and guide are built in locals and moved into the trie only when both succeed, so a
    // failure leaves the trie as it was. The guide is built from the graph as well as the array,
    // so the graph has to live until then.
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

    // The dash ends the first chord's key. Without it, "0_x" would also lead to the pairs of
    // "0_x7".
    const auto prefix = chordKey + "-";
    auto index = MusicTheory::DoubleArray::root();

    for (const auto character : prefix)
        if (!trie.array.follow (static_cast<std::uint8_t> (character), index))
            return followers;

    MusicTheory::CompletionCursor cursor (trie.array, trie.guide);
    cursor.start (index, prefix);

    // Each key is the whole pair, prefix included, from which the suggest methods cut the second
    // chord. They keep the order in which the cursor delivers the pairs and stop at their limit,
    // so that order decides what is suggested.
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

    for (const auto& [pairKey, count] : findFollowers (pitchKeyOf (*chord, scale.get()), pitchTrie))
    {
        const auto [degree, typeName] = splitChordKey (secondChordKey (pairKey));
        const auto type = types.getChordTypeByName (juce::String (typeName));

        if (type == nullptr)
            continue;

        // Followers of unknown type were skipped above and do not use up the limit. A maxCount of
        // zero or less gives an empty list.
        if ((int) result.size() >= maxCount)
            break;

        // Turns the degree back into a pitch class: degree 5 over scale root 9 gives 14, then 2.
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

    for (const auto& [pairKey, count] : findFollowers (numeralKeyOf (*chord, scale.get()), numeralTrie))
    {
        const auto [numeral, typeName] = splitChordKey (secondChordKey (pairKey));
        const auto type = types.getChordTypeByName (juce::String (typeName));
        // The numeral is resolved in the current scale, so a pair learned in one key yields the
        // matching chord in another.
        const auto root = scale->getNoteForNumeral (juce::String (numeral));

        if (type == nullptr || root == nullptr)
            continue;

        auto candidate = std::make_shared<MusicTheory::Chord> (root, type, 3, 0);

        if ((int) result.size() >= maxCount)
            break;

        // Unlike suggestByPitch, only chords whose notes all lie in the scale are offered; a
        // rejected one does not count towards the limit.
        if (scale->containsAllNotes (candidate->getNotes()))
            result.push_back (std::move (candidate));
    }

    return result;
}

} // namespace Quorel::Core::Data
