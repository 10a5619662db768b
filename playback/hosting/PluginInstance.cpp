/*
 * Runs one hosted plug-in for an audio slot and owns its editor window, play head and working
 * buffers. The lock guards the plug-in between threads: process, setBypassed and
 * setPlayHeadPosition only try it and give up when it is held, while the state, buffer, editor and
 * destruction code waits for it. Call prepareBuffers before process, so that the scratch buffer
 * and the MIDI copy already have their storage when audio runs.
 */
#include "playback/hosting/PluginInstance.h"

namespace pluginmanager
{

namespace
{
constexpr int midiCopyBytes = 64 * 1024;
}

PluginInstance::PluginInstance() : playHead (std::make_unique<DummyPlayhead>()) {}

// The plug-in is given a raw pointer to playHead, which is declared after plugin and so would be
// destroyed before it; resetting plugin here makes the plug-in go first.
PluginInstance::~PluginInstance()
{
    const juce::ScopedLock sl (lock);
    if (plugin != nullptr)
    {
        plugin->releaseResources();
        window.reset();
        plugin.reset();
    }
}

void PluginInstance::prepareBuffers (int blockSize)
{
    const juce::ScopedLock sl (lock);
    // The larger side sets the width, as one buffer carries both input and output: 2 inputs and 6
    // outputs at block size 512 need 6 channels of 512 samples.
    const int channels =
        plugin != nullptr ? juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels()) : 0;
    scratch.setSize (juce::jmax (channels, 1), juce::jmax (blockSize, 1));
    midiCopy.ensureSize (midiCopyBytes);
}

void PluginInstance::process (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi) noexcept
{
    const juce::ScopedTryLock sl (lock);
    if (!sl.isLocked() || plugin == nullptr)
        return;

    const int channels = juce::jmax (plugin->getTotalNumInputChannels(), plugin->getTotalNumOutputChannels());
    const bool useBypassCall = bypassed.load() && !hasBypassParameter;
    const bool keepMidi = !plugin->producesMidi();

    // The plug-in may alter midi in place, so the events are saved first and put back after the
    // call; a length of -1 means all events.
    if (keepMidi)
    {
        midiCopy.clear();
        midiCopy.addEvents (midi, 0, -1, 0);
    }

    auto run = [&] (juce::AudioBuffer<float>& audio)
    {
        if (useBypassCall)
            plugin->processBlockBypassed (audio, midi);
        else
            plugin->processBlock (audio, midi);
    };

    if (channels == buffer.getNumChannels())
    {
        run (buffer);
    }
    else
    {
        const int samples = buffer.getNumSamples();
        scratch.setSize (channels, samples, false, false, true);
        // With a 2-channel buffer and a 4-channel plug-in, shared is 2: scratch channels 2 and 3
        // start silent, and what the plug-in writes there is not copied back.
        const int shared = juce::jmin (channels, buffer.getNumChannels());
        if (buffer.hasBeenCleared())
        {
            scratch.clear();
        }
        else
        {
            for (int ch = 0; ch < channels; ++ch)
            {
                if (ch < shared)
                    scratch.copyFrom (ch, 0, buffer, ch, 0, samples);
                else
                    scratch.clear (ch, 0, samples);
            }
        }
        run (scratch);
        if (scratch.hasBeenCleared())
            buffer.clear();
        else
            for (int ch = 0; ch < shared; ++ch)
                buffer.copyFrom (ch, 0, scratch, ch, 0, samples);
    }

    if (keepMidi)
    {
        midi.clear();
        midi.addEvents (midiCopy, 0, -1, 0);
    }
}

void PluginInstance::setBypassed (bool shouldBeBypassed)
{
    // Stored before the lock is tried, so a plug-in without a bypass parameter is bypassed from a
    // following block even when the lock is busy now.
    bypassed.store (shouldBeBypassed);
    const juce::ScopedTryLock sl (lock);
    if (!sl.isLocked() || plugin == nullptr || !hasBypassParameter)
        return;
    if (auto* parameter = plugin->getBypassParameter())
        parameter->setValueNotifyingHost (shouldBeBypassed ? 1.0f : 0.0f);
}

void PluginInstance::setPlayHeadPosition (const juce::AudioPlayHead::PositionInfo& position) noexcept
{
    const juce::ScopedTryLock sl (lock);
    if (!sl.isLocked() || plugin == nullptr)
        return;
    playHead->position = position;
    plugin->setPlayHead (playHead.get());
}

juce::MemoryBlock PluginInstance::getState()
{
    const juce::ScopedLock sl (lock);
    juce::MemoryBlock data;
    if (plugin != nullptr)
        plugin->getStateInformation (data);
    return data;
}

void PluginInstance::setState (const juce::MemoryBlock& data)
{
    const juce::ScopedLock sl (lock);
    if (plugin != nullptr && !data.isEmpty())
        plugin->setStateInformation (data.getData(), (int) data.getSize());
}

void PluginInstance::showEditorWindow()
{
    JUCE_ASSERT_MESSAGE_THREAD
    const juce::ScopedLock sl (lock);
    if (plugin == nullptr)
        return;

    if (window == nullptr)
    {
        auto* editor = plugin->createEditorIfNeeded();
        if (editor == nullptr)
            editor = new juce::GenericAudioProcessorEditor (*plugin);

        window = std::make_unique<ExternalPluginWindow> (plugin->getPluginDescription().name, editor);
        const auto area = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay() != nullptr
                              ? juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea
                              : juce::Rectangle<int> {};
        // Centres the editor: in a 1920 x 1040 area at 0, 0 an 800 x 600 editor goes to 560, 220.
        window->setTopLeftPosition (area.getX() + area.getWidth() / 2 - editor->getWidth() / 2,
                                    area.getY() + area.getHeight() / 2 - editor->getHeight() / 2);
    }
    window->setVisible (true);
    window->toFront (true);
    window->setAlwaysOnTop (true);
}

} // namespace pluginmanager
