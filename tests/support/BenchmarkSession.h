/*
 * Builds a session whose content follows from two counts alone, since pitches and densities come
 * from the loop counters, so repeated runs ask for the same work. The observer beside it latches a
 * flag when the processor reports a restored state.
 */
#pragma once

#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "transforms/modifiers/Timing.h"

#include <string>

namespace Quorel::Testing
{

/** Fills the main arrangement with tracks of back-to-back one-bar clips of eight notes, each clip
    with a timing transform: the session the benchmarks measure. */
inline void fillBenchmarkSession (Plugin::PluginAudioProcessor& processor, int tracks, int clipsPerTrack)
{
    using Quorel::Core::Sequencer::Transforms::Modifiers::Timing;
    constexpr Quorel::Core::Sequencer::ActionContext quiet {.undoable = false, .newTransaction = false};
    auto& project = *processor.getProject();
    auto& main = *processor.getMainArrangement();

    for (int t = 0; t < tracks; ++t)
    {
        const auto track = main.getTrack (main.createTrack ({false, "Track " + std::to_string (t)}, quiet));
        for (int c = 0; c < clipsPerTrack; ++c)
        {
            const auto clip = main.getClip (main.createNoteSequenceClip ("Clip", false, quiet));
            // Eight notes of 480 fill the clip length of 3840 without a gap. Pitches rise by 5 and
            // wrap inside 48 to 83: clip 1 runs from 49 up to 79, then drops to 48.
            for (int n = 0; n < 8; ++n)
                clip->getNoteSequence()->createNote ({(std::uint8_t) (48 + (n * 5 + c) % 36), 100, n * 480.0, 480.0},
                                                     quiet);
            const auto transform = project.createTransform<Timing> (true, quiet);
            // Densities cycle through -1, 0 and 1, so clip 3 has -1 again.
            project.getTransform (transform).lock()->getProperties().set<int> (Timing::densityKey, c % 3 - 1, quiet);
            clip->getNoteSequence()->attachTransform (transform, quiet);
            track->attachClip (clip->getUid(), c * 3840.0, 3840.0, quiet);
        }
    }
}

/** Tells when a restore has run. */
struct RestoreWatcher : Plugin::PluginAudioProcessor::Observer
{
    void stateRestored() override { restored = true; }
    // Stays true after the first restore; clear it before waiting for another.
    bool restored = false;
};

} // namespace Quorel::Testing
