#pragma once

#include "ui/popups/PopUpComponent.h"

namespace Quorel::UI::Layout
{

/** An empty titled pop-up, kept for the community pages. */
class CommunityPopUpComponent : public Components::PopUpComponent
{
public:
    explicit CommunityPopUpComponent (Plugin::PluginAudioProcessor& processor);

    void resized() override;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CommunityPopUpComponent)
};

} // namespace Quorel::UI::Layout
