#pragma once

#include "HostedState.h"
#include "sequencer/document/SerializedData.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/undo/UndoManager.h"
#include "theory/patterns/ExpressionSets.h"
#include "theory/scales/ScalesData.h"
#include "transforms/core/TransformFactory.h"

#include <gtest/gtest.h>
#include <juce_data_structures/juce_data_structures.h>

#include <set>
#include <string>
#include <vector>

namespace Quorel::Testing
{

/** A project document read back into a project of its own, with the transforms of the plug-in. */
struct ReadProject
{
    explicit ReadProject (const juce::ValueTree& state)
    {
        Quorel::Core::MusicTheory::ScalesData::loadBuiltIn();
        project.setTransformMaker (Quorel::Core::Sequencer::makeTransform);
        const auto text = state.getChildWithName ("Sequencer").getProperty ("Project").toString();
        if (auto link = project.deserialize (Quorel::Core::Sequencer::SerializedData::fromString (text)))
            link();
    }

    juce::String toText() const
    {
        return Quorel::Core::Sequencer::SerializedData::toBase64 (project.serialize().toBinary());
    }

    Quorel::Core::Sequencer::UndoManager undo {30000, 30};
    Quorel::Core::Data::ExpressionSets patterns;
    Quorel::Core::Sequencer::Project project {undo, patterns};
};

/** The start, length and keys of every master-track clip. */
inline std::vector<std::vector<double>> layoutOf (const Quorel::Core::Sequencer::Arrangement& arrangement)
{
    std::vector<std::vector<double>> layout;
    if (const auto master = arrangement.getMasterTrack())
        for (const auto uid : master->getClipUids())
        {
            layout.push_back ({master->getClipStart (uid), master->getClipLength (uid)});
            for (const auto& note : arrangement.getClip (uid)->getNoteSequence()->getSortedNotes())
                layout.back().push_back (note->key);
        }
    return layout;
}

/** Both documents hold the same saved arrangements with the same clips and transforms; the rows a restore
    builds again from the page selections (the scale row and the Explore rows) need only hold the same chords
    in the same places. */
inline void expectSameProjects (const ReadProject& expected, const ReadProject& actual)
{
    const std::set<std::string> rebuilt {"scale_chord_set", "Explore "};
    size_t saved = 0;
    for (const auto& [uid, arrangement] : expected.project.getArrangements())
    {
        ++saved;
        SCOPED_TRACE (arrangement->getIdentifier());
        ASSERT_EQ (actual.project.getArrangements().count (uid), 1u);
        const auto& restored = actual.project.getArrangements().at (uid);
        EXPECT_EQ (restored->getIdentifier(), arrangement->getIdentifier());
        if (rebuilt.count (arrangement->getIdentifier()) != 0)
        {
            EXPECT_EQ (layoutOf (*restored), layoutOf (*arrangement));
            continue;
        }
        EXPECT_TRUE (restored->serialize() == arrangement->serialize());
        for (const auto& [clipUid, clip] : arrangement->getClips())
            for (const auto transformUid : clip->getNoteSequence()->getAttachedTransformUids())
            {
                const auto original = expected.project.getTransform (transformUid).lock();
                const auto copy = actual.project.getTransform (transformUid).lock();
                ASSERT_NE (copy, nullptr) << transformUid;
                EXPECT_TRUE (original == nullptr || copy->serialize() == original->serialize()) << transformUid;
            }
    }
    EXPECT_EQ (actual.project.getArrangements().size(), saved);
    EXPECT_EQ (actual.project.getScaleId(), expected.project.getScaleId());
}

} // namespace Quorel::Testing
