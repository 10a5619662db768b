/*
 * Builds slot combos over a real processor with fixture plug-ins, changes the engine or clicks the
 * controls, and checks what the combo shows, asks for or writes back. Data runs both ways: engine
 * changes must reach combos that already exist, and a click on the toggle must reach the engine's
 * parameter. Clicks made with triggerClick() are delivered through the message queue, so each test
 * runs the dispatch loop before it looks at the outcome. Pop-up requests go to a recording
 * callback in place of a window.
 */
#include "ui/arrange/PluginCombo.h"

#include "playback/sampler/InternalInstrumentId.h"
#include "playback/sampler/SoundBankLibrary.h"

#include "tests/ui/arrange/MixerTestSupport.h"
#include "tests/ui/timeline/TimelineTestSupport.h"

#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace Quorel::UI::Components
{
namespace
{
using Testing::MixerFixture;

// Records the requests of one or more combos. The handler captures this object by address, so the
// log must stay in place and alive for as long as a combo may call it.
struct PopUpLog
{
    PluginCombo::PopUpHandler handler()
    {
        return [this] (int kind, std::optional<PopUpComponent::Request> request)
        {
            kinds.push_back (kind);
            // Only the newest request is kept, while the kinds pile up; clearing the kinds leaves
            // an old request here.
            last = request;
        };
    }

    std::vector<int> kinds;
    std::optional<PopUpComponent::Request> last;
};

// Makes a combo on the "Keys" engine. The instrument flag is passed twice, as the third and as the
// last constructor argument, so instrument and insert combos differ in both.
std::unique_ptr<PluginCombo> makeCombo (MixerFixture& fixture, bool instrument, int slot)
{
    auto combo =
        std::make_unique<PluginCombo> (fixture.processor(), fixture.keys().getUid(), instrument, slot, instrument);
    // The layout and the warning square are checked against this size; other bounds would shift
    // the expected rectangles.
    combo->setBounds (0, 0, 132, 28);
    return combo;
}

/** Whether the yellow of the warning icon shows in its square (the name is drawn in white). */
bool drawsWarning (PluginCombo& combo)
{
    // Renders the combo off screen, so no window is needed. White text cannot match below: its
    // blue of 255 fails the limit of 90, while a mostly opaque yellow passes all four tests.
    const auto image = combo.createComponentSnapshot (combo.getLocalBounds(), true, 1.0f);
    const auto area = combo.getWarningBounds();

    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (const auto pixel = image.getPixelAt (x, y);
                pixel.getAlpha() > 128 && pixel.getRed() > 150 && pixel.getGreen() > 100 && pixel.getBlue() < 90)
                return true;

    return false;
}

// A slot shows what it holds: nothing, a hosted plug-in by its name, a built-in sound by its name,
// and a plug-in that is not known any more by its stored name with the warning icon.
TEST (PluginComboTest, ShowsTheSlotsContentOrTheMissingPlugInLook)
{
    MixerFixture fixture;
    auto& engine = fixture.keys();
    // Slot 1 and the instrument are filled before the combos exist, so the first checks cover what
    // a combo reads when it is built; the later ones cover updates.
    engine.setInsertId (fixture.plugins.gainId(), 1);
    const auto builtIn = fixture.processor().getSoundBankLibrary().getSoundsInGroup (0).back();
    engine.setInstrumentId (Core::Sampler::makeInternalInstrumentId (builtIn.id));
    const auto soundName = builtIn.name;
    // With an empty name the label comparison below could pass without showing anything.
    ASSERT_TRUE (soundName.isNotEmpty());

    auto empty = makeCombo (fixture, false, 0);
    auto hosted = makeCombo (fixture, false, 1);
    auto sound = makeCombo (fixture, true, 0);

    EXPECT_EQ (empty->getNameLabel().getText(), "None");
    EXPECT_FALSE (empty->isPluginMissing());
    EXPECT_FALSE (drawsWarning (*empty));
    EXPECT_EQ (hosted->getNameLabel().getText(), fixture.plugins.gain.name);
    EXPECT_FALSE (hosted->isPluginMissing());
    EXPECT_EQ (sound->getNameLabel().getText(), soundName);

    // The combos follow their engine: a hosted instrument, then an emptied slot.
    engine.setInstrumentId (fixture.plugins.sineId());
    // This is the combo built for the built-in sound, not a new one, so the new name can only come
    // from following the engine.
    EXPECT_EQ (sound->getNameLabel().getText(), fixture.plugins.sine.name);
    engine.setInsertId ({}, 1);
    EXPECT_EQ (hosted->getNameLabel().getText(), "None");
    // Fills the slot again before saving; otherwise the restored slot 1 would be empty rather than
    // missing its plug-in.
    engine.setInsertId (fixture.plugins.gainId(), 1);

    // A session restored where the plug-ins are not installed.
    juce::MemoryBlock saved;
    fixture.processor().getStateInformation (saved);
    // The order matters: the state is saved while the plug-ins are known, and the list is deleted
    // before the second processor is made, so that one starts without them.
    fixture.plugins.forget();
    Testing::PreviewProcessor elsewhere;
    elsewhere.processor->setStateInformation (saved.getData(), (int) saved.getSize());
    // Gives messages posted during the restore up to 20 ms to be handled before the engine is
    // looked up.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    auto* restored = elsewhere.processor->getPlaybackEngineManager()->getEngineForTrack (elsewhere.keysUid);
    ASSERT_NE (restored, nullptr);

    for (const bool instrument : {false, true})
    {
        SCOPED_TRACE (instrument ? "instrument" : "insert");
        // Slot 1 is the insert that was saved with the gain plug-in. The last argument is false
        // for the instrument too, unlike in makeCombo().
        PluginCombo missing (*elsewhere.processor, restored->getUid(), instrument, 1, false);
        missing.setBounds (0, 0, 132, 28);
        EXPECT_TRUE (missing.isPluginMissing());
        EXPECT_EQ (missing.getNameLabel().getText(),
                   instrument ? restored->getInstrumentName() : restored->getInsertName (1));
        // Two empty strings would satisfy the comparison above, so the stored name must also have
        // survived.
        EXPECT_TRUE (missing.getNameLabel().getText().isNotEmpty());
        EXPECT_TRUE (drawsWarning (missing));
    }
}

TEST (PluginComboTest, LaysTheNameOutBetweenTheToggleAndTheEditorButton)
{
    MixerFixture fixture;
    auto combo = makeCombo (fixture, false, 0);
    // Across the 132 px the toggle ends at 29, the name runs from 30 to 102 and the editor button
    // starts at 102. The 16 px warning square is centred on the name: 30 + 72 / 2 = 66, and 66 - 8
    // = 58.
    EXPECT_EQ (combo->getNameLabel().getBounds(), juce::Rectangle<int> (30, 8, 72, 12));
    EXPECT_EQ (combo->getEnableToggle().getBounds(), juce::Rectangle<int> (5, 0, 24, 27));
    EXPECT_EQ (combo->getEditorButton().getBounds(), juce::Rectangle<int> (102, 0, 24, 27));
    EXPECT_EQ (combo->getWarningBounds(), juce::Rectangle<int> (58, 6, 16, 16));
}

// The toggle is the slot's power: switching it off dims the name and powers the slot down.
TEST (PluginComboTest, TheEnableToggleSwitchesTheSlotAndDimsTheName)
{
    MixerFixture fixture;
    auto& engine = fixture.keys();
    engine.setInsertId (fixture.plugins.gainId(), 2);

    for (const bool instrument : {true, false})
    {
        SCOPED_TRACE (instrument ? "instrument" : "insert");
        auto combo = makeCombo (fixture, instrument, 2);
        // The instrument's power is one parameter of the engine, while an insert's depends on its
        // slot, so the id is built from the same slot 2 that the combo shows.
        const auto id = instrument
                            ? Playback::PlaybackEngine::getParameterId (Playback::PlaybackEngine::poweredParameter)
                            : Playback::PlaybackEngine::makeInsertParameterId (0, 2);
        auto attachment = engine.getParameterAttachment (id);
        ASSERT_NE (attachment, nullptr);
        EXPECT_TRUE (combo->getNameLabel().isEnabled());

        combo->getEnableToggle().triggerClick();
        // triggerClick() only posts the click; without this the checks would still see the old
        // state.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        EXPECT_FALSE (combo->getEnableToggle().getToggleState());
        EXPECT_FALSE (combo->getNameLabel().isEnabled());
        // The parameter is a float, so on and off are told apart by the side of 0.5 it lies on.
        EXPECT_LT (attachment->getParamData().currentValue.load(), 0.5f);

        // A second click must bring back both the label and the parameter, which shows that the
        // toggle works in both directions.
        combo->getEnableToggle().triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        EXPECT_TRUE (combo->getNameLabel().isEnabled());
        EXPECT_GT (attachment->getParamData().currentValue.load(), 0.5f);
    }
}

// The editor button of a built-in sound asks for the sound settings of the track; an empty insert
// opens nothing; a plain click on the body only closes the open pop-ups (kind 4), a right click
// or the end of a drag nothing.
TEST (PluginComboTest, ClicksAskForTheRightPopUps)
{
    MixerFixture fixture;
    fixture.keys().setInstrumentId (Core::Sampler::makeInternalInstrumentId (2));
    auto instrument = makeCombo (fixture, true, 0);
    auto insert = makeCombo (fixture, false, 3);
    PopUpLog log;
    // Both combos write to one log, so the kinds have to be cleared before the second one is
    // tested.
    instrument->showPopUp = log.handler();
    insert->showPopUp = log.handler();

    instrument->getEditorButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    // Comparing the whole list also catches a duplicate request. It has to be an ASSERT, because
    // the lines below dereference the request, which is empty if nothing was logged.
    ASSERT_EQ (log.kinds, (std::vector<int> {PluginCombo::soundSettingsKind}));
    EXPECT_EQ (log.last->leadingFlag, 0);
    EXPECT_EQ (log.last->trackUid, (int) fixture.preview->keysUid);
    EXPECT_EQ (log.last->arrangementUid, (int) fixture.main().getUid());
    EXPECT_TRUE (log.last->clipUids.empty());
    EXPECT_EQ (log.last->secondExtra, -1);

    log.kinds.clear();
    insert->getEditorButton().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_TRUE (log.kinds.empty());
    EXPECT_EQ (fixture.keys().getInsertPlugin (3), nullptr);

    using Testing::buttonEvent;
    // The handler is called directly with made-up events, so no dispatch loop is needed here. The
    // final true in the second event marks the mouse as dragged, which separates it from the plain
    // click below.
    insert->mouseUp (buttonEvent (*insert, juce::ModifierKeys::rightButtonModifier));
    insert->mouseUp (buttonEvent (*insert, juce::ModifierKeys::leftButtonModifier, {5, 5}, true));
    EXPECT_TRUE (log.kinds.empty());

    insert->mouseUp (buttonEvent (*insert, juce::ModifierKeys::leftButtonModifier));
    ASSERT_EQ (log.kinds, (std::vector<int> {PluginCombo::noPopUpKind}));
    EXPECT_EQ (log.last->leadingFlag, 0);
    // Here the extras name the slot by engine uid and index 3, whereas the sound settings request
    // carried the track and left the second extra at -1.
    EXPECT_EQ (log.last->firstExtra, (int) fixture.keys().getUid());
    EXPECT_EQ (log.last->secondExtra, 3);
}

} // namespace
} // namespace Quorel::UI::Components
