#pragma once

#include "playback/sampler/SoundBankLibrary.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <optional>
#include <vector>

namespace Quorel::Core::Sampler
{

/** Renders the sample files of the built-in banks from a General MIDI sound font with the
    `fluidsynth` program: one mono 48 kHz FLAC per sampled note, from the program that best matches
    the bank's name, cut so that the bank list's loop triple falls on whole periods of the rendered
    sustain. A bank is rendered into a temporary folder and moved into place only when complete, so
    a half-rendered bank is never installed.
*/
class SoundBankRenderer
{
public:
    static constexpr double sampleRate = 48000.0;

    SoundBankRenderer (const SoundBankLibrary& library, juce::File soundFont,
                       juce::String fluidsynthProgram = "fluidsynth");

    /** Renders one bank into the library's Sounds folder; false when the bank is unknown, the
        synthesiser fails or a file cannot be written. Message or any other thread, not audio. */
    bool renderBank (int id) const;

    /** Renders every bank whose folder is missing; returns how many were rendered. */
    int renderMissingBanks() const;

    /** The General MIDI program (0 to 127) standing in for a bank. */
    static int getGeneralMidiProgram (int bankId) noexcept;

private:
    using SampleLayout = SoundBankLibrary::SampleLayout;

    bool renderInto (int id, const juce::File& scratch) const;
    /** One MIDI file that plays every sampled note of the bank in a slot of its own. */
    static bool writeSlotsMidi (int id, const std::vector<SampleLayout>& layout, const juce::File& midiFile);
    bool runSynthesiser (const juce::File& midiFile, const juce::File& wavFile) const;
    /** The rendering mixed to mono at one level for the whole bank; none when it is unreadable or silent. */
    static std::optional<juce::AudioBuffer<float>> readBalancedMono (const juce::File& wavFile);
    /** Cuts each note out of its slot, loop on its best phase, into the sample file the bank names. */
    bool writeNoteFiles (int id, const std::vector<SampleLayout>& layout, const juce::AudioBuffer<float>& mono,
                         const juce::File& scratch) const;

    const SoundBankLibrary& library;
    const juce::File soundFont;
    const juce::String program;
};

} // namespace Quorel::Core::Sampler
