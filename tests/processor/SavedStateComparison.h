#pragma once

#include "processor/PluginAudioProcessor.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace Quorel::Plugin::SavedState
{

/** The rows a restore builds again from the Browse and Create selections, equal chords in fresh clips: the
    scale row, which the Browse colour re-voices, and the Explore rows. The chord-set row keeps its clips. */
inline const std::set<std::string>& rowsRebuiltOnRestore()
{
    static const std::set<std::string> rows {"scale_chord_set", "Explore "};
    return rows;
}

/** The start, length and keys of every master-track clip, in start order. */
inline std::vector<std::vector<double>> layoutOf (const Core::Sequencer::Arrangement& arrangement)
{
    std::vector<std::vector<double>> layout;
    const auto master = arrangement.getMasterTrack();
    if (master == nullptr)
        return layout;
    for (const auto uid : master->getClipUids())
    {
        std::vector<double> clip {master->getClipStart (uid), master->getClipLength (uid)};
        if (const auto* sequence = arrangement.getClip (uid)->getNoteSequence())
            for (const auto& note : sequence->getSortedNotes())
                clip.push_back (note->key);
        layout.push_back (clip);
    }
    return layout;
}

/** The saved state of the processor without its project document. */
inline juce::ValueTree stateTreeWithoutProject (PluginAudioProcessor& processor)
{
    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    constexpr auto header = PluginAudioProcessor::stateHeaderSize;
    auto tree =
        juce::ValueTree::readFromData (static_cast<const char*> (blob.getData()) + header, blob.getSize() - header);
    tree.getChildWithName ("Sequencer").removeProperty ("Project", nullptr);
    return tree;
}

/** Where two saved trees first differ, as a path of child types and a property name; empty when they are
    equivalent. */
inline std::string firstDifference (const juce::ValueTree& a, const juce::ValueTree& b, const std::string& path = "")
{
    auto name = a.getType().toString();
    if (a.hasProperty ("param_name"))
        name << "[" << a["param_name"].toString() << "]";
    const auto here = path + "/" + name.toStdString();
    if (a.getType() != b.getType())
        return here + " against " + b.getType().toString().toStdString();
    for (int i = 0; i < juce::jmax (a.getNumProperties(), b.getNumProperties()); ++i)
    {
        const auto property = i < a.getNumProperties() ? a.getPropertyName (i) : b.getPropertyName (i);
        if (!b.hasProperty (property) || !a.hasProperty (property) || a[property] != b[property])
            return here + "." + property.toString().toStdString();
    }
    if (a.getNumChildren() != b.getNumChildren())
        return here + " child count";
    for (int i = 0; i < a.getNumChildren(); ++i)
        if (auto inner = firstDifference (a.getChild (i), b.getChild (i), here); !inner.empty())
            return inner;
    return {};
}

/** Both processors save the same state: the same parameters and page states, and the same saved arrangements
    with the same transforms, except that the rows rebuilt on restore need only hold the same chords in the
    same places.
*/
inline void expectSame (PluginAudioProcessor& expected, PluginAudioProcessor& actual)
{
    EXPECT_EQ (firstDifference (stateTreeWithoutProject (expected), stateTreeWithoutProject (actual)), "");

    auto& expectedProject = *expected.getProject();
    auto& actualProject = *actual.getProject();
    EXPECT_EQ (actualProject.getScaleId(), expectedProject.getScaleId());

    size_t saved = 0;
    for (const auto& [uid, arrangement] : expectedProject.getArrangements())
    {
        if (!arrangement->shouldSerialize())
            continue;
        ++saved;
        const auto identifier = arrangement->getIdentifier();
        SCOPED_TRACE (identifier);
        const auto restored =
            actualProject.getArrangements().count (uid) != 0 ? actualProject.getArrangements().at (uid) : nullptr;
        ASSERT_NE (restored, nullptr);
        EXPECT_EQ (restored->getIdentifier(), identifier);

        if (rowsRebuiltOnRestore().count (identifier) != 0)
        {
            EXPECT_EQ (layoutOf (*restored), layoutOf (*arrangement));
            continue;
        }

        EXPECT_TRUE (restored->serialize() == arrangement->serialize());
        for (const auto& [clipUid, clip] : arrangement->getClips())
        {
            const auto* sequence = clip->getNoteSequence();
            if (sequence == nullptr)
                continue;
            for (const auto transformUid : sequence->getAttachedTransformUids())
            {
                const auto original = expectedProject.getTransform (transformUid).lock();
                const auto copy = actualProject.getTransform (transformUid).lock();
                ASSERT_NE (copy, nullptr) << transformUid;
                EXPECT_TRUE (original == nullptr || copy->serialize() == original->serialize())
                    << transformUid << "\n"
                    << (original ? original->serialize().toJSON() : std::string()) << "\n"
                    << copy->serialize().toJSON();
            }
        }
    }

    size_t restoredSaved = 0;
    for (const auto& [uid, arrangement] : actualProject.getArrangements())
        restoredSaved += arrangement->shouldSerialize() ? 1 : 0;
    EXPECT_EQ (restoredSaved, saved);
}

} // namespace Quorel::Plugin::SavedState
