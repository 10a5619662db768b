/*
 * Exercises the suggest pop-up from the model's suggestions to its grid of blocks, and from its
 * controls back to the main track and the parameters. Suggestions are either written straight into
 * the model or derived from a chord reported as played, and the grid follows them. Clicks on
 * buttons are posted as messages, so a test runs the message loop before it looks at their effect.
 * The shuffle has a fixed seed, which lets a test work out the expected order for itself.
 */
#include "ui/popups/suggest/SuggestPopUpComponent.h"

#include "processor/parameters/ProcessorParameters.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "state/suggest/Model.h"
#include "theory/core/ChordsData.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{
using Core::Sequencer::ActionContext;

// Builds a left button event whose press point is given separately. It counts as a drag as soon as
// the position differs from downAt, so a press or a plain release passes the same point twice.
juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position, juce::Point<float> downAt)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position,
                             juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component,
                             &component, now, downAt, now, 1, position != downAt);
}

class SuggestPopUpComponentTest : public ::testing::Test
{
protected:
    SuggestPopUpComponentTest()
    {
        popUp.setBounds (0, 0, 1290, 543);
        popUp.setGenerator (generator);
    }

    Suggest::Model& model() { return *processor.getSuggestModel(); }
    Core::Sequencer::Arrangement& main() { return *processor.getMainArrangement(); }

    /** The suggestions of a chord played on the main track, which the model keeps as its current chord. */
    void followChordOnMainTrack (const juce::String& symbol)
    {
        // The clip exists just long enough for the model to read its chord. It is never attached
        // to the track and is deleted again, so the main track holds no more clips than before.
        const auto chord = Core::MusicTheory::ChordsData::getInstance()->getChordBySymbol (symbol);
        const auto uid = main().createChordClip (chord, ActionContext::allClear());
        model().onLivePlaybackChanged (main().getUid(), main().getMasterTrack()->getUid(), uid, 3);
        main().deleteClip (uid, ActionContext::allClear());
    }

    Suggest::Model::ChordList chords (std::initializer_list<const char*> symbols)
    {
        Suggest::Model::ChordList list;
        for (const auto* symbol : symbols)
            list.push_back (Core::MusicTheory::ChordsData::getInstance()->getChordBySymbol (symbol));
        return list;
    }

    std::vector<std::string> mainTrackNames()
    {
        std::vector<std::string> names;
        for (const auto uid : main().getMasterTrack()->getClipUids())
            names.push_back (main().getClip (uid)->getName());
        return names;
    }

    Plugin::PluginAudioProcessor processor {Plugin::Edition::midi()};
    // The seed is part of the contract with the pattern test, which shuffles with its own
    // generator seeded with 7. Any earlier draw from this one would make the two orders differ.
    std::mt19937 generator {7};
    SuggestPopUpComponent popUp {processor};
};

TEST_F (SuggestPopUpComponentTest, GridRepeatsTheSuggestionsUpToSixteenBlocks)
{
    model().writeSuggestions (chords ({"C maj", "D min", "E min", "F maj", "G maj"}));
    const auto track = processor.getSuggestArrangement()->getMasterTrack();
    const auto uids = track->getClipUids();
    ASSERT_GE (uids.size(), 5u);

    const auto& blocks = popUp.getChordComponents();
    ASSERT_EQ (blocks.size(), 16u);
    for (size_t i = 0; i < blocks.size(); ++i)
    {
        SCOPED_TRACE (i);
        // The blocks wrap around the clips: with five clips, block 7 shows clip 7 % 5 = 2.
        EXPECT_EQ (blocks[i]->getClip()->getUid(), uids[i % uids.size()]);
        // Blocks of 80 x 52 with gaps of 12 give steps of 92 and 64, so block 6 sits at (184, 64).
        // Block 15 starts at (276, 192) and ends at (356, 244), which is the grid size expected
        // below.
        EXPECT_EQ (blocks[i]->getBounds(), juce::Rectangle<int> ((int) (i % 4) * 92, (int) (i / 4) * 64, 80, 52));
    }
    EXPECT_EQ (popUp.getGridComponent().getBounds(), juce::Rectangle<int> (0, 0, 356, 244));

    // The fill stops with the suggestions' clips: an empty track gives an empty grid.
    for (const auto uid : uids)
        track->detachClip (uid, ActionContext::notifyOnly());
    EXPECT_TRUE (popUp.getChordComponents().empty());
}

TEST_F (SuggestPopUpComponentTest, PatternFillAppendsEightShuffledSuggestionsAsOneUndoStep)
{
    followChordOnMainTrack ("C maj");
    // A copy, so the shuffle below leaves the model's own list in its order.
    auto expected = model().getSuggestedChords();
    // Eight chords go into the fill and the last one becomes the clip already on the track. Ten or
    // more keep that one out of the eight compared.
    ASSERT_GE (expected.size(), 10u);
    std::mt19937 same {7};
    std::shuffle (expected.begin(), expected.end(), same);

    // Converts beats to track positions at 960 per beat, so a duration of four beats would be
    // 3840.
    const auto step = processor.getChordPreviewDurationBeats() * 960.0;
    const auto existing = main().createChordClip (expected.back(), ActionContext::allClear());
    // Ends at 1000, which is no whole number of beats, to show that the fill starts right at the
    // end of the last clip without rounding to the beat.
    main().getMasterTrack()->attachClip (existing, 0.0, 1000.0, ActionContext::allClear());
    // Drops the setup from the history, so that the two fills are all there is to undo at the end.
    processor.getUndoManager().clearUndoHistory();

    popUp.getPatternButton().triggerClick();
    // triggerClick only posts the click, so nothing is filled until the loop has run.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    const auto& master = *main().getMasterTrack();
    const auto uids = master.getClipUids();
    ASSERT_EQ (uids.size(), 9u);
    for (size_t i = 1; i < uids.size(); ++i)
    {
        SCOPED_TRACE (i);
        // The new clips follow each other without a gap: clip 1 starts at 1000, clip 2 at 1000 +
        // step. Clip 0 is the existing one, hence the i - 1.
        EXPECT_EQ (master.getClipStart (uids[i]), 1000.0 + (double) (i - 1) * step);
        EXPECT_EQ (master.getClipLength (uids[i]), step);
        EXPECT_EQ (main().getClip (uids[i])->getName(), expected[i - 1]->getName (false).toStdString());
    }

    // The generator has moved on after the first fill, so only the count is checked: 1 + 8 + 8 =
    // 17.
    popUp.fillPattern();
    EXPECT_EQ (master.getClipUids().size(), 17u);

    auto& undo = processor.getUndoManager();
    EXPECT_EQ (undo.getUndoDescription(), SuggestPopUpComponent::patternFillScope);
    // One undo takes back a whole fill, 17 to 9 and then 9 to 1, although each fill added eight
    // clips.
    undo.undo();
    EXPECT_EQ (master.getClipUids().size(), 9u);
    undo.undo();
    EXPECT_EQ (master.getClipUids().size(), 1u);
    EXPECT_FALSE (undo.canUndo());
}

TEST_F (SuggestPopUpComponentTest, TogglesFollowTheSuggestionSettingsAndShowingSwitchesAutoDetectOff)
{
    const char* texts[] = {"Tonal/Per Scale", "Auto Detect", "Live", "Minimize Movement"};
    auto& parameters = processor.getParameterManager();
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (popUp.getOptionToggle (i).getButtonText(), texts[i]);
        EXPECT_TRUE ((bool) popUp.getOptionToggle (i).getProperties()["radio-toggle"]);
        // The toggles share their index with the parameter set, so the order of the texts above
        // must match the order of the parameters.
        const auto id = processor.getSuggestParamSet().getParam (i).id;
        // Each pass goes both ways: the parameter switches the toggle on, then a click on the
        // toggle brings the parameter back to 0.
        parameters.setValue (id, 1.0f, true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        EXPECT_TRUE (popUp.getOptionToggle (i).getToggleState());
        popUp.getOptionToggle (i).triggerClick();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
        EXPECT_EQ (parameters.getValue (id), 0.0f);
    }

    const auto autoDetect = processor.getSuggestParamSet().getParam (Suggest::ParamSet::autoDetect).id;
    // The loop above left this at 0, so it has to be switched on again for the effect of showing
    // to be seen.
    parameters.setValue (autoDetect, 1.0f, true);
    popUp.setVisible (true);
    EXPECT_EQ (parameters.getValue (autoDetect), 0.0f);
    EXPECT_EQ (parameters.getValue (Plugin::ParameterIds::suggestOpen), 1.0f);
    popUp.setVisible (false);
    EXPECT_EQ (parameters.getValue (Plugin::ParameterIds::suggestOpen), 0.0f);
}

TEST_F (SuggestPopUpComponentTest, LassoSelectsTheBlocksItTouchesButNotFromTheBottomBar)
{
    model().writeSuggestions (chords ({"C maj", "D min", "E min", "F maj", "G maj"}));
    const auto& blocks = popUp.getChordComponents();
    ASSERT_EQ (blocks.size(), 16u);

    // From the bottom bar nothing starts.
    const auto barPoint = popUp.getBottomBarArea().getCentre().toFloat();
    popUp.mouseDown (mouseAt (popUp, barPoint, barPoint));
    // The press point stays in the bar while the pointer moves far off it, so it is the start of
    // the drag that rules the lasso out.
    popUp.mouseDrag (mouseAt (popUp, barPoint.translated (-200.0f, -300.0f), barPoint));
    EXPECT_FALSE (popUp.isLassoActive());
    EXPECT_TRUE (popUp.getSelection().getSelection().empty());
    popUp.mouseUp (mouseAt (popUp, barPoint, barPoint));

    // Over the first two blocks of the top row.
    const auto first = popUp.getLocalArea (blocks[0].get(), blocks[0]->getLocalBounds()).toFloat();
    const auto second = popUp.getLocalArea (blocks[1].get(), blocks[1]->getLocalBounds()).toFloat();
    // Starts 4 pixels outside the corner, so that the press is not on the block itself.
    const auto start = first.getTopLeft().translated (-4.0f, -4.0f);
    popUp.mouseDown (mouseAt (popUp, start, start));
    // Stopping at the centre covers only part of the second block, which must be enough to select
    // it.
    popUp.mouseDrag (mouseAt (popUp, second.getCentre(), start));
    EXPECT_TRUE (popUp.isLassoActive());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    // Compared as a set of uids, since the order of selection does not matter and repeated blocks
    // can share a clip.
    std::set<unsigned int> selected;
    for (const auto& clip : popUp.getSelection().getSelection())
        selected.insert (clip->getUid());
    EXPECT_EQ (selected, (std::set<unsigned int> {blocks[0]->getClip()->getUid(), blocks[1]->getClip()->getUid()}));

    popUp.mouseUp (mouseAt (popUp, second.getCentre(), start));
    EXPECT_FALSE (popUp.isLassoActive());

    // A restore leaves no block and no selected clip behind.
    popUp.prepareForStateRestore();
    EXPECT_TRUE (popUp.getChordComponents().empty());
    EXPECT_TRUE (popUp.getSelection().getSelection().empty());
    popUp.stateRestored();
    // No state was loaded in between, so the model still has its suggestions and the grid fills up
    // again from them.
    EXPECT_EQ (popUp.getChordComponents().size(), 16u);
}

} // namespace
} // namespace Quorel::UI::Layout
