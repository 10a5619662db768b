#pragma once

#include "processor/StateRestoreHooks.h"
#include "ui/popups/PopUpManager.h"
#include "ui/shell/CornerResizer.h"
#include "ui/shell/MinAspectRatioConstrainer.h"
#include "ui/style/QuorelLnf.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>

namespace Quorel::UI::Layout
{
class MainEditorComponent;
}

namespace Quorel::Plugin
{

class PluginAudioProcessor;

/** The plug-in's window content: the main component, always laid out at 1292 x 545, scaled by
    the window's height within 0.25 to 2.0 and at a fixed aspect ratio. The scale is kept in the
    plug-in state; the size limits follow the display the window is on; Ctrl+Z and Ctrl+Shift+Z
    undo and redo. Owned by the wrapper, deleted before the processor. */
class PluginEditor : public juce::AudioProcessorEditor, public StateRestoreHooks, public juce::KeyListener
{
public:
    static constexpr int defaultWidth = 1292;
    static constexpr int defaultHeight = 545;
    static constexpr double aspectRatio = (double) (1292.0f / 545.0f);
    static constexpr float displayAspectRatio = 1292.0f / 545.0f;
    static constexpr int minimumWidth = 600;
    static constexpr int minimumHeight = 253;
    static constexpr int initialMaximumWidth = 10336;
    static constexpr int initialMaximumHeight = 1090;
    static constexpr float minimumScale = 0.25f;
    static constexpr float maximumScale = 2.0f;
    static constexpr double displayShare = 0.8;
    static constexpr const char* scaleProperty = "local_gui_scale";
    static constexpr const char* logicalWidthProperty = "local_gui_logical_width";

    explicit PluginEditor (PluginAudioProcessor&);
    ~PluginEditor() override;

    UI::Layout::PopUpManager& getPopUpManager() noexcept { return popUpManager; }
    UI::Layout::MainEditorComponent& getMainComponent() noexcept { return *mainComponent; }
    UI::Layout::MinAspectRatioConstrainer& getSizeConstrainer() noexcept { return constrainer; }

    /** The scale of a first opening on a display with this user area: 80 % of it at most, never
        above 1; 1 without a display. */
    static double defaultScaleFor (const juce::Rectangle<int>* userArea);

    /** Drops the pages, then tells the pop-ups; the processor restores next. */
    void prepareForStateRestore() override;
    /** Builds the pages on the restored models, then tells the pop-ups. */
    void stateRestored() override;

    /** Brings the size limits in step with the display the window is on. */
    void updateDisplayConstraints();

    bool keyPressed (const juce::KeyPress&, juce::Component*) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void parentHierarchyChanged() override;
    void parentSizeChanged() override;

    /** Whether a key or the Ctrl modifier is held; the desktop's state unless replaced. */
    std::function<bool (int keyCode)> isKeyDown = [] (int keyCode)
    { return juce::KeyPress::isKeyCurrentlyDown (keyCode); };
    std::function<juce::ModifierKeys()> currentModifiers = [] { return juce::ModifierKeys::currentModifiers; };

private:
    void saveScale (float scale);

    PluginAudioProcessor& processor;
    UI::Layout::PopUpManager popUpManager;
    UI::Layout::MinAspectRatioConstrainer constrainer;
    UI::Layout::CornerResizer cornerResizer {this, &constrainer};
    juce::Rectangle<int> lastDisplayArea;
    Quorel::UI::Style::QuorelLnf lookAndFeel {this};
    std::unique_ptr<UI::Layout::MainEditorComponent> mainComponent;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PluginEditor)
};

} // namespace Quorel::Plugin
