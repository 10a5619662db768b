/*
 * Replaces a chord's notes with a rhythm pattern's events, each event taking the note at its voice
 * number in the order of the list. When the chord has more notes than the pattern has voices, a
 * widened set is played instead. The new notes take the chord's place only after the last event,
 * so a false return leaves the chord as it was.
 */
#include "transforms/expression/Rhythms.h"

namespace Quorel::Core::Sequencer::Expression::Rhythms
{
bool Transform::renderEvents (std::vector<TransformedNote>& notes, const SetPointer& set, const std::shared_ptr<Chord>&,
                              double factor)
{
    // A set without voices has nothing to play.
    if (set->voicePitches.empty())
        return false;

    const auto voiceCount = (int) notes.size();
    const auto widened = (int) set->voicePitches.size() < voiceCount ? set->expandToVoiceCount (voiceCount) : *set;
    std::vector<TransformedNote> output;

    for (const auto& event : widened.events)
    {
        // A pattern with more voices than the chord has notes loses the surplus: over three notes,
        // voice 3 stays silent.
        if (event.voice < 0 || event.voice >= voiceCount || event.length == 0.0)
            continue;

        if (!(960.0 / factor > 0.0) || widened.ticksPerQuarter <= 0)
            return false;

        const auto& source = notes[(size_t) event.voice];
        // A set octave of -1 keeps the chord's register, and 0 lifts 60 to 72.
        const auto key = source.key + 12 * (widened.octave + 1);

        // A key beyond the MIDI range is not played rather than wrapped into it.
        if (key < 0 || key > 127)
            continue;

        auto note = source;
        note.key = (std::uint8_t) key;
        // The reference is the velocity of the very note being played, not an average over the
        // chord.
        note.velocity = (std::uint8_t) blendVelocity (event.velocity, source.velocity);
        note.start = toSequencerTicks (event.start, widened, factor);
        note.length = toSequencerTicks (event.length, widened, factor);
        output.push_back (note);
    }

    notes = std::move (output);
    return true;
}

} // namespace Quorel::Core::Sequencer::Expression::Rhythms
