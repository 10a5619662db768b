#include "processor/PluginAudioProcessor.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"

#include <gtest/gtest.h>

namespace Quorel::Plugin
{
namespace
{
using namespace Core::Sequencer;

std::vector<int> keysOf (const std::vector<TransformedNote>& notes)
{
    std::vector<int> keys;

    for (const auto& note : notes)
        keys.push_back (note.key);

    return keys;
}

// A clip on an accompaniment track of "arrange" follows the chord on its main track, also after the
// state is restored into a fresh instance.
TEST (PluginAudioProcessorTransforms, FollowerClipsFollowTheMainTrackAcrossARestore)
{
    constexpr ActionContext quiet {false, true, true, false};
    PluginAudioProcessor first (Edition::midi());
    auto& project = *first.getProject();
    const auto arrangement = project.findArrangementByIdentifier ("arrange");
    ASSERT_NE (arrangement, nullptr);
    const auto master = arrangement->getMasterTrack();
    ASSERT_NE (master, nullptr);

    const auto chord = arrangement->getClip (arrangement->createNoteSequenceClip ("C", true, quiet));
    chord->getNoteSequence()->setChord (std::vector<std::uint8_t> {60, 64, 67}, quiet);
    master->attachClip (chord->getUid(), 0, 3840, quiet);

    const auto keys = arrangement->getTrack (arrangement->createTrack ({false, "Keys"}, quiet));
    const auto follower = arrangement->getClip (arrangement->createNoteSequenceClip ("", false, quiet));
    keys->attachClip (follower->getUid(), 0, 3840, quiet);
    ASSERT_EQ (keysOf (follower->getNoteSequence()->getTransformedNotes()), (std::vector<int> {60, 64, 67}));

    juce::MemoryBlock blob;
    first.getStateInformation (blob);

    PluginAudioProcessor second (Edition::midi());
    second.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    const auto restored = second.getProject()->findArrangementByIdentifier ("arrange");
    ASSERT_NE (restored, nullptr);
    const auto restoredFollower = restored->getClip (follower->getUid());
    ASSERT_NE (restoredFollower, nullptr);
    EXPECT_EQ (keysOf (restoredFollower->getNoteSequence()->getTransformedNotes()), (std::vector<int> {60, 64, 67}));

    for (const auto* identifier : {"arrange", "chord_set", "scale_chord_set", "preview", "c05preview", "analyse"})
        EXPECT_NE (second.getProject()->findArrangementByIdentifier (identifier), nullptr) << identifier;

    restored->getClip (chord->getUid())->getNoteSequence()->setChord (std::vector<std::uint8_t> {65, 69, 72}, quiet);
    EXPECT_EQ (keysOf (restoredFollower->getNoteSequence()->getTransformedNotes()), (std::vector<int> {65, 69, 72}));
}

} // namespace
} // namespace Quorel::Plugin
