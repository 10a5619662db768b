/*
 * Starts a voice for each sound that covers the note and channel, after telling voices already on
 * that note to die away, so that the old and new strikes overlap briefly.
 */
#include "playback/sampler/QuorelSynthesiser.h"

#include "playback/sampler/QuorelSamplerSound.h"
#include "playback/sampler/QuorelSamplerVoice.h"

namespace Quorel::Core::Sampler
{

void QuorelSynthesiser::noteOn (int midiChannel, int midiNoteNumber, float velocity)
{
    const juce::ScopedLock sl (lock);

    for (auto* sound : sounds)
    {
        if (!sound->appliesToNote (midiNoteNumber) || !sound->appliesToChannel (midiChannel))
            continue;

        for (auto* voice : voices)
            if (voice->getCurrentlyPlayingNote() == midiNoteNumber && voice->isPlayingChannel (midiChannel))
            {
                // Must come before stopVoice, so that the release begun there runs with the
                // shortened time. Voices or sounds of another type keep their own envelope.
                if (auto* sampler = dynamic_cast<QuorelSamplerVoice*> (voice))
                    if (auto* samplerSound = dynamic_cast<QuorelSamplerSound*> (sound))
                        sampler->prepareFastRelease (samplerSound->getEnvelope());
                stopVoice (voice, 1.0f, true);
            }

        startVoice (findFreeVoice (sound, midiChannel, midiNoteNumber, isNoteStealingEnabled()), sound, midiChannel,
                    midiNoteNumber, velocity);
    }
}

} // namespace Quorel::Core::Sampler
