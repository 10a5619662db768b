/*
 * Checks the chain of Neo-Riemannian slots, each holding a source chord, a gap and the transforms
 * of that chord. Choosing a chord in one slot makes it the source of the next, and a rebuild walks
 * the slots until it meets an empty one. The fixture reads a slot as text made of its notes, so
 * the first eight characters are the source, such as 60 64 67.
 */
#include "state/create/NeoRiemannianSections.h"

#include "tests/state/StateFixture.h"
#include "tests/state/create/SectionText.h"

#include "state/Utils.h"
#include "theory/core/ChordsData.h"

#include <gtest/gtest.h>

namespace Quorel::State
{
namespace
{
using Testing::sectionNotesText;

constexpr double chordLength = 3840.0;

// Counts attach notifications, which can be fewer than the clips attached.
struct AttachCounter : Core::Sequencer::Track::Observer
{
    void onClipAttached (Core::Sequencer::Track&, unsigned int) override { ++count; }
    int count = 0;
};

struct NeoRiemannianSectionsTest : ::testing::Test
{
    NeoRiemannianSectionsTest() { world.attachSections(); }

    static Utils::ChordPtr chord (std::vector<int> notes)
    {
        return Core::MusicTheory::ChordsData::getInstance()->getChordForMidiNotes (notes);
    }

    std::string slot (int index) const
    {
        return sectionNotesText (world.sections->getNeoRiemannianArrangement (index), chordLength);
    }

    Testing::StateWorld world;
};

TEST_F (NeoRiemannianSectionsTest, ASlotHoldsTheSourceThenItsTransforms)
{
    const auto source = chord ({60, 64, 67});
    const auto transforms = Utils::getNeoRiemannianChords (source, false, 0);
    ASSERT_EQ (transforms.size(), 5u);

    AttachCounter counter;
    // Declared after the counter, so the registration is destroyed first and never refers to a
    // dead observer. It must exist before the fill, or the notifications would be missed. The fill
    // attaches six chords, the source and five transforms, yet announces only two.
    const Core::Sequencer::ScopedObserver<AttachCounter, Core::Sequencer::Track> registration (
        &counter, world.sections->getNeoRiemannianArrangement (0).lock()->getMasterTrack().get());
    world.sections->fillNeoRiemannianSlot (0, source);
    EXPECT_EQ (slot (0), "60 64 67 | - | " + Testing::chordsNotesText (transforms));
    EXPECT_EQ (counter.count, 2) << "the source and the last transform are announced";

    // With minimised movement every transform is voice-led from the source: P keeps C and G, L keeps E and G.
    world.minimizeNeoRiemannianMovement = true;
    world.sections->fillNeoRiemannianSlot (0, source);
    const auto voiced = slot (0);
    // Thirty characters cover the source, the gap, the whole P chord and the start of L, 59 64 67,
    // cut after the 6.
    EXPECT_EQ (voiced.substr (0, 30), "60 64 67 | - | 60 63 67 | 59 6");

    world.sections->fillNeoRiemannianSlot (4, source);
    world.sections->fillNeoRiemannianSlot (-1, source);
    world.sections->fillNeoRiemannianSlot (1, nullptr);
    EXPECT_EQ (slot (1), "");
}

TEST_F (NeoRiemannianSectionsTest, ChoicesFillTheNextSlot)
{
    world.sections->fillNeoRiemannianSlot (0, chord ({60, 64, 67}));
    world.sections->fillNeoRiemannianSlot (2, chord ({62, 65, 69}));
    world.sections->fillNeoRiemannianSlot (3, chord ({64, 67, 71}));
    const auto two = slot (2);
    const auto three = slot (3);

    world.sections->selectNeoRiemannianChord (chord ({67, 71, 74}), 3);
    EXPECT_EQ (slot (3), three) << "the last slot has no next one";

    // Slot 1 was left empty above, so its source can only come from this choice.
    world.sections->selectNeoRiemannianChord (chord ({67, 71, 74}), 0);
    EXPECT_EQ (slot (1).substr (0, 8), "67 71 74");
    EXPECT_EQ (slot (2), two);
    EXPECT_EQ (slot (3), three);
}

TEST_F (NeoRiemannianSectionsTest, SuggestionsAreRebuiltUpToTheFirstEmptySlot)
{
    world.sections->fillNeoRiemannianSlot (0, chord ({60, 64, 67}));
    world.sections->fillNeoRiemannianSlot (1, chord ({67, 71, 74}));
    world.sections->fillNeoRiemannianSlot (3, chord ({62, 65, 69}));
    const auto before = slot (0) + " / " + slot (1);
    const auto three = slot (3);

    world.minimizeNeoRiemannianMovement = true;
    // The slots were filled before the flag was set, so a difference in slots 0 and 1 comes from
    // this rebuild, which keeps their sources.
    world.sections->updateNeoRiemannianSuggestions();
    EXPECT_NE (slot (0) + " / " + slot (1), before) << "slots 0 and 1 are voice-led now";
    EXPECT_EQ (slot (0).substr (0, 8), "60 64 67");
    EXPECT_EQ (slot (1).substr (0, 8), "67 71 74");
    EXPECT_EQ (slot (3), three) << "slot 2 is empty, so slot 3 is not rebuilt";

    world.sections->clearNeoRiemannian();
    for (int index = 0; index < CreateArrangementManager::numNeoRiemannian; ++index)
        EXPECT_EQ (slot (index), "") << index;
}

} // namespace
} // namespace Quorel::State
