#pragma once

#include "processor/export/ExportSettings.h"
#include "processor/export/ExportThread.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace Quorel::Playback
{
class Transport;
}

namespace Quorel::Plugin
{

class PluginAudioProcessor;

/** Starts the audio export of the main arrangement on its own thread and runs its last steps on the
    message thread: one export at a time. Message thread, but for isRendering.
*/
class AudioExport
{
public:
    /** processor renders the blocks; prepareLock is the one the audio callback and prepareToPlay
        try-enter. */
    AudioExport (PluginAudioProcessor& processor, ::Quorel::Playback::Transport& transport,
                 juce::CriticalSection& prepareLock);
    ~AudioExport();

    /** Starts rendering to a WAV file. False, and nothing started, while an export runs, for a bit
        depth other than 16, 24 or 32, or when the rate or the tempo is not positive. */
    bool start (const ExportSettings& settings, ExportThread::ProgressCallback progress,
                ExportThread::FinishedCallback finished);

    /** An export has started and its end steps have not yet run. */
    bool isRunning() const noexcept { return running; }

    /** The export thread is rendering; read and written only under the prepare lock. */
    bool isRendering() const noexcept { return rendering; }

    /** A running export gives up its waits and its thread ends; nothing is written then. */
    void stop();

private:
    /** The export's last steps, after its thread has left the prepare lock. */
    void finish (const ExportThread::Outcome& outcome);

    PluginAudioProcessor& processor;
    ::Quorel::Playback::Transport& transport;
    juce::CriticalSection& prepareLock;
    std::unique_ptr<ExportThread> thread;
    bool running = false;
    bool rendering = false;

    JUCE_DECLARE_NON_COPYABLE (AudioExport)
};

} // namespace Quorel::Plugin
