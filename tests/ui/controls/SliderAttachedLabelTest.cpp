/*
 * Follows a value from an emitter into a label, through the label's text editor and back. The
 * emitter supplies the name and the value text; opening the editor turns that text into a plain
 * number, and a confirmed edit returns through applyTypedValue. A recording emitter stands at the
 * far end to show what arrived.
 */
#include "ui/controls/SliderAttachedLabel.h"

#include "tests/ui/controls/ControlTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{

// Keeps each text handed to applyTypedValue, in order, so a test can tell a dropped edit from a
// confirmed one.
struct RecordingEmitter : Utility::ControlAttachedLabelEmitter
{
    RecordingEmitter() : Utility::ControlAttachedLabelEmitter ("Cutoff", 500.0f) {}
    void applyTypedValue (const juce::String& text) override { typed.add (text); }
    juce::StringArray typed;
};

TEST (SliderAttachedLabelTest, TheEditorStartsFromTheShownValueAsANumber)
{
    // A k before the unit multiplies by 1000 in either case, 0.27 is rounded to one decimal, and
    // -6.0 loses its empty decimal.
    const std::pair<const char*, const char*> cases[] = {
        {"2.5 kHz", "2500"}, {"0.27", "0.3"}, {"12 ms", "12"}, {"-6.0 dB", "-6"}, {"1.25khz", "1250"},
    };

    for (const auto& [shown, editable] : cases)
        EXPECT_EQ (SliderAttachedLabel::editableValueText (shown), editable) << shown;
}

TEST (SliderAttachedLabelTest, ShowsWhatTheEmitterSaysAndHandsOnlyAConfirmedEditToIt)
{
    RecordingEmitter emitter;
    SliderAttachedLabel label (emitter);
    label.setBounds (0, 0, 80, 20);
    EXPECT_EQ (label.getLabel().getText(), "Cutoff");
    EXPECT_EQ (label.getLabel().getBounds(), label.getLocalBounds());

    emitter.setValueText ("2.5 kHz");
    emitter.beginValueDisplay();
    EXPECT_EQ (label.getLabel().getText(), "2.5 kHz");

    label.getLabel().showEditor();
    auto* editor = label.getLabel().getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getText(), "2500");
    EXPECT_EQ (editor->getHighlightedRegion(), juce::Range<int> (0, 4)) << "all of it selected";

    // Escape drops the edit.
    editor->setText ("900", false);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::escapeKey));
    // JUCE's text editor posts Escape and Return as messages, so the outcome can be checked only
    // after the queue has run.
    UI::Testing::drainMessages();
    EXPECT_TRUE (emitter.typed.isEmpty());
    EXPECT_FALSE (emitter.isShowingValue());

    emitter.beginValueDisplay();
    label.getLabel().showEditor();
    // The first editor went away with its edit, so the pointer has to be fetched again.
    editor = label.getLabel().getCurrentTextEditor();
    ASSERT_NE (editor, nullptr);
    editor->setText ("1800", false);
    editor->keyPressed (juce::KeyPress (juce::KeyPress::returnKey));
    UI::Testing::drainMessages();
    EXPECT_EQ (emitter.typed, juce::StringArray ("1800"));
    EXPECT_FALSE (emitter.isShowingValue());
}

} // namespace
} // namespace Quorel::UI::Components
