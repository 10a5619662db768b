#include "processor/parameters/PlaybackParamSet.h"

#include "processor/parameters/ParameterManager.h"

namespace Quorel::Playback
{
namespace
{

using Core::Parameters::ParamData;
using Core::Parameters::ParameterManager;

ParamData& define (ParamData& record, const juce::String& id, const char* name, ParamData::Type type,
                   float defaultValue)
{
    record.id = id;
    record.name = name;
    record.type = type;
    record.defaultValue = defaultValue;
    return record;
}

void defineSwitch (ParamData& record, const juce::String& id, const char* name, const juce::StringArray& choices,
                   bool on)
{
    define (record, id, name, ParamData::Type::Bool, on ? 1.0f : 0.0f).choices = choices;
}

void defineChoice (ParamData& record, const juce::String& id, const char* name, const juce::StringArray& choices,
                   int defaultIndex)
{
    define (record, id, name, ParamData::Type::Choice, static_cast<float> (defaultIndex)).choices = choices;
    record.range = juce::NormalisableRange<float> (0.0f, static_cast<float> (choices.size() - 1), 1.0f);
}

const juce::StringArray offOn {"Off", "On"};

} // namespace

const juce::StringArray& ParamSet::getBindZoneNames()
{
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
    defineSwitch (paramAt (keysLockChordMute), "keys_lock_chord_mute", "Keys Lock Chord Mute", offOn, false);

    for (int i = 0; i < numParameters; ++i)
        paramAt (i).isHostParameter = false;
}

void ParamSet::defineGlobalPlaybackParameters()
{
    const juce::String prefix ("globalPlayback_");

    juce::StringArray durations;
    for (const auto* count : {"1/2", "1", "2", "3", "4", "5", "6", "7", "8", "16"})
        durations.add (juce::String (count) + " Beats");
    defineChoice (paramAt (chordDuration), prefix + "chordDuration", "Chord Preview Duration", durations, 4);

    auto& velocity = define (paramAt (defaultVelocity), prefix + "defaultVelocity", "Default Velocity",
                             ParamData::Type::Float, 110.0f);
    velocity.range = juce::NormalisableRange<float> (10.0f, 127.0f, 1.0f);
    velocity.valueToText = [] (float value, int, const ParamData&)
    { return juce::String (ParameterManager::toInt (value)); };

    defineSwitch (paramAt (syncToDaw), prefix + "syncToDaw", "Sync To Daw", offOn, true);
}

void ParamSet::defineMidiInputParameters()
{
    const juce::String prefix ("midiInput_");

    defineSwitch (paramAt (playQuantize), prefix + "play_quantize", "Play Quantize", offOn, false);
    defineSwitch (paramAt (playQuantizeTo), prefix + "play_quantize_to", "Play Quantize To",
                  {"NextBeat", "ChordDuration"}, false);
    defineSwitch (paramAt (retrigger), prefix + "retrigger", "Perform Mode", {"Follow", "Retrigger"}, true);
    defineSwitch (paramAt (latch), prefix + "latch", "Latch", offOn, false);
    defineSwitch (paramAt (chordsOnly), prefix + "chordsOnly", "Motion on Bound Chords Only", offOn, false);
}

void ParamSet::defineBindParameters()
{
    const juce::String prefix ("bind_");

    defineChoice (paramAt (bindZone), prefix + "zone", "Bind Zone", getBindZoneNames(), 0);
    defineChoice (paramAt (bindMode), prefix + "mode", "Active Bind Keys", {"White", "Black", "All", "True Scale"}, 0);

    auto& octave = define (paramAt (bindOctave), prefix + "octave", "Bind Octave", ParamData::Type::Int, 2.0f);
    octave.range = juce::NormalisableRange<float> (0.0f, 7.0f, 1.0f);

    auto& transpose = define (paramAt (bindSemiTranspose), prefix + "semi_transpose", "Bind Semi transpose",
                              ParamData::Type::Int, 0.0f);
    transpose.range = juce::NormalisableRange<float> (-12.0f, 12.0f, 1.0f);

    defineChoice (paramAt (bindKeyswitchesOn), prefix + "keyswitches_on", "Keyswitches", offOn, 1);
}

} // namespace Quorel::Playback
