#pragma once

#include "ui/instrument/Fretboard.h"
#include "ui/instrument/GuitarChordComponent.h"
#include "ui/instrument/Keyboard.h"

#include "tests/ui/widgets/PreviewProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace Quorel::UI::Testing
{

/** The instrument panel's looks on one sheet: the keyboard with C major and a sounding C major chord,
    the fretboard in each label mode, and three chord diagrams (open, barre, higher base fret). */
class InstrumentGallery : public juce::Component
{
public:
    InstrumentGallery();
    ~InstrumentGallery() override;

    static constexpr int width = 1292;
    static constexpr int keyboardHeight = 96;
    static constexpr int fretboardHeight = 46;
    static constexpr int diagramWidth = 100;
    static constexpr int diagramHeight = 160;

    juce::Image renderImage();
    void paint (juce::Graphics&) override;

    Components::Keyboard& getKeyboard() { return *keyboard; }
    Components::Fretboard& getFretboard (int mode) { return *fretboards[(size_t) mode - 1]; }
    Plugin::PluginAudioProcessor& processor() { return *preview.processor; }

private:
    PreviewProcessor preview;
    std::unique_ptr<Components::Keyboard> keyboard;
    std::vector<std::unique_ptr<Components::Fretboard>> fretboards;
    std::vector<std::unique_ptr<Components::GuitarChordComponent>> diagrams;
};

} // namespace Quorel::UI::Testing
