#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace Quorel::Standalone::Testing
{

/** The processor the standalone shell creates in these tests (through createPluginFilter): its
    state is a text, its editor 400 x 300, and it counts its instances and restores. */
class ShellTestProcessor : public juce::AudioProcessor
{
public:
    static constexpr int editorWidth = 400;
    static constexpr int editorHeight = 300;
    static constexpr const char* defaultState = "default";

    /** Whether the next processor has a main input bus (and so a possible feedback loop). */
    static inline bool nextHasInput = true;
    /** Whether the next processor's editor is resizable, down to the minimum editor size. */
    static inline bool nextHasResizableEditor = false;
    static constexpr int minimumEditorWidth = 200;
    static constexpr int minimumEditorHeight = 150;
    static inline int instancesCreated = 0;

    ShellTestProcessor();

    /** The state as getStateInformation writes it. */
    static juce::MemoryBlock encodeState (const juce::String& text);

    juce::String state {defaultState};
    int restores = 0;

    const juce::String getName() const override { return "Shell test"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return false; }
    bool hasEditor() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override;
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override;
    void setStateInformation (const void* data, int sizeInBytes) override;

private:
    static BusesProperties busesFor (bool withInput);

    const bool resizableEditor;
};

} // namespace Quorel::Standalone::Testing
