/*
 * Creates the audio edition of the plug-in: a processor with a factory for its editor, its window
 * hooks connected before the caller receives and owns it.
 */
#include "processor/PluginAudioProcessor.h"
#include "ui/shell/PluginEditor.h"
#include "wrappers/ProcessorHooks.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    using Quorel::Plugin::PluginAudioProcessor;
    auto* processor = new PluginAudioProcessor (Quorel::Plugin::Edition::audio(), [] (PluginAudioProcessor& owner)
                                                { return new Quorel::Plugin::PluginEditor (owner); });
    Quorel::Plugin::connectProcessorHooks (*processor);
    return processor;
}
