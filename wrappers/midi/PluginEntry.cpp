#include "processor/PluginAudioProcessor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new Quorel::Plugin::PluginAudioProcessor (Quorel::Plugin::Edition::midi());
}
