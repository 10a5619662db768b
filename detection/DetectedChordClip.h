#pragma once

namespace Quorel::Core::MusicTheory
{
class Chord;
}

namespace Quorel::Core::Sequencer
{
class Arrangement;
class Track;
struct ActionContext;
} // namespace Quorel::Core::Sequencer

namespace Quorel::Core::Analysis
{

/** Writes a detected chord as a new chord clip at the end of the master track's content and returns
    the clip's uid (0 when no clip could be made). Both analysers write their chords this way. */
unsigned int appendDetectedChordClip (Sequencer::Arrangement& target, Sequencer::Track& masterTrack,
                                      const MusicTheory::Chord& chord, double lengthInTicks,
                                      const Sequencer::ActionContext& context);

} // namespace Quorel::Core::Analysis
