#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <vector>

namespace Quorel::UI::Components
{

/** Holds the components an owner has replaced until the message loop turns again. A control can be
    rebuilt from inside its own mouse or value callback, and the framework goes on using it once
    that callback returns: retire() hides it and takes it off its parent at once, and a posted
    update frees it. The owner keeps this as a member declared after the components it retires, so
    whatever is still held is freed with the owner at the latest. Message thread. */
class RetiredComponents : private juce::AsyncUpdater
{
public:
    RetiredComponents() = default;

    /** Hides the component, takes it off its parent and frees it on a later turn of the message
        loop, unless something else still shares it. Null does nothing. */
    void retire (std::shared_ptr<juce::Component> component);

private:
    void handleAsyncUpdate() override;

    std::vector<std::shared_ptr<juce::Component>> components;

    JUCE_DECLARE_NON_COPYABLE (RetiredComponents)
};

} // namespace Quorel::UI::Components
