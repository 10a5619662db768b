/*
 * Exercises an index that tells which chord clip of the master track lies at a tick position, when
 * the next one starts, and which notes and extensions it has. The fixture builds an arrangement
 * with a master track and binds the index to the project. Tests first place chord clips, then call
 * rebuild with a scale, since lookups find nothing before that. Lookups name the arrangement by
 * its uid.
 */
#include "playback/engine/MasterTrackChordIndex.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/undo/UndoManager.h"
#include "theory/core/ChordsData.h"
#include "theory/patterns/ExpressionSets.h"
#include "theory/scales/ScalesData.h"

#include <gtest/gtest.h>

namespace Quorel::Playback
{
namespace
{

using Core::Sequencer::ActionContext;

// Supplies the reference the index is constructed with; it overrides nothing, so the base class's
// own callbacks apply.
struct Observer : Core::Sequencer::Track::Observer
{
};

class MasterTrackChordIndexTest : public ::testing::Test
{
protected:
    MasterTrackChordIndexTest()
    {
        Core::MusicTheory::ChordsData::getInstance();
        index.bindProject (&project);
    }

    // Start and length are in ticks, 960 to a quarter note, so 3840 is one bar of 4/4. The
    // returned uid is what the lookups report as clipUid.
    unsigned int addChord (std::vector<std::uint8_t> notes, double start, double length)
    {
        const auto uid = arrangement->createNoteSequenceClip ("chord", true, quiet);
        arrangement->getClip (uid)->getNoteSequence()->setChord (notes, quiet);
        master->attachClip (uid, start, length, quiet);
        return uid;
    }

    static Core::MusicTheory::ScalesData::ScalePtr scale (const char* name)
    {
        return Core::MusicTheory::ScalesData::loadBuiltIn().getScaleByName (name);
    }

    static constexpr ActionContext quiet {.undoable = false, .newTransaction = false};
    // The order of these members matters: the project refers to the two above it, the arrangement
    // comes from the project and the track from the arrangement. Destruction runs the other way.
    Core::Sequencer::UndoManager undoManager {30000, 30};
    Core::Data::ExpressionSets expressionSets;
    Core::Sequencer::Project project {undoManager, expressionSets};
    std::shared_ptr<Core::Sequencer::Arrangement> arrangement =
        project.createArrangement ({"", "arrange", true, true}, quiet);
    std::shared_ptr<Core::Sequencer::Track> master =
        arrangement->getTrack (arrangement->createTrack ({true, "Master", {}, false}, quiet));
    Observer observer;
    MasterTrackChordIndex index {observer};
};

TEST_F (MasterTrackChordIndexTest, LookupsAtTheClipBoundaries)
{
    // The clips cover 0 to 3840, 3840 to 7680 and 9600 to 11520, which leaves a gap before the
    // third.
    const auto first = addChord ({60, 64, 67}, 0, 3840);
    const auto second = addChord ({65, 69, 72}, 3840, 3840);
    addChord ({67, 71, 74}, 9600, 1920);
    const auto id = arrangement->getUid();

    EXPECT_FALSE (index.findAt (0, id).has_value()) << "nothing before the first rebuild";
    index.rebuild (scale ("C Major scale"));

    struct Row
    {
        double position;
        unsigned int clip;
    };

    // A clip includes its start but not its end: 3840 already belongs to the second chord.
    // Position 8000 lies in the gap, where 0 stands for no clip.
    for (const auto& row : {Row {0, first}, Row {3839, first}, Row {3840, second}, Row {7679, second}, Row {8000, 0u}})
    {
        SCOPED_TRACE (row.position);
        const auto found = index.findAt (row.position, id);
        EXPECT_EQ (found.has_value() ? found->clipUid : 0u, row.clip);
    }

    EXPECT_EQ (index.nextChangeAfter (0, id), std::optional<double> (3840));
    // The search is strictly after the given position and looks for starts only: from 3840 it
    // skips the second clip's end at 7680 and gives 9600.
    EXPECT_EQ (index.nextChangeAfter (3840, id), std::optional<double> (9600));
    EXPECT_FALSE (index.nextChangeAfter (9600, id).has_value());
    EXPECT_EQ (index.first (id)->clipUid, first);
    EXPECT_EQ (index.tryFind (second, id)->notes, (std::vector<unsigned char> {65, 69, 72}));
    EXPECT_FALSE (index.findAt (0, id + 1).has_value());

    // Only the index is told of the move and no rebuild follows, so the entry must keep its notes
    // at the new place.
    index.moveClip (second, id, 20000, 21000);
    EXPECT_FALSE (index.findAt (4000, id).has_value());
    EXPECT_EQ (index.findAt (20500, id)->notes, (std::vector<unsigned char> {65, 69, 72}));
    index.removeClip (first, id);
    EXPECT_FALSE (index.findAt (0, id).has_value());
}

// With a Browse scale that holds the chord, the extensions are the scale stacked in thirds on the
// root; otherwise the thirteenth chord on the root from the library.
TEST_F (MasterTrackChordIndexTest, ExtensionsComeFromTheScaleOrTheThirteenthChord)
{
    const auto clip = addChord ({60, 64, 67}, 0, 3840);
    const auto id = arrangement->getUid();

    index.rebuild (scale ("C Major scale"));
    auto entry = index.tryFind (clip, id);
    ASSERT_TRUE (entry.has_value());
    EXPECT_EQ (entry->extensions, (std::vector<unsigned char> {60, 64, 67, 71, 74, 77, 81}));
    EXPECT_EQ (entry->names.size(), 7u);
    EXPECT_NE (entry->scale, nullptr);

    // Db major contains C but neither E nor G, so it does not hold the chord and the library's
    // thirteenth chord is used. Its offsets from 60 give the same seven notes as the C major
    // scale.
    index.rebuild (scale ("Db Major scale"));
    entry = index.tryFind (clip, id);
    ASSERT_TRUE (entry.has_value());
    EXPECT_EQ (entry->extensions, (std::vector<unsigned char> {60, 64, 67, 71, 74, 77, 81}))
        << "C maj13 from 60: 0 4 7 11 14 17 21";
}

} // namespace
} // namespace Quorel::Playback
