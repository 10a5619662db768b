#pragma once

#include "playback/live/MidiSequenceRecorder.h"

#include <utility>
#include <vector>

namespace Quorel::Core::Sequencer
{
class Arrangement;
class Track;
class UndoManager;
} // namespace Quorel::Core::Sequencer

namespace Quorel::Plugin
{

/** Writes a finished take of the track recorder into its track as one undoable edit. Message thread. */
class RecordedTake
{
public:
    /** Replaces what the track plays over the recorded bars (the range in quarter notes, widened to
        bar lines of barBeats when that is positive) by one clip "Recorded": the notes of the clips
        it replaces, then the take's notes, quantised on sixteenths by its humanize transform.
    */
    static void write (Core::Sequencer::Arrangement& main, Core::Sequencer::Track& track,
                       std::pair<double, double> recordedRange, double barBeats,
                       const std::vector<MidiSequenceRecorder::RecordingSegment>& segments,
                       Core::Sequencer::UndoManager& undoManager);
};

} // namespace Quorel::Plugin
