#include "ui/popups/export/ExportPopUpComponent.h"
#include "ui/popups/guitar/GuitarSettingsPopUpComponent.h"
#include "ui/popups/presets/MainPresetsPopUpComponent.h"
#include "ui/popups/settings/SettingsPopUpComponent.h"
#include "ui/popups/sound/PianoSettingsPopUpComponent.h"

#include "playback/engine/PlaybackEngineManager.h"
#include "tests/support/ScopedDataRoot.h"

#include <benchmark/benchmark.h>

namespace
{
using namespace Quorel;

/** A processor whose preset folder holds count presets in ten factory categories and "User". */
struct PresetCatalogue
{
    explicit PresetCatalogue (int count)
    {
        processor.showAlert = [] (const juce::String&, const juce::String&) {};
        auto& presets = *processor.getPresetManager();
        const auto first = presets.getUserPresetFolder().getChildFile ("Preset 0.q3p");
        presets.savePreset (first);

        for (int i = 1; i < count; ++i)
        {
            const auto category = i % 11 == 0 ? juce::String ("User") : "Category " + juce::String (i % 10);
            const auto file = presets.getRootFolder().getChildFile (category).getChildFile (
                (i % 3 == 0 ? "Warm Pad " : "Bright Keys ") + juce::String (i) + ".q3p");
            file.getParentDirectory().createDirectory();
            first.copyFileTo (file);
        }

        presets.rescanAndUpdate();
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    }

    const Testing::ScopedDataRoot dataRoot;
    Plugin::PluginAudioProcessor processor {Plugin::Edition::midi()};
};

// One keystroke in the search field of the presets pop-up showing every preset: the list filtered
// by the new text and laid out again, once the typing pause has passed. Argument: presets in the
// catalogue (1000 a large collection, 5000 a stress size).
void BM_PresetsPopUp_search (benchmark::State& state)
{
    PresetCatalogue catalogue ((int) state.range (0));
    UI::Layout::MainPresetsPopUpComponent popUp (catalogue.processor);
    popUp.setBounds (0, 0, 1290, 543);
    popUp.setVisible (true);
    popUp.selectBaseMenu (UI::Layout::MainPresetsPopUpComponent::All);
    auto& list = popUp.getPresetList();
    bool longer = false;

    for (auto _ : state)
    {
        list.setSearchText (longer ? "warm p" : "warm");
        list.timerCallback();
        benchmark::DoNotOptimize (list.getShownEntries().size());
        longer = !longer;
    }

    state.counters["entries"] = (double) list.getAllEntries().size();
}

BENCHMARK (BM_PresetsPopUp_search)->Arg (1000)->Arg (5000)->Unit (benchmark::kMillisecond);

// A pop-up built, laid out in the editor's pop-up area, shown and painted once. Argument: which
// pop-up (0 export, 1 presets over 100 presets, 2 settings, 3 sound settings, 4 guitar settings).
void BM_PopUp_show (benchmark::State& state)
{
    static const char* const names[] = {"export", "presets", "settings", "sound settings", "guitar settings"};
    const int kind = (int) state.range (0);
    PresetCatalogue catalogue (100);
    auto& processor = catalogue.processor;
    auto* engine = processor.getPlaybackEngineManager()->getEngineForTrack (
        processor.getMainArrangement()->getMasterTrack()->getUid());
    juce::Image image (juce::Image::ARGB, 1290, 543, true);

    for (auto _ : state)
    {
        std::unique_ptr<UI::Components::PopUpComponent> popUp;

        if (kind == 0)
            popUp = std::make_unique<UI::Layout::ExportPopUpComponent> (processor);
        else if (kind == 1)
            popUp = std::make_unique<UI::Layout::MainPresetsPopUpComponent> (processor);
        else if (kind == 2)
            popUp = std::make_unique<UI::Layout::SettingsPopUpComponent> (processor);
        else if (kind == 3)
        {
            auto sound = std::make_unique<UI::Layout::PianoSettingsPopUpComponent> (processor);
            sound->setEngine (engine);
            popUp = std::move (sound);
        }
        else
            popUp = std::make_unique<UI::Layout::GuitarSettingsPopUpComponent> (processor);

        popUp->setBounds (0, 0, 1290, 543);
        popUp->setVisible (true);
        juce::Graphics g (image);
        popUp->paintEntireComponent (g, true);
        benchmark::DoNotOptimize (image.getPixelAt (640, 270));
    }

    state.SetLabel (names[kind]);
}

BENCHMARK (BM_PopUp_show)->DenseRange (0, 4)->Unit (benchmark::kMillisecond);

} // namespace
