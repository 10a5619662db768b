#pragma once

#include "ui/create/highlight/TransformHighlightCombo.h"
#include "ui/create/sketch/SketchTrackViewComponent.h"
#include "ui/popups/PopUpComponent.h"
#include "ui/widgets/LinkToggle.h"
#include "ui/widgets/PlayToggle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace Quorel::UI::Layout
{

/**
    The Sketch section of the Create page: seven rows, each the master track of a "Sketch " row
    arrangement shown as an eight-step lane, with an editable name (a Create-state label), a motion
    chooser, a play toggle and a bind toggle. Message thread.
*/
class SketchComponent : public juce::Component, public juce::TextEditor::Listener
{
public:
    using ClipSelection = Base::TrackViewComponent::ClipSelection;
    /** Shows a pop-up of a kind, with its request; set by the editor that owns the pop-ups. */
    using PopUpHandler = std::function<void (int kind, std::optional<Components::PopUpComponent::Request>)>;

    static constexpr int numRows = 7;
    static constexpr int motionPopUp = 2;
    static constexpr int rowSpacing = 64;

    SketchComponent (Plugin::PluginAudioProcessor& processor, ClipSelection* selection);
    ~SketchComponent() override;

    /** 0 with the instrument panel shown, 52 with it collapsed. */
    void setTopOffset (int offset);
    int getTopOffset() const noexcept { return topOffset; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void textEditorReturnKeyPressed (juce::TextEditor&) override;

    juce::TextEditor& getNameEditor (int row) { return nameEditors[(size_t) row]; }
    Components::TransformHighlightCombo* getMotionCombo (int row) { return motionCombos[(size_t) row].get(); }
    Components::PlayToggle* getPlayToggle (int row) { return playToggles[(size_t) row].get(); }
    Components::SketchTrackViewComponent* getRowView (int row) { return rowViews[(size_t) row].get(); }
    Components::LinkToggle* getLinkToggle (int row) { return linkToggles[(size_t) row].get(); }

    /** Opens the motion pop-up for a row. */
    PopUpHandler showPopUp;
    /** Steps the motion pop-up's list for a row's motion chooser. */
    Components::TransformHighlightCombo::MotionStepper stepMotion;

private:
    void setUpNameEditor (int row, const juce::String& text);
    void requestMotion (int row);

    Plugin::PluginAudioProcessor& processor;
    std::array<juce::TextEditor, numRows> nameEditors;
    std::array<std::unique_ptr<Components::TransformHighlightCombo>, numRows> motionCombos;
    std::array<std::unique_ptr<Components::PlayToggle>, numRows> playToggles;
    std::array<std::unique_ptr<Components::SketchTrackViewComponent>, numRows> rowViews;
    std::array<std::unique_ptr<Components::LinkToggle>, numRows> linkToggles;
    int topOffset = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SketchComponent)
};

} // namespace Quorel::UI::Layout
