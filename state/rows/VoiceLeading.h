#pragma once

#include "theory/core/Chord.h"

#include <vector>

namespace Quorel::State
{

/**
    Re-voices a chord so that it moves as little as possible from a reference: a common tone stays, every
    other voice of the reference moves to the nearest pitch class of the target that is not a common tone
    (the lower pitch class on a tie), so no voice moves more than six semitones.
*/
class VoiceLeading
{
public:
    static constexpr int largestMove = 6;

    /** One note per reference voice that reaches a target pitch class, in the reference's order; target
        pitch classes no voice reaches are left out and two voices may meet. Empty when either list is.
    */
    static std::vector<int> voiceLeadNotes (const std::vector<int>& reference, const std::vector<int>& target);

    /** Gives the chord the notes voice-led from the reference's notes; a chord no voice reaches is kept. */
    static void voiceLeadChord (const Core::MusicTheory::Chord& reference, Core::MusicTheory::Chord& chord);

    /** Makes the chord sound exactly the notes (ascending) in root position; root, type and octave stay. */
    static void setDetectionVoicing (Core::MusicTheory::Chord& chord, std::vector<int> midiNotes);
};

} // namespace Quorel::State
