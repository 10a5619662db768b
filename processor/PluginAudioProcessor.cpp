#include "processor/PluginAudioProcessor.h"

#include "ui/shell/PluginEditor.h"

#include <cstring>

namespace Quorel::Plugin
{

PluginAudioProcessor::BusesProperties PluginAudioProcessor::makeBusesProperties (const Edition& edition)
{
    return BusesProperties()
        .withInput (edition.inputBusName(), juce::AudioChannelSet::stereo(), true)
        .withOutput ("Output", juce::AudioChannelSet::stereo(), true);
}

PluginAudioProcessor::PluginAudioProcessor (Edition editionToUse)
    : juce::AudioProcessor (makeBusesProperties (editionToUse)),
      edition (editionToUse),
      // The application factory is set only by the standalone application's entry point.
      standalone (juce::JUCEApplicationBase::createInstance != nullptr)
{
}

PluginAudioProcessor::~PluginAudioProcessor()
{
    masterReference.clear();
}

void PluginAudioProcessor::prepareToPlay (double sampleRate, int maximumExpectedSamplesPerBlock)
{
    currentSampleRate = sampleRate;
    currentBlockSize = maximumExpectedSamplesPerBlock;
}

bool PluginAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto isMonoOrStereo = [] (const juce::AudioChannelSet& set)
    { return set == juce::AudioChannelSet::mono() || set == juce::AudioChannelSet::stereo(); };

    const auto input = layouts.getMainInputChannelSet();
    const bool inputAccepted = isMonoOrStereo (input) || (! edition.isAudioEdition() && input.isDisabled());
    return inputAccepted && isMonoOrStereo (layouts.getMainOutputChannelSet());
}

void PluginAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&)
{
    juce::ScopedNoDenormals noDenormals;

    if (! edition.passesAudioThrough())
        buffer.clear();
}

juce::AudioProcessorEditor* PluginAudioProcessor::createEditor()
{
    return new PluginEditor (*this);
}

void PluginAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    destData.reset();
    destData.append (stateHeader, stateHeaderSize);

    juce::ValueTree state (stateTreeType);
    juce::MemoryOutputStream stream (destData, true);
    state.writeToStream (stream);
}

void PluginAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes < static_cast<int> (stateHeaderSize)
        || std::memcmp (data, stateHeader, stateHeaderSize) != 0)
        return;

    const auto tree = juce::ValueTree::readFromData (static_cast<const char*> (data) + stateHeaderSize,
                                                     static_cast<size_t> (sizeInBytes) - stateHeaderSize);
    if (! tree.hasType (stateTreeType))
        return;
}

} // namespace Quorel::Plugin
