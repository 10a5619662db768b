/*
 * Draws a ruler of numbered steps with the loop range on it, and turns mouse gestures into
 * transport changes. loopStart and loopEnd are a copy in ticks: a drag writes to the transport,
 * and the copy follows when onLoopPointsChanged arrives. mouseDown picks a dragMode (0 start
 * handle, 1 end handle, 2 whole loop, 3 none), mouseDrag acts on it and mouseUp puts it back to 3.
 * Painting and hit testing both take the handle rectangles from getLoopHandles, so they stay
 * aligned.
 */
#include "ui/timeline/TrackViewTimeline.h"

#include "processor/PluginAudioProcessor.h"
#include "ui/style/Fonts.h"
#include "ui/timeline/ITimeline.h"

#include <cmath>

namespace Quorel::UI::Components
{

namespace
{
constexpr float handleWidth = 20.0f;
const juce::Colour barLineColour (0xFF595959);
const juce::Colour subdivisionColour (0xFF404040);

/** Three short vertical grip lines on a rounded tab, 22 x 15. */
juce::Image makeHandleImage()
{
    juce::Image image (juce::Image::ARGB, 22, 15, true);
    juce::Graphics g (image);
    g.setColour (juce::Colour (0xFFE6E6E6));
    g.fillRoundedRectangle (1.0f, 1.0f, 20.0f, 13.0f, 3.0f);
    g.setColour (juce::Colour (0xFF5E5E5E));

    for (const float x : {7.0f, 10.5f, 14.0f})
        g.fillRect (x, 4.0f, 1.0f, 7.0f);

    return image;
}
} // namespace

TrackViewTimeline::TrackViewTimeline (Utility::ITimeline* timelineToUse, Plugin::PluginAudioProcessor& owner) :
    ITimelineItem (timelineToUse), transportObserver (this, &owner.getTransport()), processor (&owner),
    handleImage (makeHandleImage())
{
    // The transport gives quarter notes, at 960 ticks each: a loop end of 4 becomes 3840.
    const auto loop = owner.getTransport().getLoopPointsInQuarterNotes();
    loopStart = loop.first * 960.0f;
    loopEnd = loop.second * 960.0f;
    looping = owner.getTransport().isLooping();
    dragMode = 3;
    style = 1;
    repaint();
}

void TrackViewTimeline::setStyle (int newStyle)
{
    if (style == newStyle)
        return;

    style = newStyle;
    repaint();
}

juce::Rectangle<float> TrackViewTimeline::getBand() const
{
    auto band = getLocalBounds().toFloat();

    // Trims 2 pixels above and below, so a height of 20 leaves 16; under 4 pixels the height stops
    // at zero.
    if (style == 0)
        band = {band.getX(), band.getY() + 2.0f, band.getWidth(), std::max (0.0f, band.getHeight() - 4.0f)};

    return band;
}

std::pair<juce::Rectangle<float>, juce::Rectangle<float>> TrackViewTimeline::getLoopHandles() const
{
    if (timeline == nullptr)
        return {};

    const auto band = getBand();
    const auto handleAt = [&] (float ticks)
    {
        return juce::Rectangle<float> ((float) timeline->ticksToXRounded (ticks) - handleWidth * 0.5f, band.getY(),
                                       handleWidth, band.getHeight());
    };
    return {handleAt (loopStart), handleAt (loopEnd)};
}

bool TrackViewTimeline::isInLoopArea (int x) const
{
    const auto [start, end] = getLoopHandles();
    // The outer halves of both handles count as loop area: loop points at 100 and 200 pixels give
    // 90 to 210, both ends included.
    return start.getX() <= (float) x && (float) x <= end.getRight();
}

int TrackViewTimeline::getLabelEvery() const
{
    // Leaves more than 50 pixels between labels: steps 80 wide are all labelled, while steps 20
    // wide give floor(2.5) + 1, so every third. The lower bound of 1 avoids a division by zero.
    return timeline != nullptr ? (int) std::floor (50.0f / std::max (1.0f, timeline->getStepWidth())) + 1 : 1;
}

int TrackViewTimeline::getSubdivisions() const
{
    const auto zoom = timeline != nullptr ? timeline->getZoom() : 1.0f;
    // 0 leaves beat lines out, 1 draws them alone, and 2 or 4 add one or three short ticks to each
    // beat.
    return zoom > 2.0f ? 4 : zoom > 1.5f ? 2 : zoom > 1.0f ? 1 : 0;
}

void TrackViewTimeline::onLoopPointsChanged (::Quorel::Playback::Transport::LoopRange loop)
{
    loopStart = loop.first * 960.0f;
    loopEnd = loop.second * 960.0f;
    repaint();
}

void TrackViewTimeline::onLoopingChanged (bool shouldLoop)
{
    looping = shouldLoop;
    repaint();
}

//==============================================================================
juce::MouseCursor TrackViewTimeline::getMouseCursor()
{
    const auto position = getMouseXYRelative().toFloat();
    const auto [start, end] = getLoopHandles();

    // Handles are tested first, since they lie within the span tested next.
    if (timeline != nullptr && (start.contains (position) || end.contains (position)))
        return juce::MouseCursor::LeftRightResizeCursor;

    if (timeline != nullptr && start.getX() < position.x && position.x < end.getRight())
        return juce::MouseCursor::DraggingHandCursor;

    return juce::MouseCursor::NormalCursor;
}

void TrackViewTimeline::mouseMove (const juce::MouseEvent& event)
{
    const auto [start, end] = getLoopHandles();

    if (timeline != nullptr && start.contains (event.position))
        setTooltip (startHandleTooltip);
    else if (timeline != nullptr && end.contains (event.position))
        setTooltip (endHandleTooltip);
    else
        setTooltip ({});
}

void TrackViewTimeline::mouseDown (const juce::MouseEvent& event)
{
    if (timeline == nullptr)
        return;

    const auto [start, end] = getLoopHandles();
    const auto toStart = std::abs (event.position.x - start.getCentreX());
    const auto toEnd = std::abs (event.position.x - end.getCentreX());

    // On a short loop the handles overlap and the nearer centre wins: with centres at 100 and 110,
    // a press at 104 takes the start and one at 107 the end. A tie goes to the start.
    if (start.contains (event.position) && toStart <= toEnd)
    {
        dragMode = 0;
    }
    else if (end.contains (event.position) && toStart >= toEnd)
    {
        dragMode = 1;
    }
    else if (start.getX() < event.position.x && event.position.x < end.getRight())
    {
        dragMode = 2;
        // Kept from the press so that mouseDrag adds the whole distance to fixed positions; adding
        // it to the moving loop would count earlier movement again.
        dragStartX = timeline->ticksToX (loopStart);
        dragEndX = timeline->ticksToX (loopEnd);
    }
}

void TrackViewTimeline::setLoop (double startTicks, double endTicks)
{
    processor->getTransport().setLoopPointsInTicks ((int) startTicks, (int) endTicks);
}

void TrackViewTimeline::mouseDrag (const juce::MouseEvent& event)
{
    if (timeline == nullptr)
        return;

    const auto t = timeline->xToSnappedTicks (event.position.x);

    // A handle dragged to or beyond the other loop point is ignored, which leaves the loop at its
    // last range instead of empty or reversed.
    if (dragMode == 0 && t < loopEnd)
    {
        setLoop (std::round (t), loopEnd);
    }
    else if (dragMode == 1 && t > loopStart)
    {
        setLoop (loopStart, std::round (t));
    }
    else if (dragMode == 2)
    {
        const auto dx = (float) event.getDistanceFromDragStartX();

        // A move that would put the start left of zero is skipped rather than clamped, so the loop
        // waits at its last position.
        if (dragStartX + dx >= 0.0f)
            setLoop (std::round (timeline->xToSnappedTicks (dragStartX + dx)),
                     std::round (timeline->xToSnappedTicks (dragEndX + dx)));
    }
}

void TrackViewTimeline::mouseUp (const juce::MouseEvent& event)
{
    // A press without a drag is a click and moves the play position, on a handle or inside the
    // loop too, since dragMode is not consulted.
    if (timeline != nullptr && !event.mouseWasDraggedSinceMouseDown())
        processor->getTransport().setTransportPosition (timeline->xToSnappedTime (event.position.x, 960.0));

    dragMode = 3;
    dragStartX = 0.0f;
    dragEndX = 0.0f;
}

//==============================================================================
void TrackViewTimeline::paint (juce::Graphics& g)
{
    if (timeline == nullptr)
        return;

    const auto band = getBand();

    if (style == 1)
        g.fillAll (juce::Colour (0xFF1F1F1F));

    const auto span = timeline->xToTicks (band.getWidth());
    const auto step = std::max (1.0, timeline->getTicksPerStep());
    // Rounded up so that a partly visible last step is drawn: 4000 ticks at 960 per step are 4.17
    // steps, so 5.
    const auto steps = (int) std::round (std::ceil (span / step));
    // At least 1, which keeps the beat length below free of a division by zero.
    const auto numerator = timeline->getNumerator() < 2 ? 1 : timeline->getNumerator();
    const auto beatTicks = step / numerator;
    const auto ls = timeline->ticksToXRounded (loopStart);
    const auto le = timeline->ticksToXRounded (loopEnd);
    const auto subdivisions = getSubdivisions();

    g.setColour (looping ? juce::Colour (0xFF979797) : juce::Colours::white.withAlpha (0.1f));
    g.fillRect (juce::Rectangle<float> ((float) ls, band.getY(), (float) std::max (0, le - ls), band.getHeight()));

    if (looping)
    {
        const auto [start, end] = getLoopHandles();

        for (const auto& handle : {start, end})
            g.drawImage (handleImage, handle,
                         juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    }

    const auto labelEvery = getLabelEvery();
    const auto font = Style::getInterMediumTypeface().withHeight (10.0f).withExtraKerningFactor (0.03f);
    const auto barColour = style == 1 ? barLineColour : barLineColour.brighter (0.4f);
    g.setFont (font);

    for (int i = 0; i < steps; i += labelEvery)
    {
        const auto x = timeline->ticksToX (i * step);
        const auto inLoop = (float) ls <= x && x < (float) le;
        const auto barX = (float) juce::roundToInt (x);

        g.setColour (inLoop ? barColour.darker (0.25f) : barColour);
        g.fillRect (juce::Rectangle<float> (barX, band.getY(), 1.0f, band.getHeight()));
        g.drawText (juce::String (i + 1), juce::Rectangle<float> (barX + 7.0f, band.getY(), 20.0f, band.getHeight()),
                    juce::Justification::centredLeft, true);

        if (subdivisions == 0)
            continue;

        const auto beatColour = inLoop ? barLineColour : barLineColour.darker (0.25f);
        const auto tickColour = inLoop ? subdivisionColour : subdivisionColour.darker (0.25f);

        for (int b = 0; b < numerator; ++b)
        {
            const auto beat = i * step + b * beatTicks;

            // Beat 0 falls on the step's own line, which is already drawn.
            if (b > 0)
            {
                g.setColour (beatColour);
                g.fillRect (juce::Rectangle<float> (timeline->ticksToX (beat), band.getCentreY(), 1.0f,
                                                    band.getBottom() - band.getCentreY()));
            }

            g.setColour (tickColour);

            // Starts at 1 because the beat has its own line: with 960 ticks a beat and 4
            // subdivisions, ticks fall at 240, 480 and 720.
            for (int j = 1; j < subdivisions; ++j)
                g.fillRect (juce::Rectangle<float> (timeline->ticksToX (beat + j * beatTicks / subdivisions),
                                                    band.getBottom() - band.getHeight() * 0.25f, 1.0f,
                                                    band.getHeight() * 0.25f));
        }
    }
}

} // namespace Quorel::UI::Components
