// Renders every built-in sound bank that is missing from the Sounds folder, from the General MIDI
// sound font given as the first argument (Debian's FluidR3_GM.sf2 by default).

#include "playback/sampler/SoundBankLibrary.h"
#include "playback/sampler/SoundBankRenderer.h"
#include "processor/preferences/DataFolders.h"

#include <QuorelData.h>
#include <juce_events/juce_events.h>

#include <iostream>

int main (int argc, char** argv)
{
    const juce::ScopedJuceInitialiser_GUI initialiser;

    const juce::File soundFont (argc > 1 ? argv[1] : "/usr/share/sounds/sf2/FluidR3_GM.sf2");
    const auto folder = Quorel::DataFolders::getSoundsFolder();
    if (!folder.createDirectory())
    {
        std::cerr << "error: cannot create " << folder.getFullPathName() << "\n";
        return 1;
    }

    const Quorel::Core::Sampler::SoundBankLibrary library (QuorelData::sound_banks_json,
                                                           QuorelData::sound_banks_jsonSize, folder);
    const Quorel::Core::Sampler::SoundBankRenderer renderer (library, soundFont);
    int missing = 0;
    for (const auto& sound : library.getAllSounds())
        if (!library.isSoundInstalled (sound.id))
            ++missing;
    if (missing == 0)
        return 0;

    std::cout << "Rendering " << missing << " sound banks into " << folder.getFullPathName() << "\n";
    const int rendered = renderer.renderMissingBanks();
    std::cout << "Rendered " << rendered << " sound banks\n";
    return rendered == missing ? 0 : 1;
}
