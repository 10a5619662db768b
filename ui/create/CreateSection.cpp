#include "ui/create/CreateSection.h"

#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Arrangement.h"
#include "state/create/CreateArrangementManager.h"
#include "ui/create/PlaceholderSection.h"
#include "ui/create/circle/CircleFifthsComponent.h"
#include "ui/style/StyleConstants.h"
#include "ui/timeline/ClipComponent.h"
#include "ui/timeline/TrackComponent.h"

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

bool CreateSection::isLastPlayedChordsLane (Plugin::PluginAudioProcessor& processor, Base::TrackComponent& lane)
{
    constexpr int lastPlayedKind = State::CreateArrangementManager::numMediants - 1;

    for (auto* child : lane.getChildren())
        if (auto* box = dynamic_cast<Components::ClipComponent*> (child))
        {
            const auto clip = box->getClip();
            if (clip == nullptr)
                return true;
            const auto manager = processor.getCreateArrangementManager();
            const auto lastPlayed =
                manager != nullptr ? manager->getMediantsArrangement (lastPlayedKind).lock() : nullptr;
            return lastPlayed != nullptr && clip->getArrangement().getUid() == lastPlayed->getUid();
        }
    return false;
}

std::array<CreateSection, CreateSection::numSections> CreateSection::standardSections()
{
    // Modulation, Explore, colours and sketch are stand-ins until their sections exist. The
    // modulation entry then looks into its active tool and keeps the mediants tool to its
    // "Last Played Chords" lane:
    //     auto modulation = of<ModulationComponent>();
    //     modulation.lassoScope = activeTool<TopMenuComponent>;
    //     modulation.acceptsLassoLane = [] (auto& processor, auto& tool, auto& lane)
    //     { return dynamic_cast<MediantsComponent*> (&tool) == nullptr || isLastPlayedChordsLane (processor, lane); };
    return {of<CircleFifthsComponent>(), placeholder (1), placeholder (2), placeholder (3), placeholder (4)};
}

} // namespace Quorel::UI::Layout
