/*
 * Runs the circle-of-fifths rows of the arrangement manager through a StateWorld. A scale change
 * in the Create state fills row 1, while direct calls on the manager fill row 0 with suggestions
 * and row 2 with search results. Each test then compares the keys read back from a row with the
 * chords expected, and the uids collected by the recorder with the row that changed. The recorder
 * only appends, so its list is cleared before a case that expects exactly one notification.
 */
#include "tests/state/StateFixture.h"

#include "state/Utils.h"

#include "theory/core/ChordsData.h"
#include "theory/core/NotesData.h"

#include <gtest/gtest.h>

#include <vector>

namespace Quorel::State
{
namespace
{

using Testing::StateWorld;
using Keys = std::vector<std::vector<int>>;
using ChordList = std::vector<Core::MusicTheory::ChordPtr>;

// Keeps duplicates and order, so comparing the list with a single uid also proves that the row was
// announced only once.
struct SectionRecorder : CreateArrangementManager::Observer
{
    void onSectionsChanged (unsigned int uid) override { uids.push_back (uid); }
    std::vector<unsigned int> uids;
};

Core::MusicTheory::ChordPtr chordOf (std::vector<int> keys)
{
    return Core::MusicTheory::ChordsData::getInstance()->getChordForMidiNotes (keys);
}

Keys keysOfChords (const ChordList& chords)
{
    Keys keys;
    for (const auto& chord : chords)
        keys.push_back (chord->getMidiNotes());
    return keys;
}

struct CircleOfFifthsSectionsTest : ::testing::Test
{
    CircleOfFifthsSectionsTest()
    {
        // The sections exist before the recorder is registered, so nothing announced while they
        // are being made ends up in its list.
        world.attachSections();
        world.sections->addObserver (&recorder);
    }
    // The recorder is declared after the world and is destroyed first. Removing it here keeps the
    // manager from holding a pointer to a dead observer while the world is torn down.
    ~CircleOfFifthsSectionsTest() override { world.sections->removeObserver (&recorder); }

    std::shared_ptr<Core::Sequencer::Arrangement> row (int kind) const
    {
        // Gives null for a row that does not exist. The tests dereference the result directly, so
        // they may only ask for attached rows.
        return world.sections->getCircleOfFifthsArrangement (kind).lock();
    }

    StateWorld world;
    SectionRecorder recorder;
};

TEST_F (CircleOfFifthsSectionsTest, TheCircleRowHoldsTheChordsOnTheRootOfTheScalesKind)
{
    struct Row
    {
        const char* root;
        bool minor;
    };
    // Neighbouring entries differ in both root and mode, so each pass is a real change of scale
    // and has to replace the chords of the pass before.
    const Row rows[] = {{"A", true}, {"D", false}, {"E", true}};
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.root);
        recorder.uids.clear();
        const auto root = Core::MusicTheory::NotesData::getInstance()->getNoteByName (r.root);
        ASSERT_NE (root, nullptr);
        const auto library = Core::MusicTheory::ChordsData::getInstance()->getChordsByRootNote (root);
        std::vector<int> octavesBefore;
        for (const auto& chord : library)
            octavesBefore.push_back (chord->getOctave());

        world.create.setSelectedCO5Scale (root, r.minor, false);

        Keys expected;
        for (const auto& chord : library)
        {
            // Filters in library order, and the comparison below is order-sensitive, so the row
            // must keep that order too.
            if (chord->getType()->isMinor != r.minor)
                continue;
            // Works on a copy: the library hands out shared chords, and moving one of those would
            // disturb the octaves this test checks at the end of the pass.
            Core::MusicTheory::Chord atOctaveTwo (*chord);
            atOctaveTwo.setOctave (2);
            expected.push_back (atOctaveTwo.getMidiNotes());
        }
        const auto keys = StateWorld::keysOf (*row (1));
        // Stops before front() is called on an empty list, and keeps two empty lists from passing
        // as equal.
        ASSERT_FALSE (keys.empty());
        EXPECT_EQ (keys, expected);
        // Octave 2 puts the root of the first chord in the octave from C 48.
        EXPECT_EQ (keys.front().front(), 48 + root->pitchClass);
        EXPECT_EQ (recorder.uids, std::vector<unsigned int> {row (1)->getUid()});

        // The library's own chords keep their octave.
        std::vector<int> octavesAfter;
        for (const auto& chord : library)
            octavesAfter.push_back (chord->getOctave());
        EXPECT_EQ (octavesAfter, octavesBefore);
    }
    EXPECT_FALSE (world.undoManager.canUndo());
}

TEST_F (CircleOfFifthsSectionsTest, ACircleScaleWithoutABrowseScaleChangesNothing)
{
    world.create.setSelectedScale (StateWorld::scaleNamed ("A Minor scale"));
    EXPECT_TRUE (StateWorld::keysOf (*row (1)).empty());
    EXPECT_TRUE (recorder.uids.empty());

    world.browse.setSelectedScale (StateWorld::scaleNamed ("C Major scale"));
    // Repeats the selection that had no effect above. With a Browse scale now chosen, the row ends
    // up filled.
    world.create.setSelectedScale (StateWorld::scaleNamed ("A Minor scale"));
    EXPECT_FALSE (StateWorld::keysOf (*row (1)).empty());
    // 57 is 48 plus 9, the pitch class of A.
    EXPECT_EQ (StateWorld::keysOf (*row (1)).front().front(), 57);
}

TEST_F (CircleOfFifthsSectionsTest, SuggestionsAndSearchResultsReplaceTheirRows)
{
    // One beat is 960 ticks, so the chords are expected at 0, 960, 1920 and so on.
    world.chordPreviewBeats = 1.0;
    const auto cMajor = chordOf ({60, 64, 67});
    const auto related = Utils::getRelatedChords (cMajor);
    ASSERT_GE (related.size(), 4u);
    const ChordList found {chordOf ({62, 65, 69}), chordOf ({67, 71, 74, 77}), chordOf ({60, 63, 67})};

    struct Row
    {
        const char* name;
        int kind;
        std::function<void (CreateArrangementManager&)> act;
        Keys keys;
    };
    // The order matters: each filled case comes before the empty ones of its row, which shows that
    // old chords are cleared. The third case finds row 0 already empty and still expects one
    // notification.
    const Row rows[] = {
        {"suggestions for a chord", 0, [&] (CreateArrangementManager& m) { m.setSuggestionsForChord (cMajor); },
         keysOfChords (related)},
        {"suggestions for a chord without notes",
         0,
         [] (CreateArrangementManager& m)
         { m.setSuggestionsForChord (Core::MusicTheory::ChordsData::getInstance()->getRestChord()); },
         {}},
        {"suggestions for no chord", 0, [] (CreateArrangementManager& m) { m.setSuggestionsForChord (nullptr); }, {}},
        {"a search result", 2, [&] (CreateArrangementManager& m) { m.updateSearchResultsCO5 (found); },
         keysOfChords (found)},
        {"an empty search result", 2, [] (CreateArrangementManager& m) { m.updateSearchResultsCO5 ({}); }, {}},
    };
    for (const auto& r : rows)
    {
        SCOPED_TRACE (r.name);
        recorder.uids.clear();
        r.act (*world.sections);
        EXPECT_EQ (StateWorld::keysOf (*row (r.kind)), r.keys);
        EXPECT_EQ (recorder.uids, std::vector<unsigned int> {row (r.kind)->getUid()});

        std::vector<double> starts;
        for (size_t position = 0; position < r.keys.size(); ++position)
            starts.push_back (960.0 * (double) position);
        EXPECT_EQ (StateWorld::startsOf (*row (r.kind)), starts);
    }
    // Picking a chord leaves the search result alone.
    world.sections->updateSearchResultsCO5 (found);
    world.sections->setSuggestionsForChord (cMajor);
    EXPECT_EQ (StateWorld::keysOf (*row (2)), keysOfChords (found));
    EXPECT_FALSE (world.undoManager.canUndo());
}

TEST_F (CircleOfFifthsSectionsTest, AbsentRowsAreLeftAloneUnannounced)
{
    CreateArrangementManager unattached (CreateArrangementManager::Services {
        *world.project, world.undoManager, world.scales(), world.browse, world.create, [] { return true; },
        [] { return 4.0; }, world.library.get()});
    SectionRecorder unattachedRecorder;
    unattached.addObserver (&unattachedRecorder);

    // A Browse scale is set so that its absence cannot be the reason why the calls below stay
    // silent. This manager shares the world's project but was never attached, so it has no rows to
    // fill.
    world.browse.setSelectedScale (StateWorld::scaleNamed ("C Major scale"));
    unattached.selectedCO5ScaleChanged (world.browse.getSelectedScale(), world.browse.getSelectedScale());
    unattached.setSuggestionsForChord (chordOf ({60, 64, 67}));
    unattached.updateSearchResultsCO5 ({chordOf ({60, 64, 67})});
    EXPECT_TRUE (unattachedRecorder.uids.empty());
    unattached.removeObserver (&unattachedRecorder);
}

} // namespace
} // namespace Quorel::State
