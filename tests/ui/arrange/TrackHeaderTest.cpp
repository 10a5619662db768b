/*
 * Tests a single track header: its pop-up menu and the commands behind it, renaming, the drag
 * threshold, the arm, record and link controls, and its painting. Most tests build a header with
 * makeHeader(), call a handler such as handleMenu() directly, and then read the outcome from the
 * model, the undo list or the recorder. The processor and the selections belong to the fixture, so
 * headers built in one test share them. A second fixture at the end has its own data root and
 * checks when a header asks to be repainted after a live-sync change.
 */
#include "ui/arrange/TrackHeader.h"

#include "playback/sync/SyncManager.h"
#include "sequencer/model/Project.h"

#include "tests/support/ScopedDataRoot.h"
#include "tests/ui/timeline/TimelineTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{
using Core::Sequencer::ActionContext;
// One bar in the unit of clip starts and lengths, so that positions can be written in whole bars.
constexpr double bar = 3840.0;

struct TrackHeaderTest : ::testing::Test
{
    Testing::TimelineFixture fixture;
    Utility::SelectedItem<TrackHeader::TrackPtr> selectedTrack;
    Utility::HoveredItem<TrackHeader::TrackPtr> hoveredTrack;
    // Refers to the processor's own selection, not a copy, so the fixture has to be declared
    // before it.
    TrackHeader::ClipSelection& clips = fixture.processor().getClipSelection();

    // The header gets pointers to the members above and must not outlive them. The pixel and drag
    // tests count on the size of 170 by 55 set here.
    std::unique_ptr<TrackHeader> makeHeader (const TrackHeader::TrackPtr& track)
    {
        auto header = std::make_unique<TrackHeader> (fixture.processor(), track, &selectedTrack, &hoveredTrack, &clips);
        header->setBounds (0, 0, 170, 55);
        return header;
    }

    // Marks Keys as detached before handing it out, so a header built on the result finds the
    // track in that state from the start.
    TrackHeader::TrackPtr userTrack()
    {
        auto track = fixture.keys();
        track->getProperties().set<bool> ("detached", true, ActionContext::notifyOnly());
        return track;
    }

    Core::Sequencer::UndoManager& undo() { return fixture.processor().getUndoManager(); }

    /** The texts of the menu's items, sub-menus by their names, "-" before a disabled item and
        "*" before a ticked one. */
    static juce::StringArray itemsOf (const juce::PopupMenu& menu)
    {
        juce::StringArray items;

        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
        {
            const auto& item = it.getItem();
            // The disabled mark comes first, so an item that is both disabled and ticked reads
            // "-*Name".
            items.add (juce::String (item.isEnabled ? "" : "-") + (item.isTicked ? "*" : "") + item.text);
        }

        return items;
    }

    // Returns a pointer into the given menu, valid only while that menu lives. The result is null
    // both when no item has the name and when the item has no sub-menu.
    static const juce::PopupMenu* subMenu (const juce::PopupMenu& menu, const juce::String& name)
    {
        for (juce::PopupMenu::MenuItemIterator it (menu); it.next();)
            if (it.getItem().text == name)
                return it.getItem().subMenu.get();

        return nullptr;
    }
};

TEST_F (TrackHeaderTest, EmptySpacesAreFoundAndRemovedInOneStep)
{
    // Starts and lengths are in bars. The flag says both whether the menu offers the command and
    // whether running it makes an undo step.
    struct Row
    {
        const char* name;
        std::vector<std::pair<double, double>> clips;
        bool offered;
        std::vector<double> packedStarts;
    };

    // Packing keeps the first clip's start and closes up what follows: a lone clip at 2 stays at
    // 2, while a clip at 6 behind one that ends at 4 moves to 4. Clips on the same spot also count
    // as work to do, and one of them moves behind the other, from 0 to 4.
    const Row rows[] = {
        {"a gapless chain", {{0, 4}, {4, 4}}, false, {0, 4}},
        {"a gap", {{0, 4}, {6, 2}}, true, {0, 4}},
        {"a single clip", {{2, 4}}, false, {2}},
        {"two identical clips", {{0, 4}, {0, 4}}, true, {0, 4}},
    };

    // One header serves all rows, so hasEmptySpaces() and the menu have to reflect the track as it
    // is at the time of the call.
    const auto header = makeHeader (fixture.keys());

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Empties the first 100 bars, which covers whatever the row before left behind.
        fixture.keys()->clearInterval (0.0, 100 * bar, {}, 0.0, ActionContext::notifyOnly());

        for (const auto& [start, length] : row.clips)
            fixture.addClip (fixture.main(), *fixture.keys(), start * bar, length * bar);

        EXPECT_EQ (header->hasEmptySpaces(), row.offered);
        EXPECT_EQ (itemsOf (header->buildPopUpMenu (false)).contains ("Remove Empty Spaces"), row.offered);

        // Taken after the clips are added, so that only the command's own step is counted.
        const auto steps = undo().getUndoDescriptions().size();
        // Runs even where the menu does not offer the command; it must then leave the clips and
        // the undo list alone.
        header->handleMenu (TrackHeader::removeEmptySpacesId);
        std::vector<double> starts;

        for (const auto uid : fixture.keys()->getClipUids())
            starts.push_back (fixture.keys()->getClipStart (uid) / bar);

        // Sorted so that the comparison does not depend on the order in which the uids come. The
        // starts are small whole numbers of bars, which doubles hold exactly, so plain equality is
        // enough.
        std::sort (starts.begin(), starts.end());
        EXPECT_EQ (starts, row.packedStarts);
        EXPECT_EQ (undo().getUndoDescriptions().size(), steps + (row.offered ? 1 : 0));

        if (row.offered)
        {
            EXPECT_EQ (undo().getUndoDescription(), "ArrangeHeader::handleMenu");
        }
    }
}

TEST_F (TrackHeaderTest, TheMenuFollowsTheTrackKindAndTheSyncState)
{
    const auto master = makeHeader (fixture.master());
    const auto user = makeHeader (fixture.keys());
    const auto masterMenu = master->buildPopUpMenu (true);
    const auto userMenu = user->buildPopUpMenu (false);

    EXPECT_EQ (itemsOf (userMenu).joinIntoString ("|"),
               "Rename Track|Delete Track|Select All|MIDI Output Channel|MIDI Output Device");
    // The master can be cleared but neither renamed nor deleted, and of the two menus only this
    // one has the live-sync entry.
    EXPECT_EQ (itemsOf (masterMenu).joinIntoString ("|"),
               "Clear Track|Select All|MIDI Output Channel|MIDI Output Device|Live Sync");

    const auto* channels = subMenu (userMenu, "MIDI Output Channel");
    ASSERT_NE (channels, nullptr);
    // "None" comes before the 16 MIDI channels, so an item's index equals its channel number. The
    // tick is stripped below because the channel in use does not matter here.
    EXPECT_EQ (itemsOf (*channels).size(), 17);
    EXPECT_EQ (itemsOf (*channels)[0].removeCharacters ("*"), "None");
    EXPECT_EQ (itemsOf (*channels)[16].removeCharacters ("*"), "Midi Ch: 16");

    // The manager may be null, and the sub-menu's contents are checked only when there is one.
    if (fixture.processor().getSyncManager() != nullptr)
    {
        const auto* live = subMenu (masterMenu, "Live Sync");
        ASSERT_NE (live, nullptr);
        EXPECT_EQ (itemsOf (*live).joinIntoString ("|"), "Lead|-Follow (No Leader Active)|*Auto Sync")
            << "auto sync is on by default";
    }
}

TEST_F (TrackHeaderTest, LeadingAsksFirstAndCancelChangesNothing)
{
    auto* sync = fixture.processor().getSyncManager();

    if (sync == nullptr)
        GTEST_SKIP() << "no live sync in this build";

    const auto header = makeHeader (fixture.master());
    juce::StringArray asked;
    // Answers at once with 0, which stands for cancel, and records the title, so the test needs no
    // dialog and can see which questions were asked.
    header->askToConfirm = [&] (const juce::String& title, const juce::String&, std::function<void (int)> done)
    {
        asked.add (title);
        done (0);
    };

    header->handleMenu (TrackHeader::leadId);
    // Calling the handler directly gets as far as the question, even though the menu disables this
    // item while no leader is active.
    header->handleMenu (TrackHeader::followId);
    EXPECT_EQ (asked.joinIntoString ("|"), "Activate Leader Mode|Replace Chords?");
    EXPECT_FALSE (sync->isLeader());
    EXPECT_FALSE (sync->isFollowing());

    const auto autoSync = fixture.processor().getParameterManager().getValue ("auto_sync");
    header->handleMenu (TrackHeader::autoSyncId);
    // Compares on and off about the 0.5 threshold, so the test holds whichever way auto sync was
    // set before.
    EXPECT_NE (fixture.processor().getParameterManager().getValue ("auto_sync") > 0.5f, autoSync > 0.5f);
}

TEST_F (TrackHeaderTest, SelectAllDeleteAndClearWorkOnTheModel)
{
    const auto a = fixture.addClip (fixture.main(), *fixture.keys(), 0.0, bar);
    const auto b = fixture.addClip (fixture.main(), *fixture.keys(), bar, bar);
    const auto user = makeHeader (fixture.keys());
    user->handleMenu (TrackHeader::selectAllId);
    EXPECT_EQ (clips.getSelection(), (std::set<std::shared_ptr<Core::Sequencer::Clip>> {a, b}));

    fixture.addChord (fixture.main(), *fixture.master(), bar, bar, {60, 64, 67});
    // The serialised tracks are compared after the undo, which catches a lost note or property
    // that a count of clips would miss.
    const auto before = fixture.main().serialize();
    TrackHeader::clearMainTrack (fixture.processor());
    EXPECT_TRUE (fixture.master()->getClipUids().empty());
    EXPECT_EQ (undo().getUndoDescription(), "Clear Track");
    undo().undo();
    EXPECT_EQ (fixture.master()->getClipUids().size(), 2u);
    EXPECT_TRUE (fixture.main().serialize().at ("tracks") == before.at ("tracks"));

    // Saved first, so that the lookup after the delete still has a uid to ask for.
    const auto keysUid = fixture.keys()->getUid();
    user->handleMenu (TrackHeader::deleteTrackId);
    EXPECT_EQ (fixture.main().getTrack (keysUid), nullptr);
    // The header outlives its track from here on. The selection is emptied first, so its staying
    // empty shows that "Select All" added nothing.
    clips.clearSelection (true);
    user->handleMenu (TrackHeader::selectAllId);
    EXPECT_TRUE (clips.getSelection().empty()) << "a header of a deleted track does nothing";
    EXPECT_EQ (itemsOf (user->buildPopUpMenu (false)).contains ("Remove Empty Spaces"), false);
}

TEST_F (TrackHeaderTest, ARenameToABlankNameKeepsTheOldOne)
{
    const auto keys = fixture.keys();

    // Blanks count as no name, so three spaces are refused just like an empty text.
    for (const auto* blank : {"", "   "})
    {
        EXPECT_FALSE (TrackHeader::applyRename (fixture.processor(), keys, blank));
        EXPECT_EQ (keys->getName(), "Keys");
    }

    EXPECT_TRUE (TrackHeader::applyRename (fixture.processor(), keys, "Bass"));
    EXPECT_EQ (keys->getName(), "Bass");
    EXPECT_EQ (undo().getUndoDescription(), "Rename Track");
    EXPECT_FALSE (TrackHeader::applyRename (fixture.processor(), fixture.master(), "Other"))
        << "the master track keeps its name";
}

TEST_F (TrackHeaderTest, AHeaderDragStartsPastFivePixelsAndNeverOnTheMaster)
{
    // Both kinds of track get the same press and moves, so a different count can only come from
    // the kind of track.
    for (const auto& track : {fixture.keys(), fixture.master()})
    {
        const auto header = makeHeader (track);
        int drags = 0;
        // Takes the place of the real drag start and checks what is handed over: the track itself
        // and a picture as wide as the header.
        header->startDrag = [&] (const TrackHeader::TrackPtr& dragged, const juce::Image& image, juce::Point<int>)
        {
            EXPECT_EQ (dragged, track);
            EXPECT_EQ (image.getWidth(), 170);
            ++drags;
        };

        header->mouseDown (Testing::buttonEvent (*header, juce::ModifierKeys::leftButtonModifier, {10, 10}));
        // The press was at x 10, so 15 is exactly five pixels away and does not start a drag,
        // while 16 is six away and does.
        header->mouseDrag (Testing::buttonEvent (*header, juce::ModifierKeys::leftButtonModifier, {15, 10}, true));
        EXPECT_EQ (drags, 0) << "five pixels are not a drag";
        header->mouseDrag (Testing::buttonEvent (*header, juce::ModifierKeys::leftButtonModifier, {16, 10}, true));
        EXPECT_EQ (drags, track->isMaster() ? 0 : 1);
    }
}

TEST_F (TrackHeaderTest, ArmAndRecordDriveTheTrackRecorder)
{
    const auto track = userTrack();
    const auto header = makeHeader (track);
    auto& recorder = fixture.processor().getTrackRecorder();
    ASSERT_TRUE (header->getArmToggle().isVisible());
    EXPECT_FALSE (header->getRecordButton().isVisible());

    // triggerClick() only posts a message, so the recorder's state can be read only after the
    // queue has been drained.
    header->getArmToggle().triggerClick();
    Testing::drainMessages();
    EXPECT_EQ (recorder.getState(), Playback::MidiTrackRecorder::armed);
    EXPECT_EQ (recorder.getRecordingTrackUid(), track->getUid());
    // The record button is brought up to date by the header's timer; calling it by hand saves the
    // wait.
    header->timerCallback();
    EXPECT_TRUE (header->getRecordButton().isVisible()) << "armed and waiting for the transport";

    // Plays the transport's stop as a direct call. The toggle and the recorder are reset by it,
    // and the record button is looked at after another timer callback.
    header->onRunningStateChanged (false);
    EXPECT_FALSE (header->getArmToggle().getToggleState());
    EXPECT_EQ (recorder.getState(), Playback::MidiTrackRecorder::idle) << "the transport's stop ends the recording";
    header->timerCallback();
    EXPECT_FALSE (header->getRecordButton().isVisible());

    EXPECT_FALSE (makeHeader (fixture.master())->getArmToggle().isVisible()) << "only user tracks record";
}

TEST_F (TrackHeaderTest, TheLinkToggleBindsTheMainTrackZoneOrTheTrack)
{
    const auto master = makeHeader (fixture.master());
    const auto user = makeHeader (fixture.keys());
    EXPECT_EQ (master->getLinkToggle().getTooltip(), "Bind Incoming MIDI notes to the Main Track chords");

    // With a synchronous notification the toggle's handlers run before the call returns, so
    // nothing has to be drained here, unlike with triggerClick().
    master->getLinkToggle().setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (fixture.preview.bindZone(), 4) << "the master header selects the zone \"MainTrack\"";

    // On a user track the same toggle binds the track by its uid and not a zone.
    user->getLinkToggle().setToggleState (true, juce::sendNotificationSync);
    EXPECT_TRUE (fixture.processor().getBindModel().isTrackBound (fixture.keys()->getUid()));
}

TEST_F (TrackHeaderTest, ASelectedHeaderShowsItsBarAndLines)
{
    const auto header = makeHeader (fixture.keys());
    auto image = header->createComponentSnapshot (header->getLocalBounds(), true, 1.0f);
    // The unselected header leaves this spot unpainted, so the snapshot keeps its transparent
    // background there.
    EXPECT_EQ (image.getPixelAt (2, 30), juce::Colours::transparentBlack);
    EXPECT_EQ (image.getPixelAt (80, 54), juce::Colours::black) << "an unselected header ends in a black line";

    // Only the shared selection is changed; the header has to pick it up from there. Column 2 then
    // lies in the selection bar, row 54 is the bottom line and column 169 the right edge.
    selectedTrack.setSelectedItem (fixture.keys());
    image = header->createComponentSnapshot (header->getLocalBounds(), true, 1.0f);
    EXPECT_EQ (image.getPixelAt (2, 30), juce::Colour (0xFF5EADB2));
    EXPECT_EQ (image.getPixelAt (80, 54), juce::Colour (0xFF396B6E));
    EXPECT_EQ (image.getPixelAt (169, 30), juce::Colours::black);
}

/** Counts the header's requests to be repainted, as a cached image of it is told. */
struct RepaintCounter : juce::CachedComponentImage
{
    // Draws nothing, because the test paints the header by calling its paint() directly.
    void paint (juce::Graphics&) override {}
    // The count is raised before it is compared, so the result is true from the first call on, and
    // JUCE carries the repaint on past the cache.
    bool invalidateAll() override { return ++requests > 0; }
    bool invalidate (const juce::Rectangle<int>&) override { return ++requests > 0; }
    void releaseResources() override {}

    int requests = 0;
};

/** A main-track header on a processor whose live-sync registry no other test shares. */
struct MainTrackHeaderLiveSyncTest : ::testing::Test
{
    // Declared before the fixture, so the data root is in place when the processor is built and
    // goes only after the processor has been destroyed.
    const Quorel::Testing::ScopedDataRoot dataRoot;
    Testing::TimelineFixture fixture;
    Utility::SelectedItem<TrackHeader::TrackPtr> selectedTrack;
    Utility::HoveredItem<TrackHeader::TrackPtr> hoveredTrack;
    TrackHeader header {fixture.processor(), fixture.master(), &selectedTrack, &hoveredTrack,
                        &fixture.processor().getClipSelection()};
};

// The role changes on the sync manager's timer or connection, or when the leader's track outgrows a
// frame, without the header being told: its timer repaints it then, and only then.
TEST_F (MainTrackHeaderLiveSyncTest, RepaintsWhenTheLiveSyncStateChangesWithoutIt)
{
    auto* sync = fixture.processor().getSyncManager();
    ASSERT_NE (sync, nullptr);
    header.setBounds (0, 0, 188, 68);
    // JUCE ignores repaint requests of an invisible component, so without this the counter would
    // stay at 0.
    header.setVisible (true);
    // The header takes ownership in the next call and deletes the counter with itself, so this
    // pointer is never deleted here.
    auto* counter = new RepaintCounter();
    header.setCachedComponentImage (counter);
    // Stands for the paint that follows a repaint request; the test runs it before each check that
    // the timer stays quiet.
    const auto paintHeader = [this]
    {
        juce::Image image (juce::Image::ARGB, header.getWidth(), header.getHeight(), true);
        juce::Graphics g (image);
        header.paint (g);
    };

    paintHeader();
    // Drops what the setup and the first paint may have requested, so that only the timer's
    // requests count.
    counter->requests = 0;
    header.timerCallback();
    EXPECT_EQ (counter->requests, 0) << "nothing changed";

    // The role is switched on and then off on the manager alone. The next timer callback has to
    // notice each change, and once the header is painted the same state must not ask again.
    for (const bool leads : {true, false})
    {
        SCOPED_TRACE (leads ? "leads" : "stops leading");
        sync->setLeader (leads);
        header.timerCallback();
        EXPECT_GT (counter->requests, 0);
        paintHeader();
        counter->requests = 0;
        header.timerCallback();
        EXPECT_EQ (counter->requests, 0) << "painted as it is";
    }
}

} // namespace
} // namespace Quorel::UI::Layout
