#include "ui/arrange/ArrangeComponent.h"

#include "playback/engine/PlaybackEngineManager.h"
#include "processor/parameters/ProcessorParameters.h"
#include "ui/arrange/ArrangerTrackViewComponent.h"
#include "ui/controls/CurrentScaleCombo.h"
#include "ui/timeline/GridSlider.h"

#include "tests/ui/arrange/ArrangeTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{
namespace Ids = Plugin::ParameterIds;
using Core::Parameters::AttachmentValue;
using Core::Sequencer::ActionContext;

/** The page of the fixture's processor, loaded as the main editor loads it, at the editor's size. */
struct PageFixture : Testing::ArrangeFixture
{
    PageFixture()
    {
        parameters().setValue (Ids::arrangeEditorMixerY, AttachmentValue (272.0f), false);
        parameters().setValue (Ids::arrangeSelectedTrack, AttachmentValue (0.0f), false);
        parameters().setValue (Ids::arrangeEditMode, AttachmentValue (1.0f), false);
        parameters().setValue (Ids::keyFretMode, AttachmentValue (0.0f), false);
        open();
    }

    ~PageFixture() { close(); }

    Core::Parameters::ParameterManager& parameters() { return processor().getParameterManager(); }

    void open()
    {
        page = std::make_unique<ArrangeComponent> (processor());
        page->restoring = true;
        page->load();
        page->restoring = false;
        page->setBounds (0, 0, 1292, 700);
    }

    void close()
    {
        if (page != nullptr)
            page->unload();

        page.reset();
    }

    EditorMixerWrapper& panel() { return *page->getEditorMixer(); }
    bool deleteKey() { return page->keyPressed (juce::KeyPress (juce::KeyPress::deleteKey)); }
    std::shared_ptr<Core::Sequencer::Track> addUserTrack (const std::string& name)
    {
        return main().getTrack (main().createTrack ({false, name, {}, true}, ActionContext::notifyOnly()));
    }

    std::unique_ptr<ArrangeComponent> page;
};

TEST (ArrangeComponentTest, LaysThePageOutAsItsTableSays)
{
    PageFixture fixture;
    auto& page = *fixture.page;

    const struct
    {
        const char* name;
        juce::Component* child;
        juce::Rectangle<int> bounds;
    } rows[] = {
        {"title", const_cast<juce::Label*> (&page.getTitle()), {16, 8, 120, 31}},
        {"scale combo", page.getCurrentScaleCombo(), {204, 9, 180, 34}},
        {"scissor", page.getScissorToggle(), {394, 7, 32, 32}},
        {"mute", page.getMuteToggle(), {428, 7, 32, 32}},
        {"motion browser", page.getMotionBrowserButton(), {139, 2, 44, 44}},
        {"panel", page.getEditorMixer(), {0, 272, 1292, 428}},
        {"track view", page.getTrackView(), {0, 50, 1292, 222}},
        {"grid slider", page.getGridSlider(), {1237, 0, 52, 48}},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ASSERT_NE (row.child, nullptr);
        EXPECT_TRUE (row.child->isVisible());
        EXPECT_EQ (row.child->getBounds(), row.bounds);
    }

    EXPECT_EQ (page.getTitle().getText(), "Arrange");
    EXPECT_EQ (page.getScissorToggle()->getTooltip(), "Toggle scissor tool on/off to split chord or MIDI clips");
    EXPECT_EQ (page.getGridSlider()->getTooltip(), " Select a division resolution for editing chord and MIDI clips");

    auto& constrainer = fixture.panel().getConstrainer();
    EXPECT_EQ (constrainer.getMinimumHeight(), 49);
    EXPECT_EQ (constrainer.getMaximumHeight(), 707);
    EXPECT_EQ (constrainer.getMinimumWidth(), 1292);

    // The keyboard panel open lowers the panel's maximum height.
    fixture.parameters().setValue (Ids::keyFretMode, AttachmentValue (1.0f), false);
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (page.getBottomReserve(), 96);
    EXPECT_EQ (constrainer.getMaximumHeight(), 611);

    // A page shorter than the panel's top gives it no height, never a negative one; a panel at 0
    // counts as one at 272.
    page.setSize (1292, 200);
    EXPECT_EQ (fixture.panel().getHeight(), 0);
    fixture.panel().setTopLeftPosition (0, 0);
    page.setSize (1292, 700);
    EXPECT_EQ (fixture.panel().getY(), 272);

    // The panel's content: the editor beside the tabs as wide as the mixer.
    auto& content = fixture.panel().getContent();
    EXPECT_EQ (content.getBounds(), juce::Rectangle<int> (0, 48, 1292, 380));
    EXPECT_EQ (content.getMixerViewport().getBounds(), juce::Rectangle<int> (284, 0, 1008, 380));
    EXPECT_EQ (content.getMidiEditor().getBounds(), juce::Rectangle<int> (284, 0, 1008, 380));
    EXPECT_EQ (content.getMixers().getWidth(), 149 * content.getMixers().getNumChannels());
}

// The mixer shows by default with the editor's tools hidden; the upper tab shows the editor, its
// tools and the other header style; the note preview toggle stays in both.
TEST (ArrangeComponentTest, TabsSwitchTheContentTheHeaderAndTheTools)
{
    PageFixture fixture;
    auto& panel = fixture.panel();
    auto& content = panel.getContent();
    const auto toolsShown = [&]
    {
        for (auto* control : panel.getEditorModeControls())
            if (!control->isVisible())
                return false;
        return true;
    };

    EXPECT_EQ (content.getMode(), 1);
    EXPECT_EQ (panel.getHeaderStyle(), 5);
    EXPECT_TRUE (content.getMixerViewport().isVisible());
    EXPECT_FALSE (content.getMidiEditor().isVisible());
    EXPECT_FALSE (panel.getEditorModeControls().empty());

    for (auto* control : panel.getEditorModeControls())
        EXPECT_FALSE (control->isVisible());

    EXPECT_TRUE (panel.getNotePreviewToggle().isVisible());

    content.mouseUp (Testing::mouseEvent (content, {190, 50}, 0, {190, 50}, false));
    EXPECT_EQ (fixture.parameters().getValue (Ids::arrangeEditMode), 0.0f);
    EXPECT_EQ (content.getMode(), 0);
    EXPECT_EQ (panel.getHeaderStyle(), 6);
    EXPECT_TRUE (content.getMidiEditor().isVisible());
    EXPECT_FALSE (content.getMixerViewport().isVisible());
    EXPECT_TRUE (toolsShown());
    EXPECT_TRUE (panel.getNotePreviewToggle().isVisible());

    // Outside the tabs nothing changes; the lower tab brings the mixer back.
    content.mouseUp (Testing::mouseEvent (content, {400, 150}, 0, {400, 150}, false));
    EXPECT_EQ (content.getMode(), 0);
    content.mouseUp (Testing::mouseEvent (content, {190, 150}, 0, {190, 150}, false));
    EXPECT_EQ (content.getMode(), 1);
    EXPECT_EQ (panel.getHeaderStyle(), 5);
}

// A clip selected empties the track and scene selections, a scene the track and clip selections,
// a track only the scene selection.
TEST (ArrangeComponentTest, SelectionsStayExclusive)
{
    PageFixture fixture;
    auto& page = *fixture.page;
    // A clip on no lane: the lanes make the track of a selected clip of theirs the selected track.
    const auto loose = fixture.main().getClip (fixture.main().createClip (
        {Core::Sequencer::Clip::noteSequenceContent, "loose"}, {false, false}, ActionContext::allClear()));
    const auto clip = fixture.addClip (fixture.main(), *fixture.keys(), 0.0, 960.0);
    const auto scene = fixture.addScene (0.0, 3840.0, "A");
    auto& tracks = page.getSelectedTrack();
    auto& scenes = page.getSelectedScenes();
    auto& clips = fixture.clips();

    tracks.setSelectedItem (fixture.master());
    scenes.addItem (scene, true);
    clips.addItem (loose, true);
    EXPECT_EQ (tracks.getSelectedItem(), nullptr);
    EXPECT_TRUE (scenes.getSelection().empty());

    tracks.setSelectedItem (fixture.keys());
    EXPECT_TRUE (clips.contains (loose));
    scenes.addItem (scene, true);
    EXPECT_EQ (tracks.getSelectedItem(), nullptr);
    EXPECT_TRUE (clips.getSelection().empty());

    tracks.setSelectedItem (fixture.master());
    EXPECT_TRUE (scenes.getSelection().empty());

    // A clip on a lane: its track ends up selected, the scenes stay empty.
    scenes.addItem (scene, true);
    clips.addItem (clip, true);
    EXPECT_EQ (tracks.getSelectedItem(), fixture.keys());
    EXPECT_TRUE (scenes.getSelection().empty());
    EXPECT_TRUE (clips.contains (clip));
}

// Deleting three clips with one press is one undo step; the scene left empty goes in the same step.
TEST (ArrangeComponentTest, DeleteRemovesTheSelectedClipsInOneStep)
{
    PageFixture fixture;
    std::vector<std::shared_ptr<Core::Sequencer::Clip>> clips;

    for (int i = 0; i < 3; ++i)
        clips.push_back (fixture.addChord (fixture.main(), *fixture.master(), 3840.0 * i, 3840.0, {60, 64, 67}));

    fixture.addScene (0.0, 3840.0 * 3, "A");
    fixture.undo().clearUndoHistory();

    for (const auto& clip : clips)
        fixture.clips().addItem (clip, true);

    EXPECT_TRUE (fixture.deleteKey());
    EXPECT_TRUE (fixture.clips().getSelection().empty());
    EXPECT_TRUE (fixture.master()->getClipUids().empty());
    EXPECT_TRUE (fixture.main().getScenes().empty());
    EXPECT_EQ (fixture.undo().getUndoDescriptions().size(), 1);
    EXPECT_EQ (fixture.undo().getUndoDescription(), "ArrangeComponent::deleteKeyPressed");

    fixture.undo().undo();
    EXPECT_EQ (fixture.master()->getClipUids().size(), 3u);
    EXPECT_EQ (fixture.main().getScenes().size(), 1u);

    // Other keys are not the page's; with nothing or the master selected the key does nothing.
    EXPECT_FALSE (fixture.page->keyPressed (juce::KeyPress ('a')));
    fixture.page->getSelectedTrack().setSelectedItem (fixture.master());
    const auto tracks = fixture.main().getTracks().size();
    EXPECT_TRUE (fixture.page->keyPressed (juce::KeyPress (juce::KeyPress::backspaceKey)));
    EXPECT_EQ (fixture.main().getTracks().size(), tracks);

    // A user track selected is deleted, and the selection emptied.
    fixture.page->getSelectedTrack().setSelectedItem (fixture.keys());
    EXPECT_TRUE (fixture.deleteKey());
    EXPECT_EQ (fixture.main().getTracks().size(), tracks - 1);
    EXPECT_EQ (fixture.page->getSelectedTrack().getSelectedItem(), nullptr);
    EXPECT_EQ (fixture.undo().getUndoDescription(), "Arrangement::deleteTrack");
}

// The selection is shared by every page. The Delete key and a block's delete button follow one rule:
// the clips of the page's arrangement go, a clip of another page's arrangement stays, and the
// selection is emptied.
TEST (ArrangeComponentTest, DeleteKeyAndDeleteButtonRemoveTheSameClips)
{
    struct Row
    {
        const char* name;
        bool key;
    };
    const Row rows[] = {{"the Delete key", true}, {"a block's delete button", false}};

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        PageFixture fixture;
        auto& chordSet = *fixture.processor().getChordSetArrangement();
        const auto first = fixture.addChord (fixture.main(), *fixture.master(), 0.0, 3840.0, {60, 64, 67});
        const auto second = fixture.addClip (fixture.main(), *fixture.keys(), 3840.0, 3840.0);
        const auto elsewhere = fixture.addChord (chordSet, *chordSet.getMasterTrack(), 0.0, 3840.0, {62, 65, 69});
        Testing::drainMessages();

        for (const auto& clip : {first, second, elsewhere})
            fixture.clips().addItem (clip, true);

        if (row.key)
        {
            EXPECT_TRUE (fixture.deleteKey());
        }
        else
        {
            auto& lane = *fixture.page->getTrackView()->getMasterContentList().getLanes().front().second;
            auto* block = lane.findClipComponent (first);
            ASSERT_NE (block, nullptr);
            block->getDeleteButton().triggerClick();
            Testing::drainMessages();
        }

        EXPECT_EQ (fixture.main().getClip (first->getUid()), nullptr);
        EXPECT_EQ (fixture.main().getClip (second->getUid()), nullptr);
        EXPECT_EQ (chordSet.getClip (elsewhere->getUid()), elsewhere) << "another page's clip stays";
        EXPECT_TRUE (fixture.clips().getSelection().empty());
    }
}

// Clip uids are counted per arrangement: a selected clip of another arrangement can carry the uid of a
// main clip that is not selected. The Delete key goes by the clip, never by its uid alone.
TEST (ArrangeComponentTest, DeleteKeyLeavesAMainClipThatSharesItsUidWithASelectedClipElsewhere)
{
    PageFixture fixture;
    auto& chordSet = *fixture.processor().getChordSetArrangement();
    std::shared_ptr<Core::Sequencer::Clip> kept, selected;

    // Both arrangements count from their own next uid: add clips until a main clip and a chord-set
    // clip carry the same one.
    for (int i = 0; i < 64 && (kept == nullptr || selected == nullptr || kept->getUid() != selected->getUid()); ++i)
    {
        if (kept == nullptr || (selected != nullptr && kept->getUid() < selected->getUid()))
            kept = fixture.addChord (fixture.main(), *fixture.master(), 3840.0 * i, 3840.0, {60, 64, 67});
        else
            selected = fixture.addChord (chordSet, *chordSet.getMasterTrack(), 3840.0 * i, 3840.0, {62, 65, 69});
    }
    ASSERT_NE (kept, nullptr);
    ASSERT_NE (selected, nullptr);
    ASSERT_EQ (kept->getUid(), selected->getUid());
    Testing::drainMessages();

    fixture.clips().addItem (selected, true);
    EXPECT_TRUE (fixture.deleteKey());

    EXPECT_EQ (fixture.main().getClip (kept->getUid()), kept) << "the unselected main clip stays";
    EXPECT_EQ (chordSet.getClip (selected->getUid()), selected) << "another page's clip stays";
    EXPECT_TRUE (fixture.clips().getSelection().empty());
}

// The panel's top edge and the selected track come back when the editor is opened again, and after
// a saved session is restored; the clip selection of the old session is emptied by the restore.
TEST (ArrangeComponentTest, PanelHeightAndSelectedTrackComeBack)
{
    PageFixture fixture;
    const auto user = fixture.addUserTrack ("Guitar");
    fixture.page->getSelectedTrack().setSelectedItem (user);
    EXPECT_EQ (fixture.parameters().getValue (Ids::arrangeSelectedTrack), (float) user->getUid());
    EXPECT_EQ (fixture.processor().getMidiInputTrack(), user->getUid());

    // The edge dragged to 350 and released there.
    auto& panel = fixture.panel();
    panel.setTopLeftPosition (0, 350);
    auto& edge = panel.getEdgeResizer();
    panel.mouseUp (Testing::mouseEvent (edge, {5, 5}, 0, {5, 5}, true));
    EXPECT_EQ (fixture.parameters().getValue (Ids::arrangeEditorMixerY), 350.0f);
    panel.mouseUp (Testing::mouseEvent (panel.getContent(), {400, 150}, 0, {400, 150}, true));
    EXPECT_EQ (fixture.parameters().getValue (Ids::arrangeEditorMixerY), 350.0f);

    fixture.close();
    fixture.open();
    EXPECT_EQ (fixture.panel().getY(), 350);
    EXPECT_EQ (fixture.page->getTrackView()->getHeight(), 300);
    ASSERT_NE (fixture.page->getSelectedTrack().getSelectedItem(), nullptr);
    EXPECT_EQ (fixture.page->getSelectedTrack().getSelectedItem()->getUid(), user->getUid());

    // A restore of the saved session, with the pages let go and rebuilt around it as the editor
    // does: the same track (by uid) is selected again and no clip of the replaced model stays
    // selected.
    juce::MemoryBlock saved;
    fixture.processor().getStateInformation (saved);
    const auto clip = fixture.addClip (fixture.main(), *user, 0.0, 960.0);
    fixture.clips().addItem (clip, true);
    fixture.close();
    fixture.processor().setStateInformation (saved.getData(), (int) saved.getSize());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
    EXPECT_TRUE (fixture.clips().getSelection().empty());
    fixture.open();
    EXPECT_EQ (fixture.panel().getY(), 350);
    ASSERT_NE (fixture.page->getSelectedTrack().getSelectedItem(), nullptr);
    EXPECT_EQ (fixture.page->getSelectedTrack().getSelectedItem(), fixture.main().getTrack (user->getUid()));

    // A double-click in the panel puts its edge back at 272 and stores it.
    fixture.panel().mouseDoubleClick (Testing::mouseEvent (fixture.panel(), {400, 200}, 0, {400, 200}, false));
    EXPECT_EQ (fixture.panel().getY(), 272);
    EXPECT_EQ (fixture.parameters().getValue (Ids::arrangeEditorMixerY), 272.0f);

    // Live input goes to a selected user track only.
    fixture.page->getSelectedTrack().setSelectedItem (fixture.master());
    EXPECT_EQ (fixture.processor().getMidiInputTrack(), 0u);
}

// The scissor and mute tools exclude each other.
TEST (ArrangeComponentTest, ScissorAndMuteToolsAreExclusive)
{
    PageFixture fixture;
    auto& page = *fixture.page;
    page.getMuteToggle()->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_EQ (page.getEditTool(), 2);

    page.getScissorToggle()->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_EQ (page.getEditTool(), 1);
    EXPECT_FALSE (page.getMuteToggle()->getToggleState());

    page.getMuteToggle()->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_EQ (page.getEditTool(), 2);
    EXPECT_FALSE (page.getScissorToggle()->getToggleState());

    page.getMuteToggle()->triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_EQ (page.getEditTool(), 0);
}

// The panel's title names what the selection holds.
TEST (ArrangeComponentTest, ThePanelTitleNamesTheSelection)
{
    PageFixture fixture;
    auto& clips = fixture.clips();
    const auto& title = fixture.panel().getTitleLabel();
    const auto first = fixture.addChord (fixture.main(), *fixture.master(), 0.0, 3840.0, {60, 64, 67});
    const auto second = fixture.addChord (fixture.main(), *fixture.master(), 3840.0, 3840.0, {62, 65, 69});
    const auto follow = fixture.addClip (fixture.main(), *fixture.master(), 7680.0, 3840.0);
    const auto user = fixture.addUserTrack ("Guitar");

    clips.addItem (first, true);
    EXPECT_EQ (title.getText(), "Chord");
    clips.addItem (second, true);
    EXPECT_EQ (title.getText(), "Chords");
    clips.addItem (follow, true);
    EXPECT_EQ (title.getText(), "*");
    clips.clearSelection (true);
    EXPECT_EQ (title.getText(), "");
    fixture.page->getSelectedTrack().setSelectedItem (user);
    EXPECT_EQ (title.getText(), "User Track");
}

} // namespace
} // namespace Quorel::UI::Layout

namespace Quorel::UI::Layout
{
namespace
{
// The chord-notes toggle shows in editor mode while a note clip that is not a chord is selected;
// emptying the selection leaves it as it was.
TEST (ArrangeComponentTest, TheChordNotesToggleFollowsTheModeAndTheClips)
{
    PageFixture fixture;
    auto& panel = fixture.panel();
    auto& clips = fixture.clips();
    const auto chord = fixture.addChord (fixture.main(), *fixture.master(), 0.0, 3840.0, {60, 64, 67});
    const auto notes = fixture.addClip (fixture.main(), *fixture.keys(), 0.0, 960.0);
    const auto toMode = [&] (float mode)
    { fixture.parameters().setValue (Ids::arrangeEditMode, AttachmentValue (mode), true); };

    const struct
    {
        const char* name;
        float mode;
        std::shared_ptr<Core::Sequencer::Clip> clip;
        bool shown;
    } rows[] = {
        {"a note clip in editor mode", 0.0f, notes, true},
        {"a note clip in mixer mode", 1.0f, notes, false},
        {"a chord clip in editor mode", 0.0f, chord, false},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        clips.clearSelection (true);
        toMode (row.mode);
        clips.addItem (row.clip, true);
        EXPECT_EQ (panel.getChordNotesToggle().isVisible(), row.shown);
    }

    toMode (0.0f);
    clips.clearSelection (true);
    clips.addItem (notes, true);
    ASSERT_TRUE (panel.getChordNotesToggle().isVisible());
    clips.clearSelection (true);
    EXPECT_TRUE (panel.getChordNotesToggle().isVisible());
}

// "Delete Track" in a mixer strip's menu goes up through the panel to the page, which deletes its
// selected track.
TEST (ArrangeComponentTest, DeleteTrackInTheMixerDeletesTheSelectedTrack)
{
    PageFixture fixture;
    const auto user = fixture.addUserTrack ("Guitar");
    auto& mixers = fixture.panel().getContent().getMixers();
    fixture.page->getSelectedTrack().setSelectedItem (user);
    const auto tracks = fixture.main().getTracks().size();

    for (int i = 0; i < mixers.getNumChannels(); ++i)
        if (auto* strip = mixers.getChannel (i); strip->getTrack() == user)
            strip->handleMenu (MixersComponent::Channel::deleteTrackItem);

    EXPECT_EQ (fixture.main().getTracks().size(), tracks - 1);
    EXPECT_EQ (fixture.main().getTrack (user->getUid()), nullptr);
    EXPECT_EQ (fixture.page->getSelectedTrack().getSelectedItem(), nullptr);
    EXPECT_EQ (mixers.getNumChannels(),
               (int) (fixture.main().getTracks().size()
                      + fixture.processor().getPlaybackEngineManager()->getBusEngines().size()));
}
} // namespace
} // namespace Quorel::UI::Layout
