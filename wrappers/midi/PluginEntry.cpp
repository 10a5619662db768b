#include "processor/PluginAudioProcessor.h"
#include "ui/shell/PluginEditor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    using Quorel::Plugin::PluginAudioProcessor;
    return new PluginAudioProcessor (Quorel::Plugin::Edition::midi(), [] (PluginAudioProcessor& processor)
                                     { return new Quorel::Plugin::PluginEditor (processor); });
}
