/*
 * Draws a vertical line with a handle on top and turns drags of that handle into x positions
 * passed to onDrag. A press stores the gap between line and pointer, each drag step adds it back,
 * and a release clears it. The component does not move itself: whoever sets onDrag has to place
 * it.
 */
#include "ui/timeline/PlayheadComponent.h"

namespace Quorel::UI::Components
{
namespace
{
/** A down-pointing triangle with rounded corners, 9 x 7, filled white. */
constexpr const char* handleSvg =
    R"(<svg xmlns="http://www.w3.org/2000/svg" width="9" height="7" viewBox="0 0 9 7">)"
    R"(<path d="M1.2 0H7.8C8.8 0 9.3 1.1 8.7 1.9L5.4 6.4C5 7 4 7 3.6 6.4L0.3 1.9C-0.3 1.1 0.2 0 1.2 0Z" )"
    R"(fill="#FFFFFF"/></svg>)";

const juce::Colour lineColour (0xFFABABAB);
} // namespace

PlayheadComponent::PlayheadComponent (Plugin::PluginAudioProcessor& processorToUse) : processor (processorToUse)
{
    setInterceptsMouseClicks (true, false);

    if (auto svg = juce::XmlDocument::parse (handleSvg))
        handle = juce::Drawable::createFromSVG (*svg);

    if (handle != nullptr)
    {
        shownHandle = handle->createCopy();
        shownHandle->replaceColour (juce::Colours::white, lineColour);
    }
}

PlayheadComponent::~PlayheadComponent() = default;

juce::Rectangle<float> PlayheadComponent::getHandleArea() const
{
    // At a width of 23 the centre is 11, so the handle spans x 0 to 23. In a narrower component it
    // is cut to the bounds, and the mouse area and the drawing shrink together.
    const float c = getLineCentre();
    return juce::Rectangle<float> (c - 11.0f, 0.0f, 23.0f, 10.5f).getIntersection (getLocalBounds().toFloat());
}

juce::MouseCursor PlayheadComponent::getMouseCursor()
{
    return onDrag != nullptr ? juce::MouseCursor::DraggingHandCursor : juce::MouseCursor::NormalCursor;
}

bool PlayheadComponent::hitTest (int x, int y)
{
    return onDrag != nullptr && getHandleArea().contains ((float) x, (float) y);
}

void PlayheadComponent::mouseDown (const juce::MouseEvent& e)
{
    // Measured in the parent's coordinates, because this component may move under the pointer
    // during the drag. With the line at 100 and the press at 97 the offset is 3, so a drag to 150
    // reports 153.
    if (auto* parent = getParentComponent())
        grabOffset = (float) (getX() + getWidth() / 2) - e.getEventRelativeTo (parent).position.x;
}

void PlayheadComponent::mouseDrag (const juce::MouseEvent& e)
{
    if (onDrag == nullptr)
        return;

    if (auto* parent = getParentComponent())
        onDrag (grabOffset + e.getEventRelativeTo (parent).position.x);
}

void PlayheadComponent::mouseUp (const juce::MouseEvent&) { grabOffset = 0.0f; }

void PlayheadComponent::paint (juce::Graphics& g)
{
    const float c = getLineCentre();
    const auto height = (float) getHeight();
    g.setColour (juce::Colours::black.withAlpha (0.2f));
    g.fillRect (c - 0.5f, 0.0f, 2.0f, height);
    g.setColour (lineColour);
    g.fillRect (c, 0.0f, 1.0f, height);

    if (shownHandle != nullptr)
        shownHandle->drawWithin (g, getHandleArea(), juce::RectanglePlacement::stretchToFit, 1.0f);
}

} // namespace Quorel::UI::Components
