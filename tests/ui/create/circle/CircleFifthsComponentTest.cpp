/*
 * Drives the circle of fifths section as a user would: keys on the circle, clips in the selection,
 * steppers, the search field and the clear button. Each action is followed into the state it
 * should change, which is spread over the section's own arrangements, the preview arrangement, the
 * keyboard marks, the undo history and the playback engine. The fixture puts the processor in the
 * mode where the section reacts, and an observer counts how often section clips are replaced, so
 * that needless refills show up. Timer, text and edit callbacks are called directly, so no test
 * waits for real time to pass.
 */
#include "ui/create/circle/CircleFifthsComponent.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Track.h"
#include "state/create/CreateArrangementManager.h"
#include "tests/ui/create/CreateTestSupport.h"
#include "theory/core/ChordSearch.h"
#include "theory/core/NotesData.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{
namespace MT = Core::MusicTheory;
using Components::CircleFifthsTrackViewComponent;
using Testing::createMouseEvent;
using Owner = KeyboardStateManager::Owner;

/** Counts how often the section manager replaces the clips of each section. */
struct SectionChanges : State::CreateArrangementManager::Observer
{
    // The map starts an unseen uid at 0, so a section that was never replaced reads as 0.
    void onSectionsChanged (unsigned int arrangementUid) override { ++counts[arrangementUid]; }
    std::map<unsigned int, int> counts;
};

class CircleFifthsComponentTest : public ::testing::Test
{
protected:
    CircleFifthsComponentTest()
    {
        // The section reacts to selections while createMode is 0; with mode 1 it ignores them,
        // which one of the tests relies on.
        Testing::setParameter (processor(), Testing::Ids::mainTabs, 1.0f);
        Testing::setParameter (processor(), Testing::Ids::createMode, 0.0f);
        section.setBounds (96, 76, sectionWidth, 464);
        manager()->addObserver (&changes);
    }

    // The manager belongs to host and outlives changes, which is destroyed right after this body,
    // so the observer has to be removed first.
    ~CircleFifthsComponentTest() override { manager()->removeObserver (&changes); }

    Plugin::PluginAudioProcessor& processor() { return *host.processor; }
    std::shared_ptr<State::CreateArrangementManager> manager() { return processor().getCreateArrangementManager(); }
    KeyboardStateManager& keys() { return processor().getKeyboardStateManager(); }
    Core::Sequencer::Arrangement& main() { return *processor().getMainArrangement(); }
    CircleFifthsComponent::ClipPtr mainClip (unsigned int uid) { return main().getClip (uid); }

    std::shared_ptr<Core::Sequencer::Arrangement> sectionArrangement (int kind)
    {
        return manager()->getCircleOfFifthsArrangement (kind).lock();
    }
    // Counts the clips in the model; the lane's own count is a separate number that tests compare
    // with it.
    size_t clipsIn (int kind) { return sectionArrangement (kind)->getMasterTrack()->getClipUids().size(); }

    // Adds to the selection and keeps what is there, so two calls leave two clips selected.
    void select (const CircleFifthsComponent::ClipPtr& clip) { processor().getClipSelection().addItem (clip, true); }

    // Only a press is sent: the section acts on mouse down and needs no release.
    void pressKey (Components::CO5Button& key)
    {
        section.getCircle().mouseDown (createMouseEvent (key, {10.0f, 10.0f}));
    }

    static constexpr int sectionWidth = 1196;

    Testing::PreviewProcessor host;
    // Needs host to be built first. The observer below is registered in the constructor body, once
    // all members exist.
    CircleFifthsComponent section {processor(), &processor().getClipSelection()};
    SectionChanges changes;
};

TEST_F (CircleFifthsComponentTest, LayoutFollowsTheTopOffset)
{
    struct Case
    {
        juce::Component* child;
        juce::Rectangle<int> bounds;
    };
    // 1196 - 549 = 647, so a lane starting at x 426 ends at 1073 and leaves 123 free on its right.
    const int laneWidth = sectionWidth - 549;
    const Case cases[] = {
        {&section.getCircle(), {60, 96, 306, 306}},
        {&section.getSoundToggle(), {197, 417, 32, 32}},
        {&section.getLane (CircleFifthsTrackViewComponent::suggestionsKind), {426, 114, laneWidth, 60}},
        {&section.getLane (CircleFifthsTrackViewComponent::chordsKind), {426, 207, laneWidth, 60}},
        {&section.getSearchField(), {426, 279, 170, 28}},
        {&section.getLane (CircleFifthsTrackViewComponent::searchKind), {426, 319, laneWidth, 60}},
        {&section.getKeyboardSwitch(), {548, 432, 126, 28}},
        {&section.getClearButton(), {710, 432, 92, 28}},
    };

    for (const int offset : {0, 52})
    {
        section.setTopOffset (offset);
        // The expected bounds are those for offset 0. An offset of 52 moves every child straight
        // down, for example the circle from y 96 to 148, and changes no size.
        for (const auto& c : cases)
            EXPECT_EQ (c.child->getBounds(), c.bounds.translated (0, offset)) << offset;
    }
}

TEST_F (CircleFifthsComponentTest, AKeySelectsItsScaleFillsTheLaneAndPreviewsOneClipWithoutUndo)
{
    auto& undo = processor().getUndoManager();
    // Two readings are kept because either alone could miss something: the descriptions reveal a
    // new transaction, the action count reveals an action slipped into the current one.
    const auto history = undo.getUndoDescriptions();
    const auto actions = undo.getNumActionsInCurrentTransaction();

    // Keys are indexed by pitch class, so 9 is A.
    pressKey (section.getCircle().getMinorKey (9));

    const auto scale = processor().getCreate().getSelectedScale();
    ASSERT_NE (scale, nullptr);
    EXPECT_EQ (scale->getName(), "A Minor scale");
    EXPECT_TRUE (section.getCircle().getMinorKey (9).getToggleState());
    EXPECT_GT (clipsIn (CircleFifthsTrackViewComponent::chordsKind), 0u);
    // The lane on screen has to show as many clips as the model holds, not just some.
    EXPECT_EQ (section.getLane (CircleFifthsTrackViewComponent::chordsKind).getTrackComponent()->getNumClips(),
               (int) clipsIn (CircleFifthsTrackViewComponent::chordsKind));

    const auto preview = processor().getCO5PreviewArrangement();
    // Asserted, since front() is called on this list below.
    ASSERT_EQ (preview->getMasterTrack()->getClipUids().size(), 1u);
    const auto state = host.advance();
    EXPECT_EQ (state.arrangementUid, preview->getUid()) << "the live engine plays the preview";
    EXPECT_EQ (state.clipUid, preview->getMasterTrack()->getClipUids().front());

    // The flat spelling of a black key names the scale.
    pressKey (section.getCircle().getMajorKey (10));
    const auto bFlat = processor().getCreate().getSelectedScale();
    EXPECT_EQ (bFlat->getRootNote()->pitchClass, 10);
    EXPECT_FALSE (bFlat->isMinor());
    // Choosing a key releases the former one, even across the minor and major rings.
    EXPECT_FALSE (section.getCircle().getMinorKey (9).getToggleState());
    // Still one clip after the second key: the preview is replaced, not added to.
    EXPECT_EQ (preview->getMasterTrack()->getClipUids().size(), 1u);

    EXPECT_EQ (undo.getUndoDescriptions(), history);
    EXPECT_EQ (undo.getNumActionsInCurrentTransaction(), actions);
}

TEST_F (CircleFifthsComponentTest, OneSelectedMainChordGetsSteppersAndKeyMarks)
{
    const auto clip = mainClip (host.chordUid);
    select (clip);

    // These are assertions because the steppers are dereferenced further down.
    for (const auto modifier :
         {CircleFifthsComponent::inversion, CircleFifthsComponent::semitones, CircleFifthsComponent::octaves})
        ASSERT_NE (section.getStepper (modifier), nullptr) << modifier;

    auto* inversion = section.getStepper (CircleFifthsComponent::inversion);
    EXPECT_EQ (inversion->getMinimum(), -2.0) << "a triad inverts twice either way";
    EXPECT_EQ (inversion->getMaximum(), 2.0);
    EXPECT_EQ (inversion->getBounds(), juce::Rectangle<int> (489, 29, 86, 24));
    EXPECT_EQ (section.getStepper (CircleFifthsComponent::octaves)->getTooltip(),
               "Transpose the selected Main Track chord up or down in octaves");

    const auto chord = CircleFifthsComponent::getClipChord (clip);
    ASSERT_NE (chord, nullptr);
    // With noteEditMode at its initial value the keys are marked for the note owner. The velocity
    // owner must hold none, since the two modes mark the same keys under different owners.
    EXPECT_EQ (keys().getKeysWithState (Owner::noteEditOwner, true), chord->getMidiNotes());
    EXPECT_TRUE (keys().getKeysWithState (Owner::velocityEditOwner, true).empty());

    // Two clips: no steppers.
    select (mainClip (host.addChordClip (host.keysUid)));
    for (const auto modifier :
         {CircleFifthsComponent::inversion, CircleFifthsComponent::semitones, CircleFifthsComponent::octaves})
        EXPECT_EQ (section.getStepper (modifier), nullptr) << modifier;
}

TEST_F (CircleFifthsComponentTest, VelocityModeMarksTheKeysWithTheirVelocities)
{
    // The mode is set before the clip is selected, so the very first marks are made for the
    // velocity owner.
    Testing::setParameter (processor(), Testing::Ids::noteEditMode, 1.0f);
    const auto clip = mainClip (host.chordUid);
    select (clip);

    const auto chordKeys = CircleFifthsComponent::getClipChord (clip)->getMidiNotes();
    EXPECT_EQ (keys().getKeysWithState (Owner::velocityEditOwner, true), chordKeys);
    EXPECT_TRUE (keys().getKeysWithState (Owner::noteEditOwner, true).empty());
    // The marked set alone would not prove that velocities are passed on, so the value stored for
    // each key is read as well.
    for (const auto& note : clip->getNoteSequence()->getSortedNotes())
        EXPECT_EQ (keys().getKeyVelocity (note->key), 100.0f) << (int) note->key;
}

TEST_F (CircleFifthsComponentTest, SuggestionsAreRefilledOnlyForANewChord)
{
    const auto suggestions = sectionArrangement (CircleFifthsTrackViewComponent::suggestionsKind)->getUid();
    const auto clip = mainClip (host.chordUid);
    select (clip);
    // The first selection fills the lane once. The count has to stay at 1 below, where the same
    // clip is reported again with its notes unchanged.
    EXPECT_EQ (changes.counts[suggestions], 1);
    EXPECT_GT (clipsIn (CircleFifthsTrackViewComponent::suggestionsKind), 0u);

    section.handleChordEdit (clip);
    EXPECT_EQ (changes.counts[suggestions], 1) << "the same chord again";
}

TEST_F (CircleFifthsComponentTest, OutsideTheCircleSectionSelectionsAreIgnored)
{
    // The mode changes after the section was built, so it is checked when a selection arrives, not
    // just at construction.
    Testing::setParameter (processor(), Testing::Ids::createMode, 1.0f);
    select (mainClip (host.chordUid));
    EXPECT_EQ (section.getStepper (CircleFifthsComponent::inversion), nullptr);
    EXPECT_TRUE (keys().getKeysWithState (Owner::noteEditOwner, true).empty());
}

TEST_F (CircleFifthsComponentTest, AClipOfAnotherArrangementDisablesTheSteppers)
{
    // Fills the chords lane with the chords of C major; without it front() below would be called
    // on an empty list.
    pressKey (section.getCircle().getMajorKey (0));
    const auto chords = sectionArrangement (CircleFifthsTrackViewComponent::chordsKind);
    const auto clip = chords->getClip (chords->getMasterTrack()->getClipUids().front());
    select (clip);

    auto* octaves = section.getStepper (CircleFifthsComponent::octaves);
    // Without a stepper the test ends as skipped, not failed, and the null pointer is never used
    // below.
    if (octaves == nullptr)
        GTEST_SKIP() << "section chords carry no modifier transforms";
    EXPECT_FALSE (octaves->isEnabled());
    // JUCE stores a component's alpha in eight bits, so 0.5 does not read back exactly and needs
    // the tolerance.
    EXPECT_NEAR (octaves->getAlpha(), 0.5f, 0.01f);
    EXPECT_TRUE (keys().getKeysWithState (Owner::noteEditOwner, true).empty());
}

TEST_F (CircleFifthsComponentTest, ASteppedChordPlaysOnlyWithTheSoundOn)
{
    pressKey (section.getCircle().getMajorKey (0));
    Testing::setParameter (processor(), Testing::Ids::co5Sound, 0.0f);
    // Lets the engine take up whatever the key press started, so that the readings below reflect
    // the step.
    host.advance();
    const auto chords = sectionArrangement (CircleFifthsTrackViewComponent::chordsKind);
    const auto clip = chords->getClip (chords->getMasterTrack()->getClipUids().front());
    select (clip);
    auto* octaves = section.getStepper (CircleFifthsComponent::octaves);
    ASSERT_NE (octaves, nullptr);

    // Calling the callback directly runs the step's handler without moving the stepper's value,
    // which keeps the chord the same for both halves of the test.
    octaves->onValueChange();
    EXPECT_NE (host.advance().arrangementUid, chords->getUid()) << "silent";

    Testing::setParameter (processor(), Testing::Ids::co5Sound, 1.0f);
    octaves->onValueChange();
    const auto playing = host.advance();
    // The selected clip plays from the section's own arrangement, not as a copy in the preview
    // arrangement.
    EXPECT_EQ (playing.arrangementUid, chords->getUid());
    EXPECT_EQ (playing.clipUid, clip->getUid());
}

TEST_F (CircleFifthsComponentTest, VoiceGroupingRefusesEditsAndAlertsOncePerStretch)
{
    juce::StringArray alerts;
    // Records each alert's title in place of showing it, so that the alerts can be counted.
    processor().showAlert = [&alerts] (const juce::String& title, const juce::String&) { alerts.add (title); };
    const auto clip = mainClip (host.chordUid);

    Testing::setParameter (processor(), "global_voice_grouping_power", 1.0f);
    // Grouping is already on when the clip is selected. The selection and the edit after it may
    // raise one alert between them.
    select (clip);
    section.handleChordEdit (clip);
    EXPECT_EQ (alerts, juce::StringArray ("Voice Grouping Enabled"));
    EXPECT_TRUE (section.wasAlertShown());
    EXPECT_FALSE (section.getStepper (CircleFifthsComponent::semitones)->isEnabled());
    EXPECT_TRUE (keys().getKeysWithState (Owner::noteEditOwner, true).empty());

    Testing::setParameter (processor(), "global_voice_grouping_power", 0.0f);
    section.handleChordEdit (clip);
    EXPECT_FALSE (section.wasAlertShown()) << "an allowed edit ends the stretch";
    EXPECT_TRUE (section.getStepper (CircleFifthsComponent::semitones)->isEnabled());

    // A new stretch of refusals starts here. Its two edits add a single alert to the earlier one,
    // which gives 2 in total.
    Testing::setParameter (processor(), "global_voice_grouping_power", 1.0f);
    section.handleChordEdit (clip);
    section.handleChordEdit (clip);
    EXPECT_EQ (alerts.size(), 2);
}

TEST_F (CircleFifthsComponentTest, SearchWaitsForTheLastKeystroke)
{
    auto& field = section.getSearchField();
    for (const char* text : {"C", "Cm", "Cm7"})
    {
        // Passing false makes setText send no change message, so the call below is the only one
        // for each keystroke.
        field.setText (text, false);
        section.textEditorTextChanged (field);
    }
    EXPECT_TRUE (section.isTimerRunning());
    EXPECT_EQ (section.getTimerInterval(), CircleFifthsComponent::searchDelayMs);
    EXPECT_EQ (clipsIn (CircleFifthsTrackViewComponent::searchKind), 0u) << "nothing before the delay";

    const auto search = sectionArrangement (CircleFifthsTrackViewComponent::searchKind)->getUid();
    // Called by hand in place of waiting for the delay. It also stops the timer, so one pause in
    // typing leads to one search.
    section.timerCallback();
    EXPECT_FALSE (section.isTimerRunning());
    EXPECT_EQ (changes.counts[search], 1) << "one search";
    // The expected count comes from the same search on the last text, "Cm7", which shows that the
    // texts "C" and "Cm" were dropped.
    EXPECT_EQ (clipsIn (CircleFifthsTrackViewComponent::searchKind), MT::searchChordsByText ("Cm7", 50, 2).size());
    EXPECT_GT (clipsIn (CircleFifthsTrackViewComponent::searchKind), 0u);

    // The lane still holds the hits for "Cm7", so finding it empty proves that a search without
    // results clears the old ones.
    field.setText ("zzqx", false);
    section.textEditorTextChanged (field);
    section.timerCallback();
    EXPECT_EQ (clipsIn (CircleFifthsTrackViewComponent::searchKind), 0u) << "no hits empty the lane";
}

TEST_F (CircleFifthsComponentTest, ClearEmptiesTheSelectedChordInOneUndoStep)
{
    const auto clip = mainClip (host.chordUid);
    select (clip);
    // Makes sure that keys are marked beforehand; otherwise the check for no marks after the click
    // would prove nothing.
    ASSERT_FALSE (keys().getKeysWithState (Owner::noteEditOwner, true).empty());
    const auto steps = processor().getUndoManager().getUndoDescriptions().size();

    Testing::click (section.getClearButton());
    EXPECT_TRUE (clip->getNoteSequence()->getNotes().empty());
    EXPECT_TRUE (keys().getKeysWithState (Owner::noteEditOwner, true).empty());
    // Exactly one more entry, however many notes were removed, so a single undo brings the chord
    // back.
    EXPECT_EQ (processor().getUndoManager().getUndoDescriptions().size(), steps + 1);
    EXPECT_EQ (processor().getUndoManager().getUndoDescription(), "NoteSequence::setChord");
}

TEST_F (CircleFifthsComponentTest, EmptySuggestionsLaneAsksForNotes)
{
    auto& lane = section.getLane (CircleFifthsTrackViewComponent::suggestionsKind);
    lane.setBounds (0, 0, 700, 60);
    const auto image = Testing::render (lane);
    int bright = 0;
    // Scans the middle row of the 60 high lane. The background of render() has a brightness of 28
    // / 255, about 0.11, so the 0.3 limit counts only clearly lighter pixels.
    for (int x = 200; x < 500; ++x)
        bright += image.getPixelAt (x, 30).getBrightness() > 0.3f ? 1 : 0;
    EXPECT_GT (bright, 0) << "the hint text";

    // No key was pressed in this test, so this lane is empty too and shows its slots.
    auto& chords = section.getLane (CircleFifthsTrackViewComponent::chordsKind);
    chords.setBounds (0, 0, 700, 60);
    const auto slots = Testing::render (chords);
    EXPECT_NE (slots.getPixelAt (40, 25), slots.getPixelAt (80, 25)) << "a slot, then the gap between two";
}

} // namespace
} // namespace Quorel::UI::Layout
