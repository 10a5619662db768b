/*
 * Paints one note as a box and passes everything the user does to it on to the owning grid. Mouse
 * handlers and constrainer callbacks only forward; the box changes no note itself. Its selected
 * state is a copy, kept up to date by the note selection.
 */
#include "ui/pianoroll/NoteComponent.h"

#include "ui/pianoroll/MIDINotesComponent.h"

#include <algorithm>

namespace Quorel::UI::Components
{
NoteComponent::NoteComponent (Layout::MIDINotesComponent& ownerGrid, const Core::Sequencer::TransformedNote& noteToShow,
                              NoteSelection* selection) :
    note (noteToShow),
    owner (ownerGrid), leftEdge (this, &constrainer, juce::ResizableEdgeComponent::leftEdge),
    rightEdge (this, &constrainer, juce::ResizableEdgeComponent::rightEdge)
{
    // Without a selection the box is never told of changes and stays drawn as unselected.
    if (selection != nullptr)
        selectionRegistration.emplace (this, selection);

    setRepaintsOnMouseActivity (true);
    constrainer.setMinimumWidth (4);
    // The callbacks capture this, which holds because the constrainer is a member and dies with
    // the box.
    constrainer.onCheckBounds =
        [this] (juce::Rectangle<int> proposed, juce::Rectangle<int> previous, bool left, bool right)
    { return owner.constrainEdgeDrag (proposed, previous, left, right, *this); };
    constrainer.onResizeStart = [this] { owner.beginEdgeDrag (*this); };
    constrainer.onResizeEnd = [this] { owner.endEdgeDrag(); };

    addAndMakeVisible (leftEdge);
    addAndMakeVisible (rightEdge);
    leftEdge.setShowLine (false);
    rightEdge.setShowLine (false);

    // Thousands of boxes can be in view: none draws outside its bounds, so skip the clip regions.
    setPaintingIsUnclipped (true);
    leftEdge.setPaintingIsUnclipped (true);
    rightEdge.setPaintingIsUnclipped (true);
}

NoteComponent::~NoteComponent() = default;

void NoteComponent::onSelectionChanged (const std::shared_ptr<NoteComponent>& item, bool selected)
{
    // The selection reports changes of other boxes here too.
    if (item.get() != this)
        return;

    isSelected = selected;
    repaint();
}

void NoteComponent::mouseDown (const juce::MouseEvent& event)
{
    // Passing a shared pointer keeps the box alive through the call, even if the grid drops it
    // meanwhile.
    owner.mouseDownNoteComponent (event, shared_from_this());
}

void NoteComponent::mouseDrag (const juce::MouseEvent& event)
{
    // Asks JUCE to repeat drag events every 3 ms while the mouse is held still.
    juce::Desktop::getInstance().beginDragAutoRepeat (3);
    owner.mouseDragNoteComponent (event, shared_from_this());
}

void NoteComponent::mouseUp (const juce::MouseEvent& event) { owner.mouseUpNoteComponent (event, shared_from_this()); }

void NoteComponent::mouseDoubleClick (const juce::MouseEvent& event)
{
    owner.mouseDoubleClickNoteComponent (event, shared_from_this());
}

void NoteComponent::resized()
{
    const int width = getWidth();
    // Narrow boxes get smaller zones so that a middle part remains to grab: width 20 gives 3,
    // width 6 gives 2 (2.4 cut), width 2 gives 0.
    const int zone = std::min (width, width <= 6 ? (int) ((float) width * 0.4f) : 3);
    const int inset = (int) (0.05 * getHeight());
    const int height = getHeight() - 2 * inset;

    leftEdge.setBounds (0, inset, zone, height);
    rightEdge.setBounds (std::max (zone, width - zone), inset, std::min (zone, width - zone), height);
}

void NoteComponent::paint (juce::Graphics& g)
{
    auto fill = juce::Colour (isDetachedLook ? detachedColour : followingColour);

    // Passing true counts the child edges as well, so the box stays bright over a resize zone.
    if (isMouseOver (true))
        fill = fill.brighter (0.25f);

    const auto bounds = getLocalBounds().toFloat();
    g.setColour (fill);
    g.fillRoundedRectangle (bounds, 1.0f);

    // Velocity 1 gives an empty bar, 64 half and 127 the full width less 4 pixels. The clamp
    // covers velocity 0 and boxes narrower than 4 pixels.
    const float barWidth = std::max (0.0f, (float) (note.velocity - 1) * (bounds.getWidth() - 4.0f) / 126.0f);
    g.setColour (juce::Colours::white.withAlpha (0.9f));
    g.fillRect (juce::Rectangle<float> (2.0f, (bounds.getHeight() - 2.0f) / 2.0f, barWidth, 2.0f));

    // The half-pixel inset keeps the one-pixel outline inside the bounds, which matters because
    // clipping is turned off in the constructor.
    if (isSelected)
        g.drawRoundedRectangle (bounds.getX() + 0.5f, bounds.getY() + 0.5f, bounds.getWidth() - 1.0f,
                                bounds.getHeight() - 1.0f, 1.0f, 1.0f);
}
} // namespace Quorel::UI::Components
