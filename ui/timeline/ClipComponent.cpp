/*
 * Shows one clip as a small note picture and handles its selection, hover, audition, dragging and
 * deletion. refreshNotes() reads the clip into a MIDI sequence, layoutNotes() turns that into
 * rectangles for the current size, and paint() fills them; a content change needs the first two in
 * that order, a resize just the second. Selection and hover live in objects shared between blocks,
 * which notify this one of changes. A press plays the clip and a release stops it; drag events in
 * between prepare a picture, start the clip drag and go on to the parent.
 */
#include "ui/timeline/ClipComponent.h"

#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ProcessorParameters.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/undo/ScopedTransaction.h"
#include "transforms/motion/MotionTransform.h"
#include "ui/style/Artwork.h"
#include "ui/style/Cursors.h"
#include "ui/style/Fonts.h"
#include "ui/timeline/ClipDragging.h"
#include "ui/timeline/ClipSelectionComponent.h"
#include "ui/timeline/ITimelineItem.h"

#include <algorithm>

namespace Quorel::UI::Components
{
using Core::Sequencer::ActionContext;
using Core::Sequencer::Clip;
using Core::Sequencer::NoteSequence;

namespace
{
const juce::Colour attachedColour (0xFF377CD9);
const juce::Colour detachedColour (0xFFD42D09);
const juce::Colour selectedFill (0xFF5EADB2);
constexpr int dragImageHeight = 52;
constexpr int dragRowHeight = 52;
constexpr int auditionDragDistance = 25;

/** A 15 x 15 cross on a clear ground, the delete button's icon, drawn once for every block. */
juce::Image makeCrossIcon (bool mouseOver)
{
    return Style::Artwork::cachedImage ({Style::Artwork::ImageSet::clipBlock, 0, mouseOver}, 15, 15,
                                        [mouseOver] (juce::Graphics& g)
                                        {
                                            g.setColour (juce::Colours::white.withAlpha (mouseOver ? 1.0f : 0.7f));
                                            g.drawLine (3.0f, 3.0f, 12.0f, 12.0f, 2.0f);
                                            g.drawLine (12.0f, 3.0f, 3.0f, 12.0f, 2.0f);
                                        });
}

/** The track that holds the clip, or null. */
std::shared_ptr<Core::Sequencer::Track> trackOf (const Clip& clip)
{
    auto& arrangement = clip.getArrangement();
    return arrangement.getTrack (arrangement.getTrackUidOfClip (clip.getUid()));
}
} // namespace

ClipComponent::ChordCloseButton::ChordCloseButton() :
    juce::Button ({}), normalImage (makeCrossIcon (false)), overImage (makeCrossIcon (true))
{
}

void ClipComponent::ChordCloseButton::paintButton (juce::Graphics& g, bool isMouseOver, bool)
{
    const auto bounds = getLocalBounds().toFloat();
    juce::Path path;
    // Rounds the top right and bottom left corners alone. The button sits in the block's top right
    // corner, where the first follows the block's own rounding.
    path.addRoundedRectangle (bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(), 4.0f, 4.0f, false,
                              true, true, false);
    g.setColour (juce::Colours::black.withAlpha (0.25f));
    g.fillPath (path);
    const auto icon = juce::Rectangle<float> (7.0f, 7.0f).withCentre (bounds.getCentre());
    // Images are drawn with the opacity of the current colour, so without this the icon would be
    // as faint as the ground filled above.
    g.setOpacity (1.0f);
    g.drawImage (isMouseOver ? overImage : normalImage, icon, juce::RectanglePlacement::stretchToFit);
}

ClipComponent::ClipComponent (Plugin::PluginAudioProcessor& processorToUse, const ClipPtr& clipToShow,
                              ClipSelection* selection, ClipHover* hover, bool shouldShowName) :
    Utility::SyncedMultiSelectable<ClipPtr> (selection, clipToShow, false, true),
    Utility::SyncedHoverable<ClipPtr> (hover, clipToShow), processor (processorToUse),
    leftResizer (this, nullptr, juce::ResizableEdgeComponent::leftEdge),
    rightResizer (this, nullptr, juce::ResizableEdgeComponent::rightEdge), clip (clipToShow), showName (shouldShowName)
{
    // A null clip is allowed: nothing is observed then, and the methods that need a clip return
    // early. A clip may also lack a note sequence, which leaves just the clip observed.
    if (clipToShow != nullptr)
    {
        clipRegistration.emplace (this, clipToShow.get());

        if (auto* sequence = clipToShow->getNoteSequence())
            sequenceRegistration.emplace (this, sequence);
    }

    setRepaintsOnMouseActivity (true);
    // JUCE no longer clips painting to the bounds, so the paint code itself has to stay inside
    // them.
    setPaintingIsUnclipped (true);

    if (showName)
        updateNameLabel();

    for (auto* resizer : {&leftResizer, &rightResizer})
    {
        resizer->setShowLine (true);
        resizer->setLocked (true);
        addAndMakeVisible (*resizer);
    }

    // Added without being shown; onHoverItemChanged() reveals it.
    addChildComponent (deleteButton);
    // Mouse events over the button also reach this block's handlers, which is why mouseDown() has
    // to filter out presses on it. The destructor removes the listener again.
    deleteButton.addMouseListener (this, false);
    // The call is virtual, so a derived block's own deletion runs from the same click.
    deleteButton.onClick = [this] { deleteButtonPressed(); };
    // Reading the notes is enough here; resized() lays them out once the block gets its size.
    refreshNotes();
}

ClipComponent::~ClipComponent() { deleteButton.removeMouseListener (this); }

bool ClipComponent::isClipMuted() const
{
    const auto shown = getClip();
    return shown != nullptr && shown->isMuted();
}

void ClipComponent::setEditMode (int mode)
{
    editMode = mode;

    if (mode == 1)
        setMouseCursor (Style::getCutCursor());
    else if (mode == 2)
        setMouseCursor (Style::getMuteCursor());
    else
        setMouseCursor (juce::MouseCursor::NormalCursor);
}

void ClipComponent::refresh()
{
    refreshNotes();
    layoutNotes();
    repaint();
}

void ClipComponent::refreshNotes()
{
    // Cleared before the early return, so a block without a clip ends up with no notes instead of
    // old ones.
    notes.clear();
    const auto shown = getClip();

    if (shown == nullptr)
        return;

    // Cached for paint() and for onNoteSequencePropertyChanged(), which compares against it to
    // notice a change.
    if (const auto* sequence = shown->getNoteSequence())
        isDetached = sequence->isDetached();

    shown->addToMidiSequence (notes, -1.0f, 0.0, -1.0);
    // Links note-ons to their note-offs. layoutNotes() needs the link for a note's end and skips
    // notes without one.
    notes.updateMatchedPairs();
}

// Returns 0 when there is no clip or no track holds it, which layoutNotes() treats as nothing to
// draw.
double ClipComponent::getClipLengthOnTrack() const
{
    const auto shown = getClip();

    if (shown == nullptr)
        return 0.0;

    const auto track = trackOf (*shown);
    return track != nullptr ? track->getClipLength (shown->getUid()) : 0.0;
}

void ClipComponent::layoutNotes()
{
    // Cleared before the early returns, so that a clip without a track or length paints as "Empty"
    // and not with its former notes.
    noteRects.clear();
    const auto shown = getClip();

    if (shown == nullptr || trackOf (*shown) == nullptr)
        return;

    const auto r = getFloatLocalBounds();
    const double length = getClipLengthOnTrack();
    // The limits start the wrong way round so that the first note-on replaces both.
    int highest = 0, lowest = 127;

    for (const auto* event : notes)
        if (event->message.isNoteOn())
        {
            highest = std::max (highest, event->message.getNoteNumber());
            lowest = std::min (lowest, event->message.getNoteNumber());
        }

    // Keeps 5 pixels free above and below the notes: a block 52 high leaves 42.
    const float b = std::max (r.getHeight() - 10.0f, 0.0f);
    // A spread of 0 or 1 semitones counts as 1, which avoids dividing by 0 when the notes share
    // one pitch.
    const float range = highest - lowest < 2 ? 1.0f : (float) (highest - lowest);
    // The cap of a twelfth keeps a narrow range from giving thick bars. With 42 pixels, a spread
    // of 7 gives min (3.5, 6) = 3.5, and a spread of 24 gives min (3.5, 1.75) = 1.75.
    const float rowHeight = std::min (b / 12.0f, b / range);
    const float w = std::max (r.getWidth() - 2.0f, 0.0f);

    if (length == 0.0)
        return;

    for (const auto* event : notes)
    {
        if (!event->message.isNoteOn() || event->noteOffObject == nullptr)
            continue;

        const double s = event->message.getTimeStamp();
        // A note that outlasts the clip is cut at its end: in a clip of 1920, a note from 1800 to
        // 2100 is drawn up to 1920. Notes that start at or after the end are skipped below.
        const double e = std::min (event->noteOffObject->message.getTimeStamp(), length);

        if (s >= length || s >= e)
            continue;

        // In a block 202 wide, a note at 480 of 1920 that lasts 240 gets x 51 and width 25. The
        // lowest pitch is lifted to offset 1, or its bar would begin at the bottom of the note
        // area and hang below it; the lowest note and the one a semitone above can therefore share
        // a row.
        const int n = event->message.getNoteNumber();
        noteRects.add (r.getX() + 1.0f + (float) (s / length) * w,
                       r.getY() + 5.0f + b - (float) std::max (n - lowest, 1) * b / range,
                       (float) ((e - s) * w / length), rowHeight);
    }
}

void ClipComponent::updateNameLabel()
{
    const auto shown = getClip();

    if (!showName || shown == nullptr)
        return;

    nameLabel.setText (juce::String (shown->getName()) + (shown->isMuted() ? " (muted)" : ""),
                       juce::dontSendNotification);
    nameLabel.setJustificationType (juce::Justification::centredLeft);
    nameLabel.setFont (Style::getInterMediumTypeface().withPointHeight (11.0f));
    nameLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.9f));
    nameLabel.setInterceptsMouseClicks (false, false);

    // Adds the label on the first call and leaves it in place later. It starts hidden, as the name
    // appears on selection or hover.
    if (nameLabel.getParentComponent() != this)
        addChildComponent (nameLabel);
}

void ClipComponent::onSelectionChanged (const ClipPtr& changed, bool selected)
{
    // Every block hears of every clip (de)selected: selecting or clearing all clips of a long lane
    // costs another block only the hiding of a name shown while it was hovered.
    if (changed == item)
        Utility::SyncedMultiSelectable<ClipPtr>::onSelectionChanged (changed, selected);
    else if (nameLabel.isVisible() == isSelected())
        return;

    // A selected block keeps its name on show; a deselected one hides it until the next hover.
    nameLabel.setVisible (isSelected());
    nameLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.9f));
    repaint();
}

void ClipComponent::onHoverItemChanged (const ClipPtr& changed)
{
    Utility::SyncedHoverable<ClipPtr>::onHoverItemChanged (changed);
    deleteButton.setVisible (hovered);

    // A selected block already shows its name at full strength, so hovering must not dim it or
    // hide it on leaving.
    if (!isSelected())
    {
        nameLabel.setVisible (hovered);
        nameLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.5f));
    }

    repaint();
}

void ClipComponent::onClipPropertyChanged (Clip&, const std::string& key, const std::any&,
                                           const std::optional<std::any>&)
{
    if ((key == "name" || key == "clipMute") && showName)
        updateNameLabel();
}

void ClipComponent::onNoteSequencePropertyChanged (NoteSequence& sequence, const std::string& key, const std::any&,
                                                   const std::optional<std::any>&)
{
    // refreshNotes() updates the cached flag, so a repeated notification with the same value costs
    // no redraw.
    if (key == "detached" && sequence.isDetached() != isDetached)
    {
        refreshNotes();
        layoutNotes();
        repaint();
    }
}

void ClipComponent::onClipContentChanged (Clip& changed)
{
    if (const auto* sequence = changed.getNoteSequence())
    {
        const auto* project = processor.getProject();

        // The first attached transform that resolves to a motion transform gives the clip its
        // name; the loop stops there, so later ones have no say.
        for (const auto uid : sequence->getAttachedTransformUids())
            if (const auto motion = project->getTransformAs<Core::Sequencer::MotionTransform> (uid).lock())
            {
                changed.getProperties().set<std::string> ("name", motion->getPatternName(), ActionContext {});
                break;
            }
    }

    refreshNotes();
    layoutNotes();
    repaint();
}

void ClipComponent::mouseEnter (const juce::MouseEvent& e)
{
    Utility::SyncedHoverable<ClipPtr>::mouseEnter (e);
    nameLabel.scrollLabelStart();
}

void ClipComponent::mouseExit (const juce::MouseEvent& e)
{
    Utility::SyncedHoverable<ClipPtr>::mouseExit (e);
    nameLabel.scrollLabelStop();
}

void ClipComponent::prepareSingleDragImage()
{
    // Rendered at twice the size and wrapped with scale 2, so a block of 100 x 52 gives 200 x 104
    // pixels shown at 100 x 52. The conversion matters because multiplyAllAlphas() needs an alpha
    // channel, which the snapshot of an opaque component lacks.
    auto image =
        createComponentSnapshot ({0, 0, getWidth(), dragImageHeight}, true, 2.0f).convertedToFormat (juce::Image::ARGB);
    image.multiplyAllAlphas (0.7f);
    dragImage = juce::ScaledImage (image, 2.0);
}

void ClipComponent::mouseDown (const juce::MouseEvent& e)
{
    const auto shown = getClip();

    if (shown == nullptr || e.eventComponent == &deleteButton)
        return;

    // An empty block has no area to take a picture of.
    if (getWidth() > 0 && getHeight() > 0)
        prepareSingleDragImage();

    if (isDragging && e.getDistanceFromDragStart() >= auditionDragDistance)
        return;

    // mouseUp() is the counterpart that stops the clip.
    processor.getLivePlaybackEngine().playClip (shown->getArrangement().getUid(), shown->getUid(), false);
}

// Replaces the single-block picture from mouseDown() with one of the whole selection. Each early
// return leaves the earlier picture in use, so the drag still has an image.
void ClipComponent::prepareSelectionDragImage (const ClipPtr& shown)
{
    auto* lane = dynamic_cast<Utility::ITimelineItem*> (getParentComponent());
    const auto track = trackOf (*shown);

    if (lane == nullptr || lane->getTimeline() == nullptr || track == nullptr || subject == nullptr)
        return;

    Utility::ClipSelectionComponent picture (processor, *lane->getTimeline(), track, subject->getSelection(),
                                             dragRowHeight, true);

    if (picture.getWidth() <= 0 || picture.getHeight() <= 0)
        return;

    auto image = picture.createSnapshot();
    image.multiplyAllAlphas (0.7f);
    // Remembers where the pressed clip lies within the picture, so that mouseDrag() can line it up
    // with the pointer.
    dragImagePosition = picture.getClipPosition (shown).toFloat();
    dragImage = juce::ScaledImage (image, 1.0);
}

// Acts on this block and its selected siblings together, so the dragged group disappears and
// returns as one.
void ClipComponent::setVisibleWhileDragging (bool shouldShow)
{
    if (isVisible() != shouldShow)
        setVisible (shouldShow);

    for (auto* sibling : getSelectedSiblings())
        if (sibling->isVisible() != shouldShow)
            sibling->setVisible (shouldShow);
}

void ClipComponent::mouseDrag (const juce::MouseEvent& e)
{
    const auto shown = getClip();

    if (shown == nullptr)
        return;

    auto* parent = getParentComponent();

    // A drag goes through this method in stages. The first real movement takes the else branch,
    // which sets isDragging, raises the block and prepares the picture. The next event starts the
    // clip drag, once, guarded by dragStarted; that event and later ones are passed to the parent.
    if ((isDragging || !e.mouseWasDraggedSinceMouseDown()) && parent != nullptr)
    {
        if (isDragging && !dragStarted)
        {
            dragStarted = true;
            const auto down = e.getEventRelativeTo (this).getMouseDownPosition();
            // Shifts the picture so that the pressed point stays under the pointer: with the clip
            // at (40, 0) in the picture and a press at (10, 5) in the block, the offset is (-50,
            // -5).
            const juce::Point<int> offset (-(int) dragImagePosition.x - down.x, -(int) dragImagePosition.y - down.y);
            const auto selected = subject != nullptr ? subject->getSelection() : std::set<ClipPtr> {};
            Utility::startDraggingClips (shown, selected, this, offset, dragImage, false);
        }

        // The originals are hidden during the drag and come back while Alt is held.
        if (isDragging && !keepVisibleWhileDragging)
            setVisibleWhileDragging (juce::ModifierKeys::currentModifiers.isAltDown());

        // Drag events repeat every 33 ms even while the pointer rests, so the parent keeps being
        // called.
        beginDragAutoRepeat (33);
        // Converted first, because the parent expects positions in its own coordinates.
        parent->mouseDrag (e.getEventRelativeTo (parent));
    }
    else
    {
        beginDragAutoRepeat (33);
        isDragging = true;
        toFront (false);

        if (getWidth() > 0 && getHeight() > 0)
            prepareSelectionDragImage (shown);
    }

    repaint();
}

void ClipComponent::mouseUp (const juce::MouseEvent&)
{
    const auto shown = getClip();

    if (shown == nullptr)
        return;

    processor.getLivePlaybackEngine().stopClip (shown->getArrangement().getUid(), shown->getUid());
    // Both flags are reset so that the next press begins again at the first stage of mouseDrag(),
    // and blocks hidden by the drag are shown again.
    isDragging = false;
    dragStarted = false;
    setVisibleWhileDragging (true);
}

void ClipComponent::mouseDoubleClick (const juce::MouseEvent&)
{
    auto& parameters = processor.getParameterManager();

    // A double click leaves a non-zero edit mode by writing 0; if it is 0 already, nothing is
    // written.
    if ((int) parameters.getValue (Plugin::ParameterIds::arrangeEditMode) != 0)
        parameters.setValue (Plugin::ParameterIds::arrangeEditMode, Core::Parameters::AttachmentValue (0.0f), true);
}

// Looks at direct children of the same parent, so selected clips shown under another parent are
// not included.
juce::Array<ClipComponent*> ClipComponent::getSelectedSiblings() const
{
    juce::Array<ClipComponent*> siblings;
    auto* parent = getParentComponent();

    if (parent == nullptr || subject == nullptr)
        return siblings;

    for (auto* child : parent->getChildren())
        if (auto* block = dynamic_cast<ClipComponent*> (child); block != nullptr && block != this)
            if (const auto other = block->getClip(); other != nullptr && subject->contains (other))
                siblings.add (block);

    return siblings;
}

void ClipComponent::deleteButtonPressed()
{
    const auto shown = getClip();

    if (shown == nullptr)
        return;

    // Copied before clearSelection() empties the shared set, since the loop below still needs the
    // clips.
    const auto selected = subject != nullptr ? subject->getSelection() : std::set<ClipPtr> {};

    if (subject != nullptr)
        subject->clearSelection (true);

    // Deleting the shown clip can delete this component: nothing below reads its members.
    auto& owner = processor;
    auto& arrangement = shown->getArrangement();
    // Groups the deletions, the moves and the scene cleanup below into one undo step.
    const Core::Sequencer::ScopedTransaction transaction (owner.getUndoManager(), "ClipComponent::deleteButtonPressed");
    const ActionContext ctx;
    // Looked up before the deletion, while the arrangement can still tell which track holds the
    // clip.
    const auto track = trackOf (*shown);
    arrangement.deleteClip (shown->getUid(), ctx);

    // The selection is shared by every page: only clips of this arrangement are deleted here, so a
    // clip of another arrangement that happens to carry the same uid is never touched.
    for (const auto& other : selected)
        if (other != nullptr && other != shown && &other->getArrangement() == &arrangement)
            arrangement.deleteClip (other->getUid(), ctx);

    const auto analyse = owner.getAnalyseArrangement().lock();

    if (analyse != nullptr && analyse.get() == &arrangement && track != nullptr)
    {
        double start = 0.0;

        // On the analyse arrangement the remaining clips are packed without gaps from 0, in the
        // order of the uid list: lengths 960, 480 and 960 get the starts 0, 960 and 1440.
        for (const auto uid : track->getClipUids())
        {
            track->setClipStart (uid, start, ctx);
            start += track->getClipLength (uid);
        }
    }

    // Comes after the deletions, which are what can leave a scene empty.
    arrangement.cleanupEmptyScenes (ctx);
}

void ClipComponent::resized()
{
    const auto r = getFloatLocalBounds();
    const int x = juce::roundToInt (r.getX()), y = juce::roundToInt (r.getY());
    const int w = juce::roundToInt (r.getWidth()), h = juce::roundToInt (r.getHeight());
    nameLabel.setBounds (4, 2, w - 8, 14);
    // The left resizer takes up to 5 pixels first and the right one gets what is left, so they
    // never overlap: a width of 8 gives 5 and 3, a width of 4 gives 4 and 0.
    const int lw = w <= 0 ? 0 : std::min (w, 5);
    const int rw = std::min (w - lw, 5);
    // Leaves 4 pixels free at the top and bottom; a block 8 high or less gets no resizer height.
    const int resizerHeight = h <= 8 ? 0 : h - 8;
    leftResizer.setBounds (x, y + 4, lw, resizerHeight);
    rightResizer.setBounds (x + w - rw, y + 4, rw, resizerHeight);
    // The note rectangles are stored in pixels, so a new size makes the old ones invalid.
    layoutNotes();
    const int buttonX = (int) r.getWidth() - 16;
    deleteButton.setBounds (buttonX, 0, 16, 16);
}

void ClipComponent::paint (juce::Graphics& g)
{
    const auto r = getFloatLocalBounds();
    const bool muted = isClipMuted();
    auto colour = isDetached ? detachedColour : attachedColour;

    if (muted)
        colour = colour.withMultipliedAlpha (0.3f);

    // The text also appears when the clip has notes but none could be laid out, for example when
    // they all start after its end.
    if (noteRects.isEmpty())
    {
        g.setFont (Style::getInterMediumTypeface().withPointHeight (15.0f));
        g.setColour (juce::Colours::white.withAlpha (0.45f));
        g.drawText ("Empty", r, juce::Justification::centred, true);
    }
    else
    {
        g.setColour (colour);
        g.fillRectList (noteRects);
    }

    const auto inner = r.reduced (1.0f);

    // Muting takes precedence over the selection fill; a muted block that is selected still gets
    // its outline from paintOverChildren().
    if (muted)
    {
        g.setColour (juce::Colours::black.withAlpha (0.4f));
        g.drawRoundedRectangle (inner, 4.0f, 1.0f);
    }
    else if (isSelected())
    {
        g.setColour (selectedFill.withAlpha (0.15f));
        g.fillRoundedRectangle (inner, 4.0f);
    }
}

// Drawn here and not in paint(), so the outline lies above the name, the resizers and the button.
void ClipComponent::paintOverChildren (juce::Graphics& g)
{
    if (!isSelected())
        return;

    g.setColour (juce::Colours::white.withAlpha (0.9f));
    g.drawRoundedRectangle (getFloatLocalBounds().reduced (1.0f), 4.0f, 1.0f);
}

} // namespace Quorel::UI::Components
