#pragma once

#include <juce_core/juce_core.h>

namespace Quorel::Plugin
{

/** What the audio export pop-up collects; copied into the export thread. */
struct ExportSettings
{
    /** Replaced when it exists. */
    juce::File outputFile;

    /** 16, 24 or 32; 32 is written as 32-bit float. */
    int bitsPerSample = 24;

    /** 44100, 48000, 88200 or 96000. */
    double sampleRate = 48000.0;

    /** Scales the render down to full scale when its peak exceeds it. */
    bool antiClip = false;

    /** The transport's loop range instead of the whole main arrangement. */
    bool loopRange = false;
};

/** What the MIDI export pop-up collects. */
struct MidiExportSettings
{
    /** Replaced when it exists. */
    juce::File outputFile;

    /** The transport's loop range; the whole arrangement when the loop is empty. */
    bool loopRange = false;

    /** One MIDI track with every arrangement track merged, instead of one per arrangement track. */
    bool singleTrack = false;
};

} // namespace Quorel::Plugin
