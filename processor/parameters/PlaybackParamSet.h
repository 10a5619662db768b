#pragma once

#include "processor/parameters/ParamSet.h"

namespace Quorel::Playback
{

/** The fourteen hidden settings of chord previews, live MIDI input and the key binding. */
class ParamSet : public Core::Parameters::ParamSet
{
public:
    enum Index
    {
        chordDuration = 0,
        defaultVelocity,
        syncToDaw,
        playQuantize,
        playQuantizeTo,
        retrigger,
        latch,
        chordsOnly,
        bindZone,
        bindMode,
        bindOctave,
        bindSemiTranspose,
        keysLockChordMute,
        bindKeyswitchesOn,
        numParameters
    };

    ParamSet();

    /** The zones whose chords can be bound to keys. */
    static const juce::StringArray& getBindZoneNames();

private:
    void defineGlobalPlaybackParameters();
    void defineMidiInputParameters();
    void defineBindParameters();
};

} // namespace Quorel::Playback
