// Reads arbitrary bytes as one sample file of an installed bank, as the sound-bank loader does,
// and checks that every sample it keeps is sized from what was read, never from a bare claim.

#include "fuzz/FuzzEnvironment.h"
#include "playback/sampler/SoundBankLibrary.h"

#include <QuorelData.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace
{
using Quorel::Core::Sampler::SoundBankLibrary;

constexpr int bankId = 30;

/** The loader logs every missing sample; the fuzzer has no use for the lines. */
struct SilentLogger : juce::Logger
{
    void logMessage (const juce::String&) override {}
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    static auto* library = []
    {
        Quorel::Fuzzing::bringUpFramework();
        juce::Logger::setCurrentLogger (new SilentLogger());
        const auto sounds = juce::File::createTempFile ("quorel-fuzz-sounds");
        sounds.createDirectory();
        // A budget of nothing: each bank read leaves the cache once it is let go.
        return new SoundBankLibrary (QuorelData::sound_banks_json, QuorelData::sound_banks_jsonSize, sounds, 0);
    }();

    const auto sample = library->getSampleFile (bankId, "C2");
    sample.getParentDirectory().createDirectory();
    sample.replaceWithData (data, size);

    const auto maxSeconds = library->getBankParameters (bankId).maxSampleLength;
    auto bank = library->readSoundBank (bankId);

    if (bank == nullptr)
        std::abort();

    for (const auto& [key, record] : bank->samples)
    {
        if (record->length < 0 || record->buffer.getNumSamples() != record->length + 4
            || record->buffer.getNumChannels() > 2 || record->sampleRate > SoundBankLibrary::maxSampleRate
            || record->length > maxSeconds * record->sampleRate + 1)
            std::abort();
    }

    bank.reset();
    library->trimCache();
    return 0;
}
