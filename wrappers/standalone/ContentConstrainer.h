#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::Standalone
{

class StandaloneContent;

/** Limits the main window to sizes the editor accepts: the editor's own constrainer decides, on
    the window's bounds less its frame, title bar and the notification bar. Without an editor
    constrainer it behaves as a plain constrainer. */
class ContentConstrainer : public juce::ComponentBoundsConstrainer
{
public:
    explicit ContentConstrainer (juce::ResizableWindow& window);

    void setContent (StandaloneContent* content) noexcept { contentComponent = content; }

    /** Everything between the window's outer bounds and the editor. */
    juce::BorderSize<int> computeBorder() const;

    void checkBounds (juce::Rectangle<int>& bounds, const juce::Rectangle<int>& previousBounds,
                      const juce::Rectangle<int>& limits, bool isStretchingTop, bool isStretchingLeft,
                      bool isStretchingBottom, bool isStretchingRight) override;

private:
    juce::ResizableWindow& window;
    StandaloneContent* contentComponent = nullptr;
};

} // namespace Quorel::Standalone
