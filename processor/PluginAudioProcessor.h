#pragma once

#include "processor/Edition.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace Quorel::Plugin
{

/** The plug-in core that every deliverable creates through createPluginFilter. */
class PluginAudioProcessor : public juce::AudioProcessor
{
public:
    explicit PluginAudioProcessor (Edition edition);
    ~PluginAudioProcessor() override;

    /** The header that starts every state blob and preset file. */
    static constexpr const char* stateHeader = "QREL30000001.001";
    static constexpr size_t stateHeaderSize = 16;
    static constexpr const char* stateTreeType = "quorel3_state";

    const Edition& getEdition() const noexcept { return edition; }

    /** True only inside the standalone application. */
    bool isStandalone() const noexcept { return standalone; }

    //==============================================================================
    void prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock) override;
    void releaseResources() override {}
    void reset() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;

    bool isBusesLayoutSupported (const BusesLayout&) const override;
    void processorLayoutsChanged() override {}
    void numChannelsChanged() override {}
    void numBusesChanged() override {}

    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override { return true; }

    const juce::String getName() const override { return edition.productName(); }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    bool supportsMPE() const override { return false; }
    bool isMidiEffect() const override { return false; }

    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}

    const juce::String getInputChannelName (int channelIndex) const override { return juce::String (channelIndex + 1); }
    const juce::String getOutputChannelName (int channelIndex) const override { return juce::String (channelIndex + 1); }
    bool isInputChannelStereoPair (int) const override { return true; }
    bool isOutputChannelStereoPair (int) const override { return true; }
    bool silenceInProducesSilenceOut() const override { return false; }

    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

    double getCurrentSampleRate() const noexcept { return currentSampleRate; }
    int getCurrentBlockSize() const noexcept { return currentBlockSize; }

private:
    static BusesProperties makeBusesProperties (const Edition&);

    const Edition edition;
    double currentSampleRate = 0.0;
    int currentBlockSize = 0;
    const bool standalone;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PluginAudioProcessor)
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginAudioProcessor)
};

} // namespace Quorel::Plugin
