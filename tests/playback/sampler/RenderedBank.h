#pragma once

#include "playback/sampler/SoundBankLibrary.h"
#include "playback/sampler/SoundBankRenderer.h"

#include <QuorelData.h>

#include <memory>

namespace Quorel::Testing
{

/** A temporary Sounds folder holding one bank rendered from the system's General MIDI sound font:
    "Alternative Guitar" (id 30), the smallest bank, 12 notes from C2 (MIDI 48) to A4 (81). */
struct RenderedBank
{
    static constexpr int bankId = 30;
    static juce::File soundFont() { return juce::File ("/usr/share/sounds/sf2/FluidR3_GM.sf2"); }

    RenderedBank()
    {
        soundsFolder.createDirectory();
        const Core::Sampler::SoundBankLibrary lister (QuorelData::sound_banks_json, QuorelData::sound_banks_jsonSize,
                                                      soundsFolder);
        rendered = Core::Sampler::SoundBankRenderer (lister, soundFont()).renderBank (bankId);
    }

    /** Makes sure the bank is installed in a Sounds folder that outlives the test (a product data
        folder), rendering it there only when it is missing. */
    static bool installInto (const juce::File& sounds)
    {
        sounds.createDirectory();
        const Core::Sampler::SoundBankLibrary lister (QuorelData::sound_banks_json, QuorelData::sound_banks_jsonSize,
                                                      sounds);
        return lister.isSoundInstalled (bankId)
               || Core::Sampler::SoundBankRenderer (lister, soundFont()).renderBank (bankId);
    }

    // The temporary file removes only an empty folder.
    ~RenderedBank() { soundsFolder.deleteRecursively(); }

    std::unique_ptr<Core::Sampler::SoundBankLibrary>
    makeLibrary (int64_t budget = Core::Sampler::SoundBankLibrary::cacheBudgetBytes) const
    {
        return std::make_unique<Core::Sampler::SoundBankLibrary> (
            QuorelData::sound_banks_json, QuorelData::sound_banks_jsonSize, soundsFolder, budget);
    }

    const juce::TemporaryFile folder;
    const juce::File soundsFolder {folder.getFile()};
    bool rendered = false;
};

} // namespace Quorel::Testing
