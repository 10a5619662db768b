#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Components
{

/** Pulses a component between full and a lower opacity, 600 ms each way, while its owner keeps
    calling pulse (true) from a timer. Destroy it before the target. */
class ComponentFader
{
public:
    ComponentFader (juce::Component& target, float dimAlpha);
    ~ComponentFader();

    /** Starts the next fade when the last one has ended; pulse (false) stops at full opacity. */
    void pulse (bool run);

    bool isFading() const { return animator.isAnimating (&target); }

    static constexpr int fadeMs = 600;

private:
    juce::Component& target;
    juce::ComponentAnimator animator;
    bool atFullAlpha = true;
    const float dimAlpha;

    JUCE_DECLARE_NON_COPYABLE (ComponentFader)
};

} // namespace Quorel::UI::Components
