/*
 * Builds the records for chord preview, live MIDI input and key binding, and the list of zones
 * that keys can be bound to. The constructor sizes the base set to numParameters, then each define
 * method assigns its records to their slots by enum index. The order of the define calls therefore
 * does not matter, but every index below numParameters needs one assignment. Ids are a group
 * prefix plus a short name, except for the chord mute lock, which has no prefix.
 */
#include "processor/parameters/PlaybackParamSet.h"

#include "processor/parameters/ParamBuilder.h"
#include "processor/parameters/ParameterManager.h"

namespace Quorel::Playback
{
namespace
{

using Core::Parameters::ParamBuilder;
using Core::Parameters::ParamData;
using Core::Parameters::ParameterManager;

const juce::StringArray offOn {"Off", "On"};

} // namespace

const juce::StringArray& ParamSet::getBindZoneNames()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid. The bindZone choice works by position in this list: "None" is 0,
    // "CreateModalIntTrack1" is 10, "CreateExplore" is 25 and "CreateSketchTrack7" is 37. A name
    // inserted anywhere but at the end shifts the index of those after it.
    static const juce::StringArray names = []
    {
        juce::StringArray zones {"None",
                                 "ChordSelection",
                                 "ChordSet",
                                 "ScaleSet",
                                 "MainTrack",
                                 "CreateProgMain",
                                 "CreateProgModulationPath",
                                 "CreateProgDestinationScale",
                                 "CreateSecScaleModulationPath",
                                 "CreateSecScaleDestinationScale"};

        const auto addNumbered = [&zones] (const char* prefix, int count)
        {
            // Counts from 1, so the numbered names have no zero entry.
            for (int i = 1; i <= count; ++i)
                zones.add (prefix + juce::String (i));
        };

        addNumbered ("CreateModalIntTrack", 7);
        addNumbered ("CreateMediantsTrack", 4);
        addNumbered ("CreateNeoRiemTrack", 4);
        zones.add ("CreateExplore");
        addNumbered ("CreateColoursTrack", 5);
        addNumbered ("CreateSketchTrack", 7);
        return zones;
    }();

    return names;
}

ParamSet::ParamSet() : Core::Parameters::ParamSet (numParameters)
{
    defineGlobalPlaybackParameters();
    defineMidiInputParameters();
    defineBindParameters();
    paramAt (keysLockChordMute) =
        ParamBuilder::makeSwitch ("keys_lock_chord_mute", "Keys Lock Chord Mute", false, offOn);
}

void ParamSet::defineGlobalPlaybackParameters()
{
    const juce::String prefix ("globalPlayback_");

    juce::StringArray durations;
    for (const auto* count : {"1/2", "1", "2", "3", "4", "5", "6", "7", "8", "16"})
        durations.add (juce::String (count) + " Beats");
    // The default is an index, not a number of beats: entry 4 happens to be "4 Beats", because
    // "1/2 Beats" takes index 0.
    paramAt (chordDuration) =
        ParamBuilder::makeChoice (prefix + "chordDuration", "Chord Preview Duration", durations, 4);

    // A reference to the record in its slot, so the text function set below lands in the set and
    // not in a copy.
    auto& velocity = paramAt (defaultVelocity) =
        ParamBuilder::makeFloat (prefix + "defaultVelocity", "Default Velocity", {10.0f, 127.0f, 1.0f}, 110.0f);
    velocity.valueToText = [] (float value, int, const ParamData&)
    { return juce::String (ParameterManager::toInt (value)); };

    paramAt (syncToDaw) = ParamBuilder::makeSwitch (prefix + "syncToDaw", "Sync To Daw", true, offOn);
}

void ParamSet::defineMidiInputParameters()
{
    const juce::String prefix ("midiInput_");

    paramAt (playQuantize) = ParamBuilder::makeSwitch (prefix + "play_quantize", "Play Quantize", false, offOn);
    // A two-way choice kept as a switch: the texts replace Off and On, in that order.
    paramAt (playQuantizeTo) = ParamBuilder::makeSwitch (prefix + "play_quantize_to", "Play Quantize To", false,
                                                         {"NextBeat", "ChordDuration"});
    paramAt (retrigger) =
        ParamBuilder::makeSwitch (prefix + "retrigger", "Perform Mode", true, {"Follow", "Retrigger"});
    paramAt (latch) = ParamBuilder::makeSwitch (prefix + "latch", "Latch", false, offOn);
    paramAt (chordsOnly) =
        ParamBuilder::makeSwitch (prefix + "chordsOnly", "Motion on Bound Chords Only", false, offOn);
}

void ParamSet::defineBindParameters()
{
    const juce::String prefix ("bind_");

    paramAt (bindZone) = ParamBuilder::makeChoice (prefix + "zone", "Bind Zone", getBindZoneNames(), 0);
    paramAt (bindMode) =
        ParamBuilder::makeChoice (prefix + "mode", "Active Bind Keys", {"White", "Black", "All", "True Scale"}, 0);
    paramAt (bindOctave) = ParamBuilder::makeInt (prefix + "octave", "Bind Octave", 0, 7, 2);
    paramAt (bindSemiTranspose) = ParamBuilder::makeInt (prefix + "semi_transpose", "Bind Semi transpose", -12, 12, 0);
    // A choice over the same two texts, so its default is index 1, "On", where the switches take a
    // bool.
    paramAt (bindKeyswitchesOn) = ParamBuilder::makeChoice (prefix + "keyswitches_on", "Keyswitches", offOn, 1);
}

} // namespace Quorel::Playback
