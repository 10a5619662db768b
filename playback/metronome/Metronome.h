#pragma once

#include "playback/Transport.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <atomic>
#include <memory>

namespace Quorel::Playback
{

/** Mixes a click into the output on the beats the transport reports: an accent on the first beat
    of a bar, a normal click on the others.

    The two click sounds are compiled in. In the count-in mode it clicks only while the transport
    counts in; in the every-beat mode on every beat while it plays. setSampleRate belongs to the
    preparation, process to the audio thread; the mode may be set from any thread.
*/
class Metronome
{
public:
    enum Mode
    {
        countInOnly = 1,
        everyBeat = 2
    };

    Metronome();
    ~Metronome();

    /** Silences the sounding click; loads (and resamples) the clicks when the rate changed. */
    void setSampleRate (double rate);

    /** countInOnly, everyBeat, or any other value for silence. */
    void setMode (int newMode) noexcept { mode.store (newMode); }
    int getMode() const noexcept { return mode.load(); }

    /** Adds the sounding click, and a new one from the block's beat, into every channel. */
    void process (juce::AudioBuffer<float>& buffer, int numSamples, const Transport::BlockPosition& block) noexcept;

    /** The prepared click sound of the accent (true) or the normal click; null when missing. */
    const juce::AudioBuffer<float>* getClick (bool accented) const noexcept
    {
        return accented ? accentClick.get() : normalClick.get();
    }

private:
    enum Click
    {
        accentClickIndex = 0,
        normalClickIndex = 1,
        noClick = 2
    };

    std::unique_ptr<juce::AudioBuffer<float>> loadClick (juce::AudioFormatManager& formats, const void* data,
                                                         size_t size);
    const juce::AudioBuffer<float>* clickFor (int click) const noexcept;
    void mix (juce::AudioBuffer<float>& buffer, int count, int startSample) noexcept;

    double sampleRate = 44100.0;
    std::atomic<int> mode {countInOnly};
    std::unique_ptr<juce::AudioBuffer<float>> accentClick;
    std::unique_ptr<juce::AudioBuffer<float>> normalClick;
    double clickFileRate = 44100.0;
    double loadedRate = 0.0;
    int playIndex = 0;
    bool playing = false;
    int currentClick = noClick;

    JUCE_DECLARE_NON_COPYABLE (Metronome)
};

} // namespace Quorel::Playback
