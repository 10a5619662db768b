#pragma once

#include "theory/core/Note.h"
#include "theory/scales/Scale.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace Quorel::Core::MusicTheory
{
class Chord;

/**
    One candidate scale for a list of recorded chords, with the counts by which candidates are ranked.

    Every result of one analysis refers to the same immutable recorded data. A result keeps only counts; its
    note and chord lists are read from the recorded data when asked for, so rating all scales copies no
    shared pointers per note or chord.
*/
class AnalyseResult
{
public:
    using NotePtr = std::shared_ptr<Note>;
    using ChordPtr = std::shared_ptr<Chord>;
    using ScalePtr = std::shared_ptr<Scale>;

    /** The notes and chords one analysis was computed from; shared by all of its results. */
    struct RecordedData
    {
        RecordedData (std::vector<NotePtr> recordedNotes, std::vector<ChordPtr> recordedChords);

        /** What the rating needs of a chord, worked out once per analysis instead of once per scale. */
        struct ChordSummary
        {
            std::uint16_t pitchClassMask = 0;
            const Note* root = nullptr;
            bool hasSeveralMidiNotes = false;
        };

        /** The distinct recorded notes in first-seen order (or the notes given to the analyser). */
        const std::vector<NotePtr> notes;

        /** The recorded chords in order. */
        const std::vector<ChordPtr> chords;

        const std::vector<ChordSummary> chordSummaries;
    };

    using RecordedDataPtr = std::shared_ptr<const RecordedData>;

    /** What the rating reads of a scale, in one small record so that rating every scale stays within a few
        cache lines instead of visiting each scale object. */
    struct ScaleFacts
    {
        explicit ScaleFacts (const Scale& scale);

        std::uint16_t pitchClassMask = 0;
        const Note* tonic = nullptr;
        const Note* fifthPosition = nullptr;
        int rootPitchClass = 0;
        int rootNameRank = 0;
        int priority = 0;
        int typeIndex = 0;
    };

    /** Rates a scale against the recorded data. */
    AnalyseResult (ScalePtr scale, RecordedDataPtr recorded);

    /** The same with the scale's facts worked out beforehand. */
    AnalyseResult (ScalePtr scale, RecordedDataPtr recorded, const ScaleFacts& facts);

    const ScalePtr& getScale() const noexcept { return scale; }

    /** The recorded notes that lie in the scale, in recorded order. */
    std::vector<NotePtr> getNotesInScale() const;
    int getNumNotesInScale() const noexcept { return numNotesInScale; }

    /** The recorded chords of at least two MIDI notes that lie wholly in the scale, in recorded order. */
    std::vector<ChordPtr> getFittingChords() const;
    int getNumFittingChords() const noexcept { return numFittingChords; }

    const RecordedDataPtr& getRecordedData() const noexcept { return recorded; }

    /** Recorded notes on the scale's first note. */
    int getTonicNotes() const noexcept { return tonicNotes; }

    /** Recorded notes on the scale's note at position 4 (the fifth of a seven-note scale). */
    int getFifthPositionNotes() const noexcept { return fifthPositionNotes; }

    int getTonicChords() const noexcept { return tonicChords; }
    int getFifthPositionChords() const noexcept { return fifthPositionChords; }

    /** Recorded chords of at least two MIDI notes, fitting or not. */
    int getMultiNoteChords() const noexcept { return multiNoteChords; }

    /** Whether the first recorded chord fits the scale and stands on its first note. */
    bool isFirstChordOnTonic() const noexcept { return firstChordOnTonic; }

    /** The ranking criteria in order, each arranged so that a smaller value ranks first, ending in the
        library's order (root, then scale type). */
    using RankKey = std::array<int, 11>;
    const RankKey& getRankKey() const noexcept { return rankKey; }

    /** The ranking: true when a is the better candidate. Candidates equal under every criterion keep the
        library's order, so the ranking is a total order and sorts are repeatable. */
    static bool comesBefore (const AnalyseResult& a, const AnalyseResult& b) noexcept { return a.rankKey < b.rankKey; }

private:
    static bool isFitting (const RecordedData::ChordSummary& summary, std::uint16_t scaleMask) noexcept;
    void buildRankKey (const ScaleFacts& facts);

    ScalePtr scale;
    RecordedDataPtr recorded;
    int numNotesInScale = 0;
    int numFittingChords = 0;
    int tonicNotes = 0;
    int fifthPositionNotes = 0;
    int tonicChords = 0;
    int fifthPositionChords = 0;
    int multiNoteChords = 0;
    bool firstChordOnTonic = false;

    RankKey rankKey {};
};

} // namespace Quorel::Core::MusicTheory
