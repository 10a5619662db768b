#include "ui/controls/SliderAttachedLabel.h"

#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"

#include <cmath>

namespace Quorel::UI::Components
{

void SliderAttachedLabel::ValueLabel::textEditorReturnKeyPressed (juce::TextEditor& textEditor)
{
    const juce::ScopedValueSetter<bool> returning (committing, true);
    juce::Label::textEditorReturnKeyPressed (textEditor);
}

SliderAttachedLabel::SliderAttachedLabel (Utility::ControlAttachedLabelEmitter& emitterToFollow) :
    emitter (emitterToFollow)
{
    emitter.addListener (this);
    label.addListener (this);
    addAndMakeVisible (label);
    label.setColour (juce::Label::textColourId, Style::Colours::textSecondary);
    label.setFont (Style::getInterMediumTypeface().withPointHeight ((float) fontHeight));
    label.setJustificationType (juce::Justification::centred);
    label.setEditable (false, true, true);
    // The label's area belongs to this component, so a click there does nothing; an open editor
    // still takes its clicks.
    label.setInterceptsMouseClicks (false, true);
}

SliderAttachedLabel::~SliderAttachedLabel()
{
    emitter.removeListener (this);
    label.removeListener (this);
}

void SliderAttachedLabel::controlLabelTextChanged (const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    repaint();
}

juce::String SliderAttachedLabel::editableValueText (const juce::String& shownText)
{
    double number = shownText.getDoubleValue();

    if (shownText.containsIgnoreCase ("khz"))
        number *= 1000.0;

    return number == std::floor (number) ? juce::String ((juce::int64) number) : juce::String (number, 1);
}

void SliderAttachedLabel::editorShown (juce::Label*, juce::TextEditor& editor)
{
    editor.setText (editableValueText (editor.getText()), false);
    editor.selectAll();
    editor.removeColour (juce::TextEditor::textColourId);
    editor.applyColourToAllText (label.findColour (juce::Label::textColourId));
    editor.applyFontToAllText (label.getFont());
    editor.setMultiLine (false);
    editor.setJustification (juce::Justification::centred);
    editor.setBorder ({0, 0, 0, -2});
    editor.setIndents (0, 0);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
}

void SliderAttachedLabel::editorHidden (juce::Label*, juce::TextEditor&)
{
    // Return has copied the typed text into the label by now; Escape and a lost focus have put
    // the shown text back, which must not be applied as a value.
    if (label.isCommitting())
        emitter.applyTypedValue (label.getText());

    emitter.endValueDisplay();
}

void SliderAttachedLabel::resized() { label.setBounds (getLocalBounds()); }

} // namespace Quorel::UI::Components
