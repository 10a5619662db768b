/*
 * Gives the base pop-up a panel of 800 by 538 and a title, without adding controls.
 */
#include "ui/popups/PendingPopUpComponent.h"

namespace Quorel::UI::Layout
{

PendingPopUpComponent::PendingPopUpComponent (Plugin::PluginAudioProcessor& processorToUse, const juce::String& title) :
    PopUpComponent (processorToUse)
{
    setPanelSize (800, 538);
    setTitle (title);
}

} // namespace Quorel::UI::Layout
