#pragma once

#include "processor/StateRestoreHooks.h"
#include "ui/style/QuorelLnf.h"

#include <juce_audio_processors/juce_audio_processors.h>

namespace Quorel::Plugin
{

class PluginAudioProcessor;

/** The plug-in editor window's content; owned by the wrapper, deleted before the processor. */
class PluginEditor : public juce::AudioProcessorEditor, public StateRestoreHooks
{
public:
    explicit PluginEditor (PluginAudioProcessor&);
    ~PluginEditor() override;

    void paint (juce::Graphics&) override;

    /** The editor holds no page yet, so nothing refers to the models a restore replaces. */
    void prepareForStateRestore() override {}
    void stateRestored() override { repaint(); }

    static constexpr int defaultWidth = 1292;
    static constexpr int defaultHeight = 545;

private:
    PluginAudioProcessor& processor;
    Quorel::UI::Style::QuorelLnf lookAndFeel {this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};

} // namespace Quorel::Plugin
