#pragma once

#include "processor/parameters/ParameterManager.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Scene.h"
#include "sequencer/model/Track.h"
#include "sequencer/observers/ScopedObserver.h"
#include "state/selection/MultiSelectedItem.h"
#include "state/selection/SelectedItem.h"
#include "ui/arrange/EditorMixerWrapper.h"
#include "ui/popups/PopUpComponent.h"
#include "ui/widgets/ExtensibleHeader.h"
#include "ui/widgets/IconButton.h"
#include "ui/widgets/IconToggle.h"

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <optional>

namespace Quorel::UI::Components
{
class CurrentScaleCombo;
class GridSlider;
} // namespace Quorel::UI::Components

namespace Quorel::UI::Layout
{
class ArrangerTrackViewComponent;

/** The Arrange page: a header with the clip tools, the arranger above and the editor-and-mixer
    panel below. It owns the page's track and scene selections and keeps them exclusive with the
    processor's clip selection, deletes the selected clips or track with Delete or Backspace (one
    undo step), and keeps the panel's top edge and the selected track in parameters, so both come
    back when the editor is opened again or a session is restored. Message thread. */
class ArrangeComponent : public juce::Component,
                         public Core::Parameters::ParameterManager::Listener,
                         public Core::Sequencer::Arrangement::Observer,
                         public Utility::SelectedItem<std::shared_ptr<Core::Sequencer::Track>>::Observer,
                         public Utility::MultiSelectedItem<std::shared_ptr<Core::Sequencer::Clip>>::Observer,
                         public Utility::MultiSelectedItem<std::shared_ptr<Core::Sequencer::Scene>>::Observer
{
public:
    using TrackPtr = std::shared_ptr<Core::Sequencer::Track>;
    using ClipPtr = std::shared_ptr<Core::Sequencer::Clip>;
    using ScenePtr = std::shared_ptr<Core::Sequencer::Scene>;
    using PopUpHandler = std::function<void (int kind, std::optional<Components::PopUpComponent::Request>)>;

    static constexpr int headerHeight = 55;
    static constexpr int defaultPanelY = 272;
    static constexpr int minimumPanelHeight = 49;
    static constexpr int maximumPanelHeight = 707;
    static constexpr int keyboardReserve = 96;
    static constexpr int motionBrowserPopUp = 2;

    explicit ArrangeComponent (Plugin::PluginAudioProcessor& processor);
    ~ArrangeComponent() override;

    /** Set by the main editor around its call of load: the restore does not write the parameter. */
    bool restoring = false;
    /** Opens the editor's pop-ups; set by the editor that owns them. */
    PopUpHandler showPopUp;

    void load();
    void unload();
    bool isLoaded() const noexcept { return trackView != nullptr; }

    void deleteSelectedTrack();
    void restoreSelectedTrack();

    Utility::SelectedItem<TrackPtr>& getSelectedTrack() noexcept { return selectedTrack; }
    Utility::MultiSelectedItem<ScenePtr>& getSelectedScenes() noexcept { return selectedScenes; }
    ArrangerTrackViewComponent* getTrackView() const noexcept { return trackView.get(); }
    EditorMixerWrapper* getEditorMixer() const noexcept { return editorMixer.get(); }
    Components::IconToggle* getScissorToggle() const noexcept { return scissorToggle.get(); }
    Components::IconToggle* getMuteToggle() const noexcept { return muteToggle.get(); }
    Components::IconButton* getMotionBrowserButton() const noexcept { return motionBrowserButton.get(); }
    Components::CurrentScaleCombo* getCurrentScaleCombo() const noexcept { return currentScaleCombo.get(); }
    Components::GridSlider* getGridSlider() const noexcept { return gridSlider.get(); }
    const juce::Label& getTitle() const noexcept { return title; }
    int getBottomReserve() const noexcept { return bottomReserve; }
    /** The edit tool last given to the arranger: 0 none, 1 cut, 2 mute. */
    int getEditTool() const noexcept { return editTool; }

    bool keyPressed (const juce::KeyPress&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseDrag (const juce::MouseEvent&) override;

    void parameterChanged (const juce::String& id, float value) override;

    void onClipRemoved (Core::Sequencer::Arrangement&, std::shared_ptr<Core::Sequencer::Clip>) override;
    void onTrackAdded (Core::Sequencer::Arrangement&, unsigned int) override;
    void onTrackReordered (Core::Sequencer::Arrangement&, unsigned int) override;
    void onTrackDeleted (Core::Sequencer::Arrangement&, std::shared_ptr<Core::Sequencer::Track>) override;
    void onArrangementDeserialized (Core::Sequencer::Arrangement&) override;

    void onSelectedItemChanged (const TrackPtr&) override;
    void onSelectionChanged (const ClipPtr&, bool selected) override;
    void onSelectionChanged (const ScenePtr&, bool selected) override;

private:
    void applyKeyboardReserve();
    void refreshTracks();
    void scissorClicked();
    void muteClicked();
    void setEditTool (int tool);

    Plugin::PluginAudioProcessor& processor;
    std::optional<Core::Sequencer::ScopedObserver<Core::Sequencer::Arrangement::Observer, Core::Sequencer::Arrangement>>
        arrangementObserver;
    Components::ExtensibleHeader header;
    juce::Label title;
    std::unique_ptr<Components::CurrentScaleCombo> currentScaleCombo;
    std::unique_ptr<Components::IconToggle> scissorToggle, muteToggle;
    std::unique_ptr<Components::IconButton> motionBrowserButton;
    std::unique_ptr<Components::GridSlider> gridSlider;
    Utility::SelectedItem<TrackPtr> selectedTrack;
    Utility::MultiSelectedItem<ClipPtr>* selectedClips;
    Utility::MultiSelectedItem<ScenePtr> selectedScenes;
    std::optional<
        Core::Sequencer::ScopedObserver<Utility::SelectedItem<TrackPtr>::Observer, Utility::SelectedItem<TrackPtr>>>
        trackObserver;
    std::optional<Core::Sequencer::ScopedObserver<Utility::MultiSelectedItem<ClipPtr>::Observer,
                                                  Utility::MultiSelectedItem<ClipPtr>>>
        clipObserver;
    std::optional<Core::Sequencer::ScopedObserver<Utility::MultiSelectedItem<ScenePtr>::Observer,
                                                  Utility::MultiSelectedItem<ScenePtr>>>
        sceneObserver;
    std::unique_ptr<ArrangerTrackViewComponent> trackView;
    std::unique_ptr<EditorMixerWrapper> editorMixer;
    int bottomReserve = 0;
    int editTool = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArrangeComponent)
};

} // namespace Quorel::UI::Layout
