#pragma once

#include "playback/live/MidiSequenceRecorder.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Quorel::Playback
{
class PlaybackEngineManager;
}

namespace Quorel::Plugin
{
class PluginAudioProcessor;

/** Where live MIDI input goes: to the track being recorded while the track recorder is armed or
    recording, else to the chosen live-input track. Also delivers the recorder's finished takes.
    Message thread, except where marked.
*/
class LiveInputRouting
{
public:
    /** The processor gives the main arrangement, the track recorder and the grid; the engine
        manager, replaced under its mutex, is told which track takes the input. */
    LiveInputRouting (PluginAudioProcessor& owner, std::mutex& engineManagerMutex,
                      const std::shared_ptr<::Quorel::Playback::PlaybackEngineManager>& engineManager) :
        processor (owner),
        engineMutex (engineManagerMutex), engines (engineManager)
    {
    }

    /** The track that takes live MIDI input; the main master track is stored as 0. */
    void setMidiInputTrack (unsigned int trackUid);
    unsigned int getMidiInputTrack() const noexcept { return liveMidiInputTrack.load(); }

    /** The live-input target: the kind in the low 32 bits, the track uid in the high 32; any thread. */
    std::uint64_t getTarget() const noexcept { return liveInputTarget.load(); }

    /** Arms the track recorder for the track; refused while it is not idle. */
    void arm (unsigned int trackUid);

    /** Stops the track recorder (a running take is then delivered) and updates the target. */
    void stop();

    /** Points live MIDI at the track being recorded while armed or recording, else at the chosen
        live-input track. */
    void update();

    /** Audio thread: the track that takes the block's live MIDI, or 0. */
    unsigned int trackForBlock() const noexcept;

    /** The callback arm hands to the track recorder: it posts the take to the message thread,
        where it is written into its track unless the processor is gone. */
    MidiSequenceRecorder::SegmentsCallback createRecordingCallback();

private:
    void writeTake (unsigned int trackUid, std::vector<MidiSequenceRecorder::RecordingSegment> segments);

    PluginAudioProcessor& processor;
    std::mutex& engineMutex;
    const std::shared_ptr<::Quorel::Playback::PlaybackEngineManager>& engines;
    std::atomic<unsigned int> liveMidiInputTrack {0};
    std::atomic<std::uint64_t> liveInputTarget {0};
};

} // namespace Quorel::Plugin
