/*
 * Condenses stored chroma vectors into a treble and a bass profile, picks notes from them and
 * looks up their chord, then holds that chord as pending until later decisions contradict it. The
 * lookup runs twice per round: first to find a root for reweighting the treble profile, then on
 * the reweighted profile to decide. Agreeing decisions collect their profiles in a history, whose
 * average names the chord that is finally emitted. Note picking reads profiles by rank, while the
 * history is averaged by pitch class, so profiles are re-sorted whenever they pass between the
 * two.
 */
#include "detection/audio/ChordDecider.h"

#include "theory/core/ChordType.h"
#include "theory/core/ChordsData.h"

#include <algorithm>
#include <cmath>

namespace Quorel::Core::Analysis
{
namespace
{
using Profile = ChordDecider::Profile;

// Profile bin 0 is A.
constexpr int pitchClassOfBin (int bin) noexcept { return (bin + 9) % 12; }

// The weights were tuned with this rounded value of e; keep it so that profiles stay as they were tuned.
constexpr double e = 2.71828;

// Needs each pitch class from 0 to 11 exactly once, since it is used unchecked as the index.
Profile byPitchClass (const Profile& profile) noexcept
{
    Profile result {};
    for (const auto& entry : profile)
        result[(size_t) entry.pitchClass] = entry;
    return result;
}

// Entries are averaged index by index, which works because history profiles are stored in pitch
// class order. The tiny term in the divisor makes an empty history give zeros instead of dividing
// by zero.
Profile averageOf (const std::deque<Profile>& history) noexcept
{
    Profile result {};

    for (size_t pc = 0; pc < 12; ++pc)
    {
        double sum = 0.0;
        for (const auto& entry : history)
            sum += entry[pc].strength;

        result[pc] = {(int) pc, (float) (sum / ((double) history.size() + 0.0000001))};
    }

    ChordDecider::sortByStrength (result);
    return result;
}

juce::String secondFormulaStep (const MusicTheory::ChordType& type)
{
    return type.formula.size() > 1 ? type.formula[1] : juce::String();
}

// Matches "sus" anywhere in the name, which is wider than the "(sus" that isAcceptable rejects.
bool mayDropTheThird (const MusicTheory::ChordType& type)
{
    return type.name.contains ("sus") || type.name.contains ("no3") || type.name.contains (" 5 ");
}

} // namespace

ChordDecider::ChordDecider (ChordSink sinkToUse, ChordLookup lookupToUse) :
    sink (std::move (sinkToUse)), lookup (std::move (lookupToUse))
{
    if (!lookup)
    {
        // Built here, on the constructing thread, so that the analysis thread only ever reads the library.
        const auto* library = MusicTheory::ChordsData::getInstance();
        lookup = [library] (const std::vector<int>& notes) { return library->getChordForMidiNotes (notes); };
    }

    // Valid pitch classes with no strength: a decision before the first computed profiles sees a
    // spread of 0 and changes nothing.
    for (size_t pc = 0; pc < 12; ++pc)
        trebleProfile[pc] = bassProfile[pc] = {(int) pc, 0.0f};

    trebleStore.reserve (2 * minVectors);
    bassStore.reserve (2 * minVectors);
}

// Starting from empty stores, the 8th frame decides and trimming leaves 4 vectors, so the next
// decisions come at frames 12, 16 and so on, each sharing half its vectors with the one before.
bool ChordDecider::addFrame (const Dsp::PitchClassVector& treble, const Dsp::PitchClassVector& bass)
{
    trebleStore.push_back (treble);
    bassStore.push_back (bass);

    if (!computeProfiles())
        return false;

    decide();
    trimStores();
    return true;
}

bool ChordDecider::computeProfiles()
{
    if ((int) trebleStore.size() < minVectors)
        return false;

    trebleProfile = weightedMean (trebleStore);
    bassProfile = weightedMean (bassStore);

    const auto selection = selectNotes (trebleProfile, bassProfile);
    const auto chord = lookUp (selection);

    // isAcceptable comes first because it also rules out a null chord, root or type. When the
    // notes name no usable chord or the profile is too flat, the strongest bass pitch class stands
    // in as the root.
    const auto root = isAcceptable (chord.get()) && selection.spread > minSpread ? chord->getRoot()->pitchClass
                                                                                 : bassProfile[0].pitchClass;
    trebleProfile = reweight (trebleProfile, root);
    return true;
}

void ChordDecider::decide (const Profile& treble, const Profile& bass)
{
    trebleProfile = treble;
    bassProfile = bass;
    decide();
}

void ChordDecider::decide()
{
    const auto selection = selectNotes (trebleProfile, bassProfile);
    const auto count = (int) selection.midiNotes.size();

    // An unclear reading leaves the pending chord and the history as they were, so a short noisy
    // passage does not interrupt a chord.
    if (count < minNotes || count > maxNotes || selection.spread <= minSpread)
        return;

    const auto candidate = lookUp (selection);

    if (isUnnamed (candidate.get()))
        return;

    if (pendingChord == nullptr)
    {
        restartHistory();
        pendingChord = candidate;
        return;
    }

    if (isSameChord (*candidate, *pendingChord))
    {
        trebleHistory.push_back (byPitchClass (trebleProfile));
        bassHistory.push_back (byPitchClass (bassProfile));
        ++historyCount;

        // The pending chord follows the latest reading of the same chord. Picking again from the same
        // profiles gives the candidate's notes, which already passed the count and spread tests.
        pendingChord = candidate;
        return;
    }

    // The pending chord was seen in one decision at most, so it is replaced without being emitted.
    // For decisions C, C, G, G: the first G emits C and leaves it pending with a history count of
    // 1, and the second G lands here and becomes pending.
    if (historyCount < 2)
    {
        restartHistory();
        pendingChord = candidate;
        return;
    }

    // A different chord after at least two agreeing decisions: the history's chord is done. The candidate
    // itself is not kept; if it holds, it becomes pending at the next decision.
    const auto fromHistory = historyChord();
    // Must follow historyChord, which consumes the history. The new history starts from the
    // profile of the chord that has just appeared.
    restartHistory();

    pendingChord = isAcceptable (fromHistory.get()) ? fromHistory : pendingChord;
    emit (pendingChord);
}

// Emits even a chord seen in a single decision, without consulting the history. The chord stays
// pending, but a repeated call emits nothing because emit compares with the last emitted chord.
void ChordDecider::flushPending()
{
    if (pendingChord != nullptr)
        emit (pendingChord);
}

void ChordDecider::trimStores()
{
    const auto count = trebleStore.size();

    if ((int) count < minVectors)
        return;

    // Rounds down, so 8 vectors leave 4 and 9 leave 5; the newest always stay.
    const auto dropped = (std::ptrdiff_t) (count / 2);
    trebleStore.erase (trebleStore.begin(), trebleStore.begin() + dropped);
    bassStore.erase (bassStore.begin(), bassStore.begin() + std::min (dropped, (std::ptrdiff_t) bassStore.size()));
}

void ChordDecider::clearHistory()
{
    trebleHistory.clear();
    bassHistory.clear();
    historyCount = 0;
}

void ChordDecider::clearChords()
{
    pendingChord.reset();
    // Without this, the same chord could not be emitted again after a restart, as emit would take
    // it for a repeat.
    lastEmittedChord.reset();
}

void ChordDecider::clearStores()
{
    trebleStore.clear();
    bassStore.clear();
}

// The selection lists notes by strength, but the lookup expects them ascending, so a copy is
// sorted.
ChordDecider::ChordPtr ChordDecider::lookUp (const NoteSelection& selection) const
{
    auto notes = selection.midiNotes;
    std::sort (notes.begin(), notes.end());
    return lookup (notes);
}

void ChordDecider::restartHistory()
{
    clearHistory();
    trebleHistory.push_back (byPitchClass (trebleProfile));
    bassHistory.push_back (byPitchClass (bassProfile));
    historyCount = 1;
}

ChordDecider::ChordPtr ChordDecider::historyChord()
{
    if (trebleHistory.empty())
        return {};

    if (trebleHistory.size() == 1)
        return historyChordOfRemaining();

    // The newest entry may already hear the next chord; drop it, then trim from both ends in turn until
    // what remains names an acceptable chord.
    trebleHistory.pop_back();
    bassHistory.pop_back();
    auto chord = historyChordOfRemaining();

    // With five entries the spans tried are 1-4, 2-4, 2-3 and 3. The last one is returned even if
    // it is not acceptable, so the caller has to check.
    for (bool oldest = true; !isAcceptable (chord.get()) && trebleHistory.size() > 1; oldest = !oldest)
    {
        if (oldest)
        {
            trebleHistory.pop_front();
            bassHistory.pop_front();
        }
        else
        {
            trebleHistory.pop_back();
            bassHistory.pop_back();
        }

        chord = historyChordOfRemaining();
    }

    return chord;
}

ChordDecider::ChordPtr ChordDecider::historyChordOfRemaining() const
{
    // The treble profiles that addFrame leads to were reweighted before they were stored, so the
    // average is not reweighted again.
    return lookUp (selectNotes (averageOf (trebleHistory), averageOf (bassHistory)));
}

void ChordDecider::emit (const ChordPtr& chord)
{
    if (chord == nullptr || chord->getRoot() == nullptr || chord->getType() == nullptr)
        return;

    if (lastEmittedChord != nullptr && isSameChord (*chord, *lastEmittedChord))
        return;

    // A chord of its own in root position at the emitted octave: the looked-up chord may be shared with
    // other threads, and its voicing is that of the picked notes.
    auto emitted = std::make_shared<MusicTheory::Chord> (chord->getRoot(), chord->getType(), emittedOctave, 0);
    // Keeps the looked-up chord for comparison, because the receiver owns the emitted one and may
    // change it.
    lastEmittedChord = chord;

    if (sink)
        sink (std::move (emitted));
}

Profile ChordDecider::weightedMean (const std::vector<Dsp::PitchClassVector>& vectors)
{
    std::array<double, 12> sums {};
    double weightSum = 0.0;

    for (size_t j = 0; j < vectors.size(); ++j)
    {
        const auto x = (double) j;
        // The second factor dominates: the weight is about 0.10 at index 0, 0.97 at index 6 and
        // 0.02 at index 14. The first factor only tilts this slightly towards later vectors.
        const auto weight =
            std::pow (e, -(x - 20.0) * (x - 20.0) / 6400.0) * std::pow (e, -(x - 6.0) * (x - 6.0) / 16.0);

        for (size_t bin = 0; bin < 12; ++bin)
            sums[bin] += weight * (double) vectors[j][bin];

        weightSum += weight;
    }

    Profile profile {};
    for (int bin = 0; bin < 12; ++bin)
    {
        // Bin 0 becomes pitch class 9 (A) and bin 3 becomes pitch class 0 (C).
        const auto pc = pitchClassOfBin (bin);
        profile[(size_t) pc] = {pc, (float) (sums[(size_t) bin] / (0.0000001 + weightSum))};
    }

    sortByStrength (profile);
    return profile;
}

ChordDecider::NoteSelection ChordDecider::selectNotes (const Profile& treble, const Profile& bass)
{
    NoteSelection selection;
    selection.midiNotes.reserve (13);

    const auto strongestBass =
        std::max_element (bass.begin(), bass.end(), [] (auto& a, auto& b) { return a.strength < b.strength; });

    // The bass threshold applies to the raw strength, unlike the treble tests below. Bass notes
    // fall in 48 to 59 and treble notes in 60 to 71, so a pitch class heard in both counts as two
    // notes.
    if (strongestBass->strength > bassNoteThreshold)
        selection.midiNotes.push_back (strongestBass->pitchClass + 48);

    auto peak = 0.0f;
    for (const auto& entry : treble)
        peak = std::max (peak, entry.strength);

    std::array<double, 12> s {};
    // Scaling by the peak makes the thresholds and the spread independent of loudness. An all-zero
    // profile stays zero; every note then passes the threshold of 0, and decide rejects the result
    // for its spread of 0.
    for (size_t k = 0; k < 12; ++k)
        s[k] = peak != 0.0f ? (double) (treble[k].strength / peak) : (double) treble[k].strength;

    auto sorted = s;
    std::sort (sorted.begin(), sorted.end());
    const auto median = (sorted[5] + sorted[6]) / 2.0;

    double mean = 0.0;
    for (const auto value : s)
        mean += value;
    mean /= 12.0;

    double variance = 0.0;
    for (const auto value : s)
        variance += (value - mean) * (value - mean);
    selection.spread = (float) std::sqrt (variance / 12.0);

    const auto t = median + 0.34 * mean;
    // A third of the average of the second and third strongest entries; this is why the treble
    // profile must arrive strongest first.
    const auto u = (s[1] + s[2]) / 6.0;

    for (size_t k = 0; k < 12; ++k)
    {
        // Each further rank must clear a higher bar. With strengths 1, 0.9, 0.8 and nine times
        // 0.1, the median is 0.1, the mean 0.3 and t 0.202; the first three pass 0.202, 0.232 and
        // 0.263, and the fourth fails at 0.293.
        auto threshold = (1.0 + 0.15 * (double) k) * t;

        if (k >= 3)
            threshold = std::max (threshold, u);

        if (threshold > s[k])
            break;

        selection.midiNotes.push_back (treble[k].pitchClass + 60);
    }

    return selection;
}

Profile ChordDecider::reweight (const Profile& profile, int rootPitchClass)
{
    std::array<int, 12> rank {};
    // Maps semitones above the root to the position in the ranking, where a lower number is
    // stronger. With root 9, pitch class 0 lands at interval (0 - 9 + 12) % 12 = 3.
    for (size_t position = 0; position < 12; ++position)
        rank[(size_t) ((profile[position].pitchClass - rootPitchClass + 12) % 12)] = (int) position;

    // Indexed by semitones above the root. The zeros at 3, 4, 10 and 11 are placeholders that
    // either branch below fills.
    std::array<float, 12> weight {1.1f, 0.7f, 0.4f, 0.0f, 0.0f, 0.4f, 0.3f, 1.0f, 0.8f, 0.75f, 0.0f, 0.0f};

    // The stronger third decides the sevenths too: a minor third favours interval 10, a major
    // third interval 11.
    if (rank[3] <= rank[4])
    {
        weight[3] = 1.1f;
        weight[4] = 0.7f;
        weight[10] = 1.1f;
        weight[11] = 0.7f;
    }
    else
    {
        weight[3] = 0.5f;
        weight[4] = 1.1f;
        weight[10] = 0.6f;
        weight[11] = 1.2f;
    }

    // A second or fourth that outranks both thirds suggests a suspended chord. This has to run
    // after the choice of third, whose weights it overrides.
    if (std::min (rank[2], rank[5]) < std::min (rank[3], rank[4]))
    {
        weight[rank[2] < rank[5] ? 2 : 5] = 1.0f;
        weight[3] = 0.7f;
        weight[4] = 0.7f;
        weight[10] = 0.8f;
        weight[11] = 0.8f;
    }

    // A tritone stronger than the fifth is taken as a diminished fifth, so the perfect fifth is
    // pushed down.
    if (rank[6] < rank[7])
    {
        weight[6] = 1.0f;
        weight[7] = 0.3f;
    }

    auto result = profile;
    for (auto& entry : result)
        entry.strength *= weight[(size_t) ((entry.pitchClass - rootPitchClass + 12) % 12)];

    sortByStrength (result);
    return result;
}

bool ChordDecider::isUnnamed (const MusicTheory::Chord* chord)
{
    return chord == nullptr || chord->getType() == nullptr || chord->getRoot() == nullptr
           || chord->getType()->name == MusicTheory::ChordType::unknownName;
}

bool ChordDecider::isAcceptable (const MusicTheory::Chord* chord)
{
    if (isUnnamed (chord))
        return false;

    // The display name is the root name, a blank and the type name; only the type name can hold these.
    const auto& type = *chord->getType();
    return !type.name.contains ("(sus") && !type.name.contains ("(no3 ") && type.formula.size() <= maxAcceptableSteps;
}

bool ChordDecider::isSameChord (const MusicTheory::Chord& a, const MusicTheory::Chord& b)
{
    const auto rootA = a.getRoot(), rootB = b.getRoot();
    const auto typeA = a.getType(), typeB = b.getType();

    if (rootA == nullptr || rootB == nullptr || typeA == nullptr || typeB == nullptr)
        return false;

    // Later formula steps are not compared, so types that differ only there count as the same
    // chord. Two types without a second step both give an empty string and match.
    if (rootA->pitchClass != rootB->pitchClass || secondFormulaStep (*typeA) != secondFormulaStep (*typeB))
        return false;

    return typeA->isMinor == typeB->isMinor || mayDropTheThird (*typeA) || mayDropTheThird (*typeB);
}

// Stability makes ties predictable: a profile built in pitch class order ranks the lower pitch
// class first.
void ChordDecider::sortByStrength (Profile& profile)
{
    std::stable_sort (profile.begin(), profile.end(),
                      [] (const ProfileEntry& a, const ProfileEntry& b) { return a.strength > b.strength; });
}

} // namespace Quorel::Core::Analysis
