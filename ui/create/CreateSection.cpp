/*
 * Builds the table that tells the Create page how to make each section and how to work with it
 * through plain juce::Component references. Each entry starts from CreateSection::of, which fills
 * in construction and the top offset, and the helpers here add the optional hooks a section needs:
 * a lasso scope and lane rule for modulation, a pop-up handler for colours, and both a pop-up
 * handler and a motion stepper for sketch. The hooks cast the component back to its concrete
 * class, so an entry's hooks must only be given the component that the same entry's build made.
 */
#include "ui/create/CreateSection.h"

#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Arrangement.h"
#include "state/create/CreateArrangementManager.h"
#include "ui/create/circle/CircleFifthsComponent.h"
#include "ui/create/circle/CircleOfFifths.h"
#include "ui/create/colours/ColoursComponent.h"
#include "ui/create/explore/ExploreComponent.h"
#include "ui/create/modulation/MediantsComponent.h"
#include "ui/create/modulation/ModulationComponent.h"
#include "ui/create/sketch/SketchComponent.h"
#include "ui/style/StyleConstants.h"
#include "ui/timeline/ClipComponent.h"
#include "ui/timeline/TrackComponent.h"

namespace Quorel::UI::Layout
{
namespace
{
/** Gives a destination tool a circle of fifths of its own: a key click chooses the destination. */
template <typename Tool>
void giveCircleOfFifths (Plugin::PluginAudioProcessor& processor, Tool& tool)
{
    // The raw pointer is taken before the unique_ptr is moved into the tool, because the two tool
    // callbacks still need to reach the circle. They hold it unowned, so they must not be called
    // once the circle is gone.
    auto circle = std::make_unique<Components::CircleOfFifths> (processor, true);
    auto* widget = circle.get();
    widget->onKeyClicked = [&tool] (Components::CircleOfFifths::NotePtr note, bool isMinor, bool useFlatName)
    { tool.setDestinationKey (note, isMinor, useFlatName); };
    tool.onCircleRefresh = [widget] { widget->refresh(); };
    tool.onDestinationKeyChosen = [widget] (const Components::CircleOfFifths::NotePtr& note, bool isMinor)
    { widget->playKeyChord (note, isMinor); };
    tool.setCircleOfFifths (std::move (circle));
}

CreateSection modulationSection()
{
    auto section = CreateSection::of<ModulationComponent>();
    section.build = [] (Plugin::PluginAudioProcessor& processor, CreateSection::ClipSelection* selection)
    {
        auto modulation = std::make_unique<ModulationComponent> (processor, selection);
        giveCircleOfFifths (processor, modulation->getProgression());
        giveCircleOfFifths (processor, modulation->getSecondaryScale());
        // The explicit conversion makes the lambda return the base pointer type that build
        // declares.
        return std::unique_ptr<juce::Component> (std::move (modulation));
    };
    section.lassoScope = CreateSection::activeTool<Components::TopMenuComponent>;
    section.acceptsLassoLane =
        [] (Plugin::PluginAudioProcessor& processor, juce::Component& tool, Base::TrackComponent& lane)
    {
        // Tools other than the mediants one take a lasso on every lane; the mediants tool goes
        // through the lane rule.
        return dynamic_cast<MediantsComponent*> (&tool) == nullptr
               || CreateSection::isLastPlayedChordsLane (processor, lane);
    };
    return section;
}

/** A section with a showPopUp member of the page's handler type. */
template <typename Section>
CreateSection withPopUps()
{
    auto section = CreateSection::of<Section>();
    section.setPopUpHandler = [] (juce::Component& component, const CreateSection::PopUpHandler& handler)
    { static_cast<Section&> (component).showPopUp = handler; };
    return section;
}

/** A section with pop-ups whose motion combos step through the motion browser (a stepMotion member). */
template <typename Section>
CreateSection withMotionSteps()
{
    auto section = withPopUps<Section>();
    section.setMotionStepper = [] (juce::Component& component, const CreateSection::MotionStepper& stepper)
    { static_cast<Section&> (component).stepMotion = stepper; };
    return section;
}
} // namespace

bool CreateSection::isLastPlayedChordsLane (Plugin::PluginAudioProcessor& processor, Base::TrackComponent& lane)
{
    // The last mediants index is the "Last Played Chords" arrangement, so this follows numMediants
    // if kinds are added before it.
    constexpr int lastPlayedKind = State::CreateArrangementManager::numMediants - 1;

    for (auto* child : lane.getChildren())
        if (auto* box = dynamic_cast<Components::ClipComponent*> (child))
        {
            // The loop returns at the first ClipComponent among the children, so that clip alone
            // decides for the whole lane.
            const auto clip = box->getClip();
            if (clip == nullptr)
                return true;
            const auto manager = processor.getCreateArrangementManager();
            // The arrangement is held weakly; a missing manager or an expired arrangement both
            // give null, and the lane is then refused.
            const auto lastPlayed =
                manager != nullptr ? manager->getMediantsArrangement (lastPlayedKind).lock() : nullptr;
            return lastPlayed != nullptr && clip->getArrangement().getUid() == lastPlayed->getUid();
        }
    // A lane with no clip components is refused.
    return false;
}

std::array<CreateSection, CreateSection::numSections> CreateSection::standardSections()
{
    // The position in this list is the "create_mode" value, so reordering the entries changes
    // which section a stored mode opens.
    return {of<CircleFifthsComponent>(), modulationSection(), of<ExploreComponent>(), withPopUps<ColoursComponent>(),
            withMotionSteps<SketchComponent>()};
}

} // namespace Quorel::UI::Layout
