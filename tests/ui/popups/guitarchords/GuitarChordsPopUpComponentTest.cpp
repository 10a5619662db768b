/*
 * Checks, against a real processor, that a pop-up's row of guitar charts mirrors the chord clips
 * on the main arrangement's master track. Tests edit the model through notifying contexts and then
 * read the charts, so most edits must reach the pop-up without a direct call. The charts are
 * compared by clip uid and start order, by the position chosen for a clip, by the fallback for
 * chord types the position table lacks, and by pixel layout.
 */
#include "ui/popups/guitarchords/GuitarChordsPopUpComponent.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Track.h"
#include "theory/content/DataLibrary.h"
#include "theory/core/ChordsData.h"
#include "theory/scales/ScalesData.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{
using Core::Sequencer::ActionContext;

class GuitarChordsPopUpComponentTest : public ::testing::Test
{
protected:
    // The pixel figures in the row layout test hold for this size.
    GuitarChordsPopUpComponentTest() { popUp.setBounds (0, 0, 1290, 543); }

    Core::Sequencer::Arrangement& main() { return *processor.getMainArrangement(); }

    // The clip is created first and reaches the charts only once attached. Its length is fixed at
    // 960, so starts 960 apart make adjoining clips.
    unsigned int addChord (const juce::String& symbol, double start)
    {
        const auto chord = Core::MusicTheory::ChordsData::getInstance()->getChordBySymbol (symbol);
        const auto uid = main().createChordClip (chord, ActionContext::allClear());
        main().getMasterTrack()->attachClip (uid, start, 960.0, ActionContext::notifyOnly());
        return uid;
    }

    /** Presses the chart's position pill as the user does. */
    static void stepPosition (Components::GuitarChordComponent& chart)
    {
        // Calls the handler directly with a made-up single left click at the pill's centre, so no
        // message loop has to run.
        auto& pill = chart.getSelector();
        const auto centre = pill.getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        pill.mouseDown (juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre,
                                          juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &pill,
                                          &pill, now, centre, now, 1, false));
    }

    // Declared before the pop-up that is built from it, and so destroyed after it.
    Plugin::PluginAudioProcessor processor {Plugin::Edition::midi()};
    GuitarChordsPopUpComponent popUp {processor};
};

TEST_F (GuitarChordsPopUpComponentTest, ChartsFollowTheChordClipsOfTheMainTrackInPlayingOrder)
{
    EXPECT_TRUE (popUp.getCharts().empty());

    // The later chord is added first, so insertion order and playing order disagree.
    const auto late = addChord ("C maj", 1920.0);
    const auto early = addChord ("A min", 0.0);
    // A clip without a chord, placed between the two others, must add no chart: the count stays 2.
    const auto plain = main().createNoteSequenceClip ("notes", false, ActionContext::allClear());
    main().getMasterTrack()->attachClip (plain, 960.0, 960.0, ActionContext::notifyOnly());

    ASSERT_EQ (popUp.getCharts().size(), 2u);
    EXPECT_EQ (popUp.getCharts()[0]->getChordIndex(), (int) early);
    EXPECT_EQ (popUp.getCharts()[1]->getChordIndex(), (int) late);
    EXPECT_EQ (popUp.getCharts()[0]->getParentComponent(), &popUp.getContent());

    // Moves the first chord from 0 to 3840, past the one at 1920, which swaps the charts. The
    // explicit rebuild means only the order is tested here, not a refresh by the move.
    main().getMasterTrack()->moveClip (ActionContext::notifyOnly(), early, 3840.0);
    popUp.rebuild (false);
    ASSERT_EQ (popUp.getCharts().size(), 2u);
    EXPECT_EQ (popUp.getCharts()[0]->getChordIndex(), (int) late);

    main().getMasterTrack()->detachClip (late, ActionContext::notifyOnly());
    ASSERT_EQ (popUp.getCharts().size(), 1u);
    EXPECT_EQ (popUp.getCharts()[0]->getChordIndex(), (int) early);
}

TEST_F (GuitarChordsPopUpComponentTest, ChosenPositionSurvivesEditsAndReshowingButNotAScaleChange)
{
    const auto clip = addChord ("C maj", 0.0);
    ASSERT_EQ (popUp.getCharts().size(), 1u);
    auto& chart = *popUp.getCharts()[0];
    // Three steps from index 0 reach index 3 without wrapping only if there are at least four
    // positions.
    ASSERT_GT (chart.getPositions().size(), 3u);

    for (int step = 0; step < 3; ++step)
        stepPosition (chart);
    EXPECT_EQ (popUp.getChosenPosition (clip), 3);

    // A second chord changes the row. The first chart is then read from the list again, so the
    // check holds even if its component was replaced.
    addChord ("G maj", 960.0);
    ASSERT_EQ (popUp.getCharts().size(), 2u);
    EXPECT_EQ (popUp.getCharts()[0]->getPositionIndex(), 3);

    popUp.setVisible (true);
    popUp.setVisible (false);
    EXPECT_EQ (popUp.getCharts()[0]->getPositionIndex(), 3);

    processor.getBrowse().setSelectedScale (
        Core::MusicTheory::ScalesData::loadBuiltIn().getScaleByName ("G Major scale")->getScaleId());
    // -1 means that no choice is stored for the clip; its chart then shows index 0.
    EXPECT_EQ (popUp.getChosenPosition (clip), -1);
    EXPECT_EQ (popUp.getCharts()[0]->getPositionIndex(), 0);
}

TEST_F (GuitarChordsPopUpComponentTest, ATypeMissingFromTheTableShowsTheTriadOnItsRoot)
{
    const auto& library = processor.getDataLibrary().chordPositions;
    auto* chords = Core::MusicTheory::ChordsData::getInstance();
    const auto root = chords->getChordBySymbol ("C maj")->getRoot();

    // The first chord on C whose type, as its clip holds it, the position table lacks; minor and
    // major alike.
    for (const bool minor : {false, true})
    {
        SCOPED_TRACE (minor ? "minor" : "major");
        const auto triad = chords->getChordByName ("C", minor ? "min" : "maj");
        const auto expected = library.getPositions (root->uuid, triad->getType()->uuid);
        ASSERT_FALSE (expected.empty());
        bool found = false;

        for (const auto& candidate : chords->getChordsByRootNote (root))
        {
            // The type is read back from the created clip, since that is what the chart will look
            // up, not the candidate's own type.
            const auto uid = main().createChordClip (chords->getChordByName ("C", candidate->getType()->name),
                                                     ActionContext::allClear());
            const auto& held = main().getClip (uid)->getNoteSequence()->getChord();
            const auto type = held.has_value() && *held != nullptr ? (*held)->getChordType() : nullptr;

            if (type == nullptr || type->isMinor != minor || !library.getPositions (root->uuid, type->uuid).empty())
            {
                main().deleteClip (uid, ActionContext::allClear());
                continue;
            }

            // Major runs first at 0 and minor second at 960, so the new chart is the last one in
            // both passes.
            main().getMasterTrack()->attachClip (uid, minor ? 960.0 : 0.0, 960.0, ActionContext::notifyOnly());
            const auto& chart = *popUp.getCharts().back();
            ASSERT_EQ (chart.getChordIndex(), (int) uid);
            ASSERT_EQ (chart.getPositions().size(), expected.size()) << type->name;
            EXPECT_EQ (chart.getPositions().front(), expected.front());
            found = true;
            break;
        }

        EXPECT_TRUE (found);
    }
}

TEST_F (GuitarChordsPopUpComponentTest, ThirteenChordsMakeARowWiderThanTheViewport)
{
    // Charts are 82 wide and start 90 apart: the thirteenth begins at 12 * 90 = 1080 and ends at
    // 1162, the content width, which exceeds the viewport's 1072.
    for (int i = 0; i < 13; ++i)
        addChord (i % 2 == 0 ? "C maj" : "F maj", i * 960.0);

    EXPECT_EQ (popUp.getViewport().getWidth(), 1072);
    EXPECT_EQ (popUp.getViewport().getHeight(), 169);
    EXPECT_EQ (popUp.getContent().getWidth(), 1162);
    EXPECT_EQ (popUp.getContent().getHeight(), 151);
    EXPECT_EQ (popUp.getCharts()[12]->getBounds(), juce::Rectangle<int> (1080, 0, 82, 151));
}

} // namespace
} // namespace Quorel::UI::Layout
