#pragma once

#include "playback/engine/PlaybackEngine.h"
#include "sequencer/observers/ScopedObserver.h"
#include "ui/popups/PopUpComponent.h"
#include "ui/widgets/IconButton.h"
#include "ui/widgets/IconToggle.h"

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <optional>

class ButtonAttachment;

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::UI::Components
{

/** One instrument or insert slot of a mixer strip: an enable toggle, the name of the built-in
    sound or hosted plug-in the slot holds ("None" when empty), a button that opens its editor, and
    a warning icon while the slot names a plug-in the plug-in manager does not know. Follows its
    engine, so the name changes with the slot. Message thread. */
class PluginCombo : public juce::Component,
                    public ::Quorel::Playback::PlaybackEngine::Observer,
                    public juce::SettableTooltipClient
{
public:
    /** Shows a pop-up of a kind, with its request; set by the editor that owns the pop-ups. */
    using PopUpHandler = std::function<void (int kind, std::optional<PopUpComponent::Request>)>;

    static constexpr int noPopUpKind = 4;
    static constexpr int soundSettingsKind = 5;

    PluginCombo (Plugin::PluginAudioProcessor& processor, unsigned int engineUid, bool instrumentSlot, int slotIndex,
                 bool drawsBorder);
    ~PluginCombo() override;

    PopUpHandler showPopUp;

    unsigned int getEngineUid() const noexcept { return engineUid; }
    int getSlotIndex() const noexcept { return slotIndex; }
    bool isInstrumentSlot() const noexcept { return instrumentSlot; }
    bool isPluginMissing() const noexcept { return pluginMissing; }

    const juce::Label& getNameLabel() const noexcept { return nameLabel; }
    IconToggle& getEnableToggle() noexcept { return enableToggle; }
    IconButton& getEditorButton() noexcept { return editorButton; }
    /** Where the warning icon is drawn. */
    juce::Rectangle<int> getWarningBounds() const;

    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

    void onInstrumentChanged (::Quorel::Playback::PlaybackEngine&, const juce::String& identifier,
                              const juce::String& name) override;
    void onInsertsChanged (::Quorel::Playback::PlaybackEngine&, const juce::String& identifier, int slot,
                           const juce::String& name) override;

private:
    ::Quorel::Playback::PlaybackEngine* findEngine() const;
    void showInstrument (const juce::String& identifier, const juce::String& name);
    void showInsert (const juce::String& identifier, const juce::String& name);
    void openEditor();

    Plugin::PluginAudioProcessor* processor;
    juce::Label nameLabel;
    IconToggle enableToggle;
    IconButton editorButton;
    std::optional<Core::Sequencer::ScopedObserver<::Quorel::Playback::PlaybackEngine::Observer,
                                                  ::Quorel::Playback::PlaybackEngine>>
        engineObserver;
    std::unique_ptr<ButtonAttachment> enableAttachment;
    bool pluginMissing = false;
    juce::Rectangle<int> labelArea;
    unsigned int engineUid;
    bool instrumentSlot;
    int slotIndex;
    bool drawsBorder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginCombo)
};

} // namespace Quorel::UI::Components
