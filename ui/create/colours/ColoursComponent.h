#pragma once

#include "sequencer/observers/ScopedObserver.h"
#include "state/Create.h"
#include "ui/controls/ArrowComboComponent.h"
#include "ui/create/colours/ColoursTrackViewComponent.h"
#include "ui/create/highlight/HighlightCombo.h"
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
    The colours section of the Create page: five rows, each the master track of a "Colors " row
    arrangement, with its colour setting (the combo opens the Colours pop-up or steps the setting),
    its octave (0 to 6), a play toggle, a bind toggle and the row's track view. The settings and
    octaves live in the Create state. Message thread.
*/
class ColoursComponent : public juce::Component, public State::Create::Observer
{
public:
    using ClipSelection = Base::TrackViewComponent::ClipSelection;
    /** Shows a pop-up of a kind, with its request; set by the editor that owns the pop-ups. */
    using PopUpHandler = std::function<void (int kind, std::optional<Components::PopUpComponent::Request>)>;

    static constexpr int numRows = 5;
    static constexpr int coloursPopUp = 8;
    static constexpr int rowSpacing = 88;
    static constexpr int minimumOctave = 0;
    static constexpr int maximumOctave = 6;
    static constexpr int defaultOctave = 2;

    ColoursComponent (Plugin::PluginAudioProcessor& processor, ClipSelection* selection);
    ~ColoursComponent() override;

    /** 0 with the instrument panel shown, 52 with it collapsed. */
    void setTopOffset (int offset);
    int getTopOffset() const noexcept { return topOffset; }

    void colourSettingsChanged (int row, std::string label) override;

    void paint (juce::Graphics&) override;
    void resized() override;

    Components::HighlightCombo& getCombo (int row) { return *combos[(size_t) row]; }
    Components::LinkToggle& getLinkToggle (int row) { return *linkToggles[(size_t) row]; }
    juce::Label& getCaption (int row) { return captions[(size_t) row]; }
    Components::PlayToggle* getPlayToggle (int row) { return playToggles[(size_t) row].get(); }
    Components::ArrowComboComponent* getOctaveStepper (int row) { return octaveSteppers[(size_t) row].get(); }
    Components::ColoursTrackViewComponent* getTrackView (int row) { return trackViews[(size_t) row].get(); }

    PopUpHandler showPopUp;

private:
    void installComboCallbacks (int row);
    void installOctaveCallbacks (int row);
    std::shared_ptr<Core::Sequencer::Arrangement> lockRow (int row) const;
    void setRowOctave (int row, int octave, juce::NotificationType notification);

    Plugin::PluginAudioProcessor& processor;
    Core::Sequencer::ScopedObserver<State::Create::Observer, State::Create> createObserver;
    std::array<juce::Label, numRows> captions;
    std::array<std::unique_ptr<Components::HighlightCombo>, numRows> combos;
    std::array<std::unique_ptr<Components::LinkToggle>, numRows> linkToggles;
    std::array<std::unique_ptr<Components::PlayToggle>, numRows> playToggles;
    std::array<std::unique_ptr<Components::ArrowComboComponent>, numRows> octaveSteppers;
    std::array<std::unique_ptr<Components::ColoursTrackViewComponent>, numRows> trackViews;
    int topOffset = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ColoursComponent)
};

} // namespace Quorel::UI::Layout
