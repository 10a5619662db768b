#pragma once

#include "processor/parameters/ButtonAttachment.h"
#include "processor/parameters/ParameterManager.h"
#include "sequencer/model/Track.h"
#include "sequencer/observers/ScopedObserver.h"
#include "state/Browse.h"
#include "state/Create.h"
#include "ui/controls/PopUpComboBox.h"
#include "ui/create/modulation/DestinationCombo.h"
#include "ui/create/modulation/DestinationTool.h"
#include "ui/create/modulation/ModPathwaySlider.h"
#include "ui/timeline/TrackViewComponent.h"
#include "ui/widgets/IconButton.h"
#include "ui/widgets/IconToggle.h"
#include "ui/widgets/LinkToggle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace Quorel::UI::Layout
{

/** The secondary scale tool: like the progression tool it leads from the main scale to a chosen
    destination, and it shows, above one chosen chord of the destination scale, that chord's
    pre-dominant and secondary dominant as one-chord rows. While the tool is shown, a change of the
    voicing or of the main track announces the destination again so that the Create sections
    recompute its rows. Message thread. */
class SecondaryScaleComponent : public DestinationTool,
                                public State::Create::Observer,
                                public Core::Sequencer::Track::Observer,
                                public Core::Parameters::ParameterManager::Listener
{
public:
    using ClipSelection = Base::TrackViewComponent::ClipSelection;

    /** The rows, by their place in the tool. */
    enum Row
    {
        preDominantRow = 0,
        dominantRow,
        pathwayRow,
        destinationRow,
        numRows
    };

    SecondaryScaleComponent (Plugin::PluginAudioProcessor& processor, ClipSelection* selection);
    ~SecondaryScaleComponent() override;

    void resized() override;
    void selectedSecScaleIndexChanged (State::Create::ScalePtr, State::Create::ScalePtr, int index) override;
    void onClipAttached (Core::Sequencer::Track&, unsigned int) override { refreshRows(); }
    void onClipDetached (Core::Sequencer::Track&, unsigned int) override { refreshRows(); }
    void onClipMoved (Core::Sequencer::Track&, unsigned int) override { refreshRows(); }
    void onClipResized (Core::Sequencer::Track&, unsigned int) override { refreshRows(); }
    void onClipChanged (Core::Sequencer::Track&, unsigned int) override { refreshRows(); }
    void parameterChanged (const juce::String& id, float value) override;

    Base::TrackViewComponent& getRow (Row row) { return *rows.at ((size_t) row); }
    juce::Button& getPreviousChordButton() noexcept { return previousChordButton; }
    juce::Button& getNextChordButton() noexcept { return nextChordButton; }
    const juce::Label& getSecondaryCaption() const noexcept { return secondaryCaption; }
    Components::ModPathwaySlider& getPageStepper() noexcept { return pageStepper; }
    Components::DestinationCombo& getDestinationChooser() noexcept { return destinationChooser; }
    juce::Component& getVoicingChooser() noexcept { return voicingChooser; }
    int getChosenIndex() const noexcept { return chosenIndex; }

private:
    /** Announces the destination again while the tool is shown, so its rows are recomputed. */
    void refreshRows();
    void stepChosenIndex (int step);

    Core::Sequencer::ScopedObserver<State::Create::Observer, State::Create> createObserver;
    juce::ImageComponent connectorDown, connectorElbow;
    juce::Label chordsCaption;
    Components::ModPathwaySlider pageStepper;
    Components::LinkToggle pathwayBind;
    juce::Label pathwayCaption;
    Components::DestinationCombo destinationChooser;
    Components::LinkToggle destinationBind;
    juce::Label destinationCaption;
    juce::Label secondaryCaption;
    Components::IconButton previousChordButton, nextChordButton;
    std::array<std::unique_ptr<Base::TrackViewComponent>, numRows> rows;
    Components::IconToggle chordPreviewToggle;
    std::unique_ptr<ButtonAttachment> chordPreviewAttachment;
    Components::PopUpComboBox voicingChooser;
    int chosenIndex = -1;
    std::optional<Core::Sequencer::ScopedObserver<Core::Sequencer::Track::Observer, Core::Sequencer::Track>>
        mainTrackObserver;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SecondaryScaleComponent)
};

} // namespace Quorel::UI::Layout
