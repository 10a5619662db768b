/*
 * Times a full rebuild of the Create sections: every section is cleared and then refilled chord by
 * chord with undo recording suspended. The section references and both chord lists are prepared
 * before the timed loop, so only clearing and adding clips is measured. Successive rounds
 * alternate between two scales.
 */
#include "tests/state/StateFixture.h"

#include "theory/core/ChordsData.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
using Quorel::State::CreateArrangementManager;

// Progressions start at 1 because progression 0 is the main arrangement, which a rebuild must not
// clear.
std::vector<CreateArrangementManager::Section> everySection (const CreateArrangementManager& manager)
{
    std::vector<CreateArrangementManager::Section> all;
    for (int i = 0; i < CreateArrangementManager::numCircleOfFifths; ++i)
        all.push_back (manager.getCircleOfFifthsArrangement (i));
    for (int i = 1; i < CreateArrangementManager::numProgressions; ++i)
        all.push_back (manager.getProgressionArrangement (i));
    for (int i = 0; i < CreateArrangementManager::numSecondaryScales; ++i)
        all.push_back (manager.getSecondaryScaleArrangement (i));
    for (int i = 0; i < CreateArrangementManager::numModalInterchange; ++i)
        all.push_back (manager.getModalInterchangeArrangement (i));
    for (int i = 0; i < CreateArrangementManager::numMediants; ++i)
        all.push_back (manager.getMediantsArrangement (i));
    for (int i = 0; i < CreateArrangementManager::numNeoRiemannian; ++i)
        all.push_back (manager.getNeoRiemannianArrangement (i));
    all.push_back (manager.getExploreArrangement());
    for (int i = 0; i < CreateArrangementManager::numColourRows; ++i)
        all.push_back (manager.getColorsArrangement (i));
    for (int i = 0; i < CreateArrangementManager::numSketches; ++i)
        all.push_back (manager.getSketchArrangement (i));
    return all;
}

// All 38 sections cleared and refilled with the triads of a new scale, the chords per section given by the
// argument: 7 is a row of diatonic chords, 16 the Explore row (the longest). The sections are filled once
// before the timing, so every iteration is a rebuild after a rebuild, clearing what the last one made.
void BM_CreateSections_rebuild (benchmark::State& state)
{
    // Touches the chord library first, so that creating it is not part of the timing.
    Quorel::Core::MusicTheory::ChordsData::getInstance();
    Quorel::State::Testing::StateWorld world;
    world.attachSections();
    const auto sections = everySection (*world.sections);
    const int chordsPerSection = (int) state.range (0);

    const auto& scales = Quorel::State::Testing::StateWorld::scales();
    const std::vector<std::vector<Quorel::Core::MusicTheory::ChordPtr>> triads {
        scales.getScaleByName ("C Major scale")->getTriads (2), scales.getScaleByName ("A Minor scale")->getTriads (2)};

    const auto rebuild = [&] (const std::vector<Quorel::Core::MusicTheory::ChordPtr>& chords)
    {
        // Holds for the whole rebuild and ends with the scope, so no undo steps pile up from one
        // iteration to the next.
        const Quorel::Core::Sequencer::UndoManager::ScopedSuspend suspend (world.undoManager);
        for (const auto& section : sections)
        {
            world.sections->clearMasterTrackClips (section);
            // The index wraps round when more chords are asked for than the scale has: with 16
            // positions and 7 triads, positions 7 and 14 start again at the first triad and
            // position 15 takes the second. Only the last position passes true to the edit
            // context.
            for (int position = 0; position < chordsPerSection; ++position)
                world.sections->addChordClip (
                    section, chords[(size_t) position % chords.size()], nullptr, position,
                    CreateArrangementManager::sectionEditContext (position + 1 == chordsPerSection));
        }
    };

    // Fills with the second list because the first timed round uses the first one, so that round
    // changes scale too.
    rebuild (triads[1]);
    size_t round = 0;
    for (auto _ : state)
        rebuild (triads[round++ % triads.size()]);

    // With 38 sections the clip counter reads 266 for 7 chords and 608 for 16.
    state.counters["sections"] = (double) sections.size();
    state.counters["clips"] = (double) (sections.size() * (size_t) chordsPerSection);
}
BENCHMARK (BM_CreateSections_rebuild)->Arg (7)->Arg (16)->Unit (benchmark::kMillisecond);

} // namespace
