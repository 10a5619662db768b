#pragma once

#include "processor/parameters/ParameterManager.h"
#include "ui/instrument/Fretboard.h"
#include "ui/instrument/Keyboard.h"
#include "ui/popups/PopUpComponent.h"
#include "ui/widgets/IconToggle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>

namespace Quorel::UI::Components
{

/**
    The instrument panel below the pages: the keyboard, the fretboard with its tools strip, or nothing,
    following "key_fret_mode". Z and X move the keyboard's typing octave within 0 to 10. Message thread.
*/
class KeyboardComponent : public juce::Component,
                          public Core::Parameters::ParameterManager::Listener,
                          public juce::KeyListener
{
public:
    /** Shows a pop-up of a kind, with its request; set by the editor that owns the pop-ups. */
    using PopUpHandler = std::function<void (int kind, std::optional<PopUpComponent::Request>)>;

    /** The narrow strip left of the fretboard, with two momentary buttons that open pop-ups. */
    class GuitarSettingsComponent : public juce::Component
    {
    public:
        static constexpr int chordChartsPopUp = 9;
        static constexpr int fretboardToolsPopUp = 6;

        explicit GuitarSettingsComponent (Plugin::PluginAudioProcessor& processor);

        void paint (juce::Graphics&) override;
        void resized() override;

        IconToggle& getChordChartsToggle() noexcept { return chordCharts; }
        IconToggle& getFretboardToolsToggle() noexcept { return fretboardTools; }

        PopUpHandler showPopUp;

    private:
        void chordChartsClicked();
        void fretboardToolsClicked();

        Plugin::PluginAudioProcessor& processor;
        juce::Image background;
        IconToggle chordCharts, fretboardTools;
    };

    KeyboardComponent (Plugin::PluginAudioProcessor& processor, Keyboard::ClipSelection* selection);
    ~KeyboardComponent() override;

    void paint (juce::Graphics&) override;
    void resized() override;
    void parameterChanged (const juce::String& id, float value) override;
    bool keyPressed (const juce::KeyPress& key, juce::Component* origin) override;

    Keyboard& getKeyboard() noexcept { return keyboard; }
    Fretboard& getFretboard() noexcept { return fretboard; }
    GuitarSettingsComponent& getGuitarSettings() noexcept { return guitarSettings; }
    int getKeyPressBaseOctave() const noexcept { return baseOctave; }

    /** Whether a key of the computer keyboard is held; the desktop's state unless replaced. */
    std::function<bool (int keyCode)> isKeyDown = [] (int keyCode)
    { return juce::KeyPress::isKeyCurrentlyDown (keyCode); };

private:
    /** Applies "key_fret_mode" to the children. */
    void applyKeyFretMode();

    Plugin::PluginAudioProcessor& processor;
    Keyboard keyboard;
    Fretboard fretboard;
    GuitarSettingsComponent guitarSettings;
    int baseOctave = 6;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (KeyboardComponent)
};

} // namespace Quorel::UI::Components
