#include "sequencer/model/Arrangement.h"
#include "sequencer/model/ModelKeys.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/Chord.h"
#include "sequencer/undo/ScopedTransaction.h"
#include "sequencer/undo/UndoManager.h"
#include "theory/patterns/ExpressionSets.h"
#include "theory/scales/ScalesData.h"
#include "transforms/core/TransformFactory.h"
#include "transforms/expression/Performances.h"
#include "transforms/modifiers/Timing.h"
#include "transforms/motion/Arpeggio.h"
#include "transforms/motion/Strumming.h"
#include "transforms/voicing/VoicingTransform.h"

#include "tests/support/GrowthShapes.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace Quorel::Core::Sequencer
{
namespace
{
using Transforms::Modifiers::Timing;

/** Tracks of clips of eight notes; every clip runs its master transform and two timing modifiers. */
struct TransformedSession
{
    TransformedSession (int tracks, int clipsPerTrack)
    {
        constexpr auto quiet = ActionContext::allClear();
        project.setTransformMaker (makeTransform);
        auto arrangement = project.createArrangement ({"", "arrange", true, true}, quiet);

        for (int t = 0; t < tracks; ++t)
        {
            const auto track = arrangement->getTrack (
                arrangement->createTrack ({t == 0, "Track " + std::to_string (t), {}, false}, quiet));

            for (int c = 0; c < clipsPerTrack; ++c)
            {
                const auto clipUid = arrangement->createNoteSequenceClip ("Clip", false, quiet);
                auto& sequence = *arrangement->getClip (clipUid)->getNoteSequence();

                for (int n = 0; n < 8; ++n)
                    sequence.createNote (
                        {(std::uint8_t) (48 + (n * 5 + c) % 36), (std::uint8_t) (64 + n), n * 480.0, 480.0}, quiet);

                track->attachClip (clipUid, c * 3840.0, 3840.0, quiet);

                const auto thinning = project.createTransform<Timing> (true, quiet);
                project.getTransform (thinning).lock()->getProperties().set<int> (Timing::densityKey, -2, quiet);
                const auto rotation = project.createTransform<Timing> (true, quiet);
                project.getTransform (rotation).lock()->getProperties().set<int> (Timing::rotateIncrementKey, 1, quiet);
                sequence.attachTransform (thinning, quiet);
                sequence.attachTransform (rotation, quiet);
            }
        }

        arrangementUid = arrangement->getUid();
    }

    UndoManager undoManager {30000, 30};
    Data::ExpressionSets expressionSets;
    Project project {undoManager, expressionSets};
    unsigned int arrangementUid = 0;
};

// From the Base64 text of the saved state to a model whose chains are linked and master transforms
// bound, restored over the session the previous iteration restored (what a host's state recall
// meets), so the old model's teardown is part of the time. 16 tracks x 32 clips x 8 notes, each
// clip with two timing transforms of its own besides those every clip gets.
void BM_Project_restoreWithTransforms (benchmark::State& state)
{
    TransformedSession session (16, 32);
    const auto text = SerializedData::toBase64 (session.project.serialize().toBinary());

    UndoManager history (30000, 30);
    Project restored (history, session.expressionSets);
    restored.setTransformMaker (makeTransform);
    restored.deserialize (SerializedData::fromString (text))();

    for (auto _ : state)
    {
        restored.deserialize (SerializedData::fromString (text))();
        benchmark::DoNotOptimize (restored.getTransforms().size());
    }

    state.counters["transforms"] = (double) restored.getTransforms().size();
    state.counters["clips"] = 16 * 32;
}

// One track of 64 clips rendered through their chains into a MIDI sequence.
void BM_Track_renderTransformed (benchmark::State& state)
{
    TransformedSession session (2, 64);
    const auto track = session.project.getArrangement (session.arrangementUid)->getTracks().back();

    for (auto _ : state)
    {
        juce::MidiMessageSequence midi;
        track->addToMidiSequence (midi, 1.0f, 0.0, 64 * 3840.0);
        benchmark::DoNotOptimize (midi.getNumEvents());
    }
}

/** A library of one performance pattern over 16 voices: four octaves of a major seventh chord, a
    bar of sixteenths climbing them after a hit of all voices.
*/
Data::ExpressionSets makePerformanceLibrary (const juce::Uuid& uuid)
{
    auto set = std::make_shared<Data::ExpressionSet>();
    set->uuid = uuid;
    set->name = "Sixteen Voices";
    set->category = "Performances";
    set->ticksPerQuarter = 960;
    set->octave = -1;
    set->voicePitches = {36, 43, 48, 52, 55, 59, 60, 64, 67, 71, 72, 76, 79, 83, 84, 88};

    for (int voice = 0; voice < 16; ++voice)
        set->events.push_back ({voice, voice, set->voicePitches[(size_t) voice], 100, 0, 240.0});

    for (int step = 0; step < 16; ++step)
        set->events.push_back ({16 + step, step, set->voicePitches[(size_t) step], 70 + step, step * 240, 220.0});

    juce::ValueTree expressions ("Expressions");
    juce::ValueTree category ("Performances");
    juce::ValueTree folder ("Benchmark");
    juce::ValueTree node ("SixteenVoices");
    node.setProperty (Data::ExpressionSets::uuidProperty, uuid.toDashedString(), nullptr);
    folder.appendChild (node, nullptr);
    category.appendChild (folder, nullptr);
    expressions.appendChild (category, nullptr);
    return {expressions, juce::ValueTree ("Moods"), juce::ValueTree ("Genres"), {set}, {}};
}

// A clip of state.range(0) seventh chords, a bar each, played through a performance pattern.
void BM_Performance_apply (benchmark::State& state)
{
    const juce::Uuid uuid;
    auto library = makePerformanceLibrary (uuid);
    UndoManager undoManager {30000, 30};
    Project project {undoManager, library};
    const auto uid =
        project.createTransform<Expression::Performances::Transform> (true, ActionContext::allClear(), uuid);
    const auto transform = project.getTransform (uid).lock();

    const std::vector<std::vector<std::uint8_t>> progression = {{60, 64, 67, 71},
                                                                {57, 60, 64, 67},
                                                                {53, 57, 60, 64},
                                                                {55, 59, 62, 65}};
    std::vector<std::shared_ptr<Chord>> chords;
    std::vector<TransformedNote> clip;

    for (int i = 0; i < state.range (0); ++i)
    {
        const auto& keys = progression[(size_t) i % progression.size()];
        chords.push_back (std::make_shared<Chord> (keys));

        for (const auto key : keys)
        {
            TransformedNote note;
            note.start = i * 3840.0;
            note.length = 3840.0;
            note.key = key;
            note.velocity = 96;
            note.chord = chords.back();
            clip.push_back (note);
        }
    }

    size_t rendered = 0;

    for (auto _ : state)
    {
        auto notes = clip;
        transform->apply (notes);
        rendered = notes.size();
        benchmark::DoNotOptimize (notes.data());
    }

    state.counters["notes"] = (double) rendered;
}

BENCHMARK (BM_Performance_apply)->Arg (64)->Arg (1024)->Unit (benchmark::kMillisecond);

/** A project in C major and a clip of chords, one bar each: triads on every root, major and minor
    in turn, as a chord track feeds them to its transforms.
*/
struct ChordClip
{
    explicit ChordClip (int chordCount)
    {
        project.setScaleId (MusicTheory::ScalesData::loadBuiltIn().getScaleByName ("C Major scale")->getScaleId());

        for (int i = 0; i < chordCount; ++i)
        {
            const auto root = 48 + (i / 2) % 12;
            const auto third = root + (i % 2 == 0 ? 4 : 3);
            const std::vector<std::uint8_t> keys {(std::uint8_t) root, (std::uint8_t) third, (std::uint8_t) (root + 7)};
            chords.push_back (std::make_shared<Chord> (keys));

            for (const auto key : keys)
            {
                TransformedNote note;
                note.start = i * 3840.0;
                note.length = 3840.0;
                note.key = key;
                note.velocity = 100;
                note.sourceUid = (std::uint32_t) notes.size() + 1;
                note.chord = chords.back();
                notes.push_back (note);
            }
        }
    }

    template <typename T>
    std::shared_ptr<T> make()
    {
        return project.getTransformAs<T> (project.createTransform<T> (true, ActionContext::allClear())).lock();
    }

    UndoManager undoManager {30000, 30};
    Data::ExpressionSets expressionSets;
    Project project {undoManager, expressionSets};
    std::vector<std::shared_ptr<Chord>> chords;
    std::vector<TransformedNote> notes;
};

template <typename T>
void applyToChordClip (benchmark::State& state, const std::shared_ptr<T>& transform, const ChordClip& clip)
{
    for (auto _ : state)
    {
        auto notes = clip.notes;
        transform->apply (notes);
        benchmark::DoNotOptimize (notes.data());
    }

    state.counters["chords"] = (double) clip.chords.size();
}

// Each chord as a 1/8 up arpeggio over two octaves.
void BM_Arpeggio_apply (benchmark::State& state)
{
    ChordClip clip ((int) state.range (0));
    const auto arpeggio = clip.make<Arpeggio::Transform>();
    arpeggio->getProperties().set<int> (Arpeggio::Transform::octaveRangeKey, 2, ActionContext::allClear());
    applyToChordClip (state, arpeggio, clip);
}

void BM_Strum_apply (benchmark::State& state)
{
    ChordClip clip ((int) state.range (0));
    applyToChordClip (state, clip.make<Strumming::Transform>(), clip);
}

// The 24 major and minor triads voiced in every mode, one pass per mode.
void BM_Voicing_apply (benchmark::State& state)
{
    ChordClip clip (24);
    const auto voicing = clip.make<Voicing::Transform>();
    clip.project.setExtractedVoicing (Voicing::Data (clip.chords.front()->getChord (true)));
    voicing->captureExtractedVoicing();

    for (auto _ : state)
    {
        for (int mode = 0; mode < 16; ++mode)
        {
            voicing->getProperties().set<int> (Voicing::Transform::modeKey, mode, ActionContext::allClear());
            auto notes = clip.notes;
            voicing->apply (notes);
            benchmark::DoNotOptimize (notes.data());
        }
    }
}

/** How often the transforms of every clip of the arrangement have run. */
std::uint64_t reapplicationsOf (const Arrangement& arrangement)
{
    std::uint64_t total = 0;

    for (const auto& [uid, clip] : arrangement.getClips())
        total += clip->getNoteSequence()->getReapplicationCount();

    return total;
}

// The undo and redo, without any view, of an edit that moved every clip of a song one beat later:
// a chord track of one-bar chords over tracks of empty clips bound to it, grown by tracks (4 to 256
// tracks of 64 clips) and by song length (16 tracks of 16 to 1,024 clips): 256 to 16,384 clips.
// The time per clip should stay flat both ways.
void BM_Arrangement_undoMoveAll (benchmark::State& state)
{
    TransformedSession session (0, 0);
    constexpr auto quiet = ActionContext::allClear();
    auto& arrangement = *session.project.getArrangement (session.arrangementUid);
    const auto clipsPerTrack = (int) state.range (1);

    for (int t = 0; t < (int) state.range (0); ++t)
    {
        const auto track =
            arrangement.getTrack (arrangement.createTrack ({t == 0, "Track " + std::to_string (t)}, quiet));

        for (int c = 0; c < clipsPerTrack; ++c)
        {
            const auto clipUid = arrangement.createNoteSequenceClip ("Clip", t == 0, quiet);

            if (t == 0)
                arrangement.getClip (clipUid)->getNoteSequence()->setChord (
                    std::vector<std::uint8_t> {(std::uint8_t) (60 + c % 12), (std::uint8_t) (64 + c % 12),
                                               (std::uint8_t) (67 + c % 12)},
                    quiet);

            track->attachClip (clipUid, c * 3840.0, 3840.0, quiet);
        }
    }

    {
        const ScopedTransaction transaction (session.undoManager, "Move All");

        for (const auto& track : arrangement.getTracks())
            for (const auto uid : track->getClipUids())
                track->setClipStart (uid, track->getClipStart (uid) + 960.0, ActionContext {});
    }

    bool undone = false;
    const auto reapplicationsBefore = reapplicationsOf (arrangement);

    for (auto _ : state)
    {
        undone = !undone;

        if (undone)
            session.undoManager.undo();
        else
            session.undoManager.redo();
    }

    const auto clips = (double) arrangement.getClips().size();
    state.counters["clips"] = clips;
    state.counters["perClip"] =
        benchmark::Counter (clips, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["reapplications"] = benchmark::Counter (
        (double) (reapplicationsOf (arrangement) - reapplicationsBefore), benchmark::Counter::kAvgIterations);
}

// Adding a transform (second argument 0) or changing the project scale (1) while the undo history
// holds N deleted chord clips (what replacing the detected chords at each dropped MIDI file leaves
// behind). Adding a transform should not grow with N; a scale change still reaches every deleted
// chord, so that an undo brings it back on the current scale. "observers" is how many the
// project's own notices walk.
void BM_Project_addTransformWithDeletedClips (benchmark::State& state)
{
    TransformedSession session (0, 0);
    constexpr auto quiet = ActionContext::allClear();
    auto& arrangement = *session.project.getArrangement (session.arrangementUid);
    const auto track = arrangement.getTrack (arrangement.createTrack ({true, "Chords"}, quiet));

    {
        const ScopedTransaction transaction (session.undoManager, "Replace Chords");

        for (int c = 0; c < (int) state.range (0); ++c)
        {
            const auto clipUid = arrangement.createNoteSequenceClip ("Chord", true, quiet);
            track->attachClip (clipUid, c * 3840.0, 3840.0, quiet);
            arrangement.deleteClip (clipUid, ActionContext {});
        }
    }

    const auto& scales = MusicTheory::ScalesData::loadBuiltIn();
    const MusicTheory::ScaleId keys[] {scales.getScaleByName ("C Major scale")->getScaleId(),
                                       scales.getScaleByName ("D Minor scale")->getScaleId()};
    size_t turn = 0;

    for (auto _ : state)
    {
        if (state.range (1) == 0)
            session.project.createTransform<Timing> (true, ActionContext::notifyOnly());
        else
            session.project.getProperties().set (ModelKeys::scaleId, Project::scaleIdToText (keys[turn++ % 2]),
                                                 ActionContext::notifyOnly());
    }

    state.counters["observers"] = (double) session.project.getNumObservers();
}

BENCHMARK (BM_Arpeggio_apply)->Arg (64)->Arg (1024)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Strum_apply)->Arg (64)->Arg (1024)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Voicing_apply)->Unit (benchmark::kMicrosecond);
BENCHMARK (BM_Project_restoreWithTransforms)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Track_renderTransformed)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Arrangement_undoMoveAll)->Apply (Quorel::Testing::growByTracksAndLength)->Unit (benchmark::kMillisecond);
BENCHMARK (BM_Project_addTransformWithDeletedClips)
    ->Args ({0, 0})
    ->Args ({1024, 0})
    ->Args ({16384, 0})
    ->Args ({0, 1})
    ->Args ({1024, 1})
    ->Args ({16384, 1})
    ->Unit (benchmark::kMicrosecond);

} // namespace
} // namespace Quorel::Core::Sequencer
