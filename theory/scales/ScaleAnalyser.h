#pragma once

#include "theory/scales/AnalyseResult.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace Quorel::Core::MusicTheory
{
/**
    Names the keys and scales that a list of played or recorded chords fits, best candidate first.

    Usual use: clear, setChords, one of the analyses, getResults. A published result list never changes, so
    holders of it may keep reading while a later analysis publishes the next one. The setters, clear and
    getResults may be called from any thread; the analyses of one analyser run on one thread at a time.
*/
class ScaleAnalyser
{
public:
    using NotePtr = std::shared_ptr<Note>;
    using ChordPtr = std::shared_ptr<Chord>;
    using ResultList = std::vector<AnalyseResult>;
    using ResultListPtr = std::shared_ptr<const ResultList>;

    ScaleAnalyser() = default;

    /** Forgets the chords, the notes and the results. */
    void clear();

    /** Replaces the chords and adds their notes not yet held; the notes collect until clear. */
    void setChords (const std::vector<ChordPtr>& chordsToAnalyse);

    /** Replaces the notes. */
    void setNotes (const std::vector<NotePtr>& notesToAnalyse);

    /** Rates every scale that holds at least one of the notes and publishes them ranked. Equal candidates
        keep the library's order. */
    void analyseAllScales();

    /** Publishes only the best scale of the major, harmonic major, harmonic minor and melodic minor families
        (or nothing when no note was recorded). */
    void analyseMainScaleFamilies();

    /** The last published list: empty pointer before the first analysis and after clear. */
    ResultListPtr getResults() const;

private:
    AnalyseResult::RecordedDataPtr makeRecordedData() const;
    static std::uint16_t getPitchClassMask (const AnalyseResult::RecordedData& recorded);
    void publish (ResultList list);

    std::vector<NotePtr> notes;
    std::vector<ChordPtr> chords;
    ResultListPtr results;
    juce::CriticalSection lock;

    /** A rank key squeezed into two words (plus the result's position), when its values fit. */
    struct PackedKey
    {
        std::uint64_t high = 0;
        std::uint64_t low = 0;
        std::uint32_t position = 0;

        bool operator<(const PackedKey& other) const noexcept
        {
            return high != other.high ? high < other.high : low < other.low;
        }
    };

    static bool pack (const AnalyseResult::RankKey& key, std::uint32_t position, PackedKey& packed) noexcept;

    // Working storage of analyseAllScales, kept between runs so repeated analyses reuse it.
    ResultList unsorted;
    std::vector<PackedKey> packedOrder;
    std::vector<std::pair<AnalyseResult::RankKey, std::uint32_t>> order;

    // Working storage of analyseMainScaleFamilies: library positions of the scales still in the running.
    std::vector<size_t> candidates;

    JUCE_DECLARE_NON_COPYABLE (ScaleAnalyser)
};

} // namespace Quorel::Core::MusicTheory
