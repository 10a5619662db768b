#pragma once

#include "processor/PluginAudioProcessor.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <initializer_list>

namespace Quorel::Testing
{

/** Holds the keys on the processor's keyboard, plays two blocks and lets the MIDI analyser tell
    what it hears. */
inline void holdKeys (Plugin::PluginAudioProcessor& processor, std::initializer_list<int> keys)
{
    auto& keyboard = processor.getKeyboardState();
    keyboard.allNotesOff (1);
    for (const auto key : keys)
        keyboard.noteOn (1, key, 1.0f);
    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (int block = 0; block < 2; ++block)
        processor.processBlock (buffer, midi);
    processor.getMidiAnalyser().timerCallback();
}

} // namespace Quorel::Testing
