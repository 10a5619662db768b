#include "processor/PluginAudioProcessor.h"
#include "ui/arrange/ShowAlertAsync.h"
#include "ui/shell/PluginEditor.h"

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    using Quorel::Plugin::PluginAudioProcessor;
    auto* processor = new PluginAudioProcessor (Quorel::Plugin::Edition::midi(), [] (PluginAudioProcessor& owner)
                                                { return new Quorel::Plugin::PluginEditor (owner); });
    // The processor's alerts open over its editor when one is open, else on their own.
    processor->openAlert = [processor] (const juce::MessageBoxOptions& options, std::function<void (int)> done)
    { Quorel::UI::Layout::showAlertAsync (processor->getActiveEditor(), options, std::move (done)); };
    return processor;
}
