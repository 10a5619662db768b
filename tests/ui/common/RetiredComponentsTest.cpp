#include "ui/common/RetiredComponents.h"

#include "tests/ui/controls/ControlTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{

/** A panel that builds its one button again whenever the button is pressed, as a panel of controls
    bound to a model the press changes does. */
class RebuildingPanel : public juce::Component
{
public:
    /** Counts its presses after the rebuild they caused: the handler goes on using the button. */
    struct Button : juce::Component
    {
        explicit Button (RebuildingPanel& owner) : panel (owner) {}

        void mouseDown (const juce::MouseEvent&) override
        {
            panel.rebuild();
            ++handledPresses;
        }

        RebuildingPanel& panel;
        int handledPresses = 0;
    };

    RebuildingPanel() { rebuild(); }

    void rebuild()
    {
        retired.retire (std::move (button));
        button = std::make_unique<Button> (*this);
        addAndMakeVisible (*button);
    }

    std::unique_ptr<Button> button;
    RetiredComponents retired;
};

using PressedButton = juce::Component::SafePointer<RebuildingPanel::Button>;

PressedButton pressCurrentButton (RebuildingPanel& panel)
{
    PressedButton pressed (panel.button.get());
    pressed->mouseDown (Testing::mouse (*pressed, {1.0f, 1.0f}));
    return pressed;
}

// Each press replaces the button from inside the button's own handler; the pressed button is gone
// from the panel at once and freed on the next turn of the message loop, turn after turn.
TEST (RetiredComponentsTest, AComponentRetiredInItsOwnMouseHandlerIsFreedOnTheNextTurn)
{
    RebuildingPanel panel;

    for (int turn = 0; turn < 2; ++turn)
    {
        SCOPED_TRACE (turn);
        const auto pressed = pressCurrentButton (panel);
        ASSERT_NE (pressed.getComponent(), nullptr) << "alive until its handler has returned";
        EXPECT_EQ (pressed->handledPresses, 1);
        EXPECT_FALSE (pressed->isVisible());
        EXPECT_EQ (pressed->getParentComponent(), nullptr);
        EXPECT_EQ (panel.getNumChildComponents(), 1);
        EXPECT_NE (panel.getChildComponent (0), pressed.getComponent());

        Testing::drainMessages();
        EXPECT_EQ (pressed.getComponent(), nullptr);
    }
}

// The owner goes before the posted release runs: what it held goes with it, and the release that
// still comes frees nothing twice.
TEST (RetiredComponentsTest, TheOwnerDestroyedBeforeTheLoopTurnsFreesWhatItHeld)
{
    auto panel = std::make_unique<RebuildingPanel>();
    const auto pressed = pressCurrentButton (*panel);
    ASSERT_NE (pressed.getComponent(), nullptr);

    panel.reset();
    EXPECT_EQ (pressed.getComponent(), nullptr);
    Testing::drainMessages();
}

} // namespace
} // namespace Quorel::UI::Components
