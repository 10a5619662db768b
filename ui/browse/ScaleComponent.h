#pragma once

#include "state/Browse.h"
#include "ui/browse/CurrentScaleComponent.h"
#include "ui/browse/KeysLockChordScaleHeader.h"
#include "ui/browse/ScaleList.h"
#include "ui/controls/SearchTextEditor.h"
#include "ui/timeline/ClipLasso.h"
#include "ui/timeline/TrackViewComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <vector>

namespace Quorel::UI::Layout
{

/** The lower panel of the Browse page: the current-scale panel (with a search field that takes
    the scale field's place), the strip of the scale chords, the column headings, the keys-lock
    chord-scale header and the list of scales ranked by the analysis. Choosing a row selects that
    scale; the panel follows the Browse selection silently. A lasso over the strip selects its
    chord blocks in the editor's shared clip selection. Message thread. */
class ScaleComponent : public juce::Component,
                       public State::Browse::Listener,
                       public Components::ClipLasso::ClipSelection::Observer,
                       public juce::LassoSource<Components::ClipComponent*>,
                       public juce::ChangeListener,
                       public juce::TextEditor::Listener
{
public:
    using ClipSelection = Components::ClipLasso::ClipSelection;
    using AnalyseResults = std::vector<Core::MusicTheory::AnalyseResult>;

    ScaleComponent (Plugin::PluginAudioProcessor& processor, ClipSelection* selection);
    ~ScaleComponent() override;

    /** Selects, silently, the first shown row of the scale and returns it; -1 (no selection) when
        the list shows no such row. */
    static int selectRowOfScale (const Core::MusicTheory::ScaleId& id, Components::ScaleList& list);

    /** Replaces the rows by one per result in ranking order, keeping the selected scale's row
        selected when it is among them (silently). */
    void rebuildFromAnalyseResults (const AnalyseResults& results);

    Components::ScaleList& getMatchList() noexcept { return matchList; }
    CurrentScaleComponent& getCurrentScalePanel() noexcept { return currentScale; }
    Components::SearchTextEditor& getSearchField() noexcept { return searchField; }
    Components::KeysLockChordScaleHeader& getKeysLockHeader() noexcept { return keysLockHeader; }
    Base::TrackViewComponent& getScaleTrackView() noexcept { return *scaleTrackView; }
    juce::LassoComponent<Components::ClipComponent*>& getLasso() noexcept { return lasso; }

    static constexpr int headingBarHeight = 33;

    void selectedScaleChanged (State::Browse::ScalePtr scale) override;
    void analyseResultsChanged (State::Browse::AnalyseResultsPtr results) override;
    void onSelectionChanged (const Components::ClipComponent::ClipPtr&, bool) override;

    void findLassoItemsInArea (juce::Array<Components::ClipComponent*>& results,
                               const juce::Rectangle<int>& area) override;
    juce::SelectedItemSet<Components::ClipComponent*>& getLassoSelection() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void textEditorTextChanged (juce::TextEditor&) override;
    void textEditorEscapeKeyPressed (juce::TextEditor&) override;
    void textEditorFocusLost (juce::TextEditor&) override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

private:
    bool isLassoStartAllowed (const juce::MouseEvent&) const;
    void closeSearchWhenEmpty();

    Plugin::PluginAudioProcessor& processor;
    Components::ScaleList matchList;
    CurrentScaleComponent currentScale;
    Components::SearchTextEditor searchField {"Search..."};
    Components::KeysLockChordScaleHeader keysLockHeader;
    std::unique_ptr<Base::TrackViewComponent> scaleTrackView;
    ClipSelection* selection;
    std::optional<Core::Sequencer::ScopedObserver<ClipSelection::Observer, ClipSelection>> selectionObserver;
    juce::LassoComponent<Components::ClipComponent*> lasso;
    juce::SelectedItemSet<Components::ClipComponent*> lassoSelection;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ScaleComponent)
};

} // namespace Quorel::UI::Layout
