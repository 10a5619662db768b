#pragma once

#include "ui/widgets/ControlAttachedLabelEmitter.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Components
{

/** The label under a knob or fader: the control's name, or its value while the user works it.
    When an owner opens its editor, a value typed there and confirmed with Return is handed to the
    control; an edit left by Escape or by a focus loss is dropped. */
class SliderAttachedLabel : public juce::Component,
                            private Utility::ControlAttachedLabelEmitter::Listener,
                            private juce::Label::Listener
{
public:
    explicit SliderAttachedLabel (Utility::ControlAttachedLabelEmitter& emitter);
    ~SliderAttachedLabel() override;

    juce::Label& getLabel() noexcept { return label; }

    /** The editor's starting text for a shown value: "2.5 kHz" becomes 2500, other numbers keep
        one decimal place unless they are whole. */
    static juce::String editableValueText (const juce::String& shownText);

    void resized() override;
    void mouseDown (const juce::MouseEvent&) override {}

private:
    /** Tells whether the edit ends by Return, the one way that applies it. */
    class ValueLabel : public juce::Label
    {
    public:
        void textEditorReturnKeyPressed (juce::TextEditor&) override;
        bool isCommitting() const noexcept { return committing; }

    private:
        bool committing = false;
    };

    void controlLabelTextChanged (const juce::String& text) override;
    void labelTextChanged (juce::Label*) override {}
    void editorShown (juce::Label*, juce::TextEditor&) override;
    void editorHidden (juce::Label*, juce::TextEditor&) override;

    Utility::ControlAttachedLabelEmitter& emitter;
    ValueLabel label;
    int fontHeight = 12;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SliderAttachedLabel)
};

} // namespace Quorel::UI::Components
