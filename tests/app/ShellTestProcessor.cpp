/*
 * Implements a processor whose whole state is one text. The static "next" flags are read while an
 * instance is being constructed, so a test sets them before the shell calls createPluginFilter;
 * changing them later leaves existing processors as they are.
 */
#include "ShellTestProcessor.h"

namespace Quorel::Standalone::Testing
{
namespace
{

struct TestEditor : juce::AudioProcessorEditor
{
    TestEditor (juce::AudioProcessor& owner, bool resizable) : juce::AudioProcessorEditor (owner)
    {
        if (resizable)
            setResizeLimits (ShellTestProcessor::minimumEditorWidth, ShellTestProcessor::minimumEditorHeight, 800, 600);
        // Set after the limits, because setResizeLimits itself fits the current bounds to them.
        setSize (ShellTestProcessor::editorWidth, ShellTestProcessor::editorHeight);
    }
};

} // namespace

juce::AudioProcessor::BusesProperties ShellTestProcessor::busesFor (bool withInput)
{
    auto buses = BusesProperties().withOutput ("Output", juce::AudioChannelSet::stereo(), true);
    return withInput ? buses.withInput ("Input", juce::AudioChannelSet::stereo(), true) : buses;
}

ShellTestProcessor::ShellTestProcessor() :
    juce::AudioProcessor (busesFor (nextHasInput)), resizableEditor (nextHasResizableEditor)
{
    ++instancesCreated;
}

juce::MemoryBlock ShellTestProcessor::encodeState (const juce::String& text)
{
    // The byte count leaves out the terminating zero, so "default" becomes 7 bytes and
    // setStateInformation has to rely on the size it is given.
    return {text.toRawUTF8(), text.getNumBytesAsUTF8()};
}

juce::AudioProcessorEditor* ShellTestProcessor::createEditor() { return new TestEditor (*this, resizableEditor); }

void ShellTestProcessor::getStateInformation (juce::MemoryBlock& data) { data = encodeState (state); }

void ShellTestProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    ++restores;
    state = juce::String::fromUTF8 (static_cast<const char*> (data), sizeInBytes);
}

} // namespace Quorel::Standalone::Testing

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    // The caller owns the new processor.
    return new Quorel::Standalone::Testing::ShellTestProcessor();
}
