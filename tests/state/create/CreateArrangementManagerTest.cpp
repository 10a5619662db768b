/*
 * Covers the life of the Create sections: they are made or found again when the manager attaches,
 * filled with chord clips laid out in equal slots, retimed when the chord length changes, and
 * cleared when a new scale is applied. Most tests drive the manager through a StateWorld and read
 * the result from the master track of a section. A recorder on the Create state shows which
 * notifications the manager caused. Each test attaches the sections itself, because some must set
 * the chord length first. A slot is the chord length in beats times 960 ticks.
 */
#include "tests/state/StateFixture.h"

#include "sequencer/model/Clip.h"
#include "sequencer/notes/NoteSequence.h"
#include "theory/core/ChordsData.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <vector>

namespace Quorel::State
{
namespace
{

using Manager = CreateArrangementManager;
using Section = Manager::Section;

/** Every section with its getter's name, in the order of the section table. */
std::vector<std::pair<std::string, Section>> allSections (const Manager& manager)
{
    // Includes progression 0, which is the main arrangement, so the list is one longer than the
    // number of sections the manager makes.
    std::vector<std::pair<std::string, Section>> all;
    const auto add = [&all] (const std::string& name, int count, auto getter)
    {
        for (int i = 0; i < count; ++i)
            all.emplace_back (name + " " + std::to_string (i), getter (i));
    };
    add ("circle", Manager::numCircleOfFifths, [&] (int i) { return manager.getCircleOfFifthsArrangement (i); });
    add ("progression", Manager::numProgressions, [&] (int i) { return manager.getProgressionArrangement (i); });
    add ("secondary", Manager::numSecondaryScales, [&] (int i) { return manager.getSecondaryScaleArrangement (i); });
    add ("modal", Manager::numModalInterchange, [&] (int i) { return manager.getModalInterchangeArrangement (i); });
    add ("mediants", Manager::numMediants, [&] (int i) { return manager.getMediantsArrangement (i); });
    add ("neo", Manager::numNeoRiemannian, [&] (int i) { return manager.getNeoRiemannianArrangement (i); });
    all.emplace_back ("explore", manager.getExploreArrangement());
    add ("colours", Manager::numColourRows, [&] (int i) { return manager.getColorsArrangement (i); });
    add ("sketch", Manager::numSketches, [&] (int i) { return manager.getSketchArrangement (i); });
    return all;
}

// Arrangements are keyed by uid, so two can share an identifier. A count above 1 means a section
// was made again when it should have been found.
std::map<std::string, int> identifierCounts (const Core::Sequencer::Project& project)
{
    std::map<std::string, int> counts;
    for (const auto& [uid, arrangement] : project.getArrangements())
        ++counts[arrangement->getIdentifier()];
    return counts;
}

/** The major triad on C, F or G at octave 4. */
Core::MusicTheory::ChordPtr chordNamed (const char* name)
{
    // Any other name makes at() throw. F gives the keys 65, 69 and 72.
    const std::map<std::string, int> roots {{"C", 60}, {"F", 65}, {"G", 67}};
    const int root = roots.at (name);
    return Core::MusicTheory::ChordsData::getInstance()->getChordForMidiNotes ({root, root + 4, root + 7});
}

/** Records the Create notifications the manager causes. */
struct CreateRecorder : Create::Observer
{
    // Each notification becomes one line of text, so a test can compare kind, arguments and order
    // in a single check.
    void mediantsSelectedRowChanged (int column, int row) override
    {
        lines.push_back ("mediants " + std::to_string (column) + " " + std::to_string (row));
    }
    void exploreChordSetUuidChanged (juce::Uuid uuid) override
    {
        lines.push_back ("explore " + uuid.toDashedString().toStdString());
    }
    std::vector<std::string> lines;
};

struct CreateArrangementManagerTest : ::testing::Test
{
    // Registered before any test attaches the sections, so the notification for a newly made
    // Explore section is caught as well.
    CreateArrangementManagerTest() { world.create.addObserver (&recorder); }
    ~CreateArrangementManagerTest() override { world.create.removeObserver (&recorder); }

    // Needs a living section with a master track, since neither is checked. The starts come in the
    // order of the track's clip uids.
    static std::vector<double> startsOf (const Section& section)
    {
        const auto master = section.lock()->getMasterTrack();
        std::vector<double> starts;
        for (const auto uid : master->getClipUids())
            starts.push_back (master->getClipStart (uid));
        return starts;
    }

    Testing::StateWorld world;
    CreateRecorder recorder;
};

TEST_F (CreateArrangementManagerTest, AFreshProjectGetsEverySection)
{
    world.attachSections();

    // 38 sections and the main arrangement as progression 0.
    const auto sections = allSections (*world.sections);
    ASSERT_EQ (sections.size(), 39u);

    std::set<std::string> saved;
    for (const auto& [name, section] : sections)
    {
        SCOPED_TRACE (name);
        const auto arrangement = section.lock();
        ASSERT_NE (arrangement, nullptr);
        // The main arrangement belongs to the project and was not made by the manager, so the
        // track layout below is not required of it.
        if (arrangement == world.main)
            continue;
        // A section has exactly one track, the master, which carries the section's identifier as
        // its name.
        ASSERT_EQ (arrangement->getTracks().size(), 1u);
        EXPECT_TRUE (arrangement->getMasterTrack() != nullptr);
        EXPECT_EQ (arrangement->getMasterTrack()->getName(), arrangement->getIdentifier());
        if (arrangement->shouldSerialize())
            saved.insert (arrangement->getIdentifier());
    }
    // Five colour rows, Explore and seven sketches are saved, 13 in all. The other 25 sections are
    // made anew for each project. The trailing space in "Explore " is part of the identifier, and
    // a lookup without it would not match.
    EXPECT_EQ (saved, (std::set<std::string> {"Colors 1", "Colors 2", "Colors 3", "Colors 4", "Colors 5", "Explore ",
                                              "Sketch 1", "Sketch 2", "Sketch 3", "Sketch 4", "Sketch 5", "Sketch 6",
                                              "Sketch 7"}));
    // Getter indexes start at 0 and the numbers in identifiers at 1, so index 6 is number 7. The
    // last mediants section has a name of its own in place of a number.
    EXPECT_EQ (world.sections->getModalInterchangeArrangement (6).lock()->getIdentifier(), "Modal Interchange 7");
    EXPECT_EQ (world.sections->getMediantsArrangement (4).lock()->getIdentifier(), "Last Played Chords");
    EXPECT_EQ (world.project->getArrangements().size(), 39u);
    // Making sections is not a user action, so it leaves nothing to undo.
    EXPECT_FALSE (world.undoManager.canUndo());

    // A new Explore section starts with the built-in Explore chord set.
    EXPECT_EQ (recorder.lines, (std::vector<std::string> {"explore 6a08de79-aa6c-457d-ba55-066d66442555"}));

    // Out-of-range indexes give empty references.
    EXPECT_TRUE (world.sections->getModalInterchangeArrangement (7).expired());
    EXPECT_TRUE (world.sections->getColorsArrangement (-1).expired());
    EXPECT_TRUE (world.sections->getSketchArrangement (7).expired());
    EXPECT_TRUE (world.sections->getMediantsArrangement (5).expired());
}

TEST_F (CreateArrangementManagerTest, SavedSectionsAreFoundAgainAfterARestore)
{
    world.attachSections();
    const auto chord = chordNamed ("C");
    ASSERT_NE (chord, nullptr);
    // One clip in slot 0 of a colour row and one in slot 2 of a sketch. At 3840 ticks a slot, the
    // second must come back at 7680.
    world.sections->addChordClip (world.sections->getColorsArrangement (1), chord, {}, 0, world.quiet);
    world.sections->addChordClip (world.sections->getSketchArrangement (4), chord, {}, 2, world.quiet);

    const auto document = world.project->serialize();
    Testing::StateWorld restored (&document);
    restored.attachSections();

    // A count of 1 everywhere shows that saved sections were taken over and not doubled, while the
    // unsaved ones were made again.
    for (const auto& [identifier, count] : identifierCounts (*restored.project))
        EXPECT_EQ (count, 1) << identifier;
    EXPECT_EQ (restored.project->getArrangements().size(), 39u);
    EXPECT_EQ (startsOf (restored.sections->getColorsArrangement (1)), std::vector<double> {0.0});
    EXPECT_EQ (startsOf (restored.sections->getSketchArrangement (4)), std::vector<double> {7680.0});
    // A row that was saved empty stays empty; attaching does not fill it.
    EXPECT_TRUE (startsOf (restored.sections->getColorsArrangement (0)).empty());

    // Attaching again, as a second bind would, makes nothing new.
    restored.attachSections();
    EXPECT_EQ (restored.project->getArrangements().size(), 39u);
}

TEST_F (CreateArrangementManagerTest, RestoredProjectsKeepWhatTheyHold)
{
    struct Row
    {
        const char* name;
        bool withExplore;
        std::vector<std::string> expectedNotes;
    };
    const Row rows[] = {
        {"Explore kept", true, {}},
        {"Explore created and given the built-in set", false, {"explore 6a08de79-aa6c-457d-ba55-066d66442555"}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        Testing::StateWorld saved;
        const auto colourTwo = saved.makeArrangement ("Colors 2", true);
        const auto sketchFive = saved.makeArrangement ("Sketch 5", true);
        // These two numbers lie outside the ranges in use, sketches 1 to 7 and colours 1 to 5.
        // They must not be taken for a section, and "Sketch 9" is checked to be still there
        // afterwards.
        saved.makeArrangement ("Sketch 9", true);
        saved.makeArrangement ("Colors 0", true);
        if (row.withExplore)
            saved.makeArrangement ("Explore ", true);
        const auto document = saved.project->serialize();

        Testing::StateWorld restored (&document);
        CreateRecorder restoredRecorder;
        // Added before attaching, since that is when a missing Explore section is made and
        // announced.
        restored.create.addObserver (&restoredRecorder);
        // Counted after the restore and before attaching, so the difference is exactly what
        // attaching adds.
        const auto before = restored.project->getArrangements().size();
        restored.attachSections();

        // The same uid as before saving proves that the arrangement itself was found, not a new
        // one with the same name.
        EXPECT_EQ (restored.sections->getColorsArrangement (1).lock()->getUid(), colourTwo->getUid());
        EXPECT_EQ (restored.sections->getSketchArrangement (4).lock()->getUid(), sketchFive->getUid());
        const auto counts = identifierCounts (*restored.project);
        EXPECT_EQ (counts.at ("Colors 1"), 1);
        EXPECT_EQ (counts.at ("Colors 2"), 1);
        EXPECT_EQ (counts.at ("Sketch 7"), 1);
        EXPECT_EQ (counts.at ("Sketch 9"), 1);
        EXPECT_EQ (counts.at ("Explore "), 1);

        // 25 unsaved sections, the missing 4 colour rows and 6 sketches, and Explore when it was absent.
        const size_t made = 25 + 4 + 6 + (row.withExplore ? 0 : 1);
        // That makes 35 new arrangements when Explore was saved and 36 when it was not.
        EXPECT_EQ (restored.project->getArrangements().size(), before + made);
        EXPECT_EQ (restoredRecorder.lines, row.expectedNotes);
        // The recorder is destroyed before the world that points to it, so it has to be removed
        // first.
        restored.create.removeObserver (&restoredRecorder);
    }
}

TEST_F (CreateArrangementManagerTest, ChordClipsAreLaidOutEndToEnd)
{
    // Two beats make a slot of 1920 ticks.
    world.chordPreviewBeats = 2.0;
    world.attachSections();
    const auto section = world.sections->getCircleOfFifthsArrangement (1);
    const auto dMinor = world.scales().findScale (Testing::StateWorld::scaleNamed ("D Minor scale"));

    // The null chord is there to test a gap: it adds no clip, but its position still counts. The
    // starts are 0, 1920 and 5760, and the slot at 3840 stays empty.
    const std::vector<Core::MusicTheory::ChordPtr> chords {chordNamed ("C"), chordNamed ("F"), nullptr,
                                                           chordNamed ("G")};
    for (int position = 0; position < (int) chords.size(); ++position)
    {
        // Only the chord at position 3 is given a scale of its own.
        const auto uid =
            world.sections->addChordClip (section, chords[(size_t) position], position == 3 ? dMinor : nullptr,
                                          position, Manager::sectionEditContext (true));
        // A returned uid of 0 means that no clip was made.
        EXPECT_EQ (uid == 0, chords[(size_t) position] == nullptr) << position;
    }

    const auto arrangement = section.lock();
    const auto master = arrangement->getMasterTrack();
    EXPECT_EQ (startsOf (section), (std::vector<double> {0.0, 1920.0, 5760.0}));
    const auto uids = master->getClipUids();
    for (const auto uid : uids)
    {
        EXPECT_EQ (master->getClipLength (uid), 1920.0);
        const auto clip = arrangement->getClip (uid);
        EXPECT_EQ (clip->getName(), "Chord");
        EXPECT_TRUE (clip->getNoteSequence()->isChord());
    }
    // The null chord left no clip, so index 2 here is the chord from position 3, the one with D
    // minor.
    EXPECT_EQ (arrangement->getClip (uids[2])->getNoteSequence()->getScaleId(), dMinor->getScaleId());
    EXPECT_FALSE (world.undoManager.canUndo());

    // The chords without a scale of their own follow the project's.
    world.project->setScaleId (Testing::StateWorld::scaleNamed ("E Major scale"));
    EXPECT_EQ (arrangement->getClip (uids[0])->getNoteSequence()->getScaleId(),
               Testing::StateWorld::scaleNamed ("E Major scale"));
    EXPECT_EQ (arrangement->getClip (uids[2])->getNoteSequence()->getScaleId(), dMinor->getScaleId());

    // An empty section reference is accepted and also gives 0.
    EXPECT_EQ (world.sections->addChordClip ({}, chordNamed ("C"), nullptr, 0, world.quiet), 0u);

    // The clips must leave both the master track and the arrangement's own clip list, which is why
    // both are checked.
    world.sections->clearMasterTrackClips (section);
    EXPECT_TRUE (master->getClipUids().empty());
    EXPECT_TRUE (arrangement->getClips().empty());
}

TEST_F (CreateArrangementManagerTest, ANewChordLengthRetimesEverySectionButTheMainArrangement)
{
    // Clips are laid out in slots of 1920 ticks at first, and the length is doubled later.
    world.chordPreviewBeats = 2.0;
    world.attachSections();
    const auto sketch = world.sections->getSketchArrangement (0);
    const auto colours = world.sections->getColorsArrangement (4);
    for (int position = 0; position < 4; ++position)
    {
        world.sections->addChordClip (sketch, chordNamed ("C"), nullptr, position, world.quiet);
        world.sections->addChordClip (colours, chordNamed ("C"), nullptr, position, world.quiet);
    }
    // Position 3 puts this clip at 5760. It is here to show that the main arrangement is not
    // retimed.
    world.sections->addChordClip (world.main, chordNamed ("C"), nullptr, 3, world.quiet);

    // The user shortens a sketch chord and moves another half a slot: each keeps the slot it is nearest.
    const auto sketchMaster = sketch.lock()->getMasterTrack();
    const auto sketchUids = sketchMaster->getClipUids();
    sketchMaster->setClipLength (sketchUids[1], 480.0, world.quiet);
    // 4740 divided by the old slot of 1920 is about 2.47, which rounds to slot 2 and so to 7680
    // after the change. Dividing by the new slot of 3840 would give 1.23 and the wrong slot, so
    // the nearest slot has to be found with the old length.
    sketchMaster->setClipStart (sketchUids[2], 3840.0 + 900.0, world.quiet);

    // The new length must be in place before the call, because the call itself does not carry it.
    world.chordPreviewBeats = 4.0;
    world.sections->chordDurationChanged();

    EXPECT_EQ (startsOf (colours), (std::vector<double> {0.0, 3840.0, 7680.0, 11520.0}));
    EXPECT_EQ (startsOf (sketch), (std::vector<double> {0.0, 3840.0, 7680.0, 11520.0}));
    // The clip cut to 480 ticks gets the full new length again, like the others.
    for (const auto uid : sketchMaster->getClipUids())
        EXPECT_EQ (sketchMaster->getClipLength (uid), 3840.0);
    // Position 3 would start at 11520 with the new length, so 5760 means this clip was left where
    // it was.
    EXPECT_EQ (startsOf (world.main), std::vector<double> {5760.0});
    EXPECT_FALSE (world.undoManager.canUndo());
}

TEST_F (CreateArrangementManagerTest, AScaleChangeWaitsForTheCreatePage)
{
    world.attachSections();
    const auto mediantTwo = world.sections->getMediantsArrangement (1);
    const auto lastPlayed = world.sections->getMediantsArrangement (4);
    // Both rows get a clip so that the clearing at the end can be seen. The second is the row of
    // last played chords, which a scale change empties as well.
    world.sections->addChordClip (mediantTwo, chordNamed ("C"), nullptr, 0, world.quiet);
    world.sections->addChordClip (lastPlayed, chordNamed ("F"), nullptr, 0, world.quiet);
    // Drops the Explore notification caused by attaching.
    recorder.lines.clear();

    // Applying a scale sets the selected row of the three mediants columns to -1, so these lines
    // show that a scale was really applied.
    const std::vector<std::string> resets {"mediants 0 -1", "mediants 1 -1", "mediants 2 -1"};

    // A scale is selected, or (without one) the held one reapplied.
    struct Row
    {
        const char* name;
        bool pageShown;
        const char* scale;
        std::vector<std::string> expected;
        bool pendingAfter;
    };
    // The cases build on each other and cannot be reordered. G major is held in the first, still
    // held in the second, applied in the third, and gone by the fourth, where reapplying does
    // nothing.
    const Row rows[] = {
        {"another page: held", false, "G Major scale", {}, true},
        {"reapplied while still hidden: still held", false, nullptr, {}, true},
        {"reapplied on the Create page: applied once", true, nullptr, resets, false},
        {"reapplied again: nothing", true, nullptr, {}, false},
        {"on the Create page: applied at once", true, "D Major scale", resets, false},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Set before the scale is selected, because the selection is applied or held depending on
        // whether the page is shown at that moment.
        world.createPageShown = row.pageShown;
        recorder.lines.clear();
        if (row.scale != nullptr)
            world.browse.setSelectedScale (Testing::StateWorld::scaleNamed (row.scale));
        else
            world.sections->reapplyChordSet();
        EXPECT_EQ (recorder.lines, row.expected);
        // A held scale stays pending until it is applied.
        EXPECT_EQ (world.sections->hasPendingScale(), row.pendingAfter);
    }
    EXPECT_TRUE (startsOf (mediantTwo).empty());
    EXPECT_TRUE (startsOf (lastPlayed).empty());
}

TEST_F (CreateArrangementManagerTest, AKeyChordIsOneNoteFourBeatsLong)
{
    // The chord length is set to two beats on purpose. The clip must still last 3840 ticks, four
    // beats, so a key chord does not follow this setting.
    world.chordPreviewBeats = 2.0;
    world.attachSections();
    world.sections->addKeyChordToMasterTrack (*world.main, 64, Core::Sequencer::ActionContext::notifyOnly());

    const auto master = world.main->getMasterTrack();
    const auto uids = master->getClipUids();
    ASSERT_EQ (uids.size(), 1u);
    EXPECT_EQ (master->getClipStart (uids[0]), 0.0);
    EXPECT_EQ (master->getClipLength (uids[0]), 3840.0);

    const auto* sequence = world.main->getClip (uids[0])->getNoteSequence();
    ASSERT_EQ (sequence->getNotes().size(), 1u);
    // The notes are stored in a map, so the only one is reached through the first entry's value.
    const auto& note = *sequence->getNotes().begin()->second;
    EXPECT_EQ (note.key, 64);
    EXPECT_EQ (note.velocity, 110);
    // Without a Browse scale the clip keeps C major.
    EXPECT_EQ (sequence->getScaleId(), Testing::StateWorld::scaleNamed ("C Major scale"));

    // MIDI keys end at 127. Key 128 adds nothing, and the track still holds just the first clip.
    world.sections->addKeyChordToMasterTrack (*world.main, 128, Core::Sequencer::ActionContext::notifyOnly());
    EXPECT_EQ (master->getClipUids().size(), 1u);
}

} // namespace
} // namespace Quorel::State
