#pragma once

#include "ui/popups/PopUpComponent.h"

namespace Quorel::UI::Layout
{

/** A titled, empty pop-up holding the place of one whose content is not built yet (the motion
    browser, the guitar chords and the suggestions), so that the manager's kinds and order hold. */
class PendingPopUpComponent : public Components::PopUpComponent
{
public:
    PendingPopUpComponent (Plugin::PluginAudioProcessor& processor, const juce::String& title);

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PendingPopUpComponent)
};

} // namespace Quorel::UI::Layout
