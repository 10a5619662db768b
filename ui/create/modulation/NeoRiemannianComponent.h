#pragma once

#include "processor/parameters/ParameterManager.h"
#include "sequencer/observers/ScopedObserver.h"
#include "state/selection/MultiSelectedItem.h"
#include "ui/create/modulation/NeoRiemannianTrackViewComponent.h"
#include "ui/create/modulation/ToolClearButton.h"
#include "ui/create/modulation/ToolRadioToggle.h"
#include "ui/widgets/CircleToggle.h"
#include "ui/widgets/LinkToggle.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <optional>

namespace Quorel::UI::Layout
{

/** The neo-Riemannian tool: four rows, each a source chord and, from step 2, its parallel,
    leading-tone exchange, relative, nebenverwandt and slide transformations, named under their
    columns. A chord dropped on a row's first step is its source; with "Select on Click" a chord
    selected in one row becomes the source of the next. The Create sections compute the rows; the
    voicing follows "neo_riemannian_minimize_movement". Message thread. */
class NeoRiemannianComponent : public juce::Component,
                               public Components::NeoRiemannianTrackViewComponent::ClipSelection::Observer,
                               public Core::Parameters::ParameterManager::Listener
{
public:
    using ClipSelection = Components::NeoRiemannianTrackViewComponent::ClipSelection;
    using ClipPtr = std::shared_ptr<Core::Sequencer::Clip>;

    static constexpr int numRows = 4;
    static constexpr int numColumns = 5;

    NeoRiemannianComponent (Plugin::PluginAudioProcessor& processor, ClipSelection* selection);
    ~NeoRiemannianComponent() override;

    void setTopOffset (int offset) noexcept { topOffset = offset; }
    int getTopOffset() const noexcept { return topOffset; }

    void paint (juce::Graphics&) override;
    void resized() override;
    void onSelectionChanged (const ClipPtr& clip, bool selected) override;
    void parameterChanged (const juce::String& id, float value) override;

    /** Flips between minimised movement and plain triads. */
    void toggleMinimizeMovement();
    /** Reads the row's source again and shows the names of its transformations. */
    void updateRowCaptions (int row);
    /** Empties every row and hides every row's names. */
    void clearAll();

    Components::NeoRiemannianTrackViewComponent& getRow (int row) { return *rows.at ((size_t) row).view; }
    bool areNamesShown (int row) const { return rows.at ((size_t) row).namesShown; }
    bool isSourceMinor (int row) const { return rows.at ((size_t) row).sourceMinor; }
    /** The names drawn under a row's columns, empty while its names are hidden. */
    juce::StringArray getShownNames (int row) const;
    juce::Button& getMinimizeToggle() noexcept { return minimizeToggle; }
    juce::Button& getTriadsToggle() noexcept { return triadsToggle; }
    const juce::Label& getMinimizeCaption() const noexcept { return minimizeCaption; }
    const juce::Label& getTriadsCaption() const noexcept { return triadsCaption; }
    juce::Button& getSelectOnClickToggle() noexcept { return selectOnClickToggle; }
    juce::Button& getClearButton() noexcept { return clearButton; }

private:
    struct Row
    {
        std::unique_ptr<Components::NeoRiemannianTrackViewComponent> view;
        std::unique_ptr<Components::LinkToggle> bindToggle;
        bool namesShown = false;
        bool sourceMinor = false;
    };

    void refreshSuggestions();
    void showMinimizeSetting();
    /** The neo-Riemannian row 0..3 whose arrangement owns the clip, -1 for any other. */
    int findRow (const Core::Sequencer::Clip& clip) const;
    void drawTransformationNames (juce::Graphics&, const juce::StringArray& names, juce::Rectangle<int> row) const;

    Plugin::PluginAudioProcessor& processor;
    Components::ToolRadioToggle minimizeToggle;
    juce::Label minimizeCaption;
    Components::ToolRadioToggle triadsToggle;
    juce::Label triadsCaption;
    Components::CircleToggle selectOnClickToggle;
    juce::Label selectOnClickCaption;
    std::array<juce::Label, numColumns> columnCaptions;
    std::array<Row, numRows> rows;
    Components::ToolClearButton clearButton;
    juce::Label clearCaption;
    const juce::StringArray majorSourceNames {"Parallel Minor", "Leading Tone", "Relative Minor", "Min. Subdominant",
                                              "Common Third"};
    const juce::StringArray minorSourceNames {"Parallel Major", "Leading Tone", "Relative Major", "Maj. Dominant",
                                              "Common Third"};
    int topOffset = 0;
    ClipSelection* selection;
    std::optional<Core::Sequencer::ScopedObserver<ClipSelection::Observer, ClipSelection>> selectionObserver;
    unsigned int lastClickedClipUid = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NeoRiemannianComponent)
};

} // namespace Quorel::UI::Layout
