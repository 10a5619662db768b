/*
 * Runs the sound pop-up over a real processor and follows the link between its sliders and an
 * engine's parameters in both directions. Handing over an engine through setEngine builds the
 * controls, a second engine replaces them, and null clears them, so the tests read the controls
 * again after each such call. Values are compared in the units a slider shows, not in raw
 * parameter form. Positions are checked at the one size the fixture sets.
 */
#include "ui/popups/sound/PianoSettingsPopUpComponent.h"

#include "playback/engine/PlaybackEngineManager.h"
#include "processor/parameters/SliderAttachment.h"
#include "tests/ui/controls/ControlTestSupport.h"
#include "tests/ui/widgets/PreviewProcessor.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{

/** The pop-up over a processor with two user tracks, each with its own engine. */
class PianoSettingsPopUpComponentTest : public ::testing::Test
{
protected:
    PianoSettingsPopUpComponentTest()
    {
        auto* main = preview.processor->getMainArrangement();
        secondUid = main->createTrack ({false, "Bass"}, Core::Sequencer::ActionContext::notifyOnly());
        popUp.setBounds (0, 0, 1290, 543);
    }

    ::Quorel::Playback::PlaybackEngine* engineOf (unsigned int trackUid)
    {
        return preview.processor->getPlaybackEngineManager()->getEngineForTrack (trackUid);
    }

    float valueOf (unsigned int trackUid, const char* id)
    {
        // Read through a slider of its own, as any control would show it.
        juce::Slider slider;
        // Declared after the slider so that it is destroyed first, while the slider it is attached
        // to still exists.
        const SliderAttachment attachment (engineOf (trackUid)->getParameterAttachment (id), slider);
        return (float) slider.getValue();
    }

    juce::StringArray controlIds()
    {
        juce::StringArray ids;
        // Joins each caption with the id of the bound parameter, so one string comparison checks
        // order, names and bindings together.
        for (const auto& control : popUp.getControls())
            ids.add (control.slider->getName() + "=" + control.slider->getAttachment()->getParamData().id);
        return ids;
    }

    UI::Testing::PreviewProcessor preview;
    unsigned int secondUid = 0;
    // Comes after preview because it is built from that processor, and so is also destroyed before
    // it.
    PianoSettingsPopUpComponent popUp {*preview.processor};
};

TEST_F (PianoSettingsPopUpComponentTest, AnEngineGetsItsSevenControlsAndNoEngineClearsThem)
{
    EXPECT_TRUE (popUp.getControls().empty());
    EXPECT_EQ (popUp.getSectionLabel (0).getText(), "");

    ASSERT_NE (engineOf (preview.keysUid), nullptr);
    popUp.setEngine (engineOf (preview.keysUid));
    EXPECT_EQ (controlIds().joinIntoString (" "), "A=inst_attack_id D=inst_decay_id S=inst_sustain_id "
                                                  "R=inst_release_id Cutoff=inst_cutoff_id Amount=inst_reverb_id "
                                                  "Delay=inst_delay_id");
    EXPECT_EQ (popUp.getSectionLabel (3).getText(), "DELAY");
    // The labels show the caption, and the current value as soon as the value is shown.
    auto& sustain = popUp.getControls()[2];
    EXPECT_EQ (sustain.valueLabel->getLabel().getText(), "S");
    sustain.slider->beginValueDisplay();
    EXPECT_TRUE (sustain.valueLabel->getLabel().getText().startsWith ("100"));
    sustain.slider->endValueDisplay();

    popUp.setEngine (nullptr);
    EXPECT_TRUE (popUp.getControls().empty());
    EXPECT_EQ (popUp.getSectionLabel (0).getText(), "");
}

TEST_F (PianoSettingsPopUpComponentTest, ASecondTrackReplacesTheControlsAndOnlyItsSoundChanges)
{
    popUp.setEngine (engineOf (preview.keysUid));
    popUp.setEngine (engineOf (secondUid));
    const float firstReverb = valueOf (preview.keysUid, "inst_reverb_id");

    // Control 5 is the reverb amount. The synchronous notification lets the next lines read the
    // new value without running the message loop.
    popUp.getControls()[5].slider->setValue (80.0, juce::sendNotificationSync);

    EXPECT_FLOAT_EQ (valueOf (secondUid, "inst_reverb_id"), 80.0f);
    EXPECT_FLOAT_EQ (valueOf (preview.keysUid, "inst_reverb_id"), firstReverb);

    // The other direction: a change made at the engine's parameter has to reach the slider already
    // on show.
    engineOf (secondUid)->getParameterAttachment ("inst_attack_id")->setValueAsCompleteGesture (100.0f);
    EXPECT_DOUBLE_EQ (popUp.getControls()[0].slider->getValue(), 100.0);
}

TEST_F (PianoSettingsPopUpComponentTest, ControlsSitAtTheirPlacesAndClicksOutsideThePanelPassThrough)
{
    popUp.setEngine (engineOf (preview.keysUid));

    // Content (316, 191, 658, 211).
    EXPECT_EQ (popUp.getSectionLabel (1).getBounds(), juce::Rectangle<int> (552, 191, 140, 42));
    // The slider and its label share a centre line: 484 + 8 and 464 + 28 are both 492. The slider
    // ends at 356, which leaves 4 pixels above the label.
    EXPECT_EQ (popUp.getControls()[3].slider->getBounds(), juce::Rectangle<int> (484, 254, 16, 102));
    EXPECT_EQ (popUp.getControls()[3].valueLabel->getBounds(), juce::Rectangle<int> (464, 360, 56, 12));
    // The knob is centred under its section label: 603 + 19 and 552 + 70 both give 622.
    EXPECT_EQ (popUp.getControls()[4].slider->getBounds(), juce::Rectangle<int> (603, 292, 38, 38));
    EXPECT_EQ (popUp.getControls()[5].valueLabel->getBounds(), juce::Rectangle<int> (734, 341, 58, 12));

    popUp.setVisible (true);
    EXPECT_FALSE (popUp.hitTest (10, 10));
    // Calls the handler directly, past the hit test, to show that even a press that arrives out
    // here leaves the pop-up open.
    popUp.mouseDown (UI::Testing::mouse (popUp, {10.0f, 10.0f}));
    EXPECT_TRUE (popUp.isVisible());
    EXPECT_TRUE (popUp.hitTest (400, 200));
}

} // namespace
} // namespace Quorel::UI::Layout
