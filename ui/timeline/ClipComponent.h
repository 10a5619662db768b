#pragma once

#include "sequencer/model/Clip.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/observers/ScopedObserver.h"
#include "state/selection/HoveredItem.h"
#include "state/selection/MultiSelectedItem.h"
#include "ui/timeline/EdgeResizer.h"
#include "ui/timeline/FloatBoundsComponent.h"
#include "ui/timeline/SyncedHoverable.h"
#include "ui/timeline/SyncedMultiSelectable.h"
#include "ui/widgets/ScrollableLabel.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <optional>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::UI::Components
{

/** The block of one clip on a lane: its notes as a small piano roll, its name, its selection,
    hover and mute looks, a delete button and a resize handle on each side. A press auditions the
    clip; dragging starts a drag of the selected clips. The lane places and sizes the block. */
class ClipComponent : public Utility::FloatBoundsComponent,
                      public Utility::SyncedMultiSelectable<std::shared_ptr<Core::Sequencer::Clip>>,
                      public Utility::SyncedHoverable<std::shared_ptr<Core::Sequencer::Clip>>,
                      public Core::Sequencer::Clip::Observer,
                      public Core::Sequencer::NoteSequence::Observer
{
public:
    using ClipPtr = std::shared_ptr<Core::Sequencer::Clip>;
    using ClipSelection = Utility::MultiSelectedItem<ClipPtr>;
    using ClipHover = Utility::HoveredItem<ClipPtr>;

    /** The delete button of the top-right corner. */
    class ChordCloseButton : public juce::Button
    {
    public:
        ChordCloseButton();
        void paintButton (juce::Graphics&, bool isMouseOver, bool isButtonDown) override;

    private:
        juce::Image normalImage, overImage;
    };

    ClipComponent (Plugin::PluginAudioProcessor& processor, const ClipPtr& clip, ClipSelection* selection,
                   ClipHover* hover, bool showName);
    ~ClipComponent() override;

    /** Deletes the selected clips of this clip's arrangement as one undo step. */
    virtual void deleteButtonPressed();

    ClipPtr getClip() const { return clip.lock(); }
    bool isClipMuted() const;
    int getEditMode() const noexcept { return editMode; }
    /** 0 normal, 1 cut, 2 mute: sets the cursor; the lane acts on the clicks. */
    void setEditMode (int mode);
    void refresh();

    const juce::RectangleList<float>& getNoteRects() const noexcept { return noteRects; }
    const juce::ScaledImage& getDragImage() const noexcept { return dragImage; }
    bool isBeingDragged() const noexcept { return isDragging; }
    bool isDetachedClip() const noexcept { return isDetached; }
    EdgeResizer& getLeftResizer() noexcept { return leftResizer; }
    EdgeResizer& getRightResizer() noexcept { return rightResizer; }
    ChordCloseButton& getDeleteButton() noexcept { return deleteButton; }
    ScrollableLabel& getNameLabel() noexcept { return nameLabel; }

    void onSelectionChanged (const ClipPtr& item, bool selected) override;
    void onHoverItemChanged (const ClipPtr& item) override;
    void onClipPropertyChanged (Core::Sequencer::Clip&, const std::string& key, const std::any&,
                                const std::optional<std::any>&) override;
    void onClipContentChanged (Core::Sequencer::Clip&) override;
    void onNoteSequencePropertyChanged (Core::Sequencer::NoteSequence&, const std::string& key, const std::any&,
                                        const std::optional<std::any>&) override;

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

protected:
    /** The clip's length on its track, 0 when it is on none. */
    double getClipLengthOnTrack() const;
    /** The other blocks of the lane whose clips are selected. */
    juce::Array<ClipComponent*> getSelectedSiblings() const;

    Plugin::PluginAudioProcessor& processor;
    bool keepVisibleWhileDragging = false;

private:
    void refreshNotes();
    void layoutNotes();
    void updateNameLabel();
    void prepareSingleDragImage();
    void prepareSelectionDragImage (const ClipPtr& clip);
    void setVisibleWhileDragging (bool shouldShow);

    juce::ScaledImage dragImage;
    juce::Point<float> dragImagePosition;
    EdgeResizer leftResizer, rightResizer;
    ChordCloseButton deleteButton;
    std::weak_ptr<Core::Sequencer::Clip> clip;
    juce::MidiMessageSequence notes;
    juce::RectangleList<float> noteRects;
    ScrollableLabel nameLabel;
    bool isDragging = false, isDetached = false, dragStarted = false;
    std::optional<Core::Sequencer::ScopedObserver<Core::Sequencer::Clip::Observer, Core::Sequencer::Clip>>
        clipRegistration;
    std::optional<
        Core::Sequencer::ScopedObserver<Core::Sequencer::NoteSequence::Observer, Core::Sequencer::NoteSequence>>
        sequenceRegistration;
    bool showName;
    int editMode = 0;
};

} // namespace Quorel::UI::Components
