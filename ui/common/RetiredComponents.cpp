#include "ui/common/RetiredComponents.h"

namespace Quorel::UI::Components
{

void RetiredComponents::retire (std::shared_ptr<juce::Component> component)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (component == nullptr)
        return;

    component->setVisible (false);

    if (auto* parent = component->getParentComponent())
        parent->removeChildComponent (component.get());

    components.push_back (std::move (component));
    triggerAsyncUpdate();
}

void RetiredComponents::handleAsyncUpdate()
{
    // A component's destructor may retire another one: free a list nothing else is adding to.
    std::vector<std::shared_ptr<juce::Component>> freed;
    freed.swap (components);
}

} // namespace Quorel::UI::Components
