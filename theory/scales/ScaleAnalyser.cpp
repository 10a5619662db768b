#include "theory/scales/ScaleAnalyser.h"

#include "theory/core/Chord.h"
#include "theory/scales/ScalesData.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <tuple>

namespace Quorel::Core::MusicTheory
{
namespace
{
/** What the analyses read of the scale library, worked out once: the library never changes once loaded. */
struct LibraryIndex
{
    /** The rating facts of every library scale, in library order. */
    std::vector<AnalyseResult::ScaleFacts> facts;

    /** The library positions of the scales of the main families, in library order. */
    std::vector<size_t> mainFamilyScales;
};

const LibraryIndex& getLibraryIndex()
{
    static const auto index = []
    {
        static const juce::StringArray mainFamilies {"major", "harmonic major", "harmonic minor", "melodic minor"};

        LibraryIndex result;
        const auto& scales = ScalesData::loadBuiltIn().getScales();
        result.facts.reserve (scales.size());

        for (size_t i = 0; i < scales.size(); ++i)
        {
            result.facts.emplace_back (*scales[i]);
            if (mainFamilies.contains (scales[i]->getScaleType()->getParentScale()))
                result.mainFamilyScales.push_back (i);
        }
        return result;
    }();
    return index;
}
} // namespace

void ScaleAnalyser::clear()
{
    const juce::ScopedLock sl (lock);
    notes.clear();
    chords.clear();
    results.reset();
}

void ScaleAnalyser::setChords (const std::vector<ChordPtr>& chordsToAnalyse)
{
    const juce::ScopedLock sl (lock);
    chords = chordsToAnalyse;

    for (const auto& chord : chords)
    {
        if (chord == nullptr)
            continue;

        for (auto& note : chord->getNotes())
            if (note != nullptr && std::find (notes.begin(), notes.end(), note) == notes.end())
                notes.push_back (std::move (note));
    }
}

void ScaleAnalyser::setNotes (const std::vector<NotePtr>& notesToAnalyse)
{
    const juce::ScopedLock sl (lock);
    notes = notesToAnalyse;
}

ScaleAnalyser::ResultListPtr ScaleAnalyser::getResults() const
{
    const juce::ScopedLock sl (lock);
    return results;
}

AnalyseResult::RecordedDataPtr ScaleAnalyser::makeRecordedData() const
{
    const juce::ScopedLock sl (lock);
    return std::make_shared<const AnalyseResult::RecordedData> (notes, chords);
}

std::uint16_t ScaleAnalyser::getPitchClassMask (const AnalyseResult::RecordedData& recorded)
{
    std::uint16_t mask = 0;
    for (const auto& note : recorded.notes)
        if (note != nullptr && juce::isPositiveAndBelow (note->pitchClass, 12))
            mask = (std::uint16_t) (mask | (1u << note->pitchClass));
    return mask;
}

bool ScaleAnalyser::pack (const AnalyseResult::RankKey& key, std::uint32_t position, PackedKey& packed) noexcept
{
    // Bit widths and offsets per key field, chosen so that every field of an everyday analysis fits:
    // counts of notes below 4096, counts of chords below 65536, priorities below 256.
    struct Field
    {
        int bits;
        int offset;
    };
    static constexpr Field fields[] {{13, 4096}, {17, 65536}, {9, 256},   {1, 0}, {17, 65536}, // high
                                     {13, 4096}, {17, 65536}, {13, 4096}, {5, 0}, {4, 0},      {12, 0}};
    static_assert (std::size (fields) == std::tuple_size_v<AnalyseResult::RankKey>);

    std::uint64_t words[2] {};
    for (size_t i = 0; i < std::size (fields); ++i)
    {
        const auto value = (std::int64_t) key[i] + fields[i].offset;
        if (value < 0 || value >= ((std::int64_t) 1 << fields[i].bits))
            return false;

        auto& word = words[i < 5 ? 0 : 1];
        word = (word << fields[i].bits) | (std::uint64_t) value;
    }

    packed = {words[0], words[1], position};
    return true;
}

void ScaleAnalyser::publish (ResultList list)
{
    auto published = std::make_shared<const ResultList> (std::move (list));
    const juce::ScopedLock sl (lock);
    results = std::move (published);
}

void ScaleAnalyser::analyseAllScales()
{
    const auto recorded = makeRecordedData();
    const auto& scales = ScalesData::loadBuiltIn().getScales();
    const auto& facts = getLibraryIndex().facts;
    const auto recordedMask = getPitchClassMask (*recorded);

    unsorted.clear();
    unsorted.reserve (scales.size());

    for (size_t i = 0; i < scales.size() && i < facts.size(); ++i)
        if ((facts[i].pitchClassMask & recordedMask) != 0)
            unsorted.emplace_back (scales[i], recorded, facts[i]);

    // Sorting compact keys moves far less than sorting the results. The keys end in the library order, so
    // the order is total and repeatable without a stable sort. Nearly always every key packs into two words;
    // otherwise (thousands of notes or chords) the full keys are sorted.
    ResultList list;
    list.reserve (unsorted.size());

    packedOrder.resize (unsorted.size());
    auto allPacked = true;
    for (size_t i = 0; i < unsorted.size() && allPacked; ++i)
        allPacked = pack (unsorted[i].getRankKey(), (std::uint32_t) i, packedOrder[i]);

    if (allPacked)
    {
        std::sort (packedOrder.begin(), packedOrder.end());
        for (const auto& entry : packedOrder)
            list.push_back (std::move (unsorted[entry.position]));
    }
    else
    {
        order.clear();
        for (size_t i = 0; i < unsorted.size(); ++i)
            order.emplace_back (unsorted[i].getRankKey(), (std::uint32_t) i);
        std::sort (order.begin(), order.end());
        for (const auto& entry : order)
            list.push_back (std::move (unsorted[entry.second]));
    }

    unsorted.clear();

    publish (std::move (list));
}

void ScaleAnalyser::analyseMainScaleFamilies()
{
    const auto recorded = makeRecordedData();
    const auto& scales = ScalesData::loadBuiltIn().getScales();
    const auto& index = getLibraryIndex();

    std::array<int, 12> notesPerPitchClass {};
    std::uint16_t recordedMask = 0;
    for (const auto& note : recorded->notes)
    {
        if (note != nullptr && juce::isPositiveAndBelow (note->pitchClass, 12))
        {
            ++notesPerPitchClass[(size_t) note->pitchClass];
            recordedMask = (std::uint16_t) (recordedMask | (1u << note->pitchClass));
        }
    }

    // The ranking puts the scales that hold the most recorded notes first (a single recorded note is held by
    // every candidate), so only those can win and only they are rated in full.
    auto mostNotes = 0;
    candidates.clear();

    for (const auto position : index.mainFamilyScales)
    {
        if (position >= scales.size() || position >= index.facts.size())
            break;

        const auto scaleMask = index.facts[position].pitchClassMask;
        if ((scaleMask & recordedMask) == 0)
            continue;

        auto notesInScale = 0;
        for (size_t pitchClass = 0; pitchClass < notesPerPitchClass.size(); ++pitchClass)
            if ((scaleMask & (1u << pitchClass)) != 0)
                notesInScale += notesPerPitchClass[pitchClass];

        if (notesInScale < mostNotes)
            continue;

        if (notesInScale > mostNotes)
        {
            mostNotes = notesInScale;
            candidates.clear();
        }

        candidates.push_back (position);
    }

    // Candidates are rated through pointers that own nothing: the library scales are shared by every thread
    // that analyses, and counting references to them on each rating makes those threads contend. Only the
    // winner is rated again with owning pointers, for the published list.
    const AnalyseResult::RecordedDataPtr unownedRecorded (AnalyseResult::RecordedDataPtr(), recorded.get());
    std::optional<AnalyseResult> best;
    size_t bestPosition = 0;

    for (const auto position : candidates)
    {
        AnalyseResult rating (AnalyseResult::ScalePtr (AnalyseResult::ScalePtr(), scales[position].get()),
                              unownedRecorded, index.facts[position]);
        jassert (rating.getNumNotesInScale() == mostNotes);

        if (!best.has_value() || AnalyseResult::comesBefore (rating, *best))
        {
            best = std::move (rating);
            bestPosition = position;
        }
    }

    ResultList list;
    if (best.has_value())
        list.emplace_back (scales[bestPosition], recorded, index.facts[bestPosition]);

    publish (std::move (list));
}

} // namespace Quorel::Core::MusicTheory
