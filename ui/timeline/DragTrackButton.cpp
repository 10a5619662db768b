/*
 * Turns a drag on a lane's handle into a drag of the lane's clips. mouseDrag gathers them from the
 * lane's components, takes the first as the anchor and hands both to startDrag, a callback that
 * goes to startDraggingClips unless replaced. The press hides the cursor and the release brings a
 * hand cursor back.
 */
#include "ui/timeline/DragTrackButton.h"

#include "ui/timeline/ClipDragging.h"
#include "ui/timeline/TrackComponent.h"

namespace Quorel::UI::Components
{

namespace
{
/** Four arrows out of a centre: the handle's icon, 44 x 44. */
IconImages makeIcon()
{
    juce::Image image (juce::Image::ARGB, 44, 44, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white.withAlpha (0.6f));
    juce::Path arrows;
    arrows.addArrow ({22.0f, 22.0f, 22.0f, 8.0f}, 2.0f, 7.0f, 5.0f);
    arrows.addArrow ({22.0f, 22.0f, 22.0f, 36.0f}, 2.0f, 7.0f, 5.0f);
    arrows.addArrow ({22.0f, 22.0f, 8.0f, 22.0f}, 2.0f, 7.0f, 5.0f);
    arrows.addArrow ({22.0f, 22.0f, 36.0f, 22.0f}, 2.0f, 7.0f, 5.0f);
    g.fillPath (arrows);
    return {44, 44, image, image};
}

/** A small stack of blocks, drawn at twice the size it is shown at. */
juce::Image makeDragImage()
{
    juce::Image image (juce::Image::ARGB, 120, 60, true);
    juce::Graphics g (image);

    // Each block lies 12 right of and 6 below the one before, with alphas 0.9, 0.7 and 0.5. The
    // last spans x 32 to 112 and y 20 to 50, inside the image.
    for (int i = 0; i < 3; ++i)
    {
        g.setColour (juce::Colour (0xFF377CD9).withAlpha (0.9f - 0.2f * (float) i));
        g.fillRoundedRectangle ((float) (8 + i * 12), (float) (8 + i * 6), 80.0f, 30.0f, 6.0f);
    }

    return image;
}
} // namespace

DragTrackButton::DragTrackButton (Base::TrackComponent* laneToDrag) :
    IconToggle (makeIcon()), lane (laneToDrag), dragImage (makeDragImage())
{
    setClickingTogglesState (false);
    startDrag = [this] (const ClipPtr& anchor, const std::set<ClipPtr>& clips, const juce::ScaledImage& image)
    { Utility::startDraggingClips (anchor, clips, this, std::nullopt, image, true); };
}

void DragTrackButton::mouseDown (const juce::MouseEvent& event)
{
    setMouseCursor (juce::MouseCursor::NoCursor);
    IconToggle::mouseDown (event);
}

void DragTrackButton::mouseDrag (const juce::MouseEvent& event)
{
    IconToggle::mouseDrag (event);

    if (lane == nullptr || lane->getNumClips() == 0)
        return;

    std::set<ClipPtr> clips;
    ClipPtr anchor;

    // The set orders clips by pointer, so the anchor is kept apart to remember which came first in
    // the lane.
    for (const auto& box : lane->getClipComponents())
    {
        if (const auto clip = box->getClip())
        {
            if (anchor == nullptr)
                anchor = clip;

            clips.insert (clip);
        }
    }

    if (anchor == nullptr)
        return;

    // JUCE now repeats the drag event every 33 ms even while the mouse rests, so startDrag can run
    // many times in one gesture.
    beginDragAutoRepeat (33);

    if (startDrag)
        startDrag (anchor, clips, juce::ScaledImage (dragImage, 2.0));
}

void DragTrackButton::mouseUp (const juce::MouseEvent& event)
{
    IconToggle::mouseUp (event);
    setMouseCursor (juce::MouseCursor::DraggingHandCursor);
}

} // namespace Quorel::UI::Components
