#pragma once

#include "ui/widgets/ExtensibleHeader.h"
#include "ui/widgets/LinkToggle.h"
#include "ui/widgets/PlayToggle.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::UI::Components
{

/** The title bar of a panel: an icon, a title, a play toggle, a "Semi" caption and a link toggle
    in zone mode, on a stretchable background. Panels derive from it and place their own
    controls around these. */
class HeaderComponent : public juce::Component
{
public:
    /** linkZone: the "bind_zone" choice the link toggle selects. */
    HeaderComponent (Plugin::PluginAudioProcessor& processor, int linkZone);

    /** A background style, 0 to 7; other values change nothing. */
    void setStyle (int style);
    void setIcon (juce::Image image);
    void setTitle (juce::String text);

    void resized() override;

protected:
    // Declared in construction order; the children are added in their own order.
    juce::Label semiLabel;
    PlayToggle playToggle;
    ExtensibleHeader background;
    LinkToggle linkToggle;
    juce::ImageComponent icon;
    juce::Label title;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (HeaderComponent)
};

} // namespace Quorel::UI::Components
