#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Components
{

/** The centre of the circle of fifths: each click steps its state natural → sharps → flats →
    natural, drawn as ♮, ♯ or ♭. */
class CO5MultiToggleButton : public juce::Button
{
public:
    static constexpr int natural = 0;
    static constexpr int sharps = 1;
    static constexpr int flats = 2;

    CO5MultiToggleButton();

    int getState() const noexcept { return state; }

    void clicked() override;
    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

private:
    int state = natural;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CO5MultiToggleButton)
};

} // namespace Quorel::UI::Components
