#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Quorel::UI::Components
{

/** The "P1", "P2", … pill under a chord diagram; a press asks the handler for the position to show. */
class GuitarChordPositionSelector : public juce::TextButton
{
public:
    GuitarChordPositionSelector() = default;

    void mouseDown (const juce::MouseEvent&) override;
    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

    void setIndex (int index);
    int getIndex() const noexcept { return shownIndex; }

    /** Returns the position index to show next. */
    std::function<int()> onStep;

private:
    int shownIndex = 0;
};

} // namespace Quorel::UI::Components
