/*
 * Rates one candidate scale against recorded notes and chords and turns the counts into a key that
 * sorts better candidates first. Recorded data reduces each chord once to a pitch-class mask, a
 * root address and a flag, so testing it against a scale takes a few bit operations. The rating
 * constructor walks those summaries and then the notes, and builds the key last because the key
 * reads the finished counters. Note and chord lists are not stored; they are picked out of the
 * shared recorded data on request.
 */
#include "theory/scales/AnalyseResult.h"

#include "theory/core/Chord.h"
#include "theory/core/NotesData.h"

#include <algorithm>

namespace Quorel::Core::MusicTheory
{
namespace
{
// Gives one summary per chord, null chords included, because getFittingChords uses a summary's
// index to find its chord. A null chord keeps the default summary, which the rating skips.
std::vector<AnalyseResult::RecordedData::ChordSummary> summarise (const std::vector<AnalyseResult::ChordPtr>& chords)
{
    std::vector<AnalyseResult::RecordedData::ChordSummary> summaries;
    summaries.reserve (chords.size());

    for (const auto& chord : chords)
    {
        AnalyseResult::RecordedData::ChordSummary summary;
        if (chord != nullptr)
        {
            // Sets one bit per pitch class, so doubled notes count once: pitch classes 0, 4 and 7
            // give 1 + 16 + 128 = 145.
            for (const auto& note : chord->getNotes())
                if (note != nullptr && juce::isPositiveAndBelow (note->pitchClass, 12))
                    summary.pitchClassMask = (std::uint16_t) (summary.pitchClassMask | (1u << note->pitchClass));

            summary.root = chord->getRoot().get();
            summary.hasSeveralMidiNotes = chord->getMidiNotes().size() >= 2;
        }
        summaries.push_back (summary);
    }
    return summaries;
}

/** The position of a root's plain name among all root names in text order: names compare as their ranks do. */
int getRootNameRank (const Note& root)
{
    static const auto ranks = []
    {
        std::array<int, 12> result {};
        auto notes = NotesData::loadBuiltIn().getNotes();
        std::sort (notes.begin(), notes.end(), [] (const auto& a, const auto& b) { return a->name < b->name; });
        // Inverts the sorted order: if the third name in text order has pitch class 5, ranks[5]
        // becomes 2.
        for (size_t i = 0; i < notes.size(); ++i)
            result[(size_t) notes[i]->pitchClass] = (int) i;
        return result;
    }();

    return juce::isPositiveAndBelow (root.pitchClass, 12) ? ranks[(size_t) root.pitchClass] : 12;
}
} // namespace

// The summaries are made from the member chords, since the parameter has been moved from by then.
// Members initialise in declaration order, so chords must stay declared before chordSummaries.
AnalyseResult::RecordedData::RecordedData (std::vector<NotePtr> recordedNotes, std::vector<ChordPtr> recordedChords) :
    notes (std::move (recordedNotes)), chords (std::move (recordedChords)), chordSummaries (summarise (chords))
{
}

AnalyseResult::ScaleFacts::ScaleFacts (const Scale& scale) :
    pitchClassMask (scale.getPitchClassMask()), tonic (scale.getNoteIfPresent (0)),
    fifthPosition (scale.getNoteIfPresent (4)), rootPitchClass (scale.getRootNote()->pitchClass),
    rootNameRank (getRootNameRank (*scale.getRootNote())), priority (scale.getScaleType()->getPriority()),
    typeIndex (scale.getScaleType()->getIndex())
{
}

// The scale pointer is copied, not moved, because ScaleFacts reads it in the same argument list
// and the evaluation order is unspecified.
AnalyseResult::AnalyseResult (ScalePtr scaleToRate, RecordedDataPtr recordedData) :
    AnalyseResult (scaleToRate, std::move (recordedData), ScaleFacts (*scaleToRate))
{
}

AnalyseResult::AnalyseResult (ScalePtr scaleToRate, RecordedDataPtr recordedData, const ScaleFacts& facts) :
    scale (std::move (scaleToRate)), recorded (std::move (recordedData))
{
    const auto* tonic = facts.tonic;
    const auto* fifthPosition = facts.fifthPosition;

    for (size_t i = 0; i < recorded->chordSummaries.size(); ++i)
    {
        const auto& summary = recorded->chordSummaries[i];
        if (!summary.hasSeveralMidiNotes)
            continue;

        ++multiNoteChords;

        if (!isFitting (summary, facts.pitchClassMask))
            continue;

        ++numFittingChords;

        // Roots match by address: the chord and the scale must share the same Note object, and an
        // equal pitch class is not enough.
        if (summary.root == tonic)
        {
            ++tonicChords;
            // The index counts skipped chords too, so a single-note first chord leaves this false
            // even if the second stands on the tonic.
            firstChordOnTonic = firstChordOnTonic || i == 0;
        }

        // Without the null test, a chord without a root would match a scale that has no position
        // 4.
        if (fifthPosition != nullptr && summary.root == fifthPosition)
            ++fifthPositionChords;
    }

    for (const auto& note : recorded->notes)
    {
        if (note == nullptr)
            continue;
        if (juce::isPositiveAndBelow (note->pitchClass, 12) && (facts.pitchClassMask & (1u << note->pitchClass)) != 0)
            ++numNotesInScale;
        if (note.get() == tonic)
            ++tonicNotes;
        if (fifthPosition != nullptr && note.get() == fifthPosition)
            ++fifthPositionNotes;
    }

    buildRankKey (facts);
}

// A chord fits when no bit lies outside the scale. With scale mask 2741 (0, 2, 4, 5, 7, 9, 11),
// chord 145 leaves 0 and fits, while 137 (0, 3, 7) leaves 8 and does not.
bool AnalyseResult::isFitting (const RecordedData::ChordSummary& summary, std::uint16_t scaleMask) noexcept
{
    // A chord without notes fits no scale.
    return summary.hasSeveralMidiNotes && summary.pitchClassMask != 0 && (summary.pitchClassMask & ~scaleMask) == 0;
}

std::vector<AnalyseResult::NotePtr> AnalyseResult::getNotesInScale() const
{
    std::vector<NotePtr> inScale;
    inScale.reserve ((size_t) numNotesInScale);
    for (const auto& note : recorded->notes)
        if (note != nullptr && scale->containsNote (*note))
            inScale.push_back (note);
    return inScale;
}

std::vector<AnalyseResult::ChordPtr> AnalyseResult::getFittingChords() const
{
    std::vector<ChordPtr> fitting;
    fitting.reserve ((size_t) numFittingChords);
    for (size_t i = 0; i < recorded->chordSummaries.size(); ++i)
        if (isFitting (recorded->chordSummaries[i], scale->getPitchClassMask()))
            fitting.push_back (recorded->chords[i]);
    return fitting;
}

void AnalyseResult::buildRankKey (const ScaleFacts& facts)
{
    // A single recorded note: scales on that note first, then by priority, then by root name.
    if (recorded->notes.size() == 1)
    {
        const auto onTheNote = recorded->notes.front().get() == scale->getRootNote().get();
        rankKey = {onTheNote ? 0 : 1,    -facts.priority, facts.rootNameRank, 0, 0, 0, 0, 0, 0,
                   facts.rootPitchClass, facts.typeIndex};
        return;
    }

    // Keys compare entry by entry, so an earlier criterion outweighs all later ones. Counts are
    // negated to put larger ones first: 7 notes in the scale give -7, which sorts before -6
    // whatever the chords say.
    rankKey = {-numNotesInScale,   -numFittingChords,    -facts.priority,      firstChordOnTonic ? 0 : 1,
               -tonicChords,       -tonicNotes,          -fifthPositionChords, -fifthPositionNotes,
               facts.rootNameRank, facts.rootPitchClass, facts.typeIndex};
}

} // namespace Quorel::Core::MusicTheory
