#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace Quorel::Core::Sampler
{

/** The framework's synthesiser (note stealing on, lowest and highest notes protected) with one
    change: re-striking a sounding note releases the old voice twice as fast. */
class QuorelSynthesiser : public juce::Synthesiser
{
public:
    void noteOn (int midiChannel, int midiNoteNumber, float velocity) override;
};

} // namespace Quorel::Core::Sampler
