#include "processor/PluginAudioProcessor.h"

#include "tests/processor/SavedStateComparison.h"

#include "processor/parameters/ComboBoxAttachment.h"
#include "processor/parameters/SliderAttachment.h"
#include "sequencer/document/JsonArchive.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/notes/TransformParameter.h"
#include "sequencer/properties/MultiDynamicAttachment.h"
#include "theory/scales/ScalesData.h"
#include "transforms/core/MasterTransform.h"
#include "transforms/modifiers/Octaves.h"
#include "transforms/modifiers/Timing.h"
#include "transforms/voicing/VoicingTransform.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <typeindex>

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

/** The "arrange" arrangement with a C major chord on its master track and a "Keys" track, whose
    clips follow the chord through the transforms the track gives them. */
struct KeysFixture
{
    static constexpr ActionContext quiet {.undoable = false, .newTransaction = false};

    KeysFixture()
    {
        const auto chord = arrangement->getClip (arrangement->createNoteSequenceClip ("C", true, quiet));
        chord->getNoteSequence()->setChord (std::vector<std::uint8_t> {60, 64, 67}, quiet);
        arrangement->getMasterTrack()->attachClip (chord->getUid(), 0, 3840, quiet);
    }

    std::shared_ptr<Clip> followerClip (double start)
    {
        const auto clip = arrangement->getClip (arrangement->createNoteSequenceClip ("", false, quiet));
        keys->attachClip (clip->getUid(), start, 3840, quiet);
        return clip;
    }

    std::shared_ptr<Transform> transformOf (const Clip& clip, std::type_index kind) const
    {
        for (const auto uid : clip.getNoteSequence()->getAttachedTransformUids())
            if (auto transform = project.getTransform (uid).lock();
                transform != nullptr && transform->getTypeInfo() == kind)
                return transform;

        return nullptr;
    }

    PluginAudioProcessor processor {Edition::midi()};
    Project& project = *processor.getProject();
    UndoManager& undo = processor.getUndoManager();
    std::shared_ptr<Arrangement> arrangement = project.findArrangementByIdentifier ("arrange");
    std::shared_ptr<Track> keys = arrangement->getTrack (arrangement->createTrack ({false, "Keys"}, quiet));
};

/** The keys and values a transform's observers were told, in order. */
struct PropertyLog : Transform::Observer
{
    void onTransformPropertyChanged (Transform&, const std::string& key, const std::any& value,
                                     const std::optional<std::any>&) override
    {
        told.push_back ({key, value});
    }

    std::vector<std::pair<std::string, std::any>> told;
};

/** What a control bound to an attachment shows: its last reported value or identifier index. */
struct ShownValue : Core::Parameters::IAttachment::Observer
{
    void onAttachmentParameterChanged (Core::Parameters::IAttachment&, float value, bool) override
    {
        shown = "value " + std::to_string (value);
    }

    void onAttachmentParameterBigValueChanged (Core::Parameters::IAttachment&,
                                               const Core::Parameters::BigValue& value) override
    {
        shown = "choice " + std::to_string (TransformParameter::bigValueToIndex (value));
    }

    std::string shown;
};

// A clip transform's setting that was never set before goes back to "never set" on undo: the clip
// plays as before, and the parameter, its control and the transform's observers show the default.
TEST (PluginAudioProcessorTransforms, UndoingTheFirstSettingOfAClipTransformPlaysAndShowsTheFormerState)
{
    using Transforms::Modifiers::Octaves;

    struct Case
    {
        const char* name;
        std::type_index kind;
        std::function<void (Transform&)> prepare;
        size_t parameter;
        Core::Parameters::AttachmentValue edit;
    };

    const Case cases[] = {
        {"bypassing an octave shift", typeid (Octaves),
         [] (Transform& t) { t.getProperties().set<int> (Octaves::octaveKey, 1, KeysFixture::quiet); }, 0, 1.0f},
        {"the voicing's first mode", typeid (Voicing::Transform),
         [] (Transform& t)
         {
             // A voicing needs the project's scale.
             t.getProject().setScaleId (
                 Core::MusicTheory::ScalesData::loadBuiltIn().findScales ("C", {}, {}).front()->getScaleId());
         },
         1, TransformParameter::indexToBigValue (4)},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        KeysFixture fixture;
        const auto clip = fixture.followerClip (0);
        const auto transform = fixture.transformOf (*clip, c.kind);
        ASSERT_NE (transform, nullptr);
        c.prepare (*transform);
        const auto& parameter = transform->getParameters().at (c.parameter);
        const auto key = parameter->getParamData().id.toStdString();
        ASSERT_FALSE (transform->getProperties().contains (key));

        const auto& sequence = *clip->getNoteSequence();
        const auto before = keysOf (sequence.getTransformedNotes());
        const auto document = fixture.project.serialize();
        fixture.undo.clearUndoHistory();

        ShownValue control;
        ScopedObserver<ShownValue, Core::Parameters::IAttachment> binding (control, *parameter);
        parameter->sendInitialUpdate();
        const auto shownBefore = control.shown;

        PropertyLog log;
        ScopedObserver<PropertyLog, Transform> registration (&log, transform.get());
        parameter->setValue (c.edit, true, true);
        const auto edited = keysOf (sequence.getTransformedNotes());
        ASSERT_NE (edited, before);
        ASSERT_NE (control.shown, shownBefore);
        EXPECT_EQ (fixture.undo.getUndoDescriptions().size(), 1);

        log.told.clear();
        fixture.undo.undo();
        EXPECT_EQ (keysOf (sequence.getTransformedNotes()), before);
        EXPECT_EQ (control.shown, shownBefore);
        EXPECT_EQ (parameter->getParamData().currentValue.load(), parameter->getParamData().defaultValue);
        EXPECT_EQ (parameter->getParamData().currentBigValue, parameter->getParamData().defaultBigValue);
        ASSERT_EQ (log.told.size(), 1u);
        EXPECT_EQ (log.told[0].first, key);
        EXPECT_TRUE (log.told[0].second.has_value());
        EXPECT_EQ (fixture.project.serialize(), document);

        fixture.undo.redo();
        EXPECT_EQ (keysOf (sequence.getTransformedNotes()), edited);
        EXPECT_NE (control.shown, shownBefore);
    }
}

// Binding controls to a clip's transforms, one by one or grouped over two clips as the Arrange
// sidebar groups them, shows the values without writing them: the project document stays as it
// was. A user's edit through a control still writes, as one undo step.
TEST (PluginAudioProcessorTransforms, ShowingTheControlsOfClipTransformsLeavesTheDocumentAsItWas)
{
    using Transforms::Modifiers::Octaves;
    KeysFixture fixture;
    const std::shared_ptr<Clip> clips[] = {fixture.followerClip (0), fixture.followerClip (3840)};
    fixture.undo.clearUndoHistory();
    const auto document = fixture.project.serialize();

    // One control per parameter of every transform of the first clip, then one per parameter of
    // the kinds both clips have, over a group of the two.
    std::vector<std::unique_ptr<juce::Component>> controls;
    std::vector<std::shared_ptr<Core::Parameters::MultiDynamicAttachment>> groups;
    std::vector<std::shared_ptr<void>> bindings;
    juce::Slider* octavesSlider = nullptr;

    const auto bind = [&] (const std::shared_ptr<Core::Parameters::IAttachment>& attachment)
    {
        if (attachment->getParamData().type == Core::Parameters::ParamData::Type::UuidChoice)
        {
            auto& combo = static_cast<juce::ComboBox&> (*controls.emplace_back (std::make_unique<juce::ComboBox>()));
            bindings.push_back (std::make_shared<ComboBoxAttachment> (attachment, combo));
            return static_cast<juce::Slider*> (nullptr);
        }

        auto& slider = static_cast<juce::Slider&> (*controls.emplace_back (std::make_unique<juce::Slider>()));
        bindings.push_back (std::make_shared<SliderAttachment> (attachment, slider));
        return &slider;
    };

    for (const auto uid : clips[0]->getNoteSequence()->getAttachedTransformUids())
    {
        const auto transform = fixture.project.getTransform (uid).lock();
        ASSERT_NE (transform, nullptr);
        const auto other = fixture.transformOf (*clips[1], transform->getTypeInfo());

        for (size_t i = 0; i < transform->getParameters().size(); ++i)
        {
            bind (transform->getParameters()[i]);

            if (other == nullptr)
                continue;

            auto group = std::make_shared<Core::Parameters::MultiDynamicAttachment> (&fixture.undo);
            group->addAttachment (transform->getParameters()[i]);
            group->addAttachment (other->getParameters()[i]);
            groups.push_back (group);
            auto* slider = bind (group);

            if (transform->getTypeInfo() == typeid (Octaves) && group->getParamData().id == Octaves::octaveKey)
                octavesSlider = slider;
        }
    }

    EXPECT_EQ (fixture.project.serialize(), document);
    EXPECT_FALSE (fixture.undo.canUndo());

    ASSERT_NE (octavesSlider, nullptr);
    octavesSlider->setValue (1.0, juce::sendNotificationSync);
    for (const auto& clip : clips)
        EXPECT_EQ (fixture.transformOf (*clip, typeid (Octaves))->getProperties().get<int> (Octaves::octaveKey, 0), 1);
    EXPECT_EQ (fixture.undo.getUndoDescriptions().size(), 1);

    fixture.undo.undo();
    EXPECT_EQ (fixture.project.serialize(), document);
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

/** What the undo tests compare: the whole project's document and the notes each clip plays. */
struct ShownState
{
    SerializedData document;
    std::string played;
};

ShownState shownState (const KeysFixture& fixture, const std::vector<std::shared_ptr<Clip>>& clips)
{
    juce::String played;

    for (const auto& clip : clips)
    {
        played << "clip " << (int) clip->getUid() << " plays";
        for (const auto& note : clip->getNoteSequence()->getSortedTransformedNotes())
            played << " " << (int) note.key << "/" << (int) note.velocity << "@" << (int) note.start;
        played << "\n";
    }

    return {fixture.project.serialize(), played.toStdString()};
}

/** The first line where two states differ (the document one key a line), or empty when equal. */
std::string firstDifference (const ShownState& expected, const ShownState& actual)
{
    if (expected.document == actual.document && expected.played == actual.played)
        return {};

    const auto lines = [] (const ShownState& state)
    {
        return juce::StringArray::fromLines (
            juce::String (JsonArchive::write (state.document).value_or ("?")).replace (",", ",\n") + "\n"
            + state.played);
    };
    const auto a = lines (expected), b = lines (actual);
    for (int i = 0; i < juce::jmax (a.size(), b.size()); ++i)
        if (a[i] != b[i])
            return ("line " + juce::String (i) + ": expected " + a[i] + " but was " + b[i]).toStdString();

    return "states differ";
}

/** Undo gives back the state before the last step and redo the state after it, twice over. */
void expectUndoAndRedo (KeysFixture& fixture, const std::vector<std::shared_ptr<Clip>>& clips, const ShownState& before,
                        const ShownState& after)
{
    for (int round = 1; round <= 2; ++round)
    {
        SCOPED_TRACE (round);
        ASSERT_TRUE (fixture.undo.undo());
        EXPECT_EQ (firstDifference (before, shownState (fixture, clips)), "") << "after undo";
        ASSERT_TRUE (fixture.undo.redo());
        EXPECT_EQ (firstDifference (after, shownState (fixture, clips)), "") << "after redo";
    }
}

// Taking a clip off its track deletes its master transform; undo gives back that very transform,
// with its uid and binding, so what names it still finds it. A clip that was not on the track is
// not put there by the undo.
TEST (PluginAudioProcessorTransforms, UndoingTakingAClipOffATrackGivesBackItsMasterTransform)
{
    KeysFixture fixture;
    const auto placed = fixture.followerClip (0.0);
    const auto loose =
        fixture.arrangement->getClip (fixture.arrangement->createNoteSequenceClip ("Loose", false, KeysFixture::quiet));
    const auto master = fixture.transformOf (*placed, typeid (MasterTransform));
    ASSERT_NE (master, nullptr);
    auto& keys = *fixture.keys;

    const std::pair<const char*, std::function<void()>> cases[] = {
        {"taken off", [&] { keys.detachClip (placed->getUid(), {}); }},
        {"shortened to nothing", [&] { keys.setClipLength (placed->getUid(), 0.0, {}); }},
        {"a clip not on the track", [&] { keys.detachClip (loose->getUid(), {}); }},
    };

    for (const auto& [name, takeOff] : cases)
    {
        SCOPED_TRACE (name);
        fixture.undo.clearUndoHistory();
        const auto before = shownState (fixture, {placed});
        takeOff();
        const auto after = shownState (fixture, {placed});
        expectUndoAndRedo (fixture, {placed}, before, after);

        fixture.undo.undo();
        EXPECT_EQ (fixture.project.getTransform (master->getUid()).lock(), master);
        EXPECT_EQ (placed->getNoteSequence()->getAttachedTransforms().front(), master);
        EXPECT_FALSE (keys.hasClip (loose->getUid()));
    }
}

// A detached track detaches the clip placed on it; undoing the placing gives the clip back as it
// was: not detached, with its own notes and its own transform's flags, no modifier left behind.
TEST (PluginAudioProcessorTransforms, UndoingAPlacingOnADetachedTrackGivesTheClipBackAsItWas)
{
    using Core::Sequencer::Transforms::Modifiers::Octaves;
    KeysFixture fixture;
    auto& arrangement = *fixture.arrangement;
    const auto userTrack =
        arrangement.getTrack (arrangement.createTrack ({false, "User Track", {}, true}, KeysFixture::quiet));
    const auto clip = arrangement.getClip (arrangement.createNoteSequenceClip ("Riff", false, KeysFixture::quiet));
    auto& sequence = *clip->getNoteSequence();
    double start = 0.0;
    for (const auto& [key, velocity] : {std::pair {60, 120}, {64, 50}, {67, 90}})
    {
        sequence.createNote ({(std::uint8_t) key, (std::uint8_t) velocity, start, 960.0}, KeysFixture::quiet);
        start += 960.0;
    }
    const auto octaves = fixture.project.createTransform<Octaves> (true, KeysFixture::quiet);
    sequence.attachTransform (octaves, KeysFixture::quiet);
    fixture.project.getTransform (octaves).lock()->getProperties().set<int> (Octaves::octaveKey, 1, KeysFixture::quiet);
    fixture.undo.clearUndoHistory();

    const auto before = shownState (fixture, {clip});
    userTrack->attachClip (clip->getUid(), 0, 3840, {});
    ASSERT_TRUE (sequence.isDetached());
    const auto after = shownState (fixture, {clip});
    expectUndoAndRedo (fixture, {clip}, before, after);

    fixture.undo.undo();
    EXPECT_FALSE (sequence.isDetached());
    EXPECT_EQ (sequence.getSortedNotes().size(), 3u);
}

// Undoing a reattach gives back the detached clip as the user left it: its own edited notes and
// the modifiers it kept, none made again; redo reattaches it.
TEST (PluginAudioProcessorTransforms, UndoingAReattachGivesBackTheDetachedClipAsItWas)
{
    using Core::Sequencer::Transforms::Modifiers::Timing;
    KeysFixture fixture;
    const auto clip = fixture.followerClip (0.0);
    auto& sequence = *clip->getNoteSequence();
    sequence.setDetached (true, KeysFixture::quiet);
    sequence.changeDelta (sequence.getSortedNotes(), 0, -20, 0.0, 0.0, KeysFixture::quiet);

    // The user has no use for the timing modifier the detach made and deletes it.
    const auto timing = fixture.transformOf (*clip, typeid (Timing));
    ASSERT_NE (timing, nullptr);
    fixture.project.deleteTransform (timing->getUid(), KeysFixture::quiet);
    fixture.undo.clearUndoHistory();

    const auto before = shownState (fixture, {clip});
    sequence.setDetached (false, {});
    ASSERT_FALSE (sequence.isDetached());
    const auto after = shownState (fixture, {clip});
    expectUndoAndRedo (fixture, {clip}, before, after);

    fixture.undo.undo();
    EXPECT_TRUE (sequence.isDetached());
    EXPECT_EQ (fixture.transformOf (*clip, typeid (Timing)), nullptr);
}

// Undoing the project's first scale leaves it without one: the chords that follow the project go
// back to the default scale.
TEST (PluginAudioProcessorTransforms, UndoingTheFirstProjectScaleGivesTheChordsTheirDefaultScaleBack)
{
    KeysFixture fixture;
    const auto& master = *fixture.arrangement->getMasterTrack();
    const auto chordClip = fixture.arrangement->getClip (master.getClipUids().front());
    const auto& chord = *chordClip->getNoteSequence()->getChord();
    ASSERT_NE (chord, nullptr);
    fixture.undo.clearUndoHistory();
    ASSERT_FALSE (fixture.project.getProperties().contains ("scaleId"));

    const auto shown = [&]
    {
        return (chord->getScale() != nullptr ? chord->getScale()->getName() : juce::String ("no scale"))
               + (chord->isInScale() ? ", in scale" : ", out of scale");
    };
    const auto before = shown();
    ASSERT_EQ (before, "C Major scale, in scale");

    fixture.project.setScaleId (
        Core::MusicTheory::ScalesData::loadBuiltIn().getScaleByName ("D Major scale")->getScaleId());
    const auto after = shown();
    ASSERT_EQ (after, "D Major scale, out of scale");

    fixture.undo.undo();
    EXPECT_FALSE (fixture.project.getProperties().contains ("scaleId"));
    EXPECT_EQ (shown(), before);
    fixture.undo.redo();
    EXPECT_EQ (shown(), after);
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
