/*
 * Drives a loaded browse page on top of a test processor and checks how detection, transposition,
 * lasso selection and scale choice show up in the strip, the scale list, the undo history and the
 * Browse state. The fixture builds a fresh processor, page and temporary folder for each test, and
 * its helpers either fill the chord set with clips or send a written MIDI file through the
 * detection header. Page and processor share parameters, arrangements, clip selection and Browse
 * state, so a test acts on one side and reads the result on the other. Part of that result arrives
 * through the message loop: tests pump it with runUntil, or flush a pending update by hand, before
 * they read.
 */
#include "ui/browse/BrowseComponent.h"

#include "sequencer/model/Project.h"
#include "sequencer/notes/NoteSequence.h"
#include "tests/ui/browse/BrowseTestSupport.h"
#include "tests/ui/widgets/PreviewProcessor.h"
#include "theory/content/ChordSet.h"
#include "theory/core/ChordsData.h"
#include "theory/scales/ScalesData.h"
#include "transforms/modifiers/Semitones.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace Quorel::UI::Layout
{
namespace
{
namespace Ids = Plugin::ParameterIds;
namespace MT = Core::MusicTheory;
using Core::Parameters::AttachmentValue;
using Core::Sequencer::ActionContext;
using Core::Sequencer::Transforms::Modifiers::Semitones;

/** Counts what the Browse state announces while it lives. */
struct Announcements : State::Browse::Listener
{
    // Listens from construction to destruction, so it must not outlive the Browse state it is
    // given. Where it is created in a test matters: announcements made before that point are not
    // counted.
    explicit Announcements (State::Browse& browseToHear) : browse (browseToHear) { browse.addListener (this); }
    ~Announcements() override { browse.removeListener (this); }

    // The results are not looked at, so an announcement that the ranking is gone (a null pointer)
    // counts the same as a new ranking.
    void analyseResultsChanged (State::Browse::AnalyseResultsPtr) override { ++rankings; }
    void selectedScaleChanged (State::Browse::ScalePtr) override { ++scales; }

    State::Browse& browse;
    int rankings = 0, scales = 0;
};

class BrowseComponentTest : public ::testing::Test
{
protected:
    BrowseComponentTest()
    {
        // The size is set before loading; the pixel values in the layout test and the reference
        // pictures depend on it.
        page.setBounds (0, 0, width, height);
        page.load();
    }

    // The destructor body runs before the members are destroyed, so the page is unloaded while the
    // processor still exists.
    ~BrowseComponentTest() override { page.unload(); }

    void set (const char* id, int value) { host.parameters().setValue (id, AttachmentValue (value), true); }
    float value (const char* id) { return host.parameters().getValue (id); }

    Core::Sequencer::Arrangement& chordSet() { return *host.processor->getChordSetArrangement(); }

    /** A one-bar chord clip at the end of the chord set's master track, with or without its Semitones transform. */
    unsigned int addChordSetClip (const char* root, const char* type, bool withSemitones)
    {
        auto& arrangement = chordSet();
        // Creating the clip only puts it in the arrangement and yields its uid; it gets its place
        // on the master track with attachClip below.
        const auto uid = arrangement.createChordClip (MT::ChordsData::getInstance()->getChordByName (root, type),
                                                      ActionContext::notifyOnly());
        const auto master = arrangement.getMasterTrack();
        const auto uids = master->getClipUids();
        // The new clip starts one clip length after the start of the last one, which is its end as
        // long as each clip here is 3840 long: three calls give starts 0, 3840 and 7680.
        const double start = uids.empty() ? 0.0 : master->getClipStart (uids.back()) + 3840.0;
        master->attachClip (uid, start, 3840.0, ActionContext::notifyOnly());
        // A master track gives every clip a Semitones transform; a plain clip loses it again.
        if (!withSemitones)
        {
            // This has to come after attachClip, since the transform to be removed is there only
            // once the clip is on the master track.
            auto* sequence = arrangement.getClip (uid)->getNoteSequence();
            const auto transform = sequence->getAttachedTransformOfType (typeid (Semitones), true).lock();
            if (transform != nullptr)
                sequence->detachTransform (transform->getUid(), ActionContext::notifyOnly());
        }
        return uid;
    }

    // Returns the clip's transposition, or -99 if it has no Semitones transform. That keeps "no
    // transform" apart from a transform standing at 0, which is also what a transform without the
    // property reads as.
    int semitonesOf (unsigned int clipUid)
    {
        const auto transform = chordSet()
                                   .getClip (clipUid)
                                   ->getNoteSequence()
                                   ->getAttachedTransformOfType (typeid (Semitones), true)
                                   .lock();
        return transform != nullptr ? transform->getProperties().get<int> (Semitones::semitonesKey, 0) : -99;
    }

    /** Detects chords from a MIDI file through the detection header, as a user would. */
    void detectFromMidiFile (const std::vector<Core::Analysis::Testing::SynthChord>& chords)
    {
        // Each call in a test writes to the same file name in the fixture's temporary folder.
        const auto file = temporary.folder.getChildFile ("chords.mid");
        ASSERT_TRUE (Testing::writeMidiProgression (file, chords));
        auto& dialog = page.getDetectionPanel()->getFileDialog();
        // The prepared answer calls done at once with the file, so nobody has to pick one. It
        // captures the file by value because it stays set on the dialog after this function has
        // returned.
        dialog.answer = [file] (const Utility::FileDialog::Options&, Utility::FileDialog::Done done)
        { done (juce::URL (file)); };
        // Mode 0 is MIDI detection, and it has to be set before the chooser opens.
        set (Ids::recModes, 0);
        page.getDetectionPanel()->openDetectFileChooser();
        // Waits on the number of chords alone, so with chords already detected it can tell the new
        // ones apart only if their number differs. A failed ASSERT here leaves just this helper;
        // the calling test runs on.
        ASSERT_TRUE (Testing::runUntil (
            [this, &chords] { return Testing::detectedChordNames (*host.processor).size() == (int) chords.size(); }));
        // The scale ranking of the detected chords and the fields' first updates are posted.
        juce::MessageManager::getInstance()->runDispatchLoopUntil (50);
        page.getAnalysisTrackView()->refreshLaneClips();
    }

    /** The clips of the analysis arrangement's master track, by start. */
    std::vector<unsigned int> detectedClips()
    {
        // The uids come back as a copy, so a caller can detach or delete clips while going through
        // them.
        return host.processor->getAnalyseArrangement().lock()->getMasterTrack()->getClipUids();
    }

    /** The ranking's chords, or -1 without a ranking. */
    int rankedChords()
    {
        const auto results = host.processor->getBrowse().getAnalyseResults();
        // Reads the chord count from the best entry's recorded data. A missing and an empty result
        // list both give -1, so waiting for -1 means waiting until the ranking is gone.
        return results != nullptr && !results->empty() ? (int) results->front().getRecordedData()->chords.size() : -1;
    }

    /** The page shows no ranking and no scale, as after a new session: every scale at 0/0, none selected. */
    void expectNoRankingShown()
    {
        auto& browse = host.processor->getBrowse();
        // The results are kept in two places, the Browse state and the processor's last results,
        // and both must be cleared.
        EXPECT_EQ (browse.getAnalyseResults(), nullptr);
        EXPECT_EQ (browse.getSelectedScale(), nullptr);
        EXPECT_EQ (host.processor->getLastAnalyseResults(), nullptr);
        auto& list = page.getScalePanel()->getMatchList();
        const auto& rows = list.getShownRows();
        // Without a ranking the list still shows a row for each known scale, so the row count is
        // compared with the full scale data and not with zero.
        EXPECT_EQ (rows.size(), MT::ScalesData::getInstance()->getScales().size());
        for (const auto& row : rows)
            if (row.noteMatch != "0/0" || row.chordMatch != "0/0")
            {
                ADD_FAILURE() << row.name << " shows " << row.noteMatch << " " << row.chordMatch;
                // One wrong row is enough to fail; stopping here avoids a failure message for each
                // scale in the list.
                break;
            }
        // JUCE's list box reports -1 when no row is selected.
        EXPECT_EQ (list.getListBox().getSelectedRow(), -1);
    }

    static constexpr int width = 1290, height = 447;

    // The order of these members matters: the page is built from the processor and its clip
    // selection, so host must be constructed before it and destroyed after it.
    Testing::PreviewProcessor host;
    BrowseComponent page {*host.processor, &host.processor->getClipSelection(), false};
    Testing::ScopedTemporaryFolder temporary;
};

TEST_F (BrowseComponentTest, EveryLoadBuildsThePanelsInDetectModeAndUnloadRemovesThem)
{
    for (int round = 0; round < 3; ++round)
    {
        SCOPED_TRACE (round);
        // The parameter is moved away from detect mode first, so the 1 expected below can only
        // come from load().
        host.parameters().setValue (Ids::sectionATrackType, AttachmentValue (0.0f), true);
        // In the first round the constructor has already loaded the page, so this is a second load
        // without an unload between; the later rounds load after an unload.
        page.load();
        EXPECT_EQ (value (Ids::sectionATrackType), 1.0f);
        ASSERT_NE (page.getDetectionPanel(), nullptr);
        ASSERT_NE (page.getScalePanel(), nullptr);
        ASSERT_NE (page.getAnalysisTrackView(), nullptr);
        EXPECT_EQ (page.getDetectionPanel()->getTitleLabel().getText(), "Detect");
        EXPECT_TRUE (page.getDetectionPanel()->getDeleteAllButton().isVisible());
        EXPECT_TRUE (page.getAnalysisTrackView()->isVisible());
        EXPECT_FALSE (page.getChordSetTrackView()->isVisible());

        page.unload();
        EXPECT_EQ (page.getScalePanel(), nullptr);
        EXPECT_EQ (page.getNumChildComponents(), 2) << "the lasso and the pop-over stay";
    }
    page.load();
    EXPECT_EQ (value (Ids::sectionATrackType), 1.0f);
}

TEST_F (BrowseComponentTest, LaysOutTheHeaderTheStripTheScalePanelAndThePopOver)
{
    // With the page at 1290 by 447, the header ends at 81 while the scale panel starts at 76, so
    // they overlap by 5 pixels. Both track views have the same bounds, x 442 to 1087, because they
    // take turns in one place. The pop-over reaches from y 67 to 127, across the header's lower
    // edge.
    EXPECT_EQ (page.getDetectionPanel()->getBounds(), juce::Rectangle<int> (0, 0, width, 81));
    EXPECT_EQ (page.getScalePanel()->getBounds(), juce::Rectangle<int> (0, 76, width, height - 76));
    EXPECT_EQ (page.getAnalysisTrackView()->getBounds(), juce::Rectangle<int> (442, 8, width - 645, 60));
    EXPECT_EQ (page.getChordSetTrackView()->getBounds(), juce::Rectangle<int> (442, 8, width - 645, 60));
    EXPECT_EQ (page.getSensitivityPanel().getBounds(), juce::Rectangle<int> (171, 67, 262, 60));
}

TEST_F (BrowseComponentTest, ThresholdPopOverOpensFromTheModeFieldAndClosesForMidiDetection)
{
    set (Ids::recModes, 1);
    auto& modeField = page.getDetectionPanel()->getDetectModeSelector();
    // Runs the field's pending update now; otherwise a pop-over opened by that update would appear
    // only after the check below.
    modeField.handleUpdateNowIfNeeded();
    EXPECT_FALSE (page.getSensitivityPanel().isVisible()) << "choosing audio does not open it";

    Testing::click (modeField.getThresholdButton());
    EXPECT_TRUE (page.getSensitivityPanel().isVisible());

    // No update is flushed after this, so the pop-over must close while the parameter is being
    // set.
    set (Ids::recModes, 0);
    EXPECT_FALSE (page.getSensitivityPanel().isVisible());
}

TEST_F (BrowseComponentTest, TransposingTheChordSetEditsOnlyClipsWithASemitonesTransformInOneStep)
{
    const auto first = addChordSetClip ("C", "maj", true);
    const auto plain = addChordSetClip ("F", "maj", false);
    const auto last = addChordSetClip ("G", "maj", true);
    auto& undo = host.processor->getUndoManager();
    // Taken after the clips are added, so that only the transposition can account for the one
    // extra step.
    const auto stepsBefore = undo.getUndoDescriptions().size();

    page.setSemitones (2, true);
    EXPECT_EQ (semitonesOf (first), 2);
    EXPECT_EQ (semitonesOf (last), 2);
    EXPECT_EQ (semitonesOf (plain), -99) << "no transform was added";
    ASSERT_EQ (undo.getUndoDescriptions().size(), stepsBefore + 1);
    // Index 0 is the newest undo step.
    EXPECT_EQ (undo.getUndoDescriptions()[0], "BrowseComponent::setSemitones");
    EXPECT_EQ (page.getSemitones(), 2);

    // D and A major count; the untransposed F would not fit D major's neighbours as well.
    const auto results = host.processor->getBrowse().getAnalyseResults();
    ASSERT_NE (results, nullptr);
    ASSERT_FALSE (results->empty());
    // C and G have become D and A, which makes two chords; the F clip without a transform is left
    // out.
    EXPECT_EQ ((*results)[0].getRecordedData()->chords.size(), 2u) << "only clips with the transform are counted";
    const auto& topRow = page.getScalePanel()->getMatchList().getShownRows().front();
    EXPECT_EQ (topRow.scale, (*results)[0].getScale()) << "the scale list is re-ranked";

    // A single undo must bring both clips back to 0, which shows that the two edits share one
    // step.
    undo.undo();
    EXPECT_EQ (semitonesOf (first), 0);
    EXPECT_EQ (semitonesOf (last), 0);
}

TEST_F (BrowseComponentTest, OnlyATranspositionNotFromTheUserWithTheLockOffSelectsTheBestScale)
{
    addChordSetClip ("A", "min", true);
    addChordSetClip ("E", "maj", true);
    struct Row
    {
        bool locked, fromUser, selects;
    };
    // Covers the four combinations of lock and origin; only unlocked and not from the user may
    // change the selected scale.
    const Row rows[] = {{false, false, true}, {false, true, false}, {true, false, false}, {true, true, false}};
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String ((int) row.locked) + " " + juce::String ((int) row.fromUser));
        auto& browse = host.processor->getBrowse();
        const auto other = MT::ScalesData::getInstance()->getScales().back();
        // Each row starts from the last scale in the data, so a best scale picked in an earlier
        // row cannot carry over.
        browse.setSelectedScale (other->getScaleId());
        set (Ids::chordSetLock, row.locked ? 1 : 0);

        // The amounts run 3, 1, 3, 1 over the four rows, so each call really changes the
        // transposition.
        page.setSemitones (row.fromUser ? 1 : 3, row.fromUser);
        const auto best = (*browse.getAnalyseResults())[0].getScale();
        EXPECT_EQ (browse.getSelectedScale() == best, row.selects);
        // The second check also rules out that the best scale happens to be the one selected
        // beforehand; if they were equal, one of the two checks would fail.
        EXPECT_EQ (browse.getSelectedScale() == other, !row.selects);
    }
}

TEST_F (BrowseComponentTest, SelectingAChordSetSwitchesTheHeaderToItAndReappliesTheTransposition)
{
    const auto uid = addChordSetClip ("C", "maj", true);
    page.setSemitones (4, true);
    // Set to 1 so that the return to 0 after choosing a set can be seen.
    set (Ids::recModeComponent, 1);

    page.selectedChordSetChanged (nullptr);
    EXPECT_EQ (value (Ids::sectionATrackType), 1.0f) << "no set, no switch";

    page.selectedChordSetChanged (
        std::make_shared<Core::Data::ChordSet> ("Set", std::vector<Core::Data::ChordSet::VoicingPtr> {}, "", "",
                                                juce::Uuid(), 0, "user", "", "", "", juce::File()));
    EXPECT_EQ (value (Ids::sectionATrackType), 0.0f);
    EXPECT_EQ (value (Ids::recModeComponent), 0.0f);
    // The clip already stands at 4, so this catches an amount that got lost as well as one added
    // on top, which would read 8.
    EXPECT_EQ (semitonesOf (uid), 4);
    EXPECT_EQ (page.getDetectionPanel()->getTitleLabel().getText(), "Chord Set");
}

TEST_F (BrowseComponentTest, DetectedChordsAppearInTheStripAndRankTheScales)
{
    detectFromMidiFile (Testing::progression);
    EXPECT_EQ (page.getAnalysisTrackView()->getTrackComponent()->getNumClips(), 4);
    // Calls the panel's timer callback directly instead of waiting for the timer to bring the
    // status text up to date.
    page.getDetectionPanel()->timerCallback();
    EXPECT_EQ (page.getDetectionPanel()->getStatusLabel().getText(), "");
}

// The strip hears of a file's clips, and of the clips they replace, within one batch and lays itself
// out at its end: a box for each new chord, in order, and none of the chords before.
TEST_F (BrowseComponentTest, AFileReplacingTheDetectedChordsShowsABoxForEachOfItsChords)
{
    detectFromMidiFile (Testing::progression);
    // The four chords in reverse followed by the four in order make eight, so the second file
    // differs from the first in both number and sequence.
    std::vector<Core::Analysis::Testing::SynthChord> eight (Testing::progression.rbegin(), Testing::progression.rend());
    eight.insert (eight.end(), Testing::progression.begin(), Testing::progression.end());
    const auto file = temporary.folder.getChildFile ("eight.mid");
    ASSERT_TRUE (Testing::writeMidiProgression (file, eight));
    // The file goes straight to the analyser, and the message loop is not run before the boxes are
    // read. The strip must therefore be up to date when analyseFile returns.
    ASSERT_TRUE (host.processor->getMidiAnalyser().analyseFile (file));

    std::vector<unsigned int> boxed;
    for (const auto& box : page.getAnalysisTrackView()->getTrackComponent()->getClipComponents())
        if (const auto clip = box->getClip())
            boxed.push_back (clip->getUid());
    // Both lists are sorted by uid, so the comparison covers which clips have a box and how many
    // boxes there are, not their order from left to right. A box left over from the first file
    // would make the lists differ.
    std::sort (boxed.begin(), boxed.end());
    auto placed = detectedClips();
    ASSERT_EQ (placed.size(), eight.size());
    std::sort (placed.begin(), placed.end());
    EXPECT_EQ (boxed, placed);
}

TEST_F (BrowseComponentTest, ALassoOverTheStripKeepsTheChordsItPassedWhileTheStripScrolls)
{
    std::vector<Core::Analysis::Testing::SynthChord> sixteen;
    for (int i = 0; i < 4; ++i)
        sixteen.insert (sixteen.end(), Testing::progression.begin(), Testing::progression.end());
    detectFromMidiFile (sixteen);

    auto& view = *page.getAnalysisTrackView();
    auto& lane = *view.getTrackComponent();
    auto* viewport = view.getViewport();
    // Without an overflow there would be nothing to scroll and the rest of the test would prove
    // nothing.
    ASSERT_GT (lane.getWidth(), viewport->getViewWidth()) << "sixteen chords overflow the strip";
    auto& clipSelection = host.processor->getClipSelection();
    clipSelection.clearSelection (false);

    viewport->setViewPosition (0, 0);
    const juce::Point<float> start (2.0f, 2.0f);
    page.mouseDown (Testing::mouseEventAt (lane, start));

    // The drag reaches the right edge and the strip scrolls on by 200 pixels.
    viewport->setViewPosition (200, 0);
    // Must be worked out after the scroll: the point stays put on the page, at x 1087 - 4 = 1083,
    // but its position on the lane has moved on by the 200 scrolled pixels. The start point keeps
    // its lane position, so the lasso spans both.
    const auto end = lane.getLocalPoint (&page, juce::Point<int> (view.getRight() - 4, 60)).toFloat();
    page.mouseDrag (Testing::mouseEventAt (lane, end, nullptr, true, start));
    // The lasso selection announces changes by a posted message; this delivers it now, so that the
    // clip selection is filled before it is read.
    page.getLassoSelection().dispatchPendingMessages();

    const auto firstClip = lane.getClipComponents().front()->getClip();
    EXPECT_TRUE (clipSelection.contains (firstClip)) << "the first chord scrolled out of view but stays covered";
    int coveredOnLane = 0;
    for (const auto& block : lane.getClipComponents())
        if (block->getX() < viewport->getViewPositionX() + viewport->getViewWidth() - 4)
            ++coveredOnLane;
    EXPECT_EQ ((int) clipSelection.getSelection().size(), coveredOnLane);

    page.mouseUp (Testing::mouseEventAt (lane, end));
    EXPECT_FALSE (page.getLasso().isVisible());

    // A locked selection takes no new clips.
    clipSelection.clearSelection (false);
    clipSelection.setLocked (true);
    // Repeats the drag with the same lane points that selected clips before, so an empty selection
    // can only be due to the lock.
    page.mouseDown (Testing::mouseEventAt (lane, start));
    page.mouseDrag (Testing::mouseEventAt (lane, end, nullptr, true, start));
    page.getLassoSelection().dispatchPendingMessages();
    EXPECT_TRUE (clipSelection.getSelection().empty());
    clipSelection.setLocked (false);
}

TEST_F (BrowseComponentTest, AppendingClipsPlacesThemBackToBackAtTheEndOfTheTrack)
{
    auto& main = *host.processor->getMainArrangement();
    auto keys = main.getTrack (host.keysUid);
    const auto source = main.getClip (host.chordUid);

    appendClipsToTrack ({source, source}, *keys, 1920.0);
    // A negative length leaves the clip at its source's length: the third clip is expected to be
    // 960 long and to start at 1920 + 1920 = 3840, right after the two clips given a fixed length
    // of 1920.
    appendClipsToTrack ({source}, *keys, -1.0);
    const auto uids = keys->getClipUids();
    // Three uids in total also show that the track was empty before and that passing the same
    // source twice gives two separate clips.
    ASSERT_EQ (uids.size(), 3u);
    const std::pair<double, double> placed[] = {{0.0, 1920.0}, {1920.0, 1920.0}, {3840.0, 960.0}};
    for (size_t i = 0; i < uids.size(); ++i)
    {
        SCOPED_TRACE (i);
        EXPECT_EQ (keys->getClipStart (uids[i]), placed[i].first);
        EXPECT_EQ (keys->getClipLength (uids[i]), placed[i].second);
    }
}

TEST_F (BrowseComponentTest, AMidiFileIsRankedOnceAndItsScaleSelectedOnce)
{
    std::vector<Core::Analysis::Testing::SynthChord> sixteen;
    for (int i = 0; i < 4; ++i)
        sixteen.insert (sixteen.end(), Testing::progression.begin(), Testing::progression.end());
    // Must be listening before the detection starts, or the one ranking expected below would be
    // missed.
    Announcements heard (host.processor->getBrowse());
    auto* scaleTrack = host.processor->getScaleChordSetArrangement()->getMasterTrack().get();
    const auto scaleClipsBefore = scaleTrack->getClipUids();

    detectFromMidiFile (sixteen);
    ASSERT_TRUE (Testing::runUntil ([this] { return rankedChords() == 16; }));
    // Runs an update that may still be pending, so that a second ranking would be counted before
    // the checks rather than arrive after them.
    host.processor->getAnalysisAutoDetect()->handleUpdateNowIfNeeded();

    EXPECT_EQ (heard.rankings, 1);
    EXPECT_EQ (heard.scales, 1);
    const auto results = host.processor->getBrowse().getAnalyseResults();
    EXPECT_EQ (host.processor->getBrowse().getSelectedScale(), results->front().getScale());
    EXPECT_EQ (page.getScalePanel()->getMatchList().getShownRows().front().scale, results->front().getScale());
    EXPECT_NE (scaleTrack->getClipUids(), scaleClipsBefore) << "the scale track shows the selected scale";
}

TEST_F (BrowseComponentTest, TrashAndDetachLeaveNoRankingAndNoScale)
{
    struct Row
    {
        const char* name;
        std::function<void()> remove;
    };
    const Row rows[] = {
        {"the trash button", [this] { Testing::click (page.getDetectionPanel()->getDeleteAllButton()); }},
        {"a detach of every chord",
         [this]
         {
             const auto track = host.processor->getAnalyseArrangement().lock()->getMasterTrack();
             // The loop runs over the copy of the uids taken at its start, so detaching clips does
             // not disturb it.
             for (const auto uid : detectedClips())
                 track->detachClip (uid, ActionContext {});
         }},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        detectFromMidiFile (Testing::progression);
        ASSERT_TRUE (Testing::runUntil ([this] { return rankedChords() == 4; }));
        // Makes sure there is a ranking and a scale to lose; otherwise the checks after the
        // removal could pass without anything having happened.
        ASSERT_NE (host.processor->getBrowse().getSelectedScale(), nullptr);

        row.remove();
        EXPECT_TRUE (Testing::runUntil ([this] { return rankedChords() == -1; }, 5000));
        expectNoRankingShown();
    }
}

TEST_F (BrowseComponentTest, RemovingChordsOneByOneRanksOnceOnWhatIsLeft)
{
    detectFromMidiFile (Testing::progression);
    ASSERT_TRUE (Testing::runUntil ([this] { return rankedChords() == 4; }));
    // Created after the ranking of all four chords, so the count starts at 0 and the first
    // deletion brings it to 1.
    Announcements heard (host.processor->getBrowse());
    auto& analysis = *host.processor->getAnalyseArrangement().lock();

    for (int left = 3; left >= 0; --left)
    {
        SCOPED_TRACE (left);
        analysis.deleteClip (detectedClips().back(), ActionContext {});
        // Deleting the last chord leaves no ranking, which rankedChords reports as -1 and not as
        // 0.
        const int expected = left > 0 ? left : -1;
        EXPECT_TRUE (Testing::runUntil ([this, expected] { return rankedChords() == expected; }, 5000));
        host.processor->getAnalysisAutoDetect()->handleUpdateNowIfNeeded();
        // Four chords less those left is the number of deletions so far: 1, 2, 3 and finally 4.
        // The last one counts as well, because losing the ranking is announced too.
        EXPECT_EQ (heard.rankings, 4 - left);
    }
    expectNoRankingShown();
}

TEST_F (BrowseComponentTest, TheSameScaleSelectedAgainRebuildsNothing)
{
    detectFromMidiFile (Testing::progression);
    ASSERT_TRUE (Testing::runUntil ([this] { return rankedChords() == 4; }));
    auto& browse = host.processor->getBrowse();
    const auto aMinor = MT::ScalesData::getInstance()->getScaleByName ("A Minor scale");
    // The scale is selected before the listener exists and before the clips are noted, so what is
    // measured below is the second selection alone.
    browse.setSelectedScale (aMinor->getScaleId());
    auto* scaleTrack = host.processor->getScaleChordSetArrangement()->getMasterTrack().get();
    const auto scaleClips = scaleTrack->getClipUids();
    Announcements heard (browse);

    // As a click on the row of the scale selected already.
    auto& list = page.getScalePanel()->getMatchList();
    const auto row = ScaleComponent::selectRowOfScale (aMinor->getScaleId(), list);
    ASSERT_GE (row, 0);
    // Calls the list's row callback directly, with the row that shows the scale.
    list.onRowSelected (row);

    EXPECT_EQ (heard.scales, 0);
    EXPECT_EQ (scaleTrack->getClipUids(), scaleClips) << "the scale track keeps its clips";
    EXPECT_EQ (browse.getSelectedScale(), aMinor);
}

TEST_F (BrowseComponentTest, MatchesTheReferencePicturesAfterDetectingAProgression)
{
    detectFromMidiFile (Testing::progression);
    // Fixes the scale by name, so the picture does not depend on which scale the ranking puts
    // first.
    host.processor->getBrowse().setSelectedScale (
        MT::ScalesData::getInstance()->getScaleByName ("C Major scale")->getScaleId());
    // The status text and the scale lane are brought up to date by hand, so the picture does not
    // depend on when a timer or posted update runs.
    page.getDetectionPanel()->timerCallback();
    page.getScalePanel()->getScaleTrackView().refreshLaneClips();
    EXPECT_TRUE (Testing::matchesReference (page, "browse-page-reference.png"));

    auto& keysLock = host.processor->getKeysLock();
    // The second picture builds on the first: the same page, now with the keys lock enabled and
    // set to chord scales. The header must be visible before it is compared.
    keysLock.setDisabled (false);
    keysLock.setType (::Quorel::Playback::KeysLock::chordScales);
    auto& header = page.getScalePanel()->getKeysLockHeader();
    header.onChordScaleChanged (MT::ScalesData::getInstance()->getScaleByName ("A Minor scale"));
    ASSERT_TRUE (header.isVisible());
    EXPECT_TRUE (Testing::matchesReference (page, "browse-page-keys-lock-reference.png"));
}

} // namespace
} // namespace Quorel::UI::Layout
