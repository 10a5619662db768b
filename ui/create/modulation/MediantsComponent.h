#pragma once

#include "sequencer/observers/ScopedObserver.h"
#include "state/Create.h"
#include "state/selection/MultiSelectedItem.h"
#include "ui/create/modulation/ToolClearButton.h"
#include "ui/timeline/TrackViewComponent.h"
#include "ui/widgets/LinkToggle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <optional>

namespace Quorel::UI::Layout
{

/** The mediants tool: a cascade of four rows of chords. The first holds the main scale's triads;
    selecting a chord in rows 1 to 3 fills the next row with its mediants and marks it with a
    tick. Every chord picked in the cascade is collected in "Last Played Chords". "Clear All"
    empties the cascade below the first row and the collection. Message thread. */
class MediantsComponent : public juce::Component,
                          public Base::TrackViewComponent::ClipSelection::Observer,
                          public State::Create::Observer
{
public:
    using ClipSelection = Base::TrackViewComponent::ClipSelection;
    using ClipPtr = std::shared_ptr<Core::Sequencer::Clip>;

    static constexpr int numCascadeRows = 4;

    MediantsComponent (Plugin::PluginAudioProcessor& processor, ClipSelection* selection);
    ~MediantsComponent() override;

    void setTopOffset (int offset) noexcept { topOffset = offset; }
    int getTopOffset() const noexcept { return topOffset; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void onSelectionChanged (const ClipPtr& clip, bool selected) override;
    void mediantsSelectedRowChanged (int column, int row) override;

    /** Cascade rows 1 to 4 by index 0 to 3. */
    Base::TrackViewComponent& getCascadeRow (int index) { return *cascadeRows.at ((size_t) index); }
    Base::TrackViewComponent& getCollectionRow() noexcept { return *collectionRow; }
    juce::Button& getClearButton() noexcept { return clearButton; }
    /** Where the tick of a chosen row is drawn. */
    juce::Rectangle<int> getTickBounds (int column, int row) const;

private:
    void clearAll();
    /** The cascade row 1 to 4 whose arrangement owns the clip, 0 for any other. */
    int findCascadeRow (const Core::Sequencer::Clip& clip) const;

    Plugin::PluginAudioProcessor& processor;
    Core::Sequencer::ScopedObserver<State::Create::Observer, State::Create> createObserver;
    juce::Label mainScaleCaption, lastPlayedCaption;
    std::array<std::unique_ptr<Base::TrackViewComponent>, numCascadeRows> cascadeRows;
    std::array<std::unique_ptr<Components::LinkToggle>, numCascadeRows> bindToggles;
    std::unique_ptr<Base::TrackViewComponent> collectionRow;
    Components::ToolClearButton clearButton;
    juce::Label clearCaption;
    ClipSelection* selection;
    std::optional<Core::Sequencer::ScopedObserver<ClipSelection::Observer, ClipSelection>> selectionObserver;
    std::array<int, State::Create::numMediantsColumns> chosenRows {-1, -1, -1};
    unsigned int lastCollectedUid = 0;
    int topOffset = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MediantsComponent)
};

} // namespace Quorel::UI::Layout
