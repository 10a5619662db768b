#include "processor/PluginAudioProcessor.h"

#include "tests/processor/SavedStateComparison.h"

#include "sequencer/document/JsonArchive.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "transforms/modifiers/Timing.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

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
    constexpr ActionContext quiet {.undoable = false, .newTransaction = false};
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

// A saved state with chord clips, a chain of modifiers, a global transform and followers restores into
// a fresh instance that saves the same state again, and restoring it once more changes nothing.
TEST (PluginAudioProcessorTransforms, ARestoredStateIsSavedAgainUnchanged)
{
    using Core::Sequencer::Transforms::Modifiers::Timing;
    constexpr ActionContext quiet {.undoable = false, .newTransaction = false};
    PluginAudioProcessor first (Edition::midi());
    auto& project = *first.getProject();

    for (const auto* identifier : {"arrange", "chord_set", "analyse"})
    {
        const auto arrangement = project.findArrangementByIdentifier (identifier);
        ASSERT_NE (arrangement, nullptr);
        const auto chord = arrangement->getClip (arrangement->createNoteSequenceClip ("", true, quiet));
        chord->getNoteSequence()->setChord (std::vector<std::uint8_t> {64, 60, 67}, quiet);
        arrangement->getMasterTrack()->attachClip (chord->getUid(), 0, 3840, quiet);
    }

    const auto arrangement = project.findArrangementByIdentifier ("arrange");
    const auto keys = arrangement->getTrack (arrangement->createTrack ({false, "Keys"}, quiet));
    keys->attachClip (arrangement->createNoteSequenceClip ("", false, quiet), 0, 3840, quiet);

    const auto riff = arrangement->getClip (arrangement->createNoteSequenceClip ("Riff", false, quiet));
    for (int n = 0; n < 4; ++n)
        riff->getNoteSequence()->createNote ({(std::uint8_t) (48 + n), 100, n * 960.0, 960.0}, quiet);
    for (int density : {-1, 0, 1})
    {
        const auto uid = project.createTransform<Timing> (true, quiet);
        project.getTransform (uid).lock()->getProperties().set<int> (Timing::densityKey, density, quiet);
        riff->getNoteSequence()->attachTransform (uid, quiet);
    }
    keys->attachClip (riff->getUid(), 3840, 3840, quiet);
    project.createGlobalTransform<Timing> (quiet);

    juce::MemoryBlock blob;
    first.getStateInformation (blob);

    PluginAudioProcessor second (Edition::midi());
    second.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

    // The rows rebuilt from the selections hold the same chords in fresh clips; the rest is as saved.
    SavedState::expectSame (first, second);
    juce::MemoryBlock again;
    second.getStateInformation (again);

    second.setStateInformation (again.getData(), static_cast<int> (again.getSize()));
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    SavedState::expectSame (first, second);

    const auto restored = second.getProject()->findArrangementByIdentifier ("arrange");
    ASSERT_NE (restored, nullptr);
    EXPECT_EQ (keysOf (restored->getClip (riff->getUid())->getNoteSequence()->getTransformedNotes()),
               keysOf (riff->getNoteSequence()->getTransformedNotes()));
}

// Undoing a detach gives the clip back as it was: its own notes, its flag and its transforms, the
// global one included, with no modifier left behind in the project; redo gives back the detached
// clip, so an edit made on it afterwards is redone on the same notes.
TEST (PluginAudioProcessorTransforms, UndoingADetachGivesTheClipBackAsItWas)
{
    using Core::Sequencer::Transforms::Modifiers::Timing;
    constexpr ActionContext quiet {.undoable = false, .newTransaction = false};
    PluginAudioProcessor processor (Edition::midi());
    auto& project = *processor.getProject();
    auto& undo = processor.getUndoManager();
    const auto arrangement = project.findArrangementByIdentifier ("arrange");
    ASSERT_NE (arrangement, nullptr);

    const auto chord = arrangement->getClip (arrangement->createNoteSequenceClip ("C", true, quiet));
    chord->getNoteSequence()->setChord (std::vector<std::uint8_t> {60, 64, 67}, quiet);
    arrangement->getMasterTrack()->attachClip (chord->getUid(), 0, 3840, quiet);

    // A clip of the keys track with notes of its own, which it plays instead of the chord.
    const auto keys = arrangement->getTrack (arrangement->createTrack ({false, "Keys"}, quiet));
    const auto clip = arrangement->getClip (arrangement->createNoteSequenceClip ("Riff", false, quiet));
    auto& sequence = *clip->getNoteSequence();
    double start = 0.0;
    for (const auto& [key, velocity] : {std::pair {60, 120}, {64, 50}, {67, 90}})
    {
        sequence.createNote ({(std::uint8_t) key, (std::uint8_t) velocity, start, 960.0}, quiet);
        start += 960.0;
    }
    keys->attachClip (clip->getUid(), 0, 3840, quiet);
    sequence.attachTransform (project.createGlobalTransform<Timing> (quiet), quiet);
    undo.clearUndoHistory();

    // What the user meets: the clip's document, its own and played notes, the project's transforms.
    struct Look
    {
        std::string document, own, played, transforms;
        bool operator== (const Look&) const = default;
    };
    const auto look = [&]
    {
        Look result {Core::Sequencer::JsonArchive::write (clip->serialize()).value_or ("?"), {}, {}, {}};
        for (const auto& note : sequence.getSortedNotes())
            result.own += std::to_string (note->key) + "/" + std::to_string (note->velocity) + "@"
                          + std::to_string ((int) note->start) + " ";
        for (const auto& note : sequence.getSortedTransformedNotes())
            result.played += std::to_string (note.key) + "/" + std::to_string (note.velocity) + " ";
        for (const auto& [uid, transform] : project.getTransforms())
            result.transforms += std::to_string (uid) + (transform->isEffective() ? "+ " : "- ");
        return result;
    };
    const auto print = [] (const Look& shown)
    { return shown.document + "\nown " + shown.own + "\nplayed " + shown.played + "\ntransforms " + shown.transforms; };

    const auto attached = look();
    ASSERT_EQ (attached.played, "60/120 64/50 67/90 ");

    sequence.setDetached (true, {});
    ASSERT_TRUE (sequence.isDetached());
    const auto detached = look();
    EXPECT_EQ (detached.played, attached.played) << "detaching keeps what the clip plays";
    sequence.changeDelta (sequence.getSortedNotes(), 0, 5, 0.0, 0.0, {});
    const auto edited = look();
    ASSERT_EQ (edited.played, "60/125 64/55 67/95 ");

    const std::vector<std::pair<const char*, const Look*>> steps {{"undo the edit", &detached},
                                                                  {"undo the detach", &attached},
                                                                  {"redo the detach", &detached},
                                                                  {"redo the edit", &edited}};

    for (size_t i = 0; i < steps.size(); ++i)
    {
        SCOPED_TRACE (steps[i].first);
        if (i < 2)
            undo.undo();
        else
            undo.redo();

        const auto shown = look();
        EXPECT_EQ (shown, *steps[i].second) << print (shown) << "\nexpected\n" << print (*steps[i].second);
    }
}

// After a restore every fixed arrangement is there once: the saved ones are found again under their
// uids, the missing ones and the two previews are built anew, and the processor's handles follow.
TEST (PluginAudioProcessorTransforms, FixedArrangementsAreFoundAgainOrRebuiltAfterARestore)
{
    PluginAudioProcessor first (Edition::midi());
    auto& project = *first.getProject();
    const auto arrangeUid = project.findArrangementByIdentifier ("arrange")->getUid();
    project.removeArrangement (ActionContext::allClear(), project.findArrangementByIdentifier ("chord_set"));

    juce::MemoryBlock blob;
    first.getStateInformation (blob);
    const std::set<std::string> fixed {"analyse", "arrange", "c05preview", "chord_set", "preview", "scale_chord_set"};
    std::set<std::string> savedFixed;
    for (const auto& arrangement : project.serialize().get<std::vector<SerializedData>> ("arrangements"))
        if (const auto identifier = arrangement.get<SerializedData> ("properties").get<std::string> ("identifier");
            fixed.count (identifier) > 0)
            savedFixed.insert (identifier);
    EXPECT_EQ (savedFixed, (std::set<std::string> {"analyse", "arrange", "scale_chord_set"}))
        << "the previews are never saved";

    PluginAudioProcessor second (Edition::midi());
    for (auto* target : {&second, &first})
    {
        target->setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);

        const auto& restored = *target->getProject();
        std::map<std::string, int> counts;
        for (const auto& [uid, arrangement] : restored.getArrangements())
            ++counts[arrangement->getIdentifier()];

        // The Create-page sections stand beside the fixed arrangements, each once too.
        for (const auto& [identifier, count] : counts)
            EXPECT_EQ (count, 1) << identifier;
        for (const auto& identifier : fixed)
            EXPECT_EQ (counts.count (identifier), 1u) << identifier;
        EXPECT_EQ (restored.findArrangementByIdentifier ("arrange")->getUid(), arrangeUid);
        EXPECT_EQ (target->getMainArrangement(), restored.findArrangementByIdentifier ("arrange").get());
        EXPECT_EQ (target->getChordSetArrangement(), restored.findArrangementByIdentifier ("chord_set").get());
        EXPECT_EQ (target->getAnalyseArrangement().lock(), restored.findArrangementByIdentifier ("analyse"));
        ASSERT_NE (target->getChordSetArrangement()->getMasterTrack(), nullptr);
        EXPECT_EQ (target->getChordSetArrangement()->getMasterTrack()->getName(), "Chord Set");
        EXPECT_FALSE (target->getPreviewArrangement()->shouldSerialize());
    }
}

} // namespace
} // namespace Quorel::Plugin
