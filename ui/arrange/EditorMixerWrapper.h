#pragma once

#include "processor/parameters/ParameterManager.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/observers/ScopedObserver.h"
#include "sequencer/properties/IAttachment.h"
#include "state/selection/MultiSelectedItem.h"
#include "state/selection/SelectedItem.h"
#include "ui/arrange/MixersComponent.h"
#include "ui/arrange/sidebar/ArrangeSidebar.h"
#include "ui/common/RetiredComponents.h"
#include "ui/pianoroll/MIDIEditorComponent.h"
#include "ui/timeline/EdgeResizer.h"
#include "ui/widgets/ExtensibleHeader.h"
#include "ui/widgets/IconToggle.h"
#include "ui/widgets/ViewportWithScrollbar.h"

#include <array>
#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <optional>
#include <vector>

class ButtonAttachment;

namespace Quorel::Core::Parameters
{
class MultiDynamicAttachment;
}

namespace Quorel::Core::Sequencer
{
class NoteSequence;
class ScopedTransaction;
} // namespace Quorel::Core::Sequencer

namespace Quorel::UI::Components
{
class HorizontalSlider;
class PopUpComboBox;
class SmallTextSlider;
} // namespace Quorel::UI::Components

namespace Quorel::UI::Layout
{

/** The lower panel of the Arrange page: a header bar with the title and the note-editing tools, a
    top edge that resizes the panel against the track view, and a content that shows the piano roll
    or the mixer of the main arrangement beside two tabs that switch between them
    ("arrange_edit_mode": 0 editor, 1 mixer).

    The header also carries controls that exist only for the selected clips: a velocity control
    (the clips' velocity scale, or a relative slider for the selected notes) and the humanize
    group, bound to the clips' transform parameters. They are built anew on every change of the
    clip or note selection; a rebuild asked for during a gesture on one of them waits for the
    gesture's end. Message thread. */
class EditorMixerWrapper : public juce::Component,
                           public Core::Parameters::ParameterManager::Listener,
                           public juce::AsyncUpdater,
                           public Utility::SelectedItem<std::shared_ptr<Core::Sequencer::Track>>::Observer,
                           public Utility::MultiSelectedItem<std::shared_ptr<Core::Sequencer::Clip>>::Observer,
                           public MIDIEditorComponent::NoteSelection::Observer,
                           public Core::Parameters::IAttachment::Observer,
                           public juce::Slider::Listener
{
public:
    using TrackPtr = std::shared_ptr<Core::Sequencer::Track>;
    using ClipPtr = std::shared_ptr<Core::Sequencer::Clip>;
    using TrackSelection = Utility::SelectedItem<TrackPtr>;
    using ClipSelection = Utility::MultiSelectedItem<ClipPtr>;
    using NoteSelection = MIDIEditorComponent::NoteSelection;

    static constexpr int headerHeight = 48;
    static constexpr int toolRadioGroup = 1618;
    static constexpr float defaultY = 272.0f;
    static constexpr const char* velocityDragTransactionName = "EditorMixerWrapper::sliderDragStarted";

    /** The content: the sidebar column, the tabs and the editor or the mixer. */
    class EditorMixerComponent : public juce::Component,
                                 public Core::Parameters::ParameterManager::Listener,
                                 public Core::Sequencer::Arrangement::Observer,
                                 public TrackSelection::Observer,
                                 public ClipSelection::Observer
    {
    public:
        EditorMixerComponent (Plugin::PluginAudioProcessor& processor, TrackSelection* selectedTrack,
                              ClipSelection* selectedClips, NoteSelection* selectedNotes);
        ~EditorMixerComponent() override;

        std::function<void()> onDeleteTrack;

        int getMode() const noexcept { return mode; }
        MIDIEditorComponent& getMidiEditor() noexcept { return *midiEditor; }
        MixersComponent& getMixers() noexcept { return mixers; }
        Components::ViewportWithScrollbar& getMixerViewport() noexcept { return mixerViewport; }
        Components::ViewportWithScrollbar& getSidebarViewport() noexcept { return sidebarViewport; }
        ArrangeSidebar& getSidebar() noexcept { return sidebar; }
        juce::Rectangle<int> getTabArea (int tab) const { return tabAreas[(size_t) (tab == 0 ? 0 : 1)]; }
        /** The clips the sidebar shows: the selected clips' uids, empty when one lies elsewhere. */
        const std::set<unsigned int>& getSidebarClips() const noexcept { return sidebarClips; }

        void resized() override;
        void paint (juce::Graphics&) override;
        void mouseUp (const juce::MouseEvent&) override;
        void parameterChanged (const juce::String& id, float value) override;

        void onTrackAdded (Core::Sequencer::Arrangement&, unsigned int) override;
        void onTrackReordered (Core::Sequencer::Arrangement&, unsigned int) override;
        void onArrangementDeserialized (Core::Sequencer::Arrangement&) override;
        void onTrackDeleted (Core::Sequencer::Arrangement&, std::shared_ptr<Core::Sequencer::Track>) override;
        void onClipRemoved (Core::Sequencer::Arrangement&, std::shared_ptr<Core::Sequencer::Clip>) override;
        void onSelectedItemChanged (const TrackPtr&) override { repaint(); }
        void onSelectionChanged (const ClipPtr&, bool) override {}
        void onSelectionGestureFinished() override;

    private:
        /** Shows the editor or the mixer, as "arrange_edit_mode" says. */
        void showMode();
        void refreshMixer();

        std::optional<
            Core::Sequencer::ScopedObserver<Core::Sequencer::Arrangement::Observer, Core::Sequencer::Arrangement>>
            arrangementObserver;
        Plugin::PluginAudioProcessor& processor;
        TrackSelection* selectedTrack;
        ClipSelection* selectedClips;
        juce::ImageComponent leftBackground;
        Components::ViewportWithScrollbar sidebarViewport {true, false, "sidebarViewport"};
        ArrangeSidebar sidebar {processor};
        juce::ImageComponent tabBackground;
        std::array<juce::ImageComponent, 2> tabImages, selectedTabImages;
        std::array<juce::Rectangle<int>, 2> tabAreas;
        std::unique_ptr<MIDIEditorComponent> midiEditor;
        Components::ViewportWithScrollbar mixerViewport {true, true, "mixerViewport"};
        MixersComponent mixers;
        std::set<unsigned int> sidebarClips;
        int mode = 1;
        std::optional<Core::Sequencer::ScopedObserver<TrackSelection::Observer, TrackSelection>> trackObserver;
        std::optional<Core::Sequencer::ScopedObserver<ClipSelection::Observer, ClipSelection>> clipObserver;
    };

    EditorMixerWrapper (Plugin::PluginAudioProcessor& processor, TrackSelection* selectedTrack,
                        ClipSelection* selectedClips);
    ~EditorMixerWrapper() override;

    std::function<void()> onDeleteTrack;
    std::function<void()> onDoubleClick;

    EditorMixerComponent& getContent() noexcept { return content; }
    Components::EdgeResizer& getEdgeResizer() noexcept { return edgeResizer; }
    juce::ComponentBoundsConstrainer& getConstrainer() noexcept { return constrainer; }
    Components::ExtensibleHeader& getHeader() noexcept { return header; }
    int getHeaderStyle() const noexcept { return headerStyle; }
    bool isEditorMode() const noexcept { return editorMode; }
    const juce::Label& getTitleLabel() const noexcept { return titleLabel; }
    Components::IconToggle& getNotePreviewToggle() noexcept { return notePreviewToggle; }
    Components::IconToggle& getChordNotesToggle() noexcept { return chordNotesToggle; }
    Components::IconToggle& getToolToggle (int tool) noexcept { return *toolToggles[(size_t) tool]; }
    const std::vector<juce::Component*>& getEditorModeControls() const noexcept { return editorModeControls; }
    NoteSelection& getSelectedNotes() noexcept { return selectedNotes; }

    /** The clip-dependent controls, null while the selection asks for none. */
    Components::HorizontalSlider* getVelocityControl() const noexcept { return velocityControl.get(); }
    Components::PopUpComboBox* getHumanizeModeCombo() const noexcept { return humanizeModeCombo.get(); }
    Components::PopUpComboBox* getHumanizeResolutionCombo() const noexcept { return humanizeResolutionCombo.get(); }
    Components::SmallTextSlider* getHumanizeDepthSlider() const noexcept { return humanizeDepthSlider.get(); }
    const juce::Label& getHumanizeLabel() const noexcept { return humanizeLabel; }
    const juce::Label& getResolutionLabel() const noexcept { return resolutionLabel; }
    const juce::Label& getDepthLabel() const noexcept { return depthLabel; }
    /** Whether the velocity control is the relative slider of the selected notes. */
    bool isNoteVelocitySlider() const noexcept { return noteVelocityListening; }

    /** Deletes the clip-dependent controls and builds the ones the clip and note selections ask
        for. Postponed while a gesture on a bound control runs, and run later from the asynchronous
        update when asked for while a rebuild or a bound value change is running. */
    void rebuildClipDependentControls();
    /** Shows the humanize group in editor mode; resolution and depth only for swing and quantize. */
    void updateHumanizeVisibility();

    /** The title from the selected clips, or from the selected track when none is selected. */
    void updateTitle();
    void updateChordNotesToggle();
    /** Whether the single selected note clip is detached. */
    bool isSelectedClipDetached() const noexcept { return detachedClipCache; }
    void refreshDetachedClipCache();

    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void parameterChanged (const juce::String& id, float value) override;
    void handleAsyncUpdate() override;
    void onSelectedItemChanged (const TrackPtr&) override;
    void onSelectionChanged (const ClipPtr&, bool) override;
    void onSelectionChanged (const std::shared_ptr<Components::NoteComponent>&, bool) override;

    void onAttachmentValueChangeBegin (Core::Parameters::IAttachment&) override;
    void onAttachmentValueChangeEnd (Core::Parameters::IAttachment&) override;
    void onAttachmentGestureBegin (Core::Parameters::IAttachment&) override;
    void onAttachmentGestureEnd (Core::Parameters::IAttachment&) override;

    /** The relative note-velocity slider: a drag is one undo step; each value moves every selected
        note to its velocity at the slider's creation plus the value, within 0 to 127. */
    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

private:
    using AttachmentPtr = std::shared_ptr<Core::Parameters::IAttachment>;
    using MultiAttachments = std::vector<std::shared_ptr<Core::Parameters::MultiDynamicAttachment>>;
    using AttachmentRegistration =
        Core::Sequencer::ScopedObserver<Core::Parameters::IAttachment::Observer, Core::Parameters::IAttachment>;

    void connectContent();
    void addTitleAndKeyboardView();
    void addNotePreviewToggle();
    void addToolToggles();
    void addClipControlLabels();
    /** The controls shown in the editor mode only. */
    void listEditorModeControls();
    juce::String getClipLabel (const Core::Sequencer::Clip& clip) const;

    /** A control of the given kind bound to the attachment with that parameter id, the panel
        registered on that attachment; null when no attachment has the id. */
    template <typename Control, typename Attachments>
    std::unique_ptr<Control> makeControlForParameter (const Attachments& attachments, const char* parameterId);

    /** Adds the attachments of the sequence's non-global transform of the kind to the
        multi-attachments, one per parameter index, which the first clip creates. Returns whether
        the sequence has such a transform. */
    bool collectTransformAttachments (const Core::Sequencer::NoteSequence& sequence, const std::type_info& kind,
                                      MultiAttachments& attachments, bool first);

    template <typename Attachments>
    void buildHumanizeGroup (const Attachments& attachments);
    template <typename Attachments>
    void buildVelocityScaleControl (const Attachments& attachments);
    void buildNoteVelocitySlider();
    void removeClipDependentControls();
    void layOutHumanizeGroup();

    Plugin::PluginAudioProcessor& processor;
    TrackSelection* selectedTrack;
    ClipSelection* selectedClips;
    NoteSelection selectedNotes;
    juce::ComponentBoundsConstrainer constrainer;
    Components::EdgeResizer edgeResizer;
    EditorMixerComponent content;
    Components::ExtensibleHeader header;
    int headerStyle = 5;
    bool detachedClipCache = false;
    juce::Label titleLabel, keyboardViewLabel, velocityLabel;
    std::unique_ptr<Components::PopUpComboBox> keyboardViewCombo;
    Components::IconToggle notePreviewToggle;
    std::array<std::unique_ptr<Components::IconToggle>, 5> toolToggles;
    Components::IconToggle chordNotesToggle;
    std::unique_ptr<ButtonAttachment> chordNotesAttachment;
    std::unique_ptr<Components::HorizontalSlider> velocityControl;
    std::unique_ptr<Components::PopUpComboBox> humanizeModeCombo, humanizeResolutionCombo;
    std::unique_ptr<Components::SmallTextSlider> humanizeDepthSlider;
    /** The attachment of the humanize mode, read for the visibility of resolution and depth. */
    AttachmentPtr humanizeModeAttachment;
    std::unique_ptr<Core::Sequencer::ScopedTransaction> dragTransaction;
    bool noteVelocityListening = false;
    juce::Label humanizeLabel, resolutionLabel, depthLabel;
    std::vector<std::unique_ptr<AttachmentRegistration>> attachmentObservers;
    Components::RetiredComponents retiredControls;
    std::vector<juce::Component*> editorModeControls;
    bool editorMode = false;
    bool gestureActive = false, rebuildPending = false, rebuilding = false, asyncRebuildScheduled = false;
    /** Bound value changes under way; with rebuilding, "a rebuild or a value change is running". A
        count, so that a nested change ending inside a rebuild does not let the rebuild start again. */
    int valueChangesRunning = 0;
    std::optional<Core::Sequencer::ScopedObserver<TrackSelection::Observer, TrackSelection>> trackObserver;
    std::optional<Core::Sequencer::ScopedObserver<ClipSelection::Observer, ClipSelection>> clipObserver;
    std::optional<Core::Sequencer::ScopedObserver<NoteSelection::Observer, NoteSelection>> noteObserver;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorMixerWrapper)
};

} // namespace Quorel::UI::Layout
