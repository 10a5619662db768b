#pragma once

#include <juce_core/juce_core.h>

#include <array>
#include <atomic>
#include <optional>
#include <vector>

namespace Quorel::Playback
{

/** The mixer and instrument settings of one playback engine, and their binary form: a
    "live_state" value tree written with juce::ValueTree::writeToStream.

    Written on the message thread; the render reads volume, pan, solo and mute, which are atomics.
*/
struct EngineState
{
    static constexpr int numInserts = 5;
    static constexpr const char* treeType = "live_state";
    static constexpr const char* defaultMidiOutput = "DAW";

    EngineState() = default;
    EngineState (const EngineState& other) { *this = other; }
    EngineState& operator= (const EngineState& other);

    std::atomic<float> volume {0.0f};
    std::atomic<float> pan {0.0f};
    std::atomic<bool> solo {false};
    std::atomic<bool> mute {false};
    bool powered = true;
    juce::String instrumentId;
    juce::String instrumentName;
    juce::String midiOutputName {defaultMidiOutput};
    float attack = 0.0f;
    float decay = 0.0f;
    float sustain = 100.0f;
    float release = 10.0f;
    float cutoff = 20000.0f;
    float reverb = 25.0f;
    float delay = 0.0f;
    std::array<bool, numInserts> insertPowered {true, true, true, true, true};
    std::array<juce::String, numInserts> insertIds;
    std::array<juce::String, numInserts> insertNames;

    /** The "live_state" tree as bytes; every property is written. */
    std::vector<unsigned char> toBytes() const;

    /** Every field from the tree in the bytes, the default where a property is missing; nothing
        changes when the bytes are empty or hold no "live_state" tree. Returns whether it read one.
    */
    bool readFrom (const std::vector<unsigned char>& bytes);

    /** "insert_" + slot + suffix; the insert parameter and property names. */
    static juce::String insertKey (int slot, const char* suffix);
};

} // namespace Quorel::Playback
