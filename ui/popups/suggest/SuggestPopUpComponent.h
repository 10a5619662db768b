#pragma once

#include "processor/parameters/ButtonAttachment.h"
#include "sequencer/model/Track.h"
#include "sequencer/observers/ScopedObserver.h"
#include "ui/popups/PopUpComponent.h"
#include "ui/timeline/ChordComponent.h"
#include "ui/widgets/ViewportWithScrollbar.h"

#include <array>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace Quorel::UI::Layout
{

/** "Suggest": the suggestion model's chords as a grid of chord blocks with lasso selection, a
    "Pattern fill" button that appends up to eight of them in random order to the main track, and
    four toggles bound to the suggestion settings. Message thread. */
class SuggestPopUpComponent : public Components::PopUpComponent,
                              public Core::Sequencer::Track::Observer,
                              public Components::ClipComponent::ClipSelection::Observer,
                              public juce::LassoSource<Components::ClipComponent*>,
                              public juce::ChangeListener
{
public:
    static constexpr int gridSize = 16;
    static constexpr int maxPatternChords = 8;
    static constexpr const char* patternFillScope = "SuggestPopUpComponent::m_patternButton.onClick";

    explicit SuggestPopUpComponent (Plugin::PluginAudioProcessor& processor);
    ~SuggestPopUpComponent() override;

    /** Builds the chord blocks again from the suggestion track, repeating them up to 16. */
    void rebuildGrid();

    /** Appends up to eight suggestions in random order to the end of the main track, as one undo step. */
    void fillPattern();

    /** The shuffle's generator; by default one per process, seeded from the system's random device. */
    void setGenerator (std::mt19937& newGenerator) noexcept { generator = &newGenerator; }

    const std::vector<std::unique_ptr<Components::ChordComponent>>& getChordComponents() const noexcept
    {
        return chordComponents;
    }
    juce::TextButton& getPatternButton() noexcept { return patternButton; }
    juce::ToggleButton& getOptionToggle (int index) noexcept { return optionToggles[(size_t) index]; }
    juce::Viewport& getGridViewport() noexcept { return gridViewport; }
    juce::Component& getGridComponent() noexcept { return gridComponent; }
    Components::ClipComponent::ClipSelection& getSelection() noexcept { return selection; }
    juce::Rectangle<int> getBottomBarArea() const noexcept { return bottomBarArea; }
    bool isLassoActive() const { return lasso.isVisible(); }

    void prepareForStateRestore() override;
    void stateRestored() override { rebuildGrid(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void visibilityChanged() override;

    void findLassoItemsInArea (juce::Array<Components::ClipComponent*>& items,
                               const juce::Rectangle<int>& area) override;
    juce::SelectedItemSet<Components::ClipComponent*>& getLassoSelection() override { return lassoSelection; }

private:
    using Track = Core::Sequencer::Track;
    using ClipPtr = Components::ClipComponent::ClipPtr;

    static juce::String toggleText (const Core::Parameters::ParamData& record);
    void observeTrack (const std::shared_ptr<Track>& track);
    void clearGrid();
    void endLasso();

    void onClipAttached (Track&, unsigned int) override { rebuildGrid(); }
    void onClipDetached (Track&, unsigned int) override { rebuildGrid(); }
    void onClipMoved (Track&, unsigned int) override { rebuildGrid(); }
    void onClipResized (Track&, unsigned int) override { rebuildGrid(); }
    void onSelectionChanged (const ClipPtr&, bool) override { repaint(); }
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    Components::ClipComponent::ClipSelection selection;
    Components::ClipComponent::ClipHover hover;
    Core::Sequencer::ScopedObserver<SuggestPopUpComponent, Components::ClipComponent::ClipSelection> selectionObserver {
        this, &selection};
    std::vector<std::unique_ptr<Components::ChordComponent>> chordComponents;
    juce::TextButton patternButton {"Pattern fill"};
    std::array<juce::ToggleButton, 4> optionToggles;
    std::vector<std::unique_ptr<ButtonAttachment>> optionAttachments;
    Components::ViewportWithScrollbar gridViewport {true, false};
    juce::Component gridComponent;
    std::shared_ptr<Track> observedTrack;
    std::optional<Core::Sequencer::ScopedObserver<SuggestPopUpComponent, Track>> trackObserver;
    juce::LassoComponent<Components::ClipComponent*> lasso;
    juce::SelectedItemSet<Components::ClipComponent*> lassoSelection;
    juce::Rectangle<int> bottomBarArea;
    std::mt19937* generator;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SuggestPopUpComponent)
};

} // namespace Quorel::UI::Layout
