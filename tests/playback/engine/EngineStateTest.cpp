/*
 * Checks that engine settings survive the trip to bytes and back, and that reading copes with
 * incomplete or foreign bytes. Both tests go through readFrom, which reports success as a bool:
 * one feeds it the output of toBytes, the other trees built by hand and serialised by a helper.
 */
#include "playback/engine/EngineState.h"

#include <juce_data_structures/juce_data_structures.h>

#include <gtest/gtest.h>

namespace Quorel::Playback
{
namespace
{

// The bytes are copied into the returned vector, because the stream that owns them ends with the
// function.
std::vector<unsigned char> bytesOf (const juce::ValueTree& tree)
{
    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    const auto* data = static_cast<const unsigned char*> (stream.getData());
    return {data, data + stream.getDataSize()};
}

TEST (EngineStateTest, RoundTripsEveryField)
{
    EngineState state;
    state.volume = -3.5f;
    state.pan = 20.0f;
    state.solo = true;
    state.powered = false;
    state.instrumentId = "QUOREL3-INTERNAL-30";
    state.midiOutputName = "port";
    state.release = 500.0f;
    state.insertIds[4] = "plug";
    state.insertPowered[4] = false;

    EngineState read;
    ASSERT_TRUE (read.readFrom (state.toBytes()));
    // Comparing the bytes also covers written fields that have no expectation of their own.
    EXPECT_EQ (read.toBytes(), state.toBytes());
    EXPECT_EQ (read.insertIds[4], "plug");
    EXPECT_FALSE (read.insertPowered[4]);
}

// Missing properties take their defaults, unknown slots are ignored, and bytes that are no
// "live_state" tree change nothing.
TEST (EngineStateTest, ReadingToleratesMissingAndForeignContent)
{
    juce::ValueTree tree (EngineState::treeType);
    tree.setProperty ("inst_vol_id", -9.0f, nullptr);
    juce::ValueTree slot7 {juce::Identifier ("7")};
    slot7.setProperty ("insert_7_id", "seven", nullptr);
    tree.appendChild (slot7, nullptr);
    juce::ValueTree slot2 {juce::Identifier ("2")};
    slot2.setProperty ("insert_2_id", "two", nullptr);
    tree.appendChild (slot2, nullptr);

    EngineState state;
    // The tree holds no sustain, so a successful read must replace this 5 with the default of 100
    // rather than leave it.
    state.sustain = 5.0f;
    ASSERT_TRUE (state.readFrom (bytesOf (tree)));
    EXPECT_FLOAT_EQ (state.volume.load(), -9.0f);
    EXPECT_FLOAT_EQ (state.sustain, 100.0f);
    EXPECT_FLOAT_EQ (state.release, 10.0f);
    EXPECT_EQ (state.midiOutputName, "DAW");
    EXPECT_EQ (state.insertIds[2], "two");
    EXPECT_TRUE (state.insertPowered[2]);

    const std::vector<std::vector<unsigned char>> foreign {{}, {1, 2, 3}, bytesOf (juce::ValueTree ("plugin_tree"))};

    for (const auto& bytes : foreign)
    {
        EXPECT_FALSE (state.readFrom (bytes));
        // Still the value from the earlier successful read, so a rejected read has not reset it.
        EXPECT_FLOAT_EQ (state.volume.load(), -9.0f);
    }
}

} // namespace
} // namespace Quorel::Playback
