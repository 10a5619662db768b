#include "ui/shell/PluginEditor.h"

#include "processor/PluginAudioProcessor.h"

namespace Quorel::Plugin
{

PluginEditor::PluginEditor (PluginAudioProcessor& processorToUse) :
    juce::AudioProcessorEditor (processorToUse), processor (processorToUse)
{
    lookAndFeel.makeProcessDefault();
    setLookAndFeel (&lookAndFeel);
    setSize (defaultWidth, defaultHeight);
}

PluginEditor::~PluginEditor() { setLookAndFeel (nullptr); }

void PluginEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff1d1f24));
    g.setColour (juce::Colours::white);
    g.setFont (20.0f);
    g.drawFittedText (processor.getName(), getLocalBounds(), juce::Justification::centred, 1);
}

} // namespace Quorel::Plugin
