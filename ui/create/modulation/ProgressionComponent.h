#pragma once

#include "processor/parameters/ButtonAttachment.h"
#include "state/Browse.h"
#include "theory/core/Note.h"
#include "ui/create/modulation/DestinationCombo.h"
#include "ui/create/modulation/ModPathwaySlider.h"
#include "ui/timeline/TrackViewComponent.h"
#include "ui/widgets/IconToggle.h"
#include "ui/widgets/LinkToggle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace Quorel::UI::Layout
{

/** The progression tool: the main track's chords, a modulation pathway from the main scale to a
    destination scale, and the destination scale's chords, in three rows. The destination's key is
    chosen on the circle of fifths (setDestinationKey) and its mode in the destination chooser; the
    stepper walks the suggested pathways. The rows are filled by the Create sections. Message thread. */
class ProgressionComponent : public juce::Component, public State::Browse::Listener
{
public:
    using ClipSelection = Base::TrackViewComponent::ClipSelection;
    using NotePtr = std::shared_ptr<Core::MusicTheory::Note>;

    static constexpr int numRows = 3;

    ProgressionComponent (Plugin::PluginAudioProcessor& processor, ClipSelection* selection);
    ~ProgressionComponent() override;

    /** The key clicked on the circle: makes its major or minor scale the destination. False, and
        nothing changes, when the library has no such scale. */
    bool setDestinationKey (const NotePtr& note, bool isMinor, bool useFlatName);

    /** Takes the circle-of-fifths widget into its place; its key clicks call setDestinationKey. */
    void setCircleOfFifths (std::unique_ptr<juce::Component> circle);
    /** Called when the circle must show the scales again (the Browse scale changed, or the tool
        was shown or hidden), and with a chosen key before it becomes the destination (a preview). */
    std::function<void()> onCircleRefresh;
    std::function<void (const NotePtr&, bool isMinor)> onDestinationKeyChosen;

    void setTopOffset (int offset) noexcept { topOffset = offset; }
    int getTopOffset() const noexcept { return topOffset; }

    void visibilityChanged() override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void selectedScaleChanged (State::Browse::ScalePtr) override;

    /** 0 the main track, 1 the pathway, 2 the destination scale's chords. */
    Base::TrackViewComponent& getRow (int kind) { return *rows.at ((size_t) kind); }
    Components::ModPathwaySlider& getPageStepper() noexcept { return pageStepper; }
    Components::DestinationCombo& getDestinationChooser() noexcept { return destinationChooser; }
    juce::Component& getCircleArea() noexcept { return *circle; }

private:
    void refreshCircle();

    Plugin::PluginAudioProcessor& processor;
    juce::ImageComponent connectorDown, connectorElbow;
    std::unique_ptr<juce::Component> circle;
    Components::LinkToggle mainTrackBind;
    juce::Label mainTrackCaption;
    Components::ModPathwaySlider pageStepper;
    Components::LinkToggle pathwayBind;
    juce::Label pathwayCaption;
    Components::DestinationCombo destinationChooser;
    Components::LinkToggle destinationBind;
    juce::Label destinationCaption;
    std::array<std::unique_ptr<Base::TrackViewComponent>, numRows> rows;
    Components::IconToggle chordPreviewToggle;
    std::unique_ptr<ButtonAttachment> chordPreviewAttachment;
    int topOffset = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressionComponent)
};

} // namespace Quorel::UI::Layout
