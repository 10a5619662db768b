#pragma once

namespace Quorel::Playback
{

/** The clock a live player or a recorder renders against. */
struct PlaybackTiming
{
    double sampleRate = 44100.0;
    /** Quarter notes per minute. */
    double bpm = 120.0;
    double ticksPerQuarter = 960.0;
    /** In ticks; negative: the sequence does not loop; otherwise it repeats over its length rounded
        up to a whole number of grids (over its own length for a grid of 0). */
    double loopGrid = -1.0;
};

} // namespace Quorel::Playback
