/*
 * Alternates a component's opacity one fade at a time. The owner's repeated calls to pulse drive
 * it: each call either leaves a running fade alone or starts the opposite one.
 */
#include "ui/widgets/ComponentFader.h"

namespace Quorel::UI::Components
{

ComponentFader::ComponentFader (juce::Component& targetComponent, float lowerAlpha) :
    target (targetComponent), dimAlpha (lowerAlpha)
{
    target.setAlpha (1.0f);
}

ComponentFader::~ComponentFader() { animator.cancelAllAnimations (false); }

void ComponentFader::pulse (bool run)
{
    if (!target.isVisible())
    {
        target.setAlpha (1.0f);
        // atFullAlpha names the end that the latest fade heads for, not the opacity reached so
        // far.
        atFullAlpha = true;
    }

    if (!run)
    {
        if (animator.isAnimating())
            animator.cancelAnimation (&target, false);

        target.setAlpha (1.0f);
        atFullAlpha = true;
        return;
    }

    const float expected = atFullAlpha ? 1.0f : dimAlpha;

    // JUCE keeps opacity in 8 bits, so the value read back can be slightly off and needs a
    // tolerance.
    if (std::abs (target.getAlpha() - expected) > 0.01f)
        return; // a fade is still running

    atFullAlpha = !atFullAlpha;
    animator.animateComponent (&target, target.getBounds(), atFullAlpha ? 1.0f : dimAlpha, fadeMs, false, 0.0, 0.0);
}

} // namespace Quorel::UI::Components
