/*
 * Checks the outline and the bind button a container shows for a scene, and the binding of scenes
 * through those buttons. Scenes go into the fixture's model first; then the container is built,
 * and its geometry, its map of buttons and the arrangement's bound scene are read back. State
 * travels both ways: a click changes the model, and an edit or undo in the model has to show in
 * the buttons. Clicks arrive as messages, so the message loop must run before their result is
 * read.
 */
#include "ui/arrange/scenes/SceneContainerComponent.h"

#include "tests/ui/arrange/ArrangeTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{
constexpr double bar = 3840.0;

struct SceneContainerComponentTest : ::testing::Test
{
    std::unique_ptr<SceneContainerComponent> makeContainer()
    {
        auto container =
            std::make_unique<SceneContainerComponent> (fixture.processor(), fixture.master(), &fixture.clips());
        container->setBounds (0, 0, 806, 60);
        return container;
    }

    SceneBindButton& button (SceneContainerComponent& container, unsigned int uid)
    {
        // The lookup throws when the uid has no button, so a removed scene is checked with count()
        // instead.
        return *container.getBindButtons().at (uid);
    }

    Testing::ArrangeFixture fixture;
};

TEST_F (SceneContainerComponentTest, OutlinesAndButtonsSitAtTheScenesAndFollowTheScroll)
{
    // Thirty bars at 80 pixels a bar are 2400 pixels, well beyond the container's 806, so there is
    // content to scroll through.
    fixture.addChord (fixture.main(), *fixture.master(), 0.0, 30 * bar, {60, 64, 67});
    const auto first = fixture.addScene (0.0, bar, "A");
    const auto later = fixture.addScene (12 * bar, bar, "B");
    const auto container = makeContainer();
    auto& view = container->getMainTrackView();

    const auto geometry = container->getSceneGeometry (*first);
    EXPECT_EQ (geometry.x1, 3.0f + view.ticksToX (0.0));
    EXPECT_EQ (geometry.outline, juce::Rectangle<float> (3.0f, 1.0f, 80.0f, 50.0f));
    const auto& tab = button (*container, first->uid);
    EXPECT_EQ (tab.getBounds(), juce::Rectangle<int> (4, 33, 33, 18)) << "one pixel in, its bottom at 51";
    EXPECT_TRUE (tab.isVisible());

    container->getViewport()->setViewPosition (400, 0);
    EXPECT_FALSE (container->getSceneGeometry (*first).visible);
    EXPECT_FALSE (button (*container, first->uid).isVisible()) << "a scene scrolled off the left hides its button";
    // Twelve bars lie at 960 pixels; with the 3 pixel inset and the scroll of 400 the outline
    // starts at 563, and the button one pixel further in at 564.
    EXPECT_EQ (button (*container, later->uid).getX(), (int) (3.0f + 960.0f - 400.0f) + 1);
}

TEST_F (SceneContainerComponentTest, ButtonsComeAndGoWithTheScenesAndFollowTheBoundSceneBothWays)
{
    const auto a = fixture.addScene (0.0, bar, "A");
    const auto b = fixture.addScene (bar, bar, "B");
    const auto container = makeContainer();
    ASSERT_EQ (container->getBindButtons().size(), 2u);
    EXPECT_EQ (button (*container, a->uid).getImageBounds(), juce::Rectangle<int> (0, 0, 33, 18));

    button (*container, a->uid).triggerClick();
    // triggerClick() just posts a message, so the click takes effect while this loop runs.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (fixture.main().getBoundScene(), a);
    EXPECT_TRUE (button (*container, a->uid).getToggleState());

    button (*container, b->uid).triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (fixture.main().getBoundScene(), b);
    EXPECT_FALSE (button (*container, a->uid).getToggleState()) << "binding another scene turns the old one off";

    fixture.undo().undo();
    EXPECT_EQ (fixture.main().getBoundScene(), a);
    EXPECT_TRUE (button (*container, a->uid).getToggleState()) << "an undo of the property reaches the buttons";
    EXPECT_FALSE (button (*container, b->uid).getToggleState());

    button (*container, a->uid).triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (fixture.main().getBoundScene(), nullptr) << "clicking the bound scene unbinds it";

    fixture.main().deleteScene (a->uid, false, Core::Sequencer::ActionContext {});
    EXPECT_EQ (container->getBindButtons().count (a->uid), 0u);
    fixture.main().setBoundScene (b->uid, Core::Sequencer::ActionContext {});
    // B is bound by now, so a button made later must take its toggle state from the model and
    // leave B's alone.
    const auto c = fixture.addScene (4 * bar, bar, "C");
    ASSERT_EQ (container->getBindButtons().size(), 2u);
    EXPECT_FALSE (button (*container, c->uid).getToggleState());
    EXPECT_TRUE (button (*container, b->uid).getToggleState());
}

TEST_F (SceneContainerComponentTest, AButtonOfNoSceneBindsNothing)
{
    fixture.addScene (0.0, bar, "A");
    SceneBindButton stale (fixture.processor(), 999u);
    stale.triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (fixture.main().getBoundScene(), nullptr);
    // The fallback 7 would show up if the property were absent, so reading 0 proves that it is
    // stored and names no scene.
    EXPECT_EQ (fixture.main().getProperties().get<unsigned int> ("boundScene", 7u), 0u);
}

} // namespace
} // namespace Quorel::UI::Components
