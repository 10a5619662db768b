#pragma once

#include "processor/export/ExportSettings.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <utility>

namespace Quorel::Core::Sequencer
{
class Arrangement;
class Track;
} // namespace Quorel::Core::Sequencer

namespace Quorel::Plugin
{

/** Turns the notes of an arrangement's tracks into a standard MIDI file at 960 ticks per quarter
    note, with no tempo, meter or track-name events. Message thread.
*/
class MidiFileExport
{
public:
    static constexpr int ticksPerQuarterNote = 960;

    /** Clips are taken when they overlap the range on this grid, in ticks. */
    static constexpr double clipGrid = 240.0;

    /** The latest clip end over the arrangement's tracks, in ticks; 0 for an empty arrangement. */
    static double getContentEnd (const Core::Sequencer::Arrangement& arrangement);

    /** The transformed notes of the track's note-sequence clips in [startTicks, endTicks), in ticks
        from startTicks: each clip's notes are cut one tick before the clip's end, notes running past
        the range end are cut there, and every note-off comes one tick early (not below 0).
    */
    static juce::MidiMessageSequence renderTrack (const Core::Sequencer::Track& track, double startTicks,
                                                  double endTicks);

    /** One MIDI track per arrangement track, empty ones included, or all merged into one. */
    static juce::MidiFile render (const Core::Sequencer::Arrangement& arrangement, double startTicks, double endTicks,
                                  bool singleTrack);

    /** Writes a type-1 file through a temporary file that then replaces the target. */
    static bool write (const juce::MidiFile& file, const juce::File& target);

    /** Writes the arrangement as the settings say: over the loop, given in quarter notes, when the
        settings ask for it and it is not empty, else over the whole content. False when there is
        nothing to export or the file cannot be written. */
    static bool exportArrangement (const Core::Sequencer::Arrangement& arrangement,
                                   std::pair<float, float> loopQuarterNotes, const MidiExportSettings& settings);
};

} // namespace Quorel::Plugin
