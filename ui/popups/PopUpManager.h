#pragma once

#include "ui/popups/PopUpComponent.h"

#include <memory>
#include <optional>

namespace Quorel::UI::Layout
{

class AboutPopUpComponent;
class ColoursPopUpComponent;
class CommunityPopUpComponent;
class ExportPopUpComponent;
class GuitarChordsPopUpComponent;
class GuitarSettingsPopUpComponent;
class MainPresetsPopUpComponent;
class MotionPopUpComponent;
class PianoSettingsPopUpComponent;
class SettingsPopUpComponent;
class SuggestPopUpComponent;

/** Owns the editor's eleven pop-ups, lays them over one area and shows at most one of them at a
    time, by kind. Message thread. */
class PopUpManager
{
public:
    /** The kinds showPopUp takes. */
    enum Kind
    {
        community = 0,
        exportAudio = 1,
        motionBrowser = 2,
        presets = 3,
        noPopUp = 4,
        soundSettings = 5,
        guitarSettings = 6,
        settings = 7,
        colours = 8,
        guitarChords = 9,
        suggest = 10,
        about = 11
    };

    explicit PopUpManager (Plugin::PluginAudioProcessor& processor);
    ~PopUpManager();

    void hideAll();
    /** The eleven in building order; the main editor adds them as its children. */
    juce::Array<Components::PopUpComponent*> getPopUps() const { return popUps; }
    void setBounds (juce::Rectangle<int> bounds);

    /** Hides every pop-up, then shows the one of the kind. The motion browser and the colours
        pop-up need a request and show nothing without one; the sound settings take the engine
        of the request's track when it has one. */
    void showPopUp (int kind, std::optional<Components::PopUpComponent::Request> request);
    void showAbout (int tab);

    /** Gives the motion browser the request and applies the motion after (forwards) or before the
        target's current one in its list, without showing it: the arrows of a motion combo. */
    void stepMotion (Components::PopUpComponent::Request request, bool forwards);

    void prepareForStateRestore();
    void stateRestored();

    /** The pop-up of a kind; null for kind 4 and unknown kinds. */
    Components::PopUpComponent* getPopUp (int kind) const;
    /** The one visible, or null. */
    Components::PopUpComponent* getVisiblePopUp() const;

    AboutPopUpComponent& getAbout() noexcept { return *aboutPopUp; }
    ColoursPopUpComponent& getColours() noexcept { return *coloursPopUp; }
    PianoSettingsPopUpComponent& getSoundSettings() noexcept { return *soundPopUp; }
    MotionPopUpComponent& getMotionBrowser() noexcept { return *motionBrowserPopUp; }

private:
    void bringToFront (Components::PopUpComponent& popUp);

    Plugin::PluginAudioProcessor& processor;
    std::unique_ptr<CommunityPopUpComponent> communityPopUp;
    std::unique_ptr<ExportPopUpComponent> exportPopUp;
    std::unique_ptr<MotionPopUpComponent> motionBrowserPopUp;
    std::unique_ptr<MainPresetsPopUpComponent> presetsPopUp;
    std::unique_ptr<PianoSettingsPopUpComponent> soundPopUp;
    std::unique_ptr<GuitarSettingsPopUpComponent> guitarSettingsPopUp;
    std::unique_ptr<SettingsPopUpComponent> settingsPopUp;
    std::unique_ptr<ColoursPopUpComponent> coloursPopUp;
    std::unique_ptr<GuitarChordsPopUpComponent> guitarChordsPopUp;
    std::unique_ptr<SuggestPopUpComponent> suggestPopUp;
    std::unique_ptr<AboutPopUpComponent> aboutPopUp;
    juce::Array<Components::PopUpComponent*> popUps;

    JUCE_DECLARE_NON_COPYABLE (PopUpManager)
};

} // namespace Quorel::UI::Layout
