#pragma once

#include "playback/engine/PlaybackEngine.h"
#include "sequencer/observers/ScopedObserver.h"
#include "ui/widgets/IconButton.h"

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>
#include <optional>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::UI::Components
{

/** The instrument chooser of the main track: the name of the main master track's instrument,
    two arrows (on hover, for built-in sounds) that step through the built-in sounds across their
    groups, and a button that opens the instrument's settings or editor. Message thread. */
class MainTrackCombo : public juce::Component,
                       public ::Quorel::Playback::PlaybackEngine::Observer,
                       public juce::SettableTooltipClient
{
public:
    explicit MainTrackCombo (Plugin::PluginAudioProcessor& processor);
    ~MainTrackCombo() override;

    /** Opens a pop-up of the editor: the kind, then the track and arrangement uids it is for.
        Kind 5 is the sound settings; kind 4 has no pop-up and only hides the open ones. */
    std::function<void (int kind, unsigned int trackUid, unsigned int arrangementUid)> showPopUp;

    const juce::Label& getNameLabel() const noexcept { return nameLabel; }
    bool areArrowsEnabled() const noexcept { return arrowsEnabled; }
    IconButton& getPreviousButton() noexcept { return previousButton; }
    IconButton& getNextButton() noexcept { return nextButton; }
    IconButton& getEditorButton() noexcept { return editorButton; }

    /** Steps to the built-in sound before or after the current one. */
    void stepSound (bool forwards);

    void onInstrumentChanged (::Quorel::Playback::PlaybackEngine&, const juce::String& identifier,
                              const juce::String& name) override;

    void resized() override;
    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    ::Quorel::Playback::PlaybackEngine* getEngine() const;
    void showInstrument (const juce::String& identifier);
    void openEditor();

    Plugin::PluginAudioProcessor& processor;
    std::optional<Core::Sequencer::ScopedObserver<::Quorel::Playback::PlaybackEngine::Observer,
                                                  ::Quorel::Playback::PlaybackEngine>>
        engineObserver;
    juce::ImageComponent background;
    juce::Label nameLabel;
    juce::Rectangle<int> labelBounds;
    IconButton previousButton, nextButton, editorButton;
    bool arrowsEnabled = true;
};

} // namespace Quorel::UI::Components
