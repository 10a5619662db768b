#pragma once

#include "processor/parameters/ParameterManager.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/observers/ScopedObserver.h"
#include "state/Browse.h"
#include "ui/browse/ChordSetComponent.h"
#include "ui/browse/CurrentScaleComponent.h"
#include "ui/browse/DetectionSensitivityComponent.h"
#include "ui/browse/ScaleComponent.h"
#include "ui/timeline/ClipLasso.h"
#include "ui/timeline/TrackViewComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>
#include <vector>

namespace Quorel::UI::Layout
{

/** The Browse page: the detection header with the strip of detected chords, the scale panel
    below it and the threshold pop-over. It routes parameters between them, transposes the chord
    set, and selects strip chords with a lasso. The editor builds it, calls load once its pages
    exist and unload before it deletes them. Message thread. */
class BrowseComponent : public juce::Component,
                        public Core::Parameters::ParameterManager::Listener,
                        public Components::ClipLasso::ClipSelection::Observer,
                        public juce::LassoSource<Components::ClipComponent*>,
                        public juce::ChangeListener,
                        public State::Browse::Listener
{
public:
    using ClipSelection = Components::ClipLasso::ClipSelection;
    using ScaleComponent = Layout::ScaleComponent;

    /** showWelcome is not used by the page. */
    BrowseComponent (Plugin::PluginAudioProcessor& processor, ClipSelection* selection, bool showWelcome);
    ~BrowseComponent() override;

    /** Builds the panels anew (an earlier set is deleted) and puts the detection header in its
        detect mode. */
    void load();
    /** Removes and deletes the panels. */
    void unload();

    /** Shows a pop-up of a kind for the panels (the current-scale panel's colours); set by the editor. */
    CurrentScaleComponent::PopUpHandler showPopUp;

    /** Sets the transposition of every chord-set clip that carries a Semitones transform, as one
        undo step, and ranks the scales by the transposed chords. The best scale is selected only
        when the chord-set lock is off and the call does not come from the user. */
    void setSemitones (int value, bool fromUser);
    int getSemitones() const noexcept { return semitones; }

    ScaleComponent* getScalePanel() noexcept { return scalePanel.get(); }
    ChordSetComponent* getDetectionPanel() noexcept { return detectionPanel.get(); }
    Base::TrackViewComponent* getChordSetTrackView() noexcept { return chordSetTrackView.get(); }
    Base::TrackViewComponent* getAnalysisTrackView() noexcept { return analysisTrackView.get(); }
    Components::DetectionSensitivityComponent& getSensitivityPanel() noexcept { return sensitivityPanel; }
    juce::LassoComponent<Components::ClipComponent*>& getLasso() noexcept { return lasso; }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void resized() override;

    void parameterChanged (const juce::String& id, float value) override;
    void onSelectionChanged (const Components::ClipComponent::ClipPtr&, bool) override;

    void findLassoItemsInArea (juce::Array<Components::ClipComponent*>& results,
                               const juce::Rectangle<int>& area) override;
    juce::SelectedItemSet<Components::ClipComponent*>& getLassoSelection() override;
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    void selectedChordSetChanged (State::Browse::ChordSetPtr chordSet) override;
    void analyseResultsChanged (State::Browse::AnalyseResultsPtr results) override;

private:
    void applyPageParameters();
    bool isLassoStartAllowed (const juce::MouseEvent&) const;
    Base::TrackViewComponent* visibleTrackView() const;

    bool applyingSemitones = false;
    Plugin::PluginAudioProcessor& processor;
    std::unique_ptr<ScaleComponent> scalePanel;
    std::unique_ptr<ChordSetComponent> detectionPanel;
    std::unique_ptr<Base::TrackViewComponent> chordSetTrackView;
    std::unique_ptr<Base::TrackViewComponent> analysisTrackView;
    ClipSelection* selection;
    std::optional<Core::Sequencer::ScopedObserver<ClipSelection::Observer, ClipSelection>> selectionObserver;
    int semitones = 0;
    int lastKeyFretMode = -1;
    juce::LassoComponent<Components::ClipComponent*> lasso;
    juce::SelectedItemSet<Components::ClipComponent*> lassoSelection;
    float lassoStartViewX = 0.0f;
    Components::DetectionSensitivityComponent sensitivityPanel;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BrowseComponent)
};

/** Copies the clips, in order, onto the end of the track: each copy starts where the track's last
    clip ends (at 0 on an empty track) and lasts `length` ticks, or its source's length when
    `length` is negative. Stops at the first clip that cannot be copied. */
void appendClipsToTrack (const std::vector<std::shared_ptr<Core::Sequencer::Clip>>& clips,
                         Core::Sequencer::Track& track, double length);

} // namespace Quorel::UI::Layout
