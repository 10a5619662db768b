/*
 * Works out which track receives live MIDI and passes finished takes on to be written. The choice
 * is kept as one packed atomic value, which the audio thread reads for its block without taking
 * the engine mutex. Choosing a track, arming, stopping and the delivery of a take lead to update,
 * which derives the value afresh from the recorder's state. A take comes back through the callback
 * given at arming, crosses to the message thread and is written there before the recorder is
 * reset.
 */
#include "processor/recording/LiveInputRouting.h"

#include "playback/engine/PlaybackEngineManager.h"
#include "processor/PluginAudioProcessor.h"
#include "processor/recording/RecordedTake.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Track.h"

namespace Quorel::Plugin
{

using Recorder = ::Quorel::Playback::MidiTrackRecorder;

void LiveInputRouting::setMidiInputTrack (unsigned int trackUid)
{
    unsigned int masterUid = 0;
    if (auto* main = processor.getMainArrangement())
        if (auto master = main->getMasterTrack())
            masterUid = master->getId();

    // With 0 stored, update sees no chosen track, so picking the master leaves live input off
    // unless a take is armed or recording.
    liveMidiInputTrack.exchange (trackUid == masterUid ? 0u : trackUid);
    update();
}

void LiveInputRouting::arm (unsigned int trackUid)
{
    // The recorder goes first because update reads its state; after a refused arm, update just
    // derives the target again.
    processor.getTrackRecorder().arm (trackUid, createRecordingCallback());
    update();
}

MidiSequenceRecorder::SegmentsCallback LiveInputRouting::createRecordingCallback()
{
    juce::WeakReference<PluginAudioProcessor> owner (&processor);

    // The routing lives as long as its processor.
    return [owner, this] (std::vector<MidiSequenceRecorder::RecordingSegment> segments)
    {
        juce::MessageManager::callAsync (
            [owner, this, segments = std::move (segments)]() mutable
            {
                // Tested before any member is touched, since the processor can be destroyed
                // between the posting and this call.
                if (owner.get() == nullptr)
                    return;

                auto& recorder = processor.getTrackRecorder();
                const auto uid = recorder.getRecordingTrackUid();
                if (uid == 0)
                    return;

                writeTake (uid, std::move (segments));
                update();
                // The reset comes last: writeTake still needs the recorder's stopping state and
                // its recorded range.
                recorder.reset();
            });
    };
}

void LiveInputRouting::writeTake (unsigned int trackUid, std::vector<MidiSequenceRecorder::RecordingSegment> segments)
{
    auto& recorder = processor.getTrackRecorder();
    if (segments.empty() || recorder.getState() != Recorder::stopping)
        return;

    auto* main = processor.getMainArrangement();
    // Looked up by uid at delivery, as the track may have gone since it was armed; the take is
    // then dropped.
    const auto track = main != nullptr ? main->getTrack (trackUid) : nullptr;
    if (track == nullptr || !track->isDetached())
        return;

    RecordedTake::write (*main, *track, recorder.getRecordedRange(), processor.getGridLengthBeats (-1.0), segments,
                         processor.getUndoManager());
}

void LiveInputRouting::stop()
{
    processor.getTrackRecorder().stopRecording();
    update();
}

void LiveInputRouting::update()
{
    const auto& recorder = processor.getTrackRecorder();
    unsigned int uid = 0;
    std::uint32_t kind = PluginAudioProcessor::noLiveInput;
    const int state = recorder.getState();

    if (state == Recorder::armed || state == Recorder::recording)
    {
        uid = recorder.getRecordingTrackUid();
        kind = uid != 0 ? PluginAudioProcessor::recordedTrackInput : PluginAudioProcessor::noLiveInput;
    }
    else
    {
        uid = liveMidiInputTrack.load();
        kind = uid != 0 ? PluginAudioProcessor::chosenTrackInput : PluginAudioProcessor::noLiveInput;
    }

    // engines refers to a pointer that can be replaced meanwhile, so the null test and the call
    // share one lock.
    const std::lock_guard<std::mutex> lock (engineMutex);
    if (engines == nullptr)
        return;

    engines->setArmedTrackUid (uid);
    // Uid and kind go out in a single store, so a reader can't pair a new uid with an old kind.
    liveInputTarget.store (((std::uint64_t) uid << 32) | kind);
}

unsigned int LiveInputRouting::trackForBlock() const noexcept
{
    const auto target = liveInputTarget.load();
    switch (PluginAudioProcessor::liveInputTargetKind (target))
    {
        case PluginAudioProcessor::recordedTrackInput:
        {
            // Only an armed or running take receives the input; during the count-in and after the
            // stop it goes to the chosen live-input track.
            const int state = processor.getTrackRecorder().getState();
            if (state == Recorder::armed || state == Recorder::recording)
                return PluginAudioProcessor::liveInputTargetUid (target);
            // The stored target can lag behind the recorder, which is why the state is asked again
            // for the block.
            return liveMidiInputTrack.load();
        }
        case PluginAudioProcessor::chosenTrackInput:
            return PluginAudioProcessor::liveInputTargetUid (target);
        default:
            return 0;
    }
}

} // namespace Quorel::Plugin
