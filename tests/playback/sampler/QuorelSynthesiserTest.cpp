/*
 * Plays notes on a synthesiser loaded with a real rendered bank and checks which voices stay
 * active. One test fills the voices and adds a note to see which one is taken; the other compares
 * a released note with one struck again. Both read the result through playingNotes(), which looks
 * at the voices themselves.
 */
#include "playback/sampler/QuorelSynthesiser.h"

#include "playback/sampler/QuorelSamplerSound.h"
#include "tests/playback/sampler/RenderedBank.h"

#include <gtest/gtest.h>

namespace Quorel::Core::Sampler
{
namespace
{

constexpr double rate = 48000.0;

/** A synthesiser holding the rendered bank's sounds with a plain envelope: no attack, 1 s release. */
struct LoadedSynthesiser
{
    explicit LoadedSynthesiser (const Testing::RenderedBank& rendered) : library (rendered.makeLibrary())
    {
        bank = library->readSoundBank (Testing::RenderedBank::bankId);
        library->addSoundsToSynthesiser (Testing::RenderedBank::bankId, bank, synth);
        synth.setCurrentPlaybackSampleRate (rate);
        for (int i = 0; i < synth.getNumSounds(); ++i)
            if (auto* sound = dynamic_cast<QuorelSamplerSound*> (synth.getSound (i).get()))
                sound->setEnvelope ({0.0f, 0.1f, 1.0f, 1.0f});
    }

    void render (double seconds)
    {
        juce::AudioBuffer<float> buffer (2, 512);
        // Rounds up to whole blocks: 0.3 s is 14400 samples, so 29 blocks or about 0.309 s are
        // rendered.
        for (int done = 0; done < (int) (seconds * rate); done += 512)
        {
            buffer.clear();
            synth.renderNextBlock (buffer, juce::MidiBuffer(), 0, 512);
        }
    }

    // A voice in its release still counts as active, so one note can appear twice. The order is
    // sorted because binary_search requires it.
    std::vector<int> playingNotes() const
    {
        std::vector<int> notes;
        for (int i = 0; i < synth.getNumVoices(); ++i)
            if (synth.getVoice (i)->isVoiceActive())
                notes.push_back (synth.getVoice (i)->getCurrentlyPlayingNote());
        std::sort (notes.begin(), notes.end());
        return notes;
    }

    std::unique_ptr<SoundBankLibrary> library;
    std::shared_ptr<SoundBankData> bank;
    QuorelSynthesiser synth;
};

TEST (QuorelSynthesiserTest, TheSeventyThirdNoteStealsTheOldestVoiceThatIsNeitherLowestNorHighest)
{
    const Testing::RenderedBank rendered;
    ASSERT_TRUE (rendered.rendered);
    LoadedSynthesiser sampler (rendered);
    ASSERT_EQ (sampler.synth.getNumVoices(), 72);

    // Notes 30 to 101 take up the 72 voices in ascending order, so 30 is both the oldest and the
    // lowest. With 30 kept, 31 is the next oldest.
    for (int note = 30; note < 102; ++note)
        sampler.synth.noteOn (1, note, 0.8f);
    ASSERT_EQ (sampler.playingNotes().size(), 72u);

    sampler.synth.noteOn (1, 102, 0.8f);
    const auto notes = sampler.playingNotes();
    EXPECT_EQ (notes.size(), 72u);
    EXPECT_TRUE (std::binary_search (notes.begin(), notes.end(), 30)) << "the lowest note is kept";
    EXPECT_TRUE (std::binary_search (notes.begin(), notes.end(), 101)) << "the highest note is kept";
    EXPECT_FALSE (std::binary_search (notes.begin(), notes.end(), 31)) << "the oldest other note gives way";
    EXPECT_TRUE (std::binary_search (notes.begin(), notes.end(), 102));
}

TEST (QuorelSynthesiserTest, ReStrikingANoteReleasesTheOldVoiceTwiceAsFast)
{
    const Testing::RenderedBank rendered;
    ASSERT_TRUE (rendered.rendered);

    // A 1 s release: after 0.7 s a note-off still rings, a re-struck voice (0.5 s) has ended.
    struct Case
    {
        bool restrike;
        size_t voicesAfter;
    };
    // Both rows end with one voice, for different reasons. After a note-off it is the released
    // voice, still within its 1 s. After a re-strike it is the new note, which is held, while the
    // old voice ended between the checks at about 0.31 s and 0.71 s.
    for (const auto& row : {Case {false, 1}, Case {true, 1}})
    {
        SCOPED_TRACE (row.restrike);
        LoadedSynthesiser sampler (rendered);
        sampler.synth.noteOn (1, 60, 0.8f);
        sampler.render (0.3);
        if (row.restrike)
            sampler.synth.noteOn (1, 60, 0.8f);
        else
            sampler.synth.noteOff (1, 60, 0.0f, true);

        sampler.render (0.3);
        EXPECT_EQ (sampler.playingNotes().size(), row.restrike ? 2u : 1u) << "a released voice rings on";
        sampler.render (0.4);
        EXPECT_EQ (sampler.playingNotes().size(), row.voicesAfter);
    }
}

} // namespace
} // namespace Quorel::Core::Sampler
