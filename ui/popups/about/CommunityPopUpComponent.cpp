/*
 * Sets the size and the title of its panel and leaves the layout to the base class.
 */
#include "ui/popups/about/CommunityPopUpComponent.h"

namespace Quorel::UI::Layout
{

CommunityPopUpComponent::CommunityPopUpComponent (Plugin::PluginAudioProcessor& processorToUse) :
    PopUpComponent (processorToUse)
{
    setPanelSize (800, 538);
    setTitle ("Community");
}

void CommunityPopUpComponent::resized() { PopUpComponent::resized(); }

} // namespace Quorel::UI::Layout
