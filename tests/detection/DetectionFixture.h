/*
 * Builds a project with two arrangements, each with a master track, and turns the content of such
 * a track into plain values that a test can compare. The arrangements are made by
 * makeFixedArrangement while the fixture's members are initialised, so a test body starts with
 * both in place. Results are read back through clipsOn, which flattens a track into PlacedClip
 * values. Their equality and PrintTo let a failed comparison show the clips in readable form.
 */
#pragma once

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/undo/UndoManager.h"
#include "theory/patterns/ExpressionSets.h"

#include <gtest/gtest.h>

#include <juce_events/juce_events.h>

#include <memory>
#include <string>
#include <vector>

namespace Quorel::Testing
{

/** One clip of a master track as the detection tests compare it. */
struct PlacedClip
{
    std::string name;
    double start = 0.0;
    double length = 0.0;
    std::vector<int> keys;

    // Compares start and length exactly, with no tolerance, and keys in order: {60, 64} and {64,
    // 60} differ.
    bool operator== (const PlacedClip&) const = default;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// PlacedClip. A clip prints as {"C", 0, 960, [60 64 67]}.
inline void PrintTo (const PlacedClip& clip, std::ostream* os)
{
    *os << "{\"" << clip.name << "\", " << clip.start << ", " << clip.length << ", [";

    for (size_t i = 0; i < clip.keys.size(); ++i)
        *os << (i > 0 ? " " : "") << clip.keys[i];

    *os << "]}";
}

/** A project with the main arrangement and the analysis arrangement, each with its master track, as
    the processor creates them.
*/
class DetectionFixture : public ::testing::Test
{
protected:
    using ActionContext = Core::Sequencer::ActionContext;
    using Arrangement = Core::Sequencer::Arrangement;
    using Clip = Core::Sequencer::Clip;
    using Track = Core::Sequencer::Track;

    static constexpr ActionContext quiet = ActionContext::allClear();

    static std::shared_ptr<Arrangement>
    makeFixedArrangement (Core::Sequencer::Project& owner, const std::string& identifier, const std::string& trackName)
    {
        auto made = owner.createArrangement ({"", identifier, true, true}, quiet);
        made->createTrack ({true, trackName, {}, false}, quiet);
        return made;
    }

    std::shared_ptr<Track> analysisTrack() const { return analysis->getMasterTrack(); }

    static std::vector<int> keysOf (const Core::Sequencer::NoteSequence& sequence)
    {
        std::vector<int> keys;

        for (const auto& note : sequence.getSortedNotes())
            keys.push_back (note->key);

        return keys;
    }

    /** The clips of the arrangement's master track, by start. */
    static std::vector<PlacedClip> clipsOn (const Arrangement& target)
    {
        std::vector<PlacedClip> placed;
        const auto track = target.getMasterTrack();

        // Nothing is sorted here: the order of the result is the order of getClipUids.
        for (const auto uid : track->getClipUids())
        {
            const auto clip = target.getClip (uid);
            PlacedClip entry {clip->getName(), track->getClipStart (uid), track->getClipLength (uid), {}};

            // A clip without a note sequence keeps an empty key list, so it compares equal to one
            // whose sequence holds no notes.
            if (const auto* sequence = clip->getNoteSequence())
                entry.keys = keysOf (*sequence);

            placed.push_back (entry);
        }

        return placed;
    }

    /** A chord clip on no track, holding these keys. */
    std::shared_ptr<Clip> makeChordClip (Arrangement& target, const std::vector<std::uint8_t>& keys,
                                         bool isChord = true)
    {
        const auto uid = target.createClip ({Clip::noteSequenceContent, "clip"}, {false, isChord}, quiet);
        auto clip = target.getClip (uid);

        // A chord is set as a whole from its keys, while the other branch adds one note per key,
        // alike in all but the key.
        if (isChord)
            clip->getNoteSequence()->setChord (keys, {.undoable = false, .newTransaction = false});
        else
            for (auto key : keys)
                clip->getNoteSequence()->createNote ({key, 100, 0.0, 960.0},
                                                     {.undoable = false, .newTransaction = false});

        return clip;
    }

    // Dispatches messages for 20 ms, so callbacks posted to the message thread can run before a
    // test checks their effect.
    static void runMessageLoop() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

    // Members are initialised in the order of declaration. The project is built from the two
    // members before it, and the arrangements from the project, so this order has to stay.
    Core::Sequencer::UndoManager undoManager {30000, 30};
    Core::Data::ExpressionSets expressionSets;
    Core::Sequencer::Project project {undoManager, expressionSets};
    std::shared_ptr<Arrangement> main = makeFixedArrangement (project, "arrange", "Main Track");
    std::shared_ptr<Arrangement> analysis = makeFixedArrangement (project, "analyse", "Analyse Track");
};

} // namespace Quorel::Testing
