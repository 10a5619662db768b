#pragma once

#include "processor/parameters/ButtonAttachment.h"
#include "ui/create/modulation/DestinationCombo.h"
#include "ui/create/modulation/DestinationTool.h"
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
class ProgressionComponent : public DestinationTool
{
public:
    using ClipSelection = Base::TrackViewComponent::ClipSelection;

    static constexpr int numRows = 3;

    ProgressionComponent (Plugin::PluginAudioProcessor& processor, ClipSelection* selection);
    ~ProgressionComponent() override;

    void resized() override;

    /** 0 the main track, 1 the pathway, 2 the destination scale's chords. */
    Base::TrackViewComponent& getRow (int kind) { return *rows.at ((size_t) kind); }
    Components::ModPathwaySlider& getPageStepper() noexcept { return pageStepper; }
    Components::DestinationCombo& getDestinationChooser() noexcept { return destinationChooser; }
    juce::Component& getCircleArea() noexcept { return *circle; }

private:
    juce::ImageComponent connectorDown, connectorElbow;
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

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ProgressionComponent)
};

} // namespace Quorel::UI::Layout
