#pragma once

namespace Quorel::UI::Utility
{

/** Turns mouse-wheel travel into zoom steps: each 0.01 of travel makes one step, and what is left
    over waits for the next movement, so slow trackpad scrolling still zooms. Message thread. */
class WheelAccumulator
{
public:
    static constexpr float travelPerStep = 0.01f;

    /** Adds the wheel's travel and returns the steps it completes times stepSize, negative for
        travel downwards. */
    float take (float deltaY, float stepSize) noexcept;

private:
    float remainder = 0.0f;
};

} // namespace Quorel::UI::Utility
