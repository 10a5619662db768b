/*
 * Adds to the track view a dashed box that follows the clips and opens the suggestions when
 * pressed, and lets Ctrl and the wheel zoom the lane. resized() places the box in lane
 * coordinates, and getShownBox() moves it by the scroll for painting and mouse tests alike, so the
 * place drawn is the place that reacts. A zoom runs through resized() and refreshLayout(), which
 * tells the owner by onLayoutChanged so that it can bring its own parts into line.
 */
#include "ui/arrange/MainTrackViewComponent.h"

#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Arrangement.h"
#include "ui/style/Fonts.h"
#include "ui/timeline/EdgeResizer.h"

#include <algorithm>

namespace Quorel::UI::Components
{
namespace
{
const juce::Colour sceneColour (0xFF5EADB2);
const juce::Colour dashColour (0xFF75C8CD);

juce::Image makePlusImage (int width, int height)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.setColour (dashColour);
    // For 20 by 16 pixels the centre is (10, 8) and the arm 6.4, so each bar is 12.8 long and 2
    // thick.
    const auto cx = (float) width * 0.5f, cy = (float) height * 0.5f, arm = (float) std::min (width, height) * 0.4f;
    g.fillRect (juce::Rectangle<float> (cx - arm, cy - 1.0f, 2.0f * arm, 2.0f));
    g.fillRect (juce::Rectangle<float> (cx - 1.0f, cy - arm, 2.0f, 2.0f * arm));
    return image;
}

/** A small chord block with an arrow into it. */
juce::Image makeHintImage()
{
    juce::Image image (juce::Image::ARGB, 19, 14, true);
    juce::Graphics g (image);
    g.setColour (juce::Colours::white.withAlpha (0.45f));
    g.drawRoundedRectangle (juce::Rectangle<float> (7.5f, 1.5f, 10.0f, 11.0f), 2.0f, 1.0f);
    juce::Path arrow;
    arrow.addArrow (juce::Line<float> (0.5f, 7.0f, 7.0f, 7.0f), 1.5f, 5.0f, 3.0f);
    g.fillPath (arrow);
    return image;
}
} // namespace

// Both images are drawn once here and reused by each paint().
MainTrackViewComponent::MainTrackViewComponent (Plugin::PluginAudioProcessor& processorToUse,
                                                const std::shared_ptr<Core::Sequencer::Track>& trackToShow,
                                                ClipSelection* selectedClips) :
    TrackViewComponent (processorToUse, trackToShow, selectedClips, 1.0f, false),
    addImage (makePlusImage (20, 16)), hintImage (makeHintImage())
{
}

MainTrackViewComponent::~MainTrackViewComponent() = default;

bool MainTrackViewComponent::isOnMainArrangement()
{
    const auto shown = getTrackComponent()->getTrack();
    const auto* main = processor.getMainArrangement();
    // Compares uids, not addresses. Without a shown track or a main arrangement the answer is
    // false, and the box is neither painted nor pressable.
    return shown != nullptr && main != nullptr && shown->getArrangement().getUid() == main->getUid();
}

void MainTrackViewComponent::resized()
{
    TrackViewComponent::resized();

    const auto shown = getTrackComponent()->getTrack();
    // The start value -1 lets a clip at 0 count. The box goes after the clip that starts last:
    // clips at 0 and 3840 with lengths 3840 and 1920 put it at 5760. Of clips with equal starts
    // the later in the list wins, and an empty track gives 0.
    double contentEnd = 0.0, lastStart = -1.0;

    if (shown != nullptr)
        for (const auto uid : shown->getClipUids())
            if (const auto clipStart = shown->getClipStart (uid); clipStart >= lastStart)
            {
                lastStart = clipStart;
                contentEnd = clipStart + shown->getClipLength (uid);
            }

    // One grid step wide at the current zoom and 52 pixels high; x does not include the scroll.
    dropBox = {ticksToX (contentEnd), (float) getLocalBounds().getY(), ticksToX (getTicksPerStep()), 52.0f};
}

juce::Rectangle<float> MainTrackViewComponent::getShownBox()
{
    // With the box at 500 and the view scrolled by 120, it shows at 380.
    const auto x = dropBox.getX() - (float) getViewport()->getViewPositionX();
    return {x, dropBox.getY(), dropBox.getWidth(), 52.0f};
}

void MainTrackViewComponent::paint (juce::Graphics& g)
{
    if (!isOnMainArrangement())
        return;

    const auto box = getShownBox();
    const auto x = box.getX(), y = dropBox.getY() + 1.0f;
    // A step can be narrower than the 2 pixel margin when zoomed far out; the limit keeps the size
    // from going negative.
    const auto w = std::max (box.getWidth() - 2.0f, 0.0f), h = std::max (52.0f - 2.0f, 0.0f);

    g.setColour (sceneColour.withAlpha (0.15f));
    g.fillRoundedRectangle ({x, y, w, h}, 4.0f);

    juce::Path outline;
    outline.addRoundedRectangle (x + 1.0f, y + 1.0f, std::max (w - 2.0f, 0.0f), std::max (h - 2.0f, 0.0f), 4.0f);
    // Dashes of 7 pixels with gaps of 4.
    const float dashes[] = {7.0f, 4.0f};
    juce::Path dashed;
    juce::PathStrokeType (1.0f).createDashedStroke (dashed, outline, dashes, 2);
    g.setColour (dashColour);
    g.fillPath (dashed);

    g.drawImage (addImage, {x + (w - 20.0f) / 2.0f, y + (h - 16.0f) / 2.0f, 20.0f, 16.0f},
                 juce::RectanglePlacement::stretchToFit);

    const auto shown = getTrackComponent()->getTrack();

    // The hint has a fixed place near the start of the lane, so it is drawn only while no clip
    // could lie there.
    if (shown != nullptr && shown->getClipUids().empty())
    {
        g.drawImage (hintImage, {92.0f, 19.0f, 19.0f, 14.0f}, juce::RectanglePlacement::stretchToFit);
        g.setColour (juce::Colours::white.withAlpha (0.45f));
        g.setFont (Style::getInterMediumTypeface().withHeight (15.0f));
        g.drawText ("Drag Chord Here", juce::Rectangle<int> (116, 15, 131, 21), juce::Justification::centred, true);
    }
}

void MainTrackViewComponent::mouseMove (const juce::MouseEvent& event)
{
    // The event may come from a child, so its position is converted to this view first.
    const auto position = event.getEventRelativeTo (this).position;
    setTooltip (getShownBox().contains (position) ? "Open suggest window to explore chord suggestions" : "");
}

void MainTrackViewComponent::mouseDown (const juce::MouseEvent& event)
{
    const auto position = event.getEventRelativeTo (this).position;

    if (isOnMainArrangement() && getShownBox().contains (position) && showPopUp)
        showPopUp (suggestPopUpKind);
}

void MainTrackViewComponent::mouseUp (const juce::MouseEvent& event)
{
    // originalComponent stays the pressed component throughout a drag, so this is true for a
    // release that ends a drag of a clip's edge, wherever the mouse is by then.
    if (dynamic_cast<EdgeResizer*> (event.originalComponent) != nullptr)
        timelineChanged (true);
}

void MainTrackViewComponent::mouseWheelMove (const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel)
{
    if (!event.mods.isCtrlDown())
        return;

    const auto step = wheelAccumulator.take (wheel.deltaY, 0.002f);

    auto& view = *getViewport();
    const auto& shownLane = *getTrackComponent();
    const auto m = event.getEventRelativeTo (this).position;
    // A lane no larger than the view on an axis cannot scroll there: its proportion is 0.
    const auto spareWidth = (float) (shownLane.getWidth() - view.getWidth());
    // Both proportions are measured before the zoom changes the lane's size. With a lane of 1600
    // in a view of 600, a mouse 250 from the view's left gives 250 / 1000 = 0.25.
    const auto spareHeight = (float) (shownLane.getHeight() - view.getHeight());
    const auto px = spareWidth > 0.0f ? juce::jlimit (0.0f, 1.0f, (m.x - (float) view.getX()) / spareWidth) : 0.0f;
    const auto py = spareHeight > 0.0f ? juce::jlimit (0.0f, 1.0f, (m.y - (float) view.getY()) / spareHeight) : 0.0f;

    const auto z = getZoom() + step;

    // A step that would reach or pass a limit is dropped whole, not shortened, so the wheel stays
    // strictly between the two.
    if (step == 0.0f || z <= minimumZoom || z >= maximumZoom)
        return;

    setZoom (z);
    // The lane needs its new size before the proportions can be turned into a scroll position, and
    // the owner is told last, when both are final.
    resized();
    view.setViewPositionProportionately (px, py);
    refreshLayout();
    repaint();
}

void MainTrackViewComponent::refreshLayout()
{
    // The base goes first, so that the callback reads the finished layout.
    TrackViewComponent::refreshLayout();

    if (onLayoutChanged)
        onLayoutChanged();
}

} // namespace Quorel::UI::Components
