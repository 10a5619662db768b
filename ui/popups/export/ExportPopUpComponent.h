/*
 * Declares the pop-up that owns the export menu and its pages. Choosing a menu row stores its
 * number and shows the matching page.
 */
#pragma once

#include "ui/popups/PopUpComponent.h"
#include "ui/popups/PopUpMenuComponent.h"
#include "ui/popups/export/ExportAudioComponent.h"
#include "ui/popups/export/ExportChordSetComponent.h"
#include "ui/popups/export/ExportMidiComponent.h"
#include "ui/popups/export/ExportPresetComponent.h"

#include <memory>

namespace Quorel::UI::Layout
{

/** The export pop-up: a menu of four export kinds on the left, each with its page on the right. */
class ExportPopUpComponent : public Components::PopUpComponent
{
public:
    static constexpr int menuWidth = 200;

    explicit ExportPopUpComponent (Plugin::PluginAudioProcessor& processor);
    ~ExportPopUpComponent() override;

    Components::PopUpMenuComponent& getMenu() noexcept { return menu; }
    // The page getters dereference without a check, which holds because the constructor creates
    // each page and only the destructor resets it.
    ExportAudioComponent& getAudioPage() noexcept { return *audioPage; }
    ExportMidiComponent& getMidiPage() noexcept { return *midiPage; }
    ExportChordSetComponent& getChordSetPage() noexcept { return *chordSetPage; }
    ExportPresetComponent& getPresetPage() noexcept { return *presetPage; }
    int getSelectedPage() const noexcept { return selectedPage; }

    void resized() override;

private:
    void showSelectedPage();

    Components::PopUpMenuComponent menu;
    std::unique_ptr<ExportAudioComponent> audioPage;
    std::unique_ptr<ExportMidiComponent> midiPage;
    std::unique_ptr<ExportChordSetComponent> chordSetPage;
    std::unique_ptr<ExportPresetComponent> presetPage;
    // Follows the menu's row order: 0 audio, 1 MIDI, 2 chord set, 3 preset. Only the menu's
    // callback changes it.
    int selectedPage = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExportPopUpComponent)
};

} // namespace Quorel::UI::Layout
