/*
 * Drives the tempo and time signature sliders with synthetic mouse events and reads back their
 * drag settings, texts and parameters. Where a press lands decides what it does: in the tempo
 * slider it selects whole or tenth steps, in the time signature it selects the number to change.
 * Whether the tempo slider takes the mouse at all depends on the standalone factory being in place
 * while it is constructed. Events therefore go to the handlers in the order of a real gesture,
 * press, drag and release.
 */
#include "ui/shell/BpmLabelSlider.h"
#include "ui/shell/TimeSigDoubleSlider.h"

#include "tests/support/ScopedStandaloneFactory.h"
#include "tests/ui/controls/ControlTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{
using UI::Testing::mouse;

const juce::ModifierKeys ctrl {juce::ModifierKeys::ctrlModifier};

class BpmLabelSliderTest : public ::testing::Test
{
protected:
    BpmLabelSliderTest() { slider->setBounds (0, 0, 80, 30); }

    Plugin::PluginAudioProcessor processor {Plugin::Edition::midi()};
    // The factory lives only until the lambda returns, so just the construction sees a standalone
    // application. The processor is declared first because the slider is bound to its parameters.
    std::unique_ptr<BpmLabelSlider> slider = [this]
    {
        const Quorel::Testing::ScopedStandaloneFactory standalone;
        return std::make_unique<BpmLabelSlider> (processor.getParameterManager(), "bpm");
    }();
};

TEST_F (BpmLabelSliderTest, TheLeftHalfDragsWholeBeatsAndTheRightHalfTenthsAtAQuarterOfTheSpeed)
{
    struct Case
    {
        float x;
        bool ctrlDown;
        double interval;
        int sensitivity;
    };
    // The slider is 80 wide, so x = 10 and x = 60 fall in different halves. The right half
    // multiplies the sensitivity by 4 and ctrl by 3, so both together give 3000 * 4 * 3 = 36000. A
    // larger number means a longer drag for the same change.
    const Case cases[] = {{10.0f, false, 1.0, 3000},
                          {10.0f, true, 1.0, 9000},
                          {60.0f, false, 0.1, 12000},
                          {60.0f, true, 0.1, 36000}};

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.x);
        slider->mouseDown (mouse (*slider, {c.x, 15.0f}, c.ctrlDown ? ctrl : juce::ModifierKeys()));
        EXPECT_EQ (slider->getInterval(), c.interval);
        EXPECT_EQ (slider->isFineMode(), c.interval < 1.0);
        EXPECT_EQ (slider->getMouseDragSensitivity(), c.sensitivity);
        slider->mouseUp (mouse (*slider, {c.x, 15.0f}));
        // Fine mode lasts for one gesture, so the release has to end it before the next case
        // presses elsewhere.
        EXPECT_FALSE (slider->isFineMode());
    }
}

TEST_F (BpmLabelSliderTest, PressingCtrlDuringADragRestartsItAtTheFinerSensitivity)
{
    slider->mouseDown (mouse (*slider, {60.0f, 15.0f}));
    slider->mouseDrag (mouse (*slider, {60.0f, 10.0f}, {}, {60.0f, 15.0f}));
    const double before = slider->getValue();

    // Same position as the last drag with only the modifier changed, so any change in value could
    // come only from the new sensitivity.
    slider->mouseDrag (mouse (*slider, {60.0f, 10.0f}, ctrl, {60.0f, 15.0f}));
    EXPECT_EQ (slider->getMouseDragSensitivity(), 9000 * 4);
    // The restart begins where the pointer is, so the value does not jump.
    EXPECT_DOUBLE_EQ (slider->getValue(), before);
    slider->mouseUp (mouse (*slider, {60.0f, 10.0f}));
}

TEST_F (BpmLabelSliderTest, ShowsTheParameterTextAndInAPlugInTakesNoClicks)
{
    processor.getParameterManager().setValue ("bpm", Core::Parameters::AttachmentValue (120), false);
    EXPECT_EQ (slider->getTextFromValue (slider->getValue()), "120.00");
    bool self = false, children = false;
    slider->getInterceptsMouseClicks (self, children);
    EXPECT_TRUE (self);

    // Built with no standalone factory in scope, unlike the fixture's slider, and so behaves as in
    // a plug-in.
    BpmLabelSlider inPlugIn (processor.getParameterManager(), "bpm");
    inPlugIn.getInterceptsMouseClicks (self, children);
    EXPECT_FALSE (self);
    EXPECT_FALSE (children);
}

TEST (TimeSigDoubleSliderTest, PressesGoToTheSliderOfTheirHalfAndTheTextShowsTheDenominatorChoice)
{
    Plugin::PluginAudioProcessor processor {Plugin::Edition::midi()};
    auto& parameters = processor.getParameterManager();
    TimeSigDoubleSlider slider (parameters, "time_sig_num", "time_sig_den");
    // An odd width shows who gets the spare pixel: 81 splits into 41 for the numerator and 40 for
    // the denominator.
    slider.setBounds (0, 0, 81, 30);

    EXPECT_EQ (slider.getNumeratorSlider().getBounds(), juce::Rectangle<int> (0, 0, 41, 30));
    EXPECT_EQ (slider.getDenominatorSlider().getBounds(), juce::Rectangle<int> (41, 0, 40, 30));

    parameters.setValue ("time_sig_num", Core::Parameters::AttachmentValue (6), false);
    const auto& denominator = parameters.getParamData ("time_sig_den");
    const int eighths = denominator.choices.indexOf ("8");
    ASSERT_GE (eighths, 0);
    // The parameter holds the index of the choice, not the number 8, and the display text has to
    // turn it back.
    parameters.setValue ("time_sig_den", Core::Parameters::AttachmentValue (eighths), false);
    EXPECT_EQ (slider.getDisplayText(), "6/8");

    // A drag up on the left half raises the numerator only.
    const Quorel::Testing::ScopedStandaloneFactory standalone;
    slider.mouseDown (mouse (slider, {10.0f, 20.0f}));
    // The events go to the outer slider, which passes them on by the half pressed. The 420 pixels
    // upwards are meant to be plenty for at least one whole step.
    slider.mouseDrag (mouse (slider, {10.0f, -400.0f}, {}, {10.0f, 20.0f}));
    slider.mouseUp (mouse (slider, {10.0f, -400.0f}, {}, {10.0f, 20.0f}));
    EXPECT_GT ((int) parameters.getValue ("time_sig_num"), 6);
    EXPECT_EQ ((int) parameters.getValue ("time_sig_den"), eighths);
}

} // namespace
} // namespace Quorel::UI::Components
