#include "ui/create/CreateSection.h"

#include "ui/create/PlaceholderSection.h"
#include "ui/create/circle/CircleFifthsComponent.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Layout
{
namespace
{
CreateSection placeholder (int mode)
{
    return {[mode] (Plugin::PluginAudioProcessor&, CreateSection::ClipSelection*)
            { return std::make_unique<PlaceholderSection> (Style::Names::createSections[(size_t) mode]); },
            [] (juce::Component& section, int offset)
            { static_cast<PlaceholderSection&> (section).setTopOffset (offset); },
            {},
            {}};
}
} // namespace

std::array<CreateSection, CreateSection::numSections> CreateSection::standardSections()
{
    // Modulation, Explore, colours and sketch are stand-ins until their sections exist.
    return {of<CircleFifthsComponent>(), placeholder (1), placeholder (2), placeholder (3), placeholder (4)};
}

} // namespace Quorel::UI::Layout
