#pragma once

#include <juce_core/juce_core.h>

namespace Quorel::Plugin
{

/** The values by which the two editions differ; everything else is one code base. */
struct Edition
{
    enum class Kind
    {
        midi,
        audio
    };

    Kind kind = Kind::midi;

    /** The MIDI edition: an instrument whose input bus is a side chain and whose output
        carries only what it plays. */
    static Edition midi() noexcept { return {Kind::midi}; }

    /** The audio-input edition: an effect that passes its input through. */
    static Edition audio() noexcept { return {Kind::audio}; }

    bool isAudioEdition() const noexcept { return kind == Kind::audio; }

    const char* productName() const noexcept { return isAudioEdition() ? "Quorel Dizadada Audio" : "Quorel Dizadada"; }
    const char* inputBusName() const noexcept { return isAudioEdition() ? "Input" : "Sidechain"; }
    bool passesAudioThrough() const noexcept { return isAudioEdition(); }
};

} // namespace Quorel::Plugin
