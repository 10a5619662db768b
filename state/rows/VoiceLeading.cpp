/*
 * Finds the smallest moves between pitch classes first and only then puts each voice back into its
 * own octave, so voices that double a pitch class move alike. voiceLeadChord feeds the result to
 * setDetectionVoicing, which stores it on the chord as a voicing of its own.
 */
#include "state/rows/VoiceLeading.h"

#include <algorithm>
#include <map>
#include <set>

namespace Quorel::State
{
namespace
{
constexpr const char* detectionVoicingName = "detection";

// In C++ the remainder of a negative number is not positive, hence the added 12: -1 gives 11.
int pitchClassOf (int note) { return ((note % 12) + 12) % 12; }

std::set<int> pitchClassesOf (const std::vector<int>& notes)
{
    std::set<int> pitchClasses;
    for (const auto note : notes)
        pitchClasses.insert (pitchClassOf (note));
    return pitchClasses;
}

struct Move
{
    // Stays -1 when the target offers only common tones of other voices, as for G when C E G moves
    // to C E; that voice is then left out.
    int to = -1;
    int distance = 0;
};
} // namespace

std::vector<int> VoiceLeading::voiceLeadNotes (const std::vector<int>& reference, const std::vector<int>& target)
{
    if (reference.empty() || target.empty())
        return {};

    const auto from = pitchClassesOf (reference);
    const auto to = pitchClassesOf (target);

    std::map<int, Move> moves;
    // From C E G (0, 4, 7) to F A C (0, 5, 9), 0 stays, 4 moves to 5, and 7 is two away from both
    // 5 and 9. The set is walked upwards and only a smaller distance replaces a move, so 7 goes to
    // 5 as well and 9 is not reached.
    for (const auto g : from)
    {
        Move move;
        for (const auto l : to)
        {
            if (l == g)
            {
                move = {g, 0};
                break;
            }
            if (from.count (l) != 0)
                continue; // another voice's common tone
            int d = std::abs (l - g);
            // Takes the shorter way round the octave: 11 and 0 are 11 apart, which becomes 1.
            if (d > largestMove)
                d = 12 - d;
            if (move.to < 0 || d < move.distance)
                move = {l, d};
        }
        moves[g] = move;
    }

    std::vector<int> voiced;
    for (const auto u : reference)
    {
        const int g = pitchClassOf (u);
        const auto [m, v] = moves[g];
        if (m < 0)
            continue;

        // A move across the octave boundary changes the octave.
        int h = 0;
        // B at 71 moving to C has g 11, m 0 and v 1; 11 - 1 is not 0, so the move went up across
        // the boundary and gives 72. The reverse, 60 to pitch class 11, gives 59.
        if (m < g && g - v != m)
            h = 1;
        else if (m > g && g + v != m)
            h = -1;
        voiced.push_back (m + 12 * ((u - g) / 12 + h));
    }
    return voiced;
}

void VoiceLeading::voiceLeadChord (const Core::MusicTheory::Chord& reference, Core::MusicTheory::Chord& chord)
{
    auto notes = voiceLeadNotes (reference.getMidiNotes(), chord.getMidiNotes());
    if (!notes.empty())
        setDetectionVoicing (chord, std::move (notes));
}

void VoiceLeading::setDetectionVoicing (Core::MusicTheory::Chord& chord, std::vector<int> midiNotes)
{
    std::sort (midiNotes.begin(), midiNotes.end());
    const int base = (chord.getOctave() + 2) * 12;
    // The voicing holds distances from the chord's octave: at octave 3 the base is 60, so 64 is
    // stored as 4 and 59 as -1.
    for (auto& note : midiNotes)
        note -= base;

    const int rootPitch = chord.getRoot() != nullptr ? chord.getRoot()->pitchClass : 0;
    chord.setVoicing (
        std::make_shared<Core::MusicTheory::Voicing> (std::move (midiNotes), detectionVoicingName, rootPitch, 0));
    chord.setInversion (0);
}

} // namespace Quorel::State
