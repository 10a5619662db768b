#pragma once

#include "playback/hosting/ExternalPluginWindow.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>

namespace pluginmanager
{

/** One hosted plug-in in a playback engine's slot (its instrument or an insert), built by
    PluginManager::buildPlugin.

    Every call into the plug-in runs under the slot's lock. The audio thread only tries it (process,
    play head, bypass parameter) and skips that work for the block when it is busy; the message
    thread takes it for state, the editor window and destruction. The editor window is destroyed
    before the plug-in, so no editor outlives its plug-in.
*/
class PluginInstance
{
public:
    /** The play head handed to the plug-in: the position the engine copied in, never the host's. */
    class DummyPlayhead : public juce::AudioPlayHead
    {
    public:
        juce::Optional<PositionInfo> getPosition() const override { return position; }
        PositionInfo position;
    };

    PluginInstance();
    ~PluginInstance();

    /** Audio thread. Runs the block through the plug-in (processBlockBypassed when bypassed and the
        plug-in has no bypass parameter); a plug-in that produces no MIDI leaves the block's MIDI as
        it was. Allocates nothing while the block fits the size the slot was prepared for. */
    void process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept;

    /** Any thread. Stores the flag and, when the lock is free, sets the plug-in's bypass parameter. */
    void setBypassed (bool shouldBeBypassed);
    bool isBypassed() const noexcept { return bypassed.load(); }
    bool hasBypass() const noexcept { return hasBypassParameter; }

    /** Audio thread. Copies the position into the play head and gives it to the plug-in. */
    void setPlayHeadPosition (const juce::AudioPlayHead::PositionInfo& position) noexcept;

    /** Message thread. The plug-in's state; empty without a plug-in. */
    juce::MemoryBlock getState();
    void setState (const juce::MemoryBlock& data);

    /** Message thread. Shows the editor in its window, made on first use. */
    void showEditorWindow();
    ExternalPluginWindow* getEditorWindow() const noexcept { return window.get(); }

    juce::AudioPluginInstance* getPlugin() const noexcept { return plugin.get(); }

private:
    friend class PluginManager;

    /** Sizes the scratch buffer and MIDI copy for blocks up to blockSize, off the audio thread. */
    void prepareBuffers (int blockSize);

    std::unique_ptr<juce::AudioPluginInstance> plugin;
    std::unique_ptr<ExternalPluginWindow> window;
    std::unique_ptr<DummyPlayhead> playHead;
    juce::MidiBuffer midiCopy;
    bool hasBypassParameter = false;
    std::atomic<bool> bypassed {false};
    juce::AudioBuffer<float> scratch;
    juce::CriticalSection lock;

    JUCE_DECLARE_NON_COPYABLE (PluginInstance)
};

} // namespace pluginmanager
