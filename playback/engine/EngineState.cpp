/*
 * Copies an engine's settings and turns them into bytes and back. toBytes puts the single settings
 * on the root of a value tree and gives each insert slot its own child; readFrom looks the same
 * names up again, and both build the child's property names with insertKey. A name changed on one
 * side only would make readFrom fall back to the default. The assignment operator, toBytes and
 * readFrom each list the fields by hand, so a new field has to be added to all three.
 */
#include "playback/engine/EngineState.h"

#include "theory/content/UntrustedValueTree.h"

#include <juce_data_structures/juce_data_structures.h>

namespace Quorel::Playback
{

EngineState& EngineState::operator= (const EngineState& other)
{
    // std::atomic has no copy assignment, so each value is loaded and stored by itself. The copy
    // as a whole is not atomic: a render running meanwhile can see the new volume with the old
    // pan.
    volume.store (other.volume.load());
    pan.store (other.pan.load());
    solo.store (other.solo.load());
    mute.store (other.mute.load());
    powered = other.powered;
    instrumentId = other.instrumentId;
    instrumentName = other.instrumentName;
    midiOutputName = other.midiOutputName;
    attack = other.attack;
    decay = other.decay;
    sustain = other.sustain;
    release = other.release;
    cutoff = other.cutoff;
    reverb = other.reverb;
    delay = other.delay;
    insertPowered = other.insertPowered;
    insertIds = other.insertIds;
    insertNames = other.insertNames;
    return *this;
}

// Slot 2 with "_name" gives "insert_2_name".
juce::String EngineState::insertKey (int slot, const char* suffix) { return "insert_" + juce::String (slot) + suffix; }

std::vector<unsigned char> EngineState::toBytes() const
{
    juce::ValueTree tree (treeType);
    tree.setProperty ("inst_id", instrumentId, nullptr);
    tree.setProperty ("inst_name", instrumentName, nullptr);
    tree.setProperty ("inst_mute_id", mute.load(), nullptr);
    tree.setProperty ("inst_pan_id", pan.load(), nullptr);
    tree.setProperty ("inst_powered_id", powered, nullptr);
    tree.setProperty ("inst_solo_id", solo.load(), nullptr);
    tree.setProperty ("inst_vol_id", volume.load(), nullptr);
    tree.setProperty ("inst_attack_id", attack, nullptr);
    tree.setProperty ("inst_decay_id", decay, nullptr);
    tree.setProperty ("inst_sustain_id", sustain, nullptr);
    tree.setProperty ("inst_release_id", release, nullptr);
    tree.setProperty ("inst_cutoff_id", cutoff, nullptr);
    tree.setProperty ("inst_reverb_id", reverb, nullptr);
    tree.setProperty ("inst_delay_id", delay, nullptr);
    tree.setProperty ("inst_output_id", midiOutputName, nullptr);

    for (int slot = 0; slot < numInserts; ++slot)
    {
        // The child's type is the bare slot number, "0" to "4", from which readFrom gets the array
        // index back; the order of the children carries no meaning.
        juce::ValueTree child {juce::Identifier (juce::String (slot))};
        child.setProperty (insertKey (slot, "_id"), insertIds[(size_t) slot], nullptr);
        child.setProperty (insertKey (slot, "_name"), insertNames[(size_t) slot], nullptr);
        child.setProperty (insertKey (slot, "_powered_id"), insertPowered[(size_t) slot], nullptr);
        tree.appendChild (child, nullptr);
    }

    juce::MemoryOutputStream stream;
    tree.writeToStream (stream);
    const auto* data = static_cast<const unsigned char*> (stream.getData());
    // Copies the bytes out, since the stream's memory goes away on return.
    return {data, data + stream.getDataSize()};
}

bool EngineState::readFrom (const std::vector<unsigned char>& bytes)
{
    if (bytes.empty())
        return false;

    const auto tree = Core::Data::UntrustedValueTree::read (bytes.data(), bytes.size(), "Engine state");

    if (!tree.hasType (treeType))
        return false;

    // The fallback applies only where the property is absent; a value of another type is converted
    // by juce::var.
    const auto number = [&] (const char* key, float fallback) { return (float) tree.getProperty (key, fallback); };
    const auto flag = [&] (const char* key, bool fallback) { return (bool) tree.getProperty (key, fallback); };
    const auto text = [&] (const char* key, const juce::String& fallback)
    { return tree.getProperty (key, fallback).toString(); };

    instrumentId = text ("inst_id", {});
    instrumentName = text ("inst_name", {});
    mute.store (flag ("inst_mute_id", false));
    pan.store (number ("inst_pan_id", 0.0f));
    powered = flag ("inst_powered_id", true);
    solo.store (flag ("inst_solo_id", false));
    volume.store (number ("inst_vol_id", 0.0f));
    attack = number ("inst_attack_id", 0.0f);
    decay = number ("inst_decay_id", 0.0f);
    sustain = number ("inst_sustain_id", 100.0f);
    release = number ("inst_release_id", 10.0f);
    cutoff = number ("inst_cutoff_id", 20000.0f);
    reverb = number ("inst_reverb_id", 25.0f);
    delay = number ("inst_delay_id", 0.0f);
    midiOutputName = text ("inst_output_id", defaultMidiOutput);

    // The loop below touches only slots that have a child, so without this reset the others would
    // keep their earlier contents.
    insertPowered.fill (true);
    insertIds.fill ({});
    insertNames.fill ({});

    for (const auto& child : tree)
    {
        const auto type = child.getType().toString();

        // containsOnly accepts an empty string, hence the second test. Digits alone also rule out
        // "3x", which getIntValue would read as 3.
        if (!type.containsOnly ("0123456789") || type.isEmpty())
            continue;

        const int slot = type.getIntValue();

        // A child named "7" passes the digit test but has no place in the five slots.
        if (slot < 0 || slot >= numInserts)
            continue;

        insertIds[(size_t) slot] = child.getProperty (insertKey (slot, "_id")).toString();
        insertNames[(size_t) slot] = child.getProperty (insertKey (slot, "_name")).toString();
        insertPowered[(size_t) slot] = (bool) child.getProperty (insertKey (slot, "_powered_id"), true);
    }

    return true;
}

} // namespace Quorel::Playback
