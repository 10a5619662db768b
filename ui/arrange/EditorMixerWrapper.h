#pragma once

#include "processor/parameters/ParameterManager.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/observers/ScopedObserver.h"
#include "state/selection/MultiSelectedItem.h"
#include "state/selection/SelectedItem.h"
#include "ui/arrange/MixersComponent.h"
#include "ui/arrange/sidebar/ArrangeSidebar.h"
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

namespace Quorel::UI::Components
{
class PopUpComboBox;
}

namespace Quorel::UI::Layout
{

/** The lower panel of the Arrange page: a header bar with the title and the note-editing tools, a
    top edge that resizes the panel against the track view, and a content that shows the piano roll
    or the mixer of the main arrangement beside two tabs that switch between them
    ("arrange_edit_mode": 0 editor, 1 mixer). Message thread. */
class EditorMixerWrapper : public juce::Component,
                           public Core::Parameters::ParameterManager::Listener,
                           public juce::AsyncUpdater,
                           public Utility::SelectedItem<std::shared_ptr<Core::Sequencer::Track>>::Observer,
                           public Utility::MultiSelectedItem<std::shared_ptr<Core::Sequencer::Clip>>::Observer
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

    /** The content: the sidebar column, the tabs and the editor or the mixer. */
    class EditorMixerComponent : public juce::Component,
                                 public Core::Parameters::ParameterManager::Listener,
                                 public juce::AsyncUpdater,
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
        void handleAsyncUpdate() override;

        void onTrackAdded (Core::Sequencer::Arrangement&, unsigned int) override;
        void onTrackReordered (Core::Sequencer::Arrangement&, unsigned int) override;
        void onArrangementDeserialized (Core::Sequencer::Arrangement&) override;
        void onTrackDeleted (Core::Sequencer::Arrangement&, std::shared_ptr<Core::Sequencer::Track>) override;
        void onClipRemoved (Core::Sequencer::Arrangement&, std::shared_ptr<Core::Sequencer::Clip>) override;
        void onSelectedItemChanged (const TrackPtr&) override { repaint(); }
        void onSelectionChanged (const ClipPtr&, bool) override {}
        void onSelectionGestureFinished() override;

    private:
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

private:
    juce::String getClipLabel (const Core::Sequencer::Clip& clip) const;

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
    std::vector<juce::Component*> editorModeControls;
    bool editorMode = false;
    std::optional<Core::Sequencer::ScopedObserver<TrackSelection::Observer, TrackSelection>> trackObserver;
    std::optional<Core::Sequencer::ScopedObserver<ClipSelection::Observer, ClipSelection>> clipObserver;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (EditorMixerWrapper)
};

} // namespace Quorel::UI::Layout
