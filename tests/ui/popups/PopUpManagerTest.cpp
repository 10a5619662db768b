/*
 * Checks that the pop-up manager shows at most one pop-up at a time, picked by kind, and passes on
 * the request it was called with. The fixture plays the part of the editor: it adds the manager's
 * pop-ups to a plain component and gives the manager the area they share. The tests then call the
 * manager and read the result back from the pop-ups, through their visibility, title, request,
 * selected tab or number of controls. Each test gets a new manager and processor on a data root of
 * its own.
 */
#include "ui/popups/PopUpManager.h"

#include "playback/engine/PlaybackEngineManager.h"
#include "ui/popups/about/AboutPopUpComponent.h"
#include "ui/popups/colours/ColoursPopUpComponent.h"
#include "ui/popups/sound/PianoSettingsPopUpComponent.h"

#include "tests/support/ScopedDataRoot.h"
#include "tests/ui/controls/ControlTestSupport.h"
#include "tests/ui/widgets/PreviewProcessor.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{
using Request = Components::PopUpComponent::Request;

class PopUpManagerTest : public ::testing::Test
{
protected:
    // The pop-ups are added with addChildComponent, which leaves their visibility alone, so only
    // the manager's calls decide what shows. The area leaves a border of one pixel: 1292 by 545
    // minus one on each side gives 1290 by 543.
    PopUpManagerTest()
    {
        editor.setSize (1292, 545);
        for (auto* popUp : manager.getPopUps())
            editor.addChildComponent (popUp);
        manager.setBounds ({1, 1, 1290, 543});
    }

    ~PopUpManagerTest() override
    {
        // The pop-ups are detached while the manager and the editor both still exist, and queued
        // messages run before the members they may refer to are destroyed.
        editor.removeAllChildren();
        UI::Testing::drainMessages();
    }

    int numVisible()
    {
        int count = 0;
        for (auto* popUp : manager.getPopUps())
            count += popUp->isVisible() ? 1 : 0;
        return count;
    }

    // Gives "none" when nothing shows, so the case table can compare plain strings. The manager
    // returns a const pointer, hence the cast to reach the title label.
    juce::String visibleTitle()
    {
        const auto* popUp = manager.getVisiblePopUp();
        return popUp == nullptr ? juce::String ("none")
                                : const_cast<Components::PopUpComponent*> (popUp)->getTitleLabel().getText();
    }

    // Members are built in this order and destroyed in reverse: the data root is in place before
    // the processor starts and outlasts it, and the manager goes before the processor it refers
    // to.
    const Quorel::Testing::ScopedDataRoot dataRoot;
    UI::Testing::PreviewProcessor preview;
    Plugin::PluginAudioProcessor& processor = *preview.processor;
    PopUpManager manager {processor};
    juce::Component editor;
};

TEST_F (PopUpManagerTest, ShowsOneByKindAndNoneWhereTheKindNeedsWhatIsMissing)
{
    ASSERT_EQ (manager.getPopUps().size(), 11);
    for (auto* popUp : manager.getPopUps())
        EXPECT_EQ (popUp->getBounds(), juce::Rectangle<int> (1, 1, 1290, 543));

    // Colours and the motion browser need a request and show nothing without one, though an empty
    // request is enough. The kind noPopUp and the unknown number 42 must also end with nothing
    // visible.
    struct Case
    {
        int kind;
        bool withRequest;
        const char* shown;
    };
    const Case cases[] = {
        {PopUpManager::settings, false, "Settings"},
        {PopUpManager::guitarSettings, false, "Guitar Settings"},
        {PopUpManager::about, false, "About"},
        {PopUpManager::community, false, "Community"},
        {PopUpManager::colours, true, "Colors"},
        {PopUpManager::colours, false, "none"},
        {PopUpManager::motionBrowser, false, "none"},
        {PopUpManager::motionBrowser, true, "Motions"},
        {PopUpManager::guitarChords, false, "Chord Charts"},
        {PopUpManager::suggest, false, "Suggest"},
        {PopUpManager::noPopUp, true, "none"},
        {PopUpManager::soundSettings, false, "Sound Settings"},
        {42, false, "none"},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.kind);
        // Whatever was open is replaced.
        manager.showPopUp (PopUpManager::settings, std::nullopt);
        manager.showPopUp (c.kind, c.withRequest ? std::optional<Request> (Request {}) : std::nullopt);
        EXPECT_EQ (visibleTitle(), c.shown);
        EXPECT_LE (numVisible(), 1);
    }

    manager.hideAll();
    EXPECT_EQ (numVisible(), 0);
}

TEST_F (PopUpManagerTest, HandsOnTheRequestAndTheTrackEngine)
{
    Request request;
    request.arrangementUid = (int) processor.getScaleChordSetArrangement()->getUid();
    manager.showPopUp (PopUpManager::colours, request);
    EXPECT_EQ (manager.getColours().getRequest().arrangementUid,
               (int) processor.getScaleChordSetArrangement()->getUid());
    EXPECT_TRUE (manager.getColours().isEditingBrowseScale());

    // A track's engine is handed over; a track without one leaves the previous content.
    ASSERT_NE (processor.getPlaybackEngineManager()->getEngineForTrack (preview.keysUid), nullptr);
    // No controls exist before the first engine arrives, so a count above zero later can only come
    // from the call with the keys track.
    EXPECT_EQ (manager.getSoundSettings().getControls().size(), 0u);
    Request sound;
    sound.trackUid = (int) preview.keysUid;
    manager.showPopUp (PopUpManager::soundSettings, sound);
    const auto bound = manager.getSoundSettings().getControls().size();
    EXPECT_GT (bound, 0u);

    // The unknown uid still opens the pop-up, but the number of controls has to stay as it was.
    Request unknown;
    unknown.trackUid = 987654;
    manager.showPopUp (PopUpManager::soundSettings, unknown);
    EXPECT_EQ (visibleTitle(), "Sound Settings");
    EXPECT_EQ (manager.getSoundSettings().getControls().size(), bound);
}

TEST_F (PopUpManagerTest, ShowAboutOpensTheTab)
{
    manager.showPopUp (PopUpManager::settings, std::nullopt);
    manager.showAbout (1);
    EXPECT_EQ (visibleTitle(), "About");
    EXPECT_EQ (manager.getAbout().getSelectedTab(), 1);
    EXPECT_EQ (numVisible(), 1);

    // Shown by kind, it keeps the tab shown last.
    manager.showPopUp (PopUpManager::about, std::nullopt);
    EXPECT_EQ (manager.getAbout().getSelectedTab(), 1);
}

} // namespace
} // namespace Quorel::UI::Layout
