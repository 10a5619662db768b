#pragma once

#include "state/selection/MultiSelectedItem.h"
#include "ui/popups/PopUpComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::Core::Sequencer
{
class Clip;
}

namespace Quorel::UI::Base
{
class TrackComponent;
}

namespace Quorel::UI::Layout
{

/** How the Create page builds the section of one "create_mode" value, hands it its top offset and
    looks into it for a lasso. standardSections() is the page's table, one entry per value. */
struct CreateSection
{
    using ClipSelection = UI::Utility::MultiSelectedItem<std::shared_ptr<Core::Sequencer::Clip>>;

    static constexpr int numSections = 5;

    using PopUpHandler = std::function<void (int kind, std::optional<Components::PopUpComponent::Request>)>;
    /** Steps the motion the request names to the next (forwards) or previous motion of the motion browser. */
    using MotionStepper = std::function<void (Components::PopUpComponent::Request request, bool forwards)>;

    std::function<std::unique_ptr<juce::Component> (Plugin::PluginAudioProcessor&, ClipSelection*)> build;
    std::function<void (juce::Component& section, int offset)> setTopOffset;

    /** The component whose track views a lasso looks into: a section of tools gives its active
        tool. The section itself when not given or when it gives null. */
    std::function<juce::Component*(juce::Component& section)> lassoScope;

    /** Whether a lasso may take the lane of a track view inside the scope; every lane when not given. */
    std::function<bool (Plugin::PluginAudioProcessor&, juce::Component& scope, Base::TrackComponent& lane)>
        acceptsLassoLane;

    /** Hands the section the page's way of showing pop-ups; nothing when not given. */
    std::function<void (juce::Component& section, const PopUpHandler&)> setPopUpHandler;

    /** Hands the section the page's way of stepping a motion combo's motion; nothing when not given. */
    std::function<void (juce::Component& section, const MotionStepper&)> setMotionStepper;

    /** A section class made with (processor, selection) that has setTopOffset (int). */
    template <typename Section>
    static CreateSection of()
    {
        return {[] (Plugin::PluginAudioProcessor& processor, ClipSelection* selection)
                { return std::make_unique<Section> (processor, selection); },
                [] (juce::Component& section, int offset) { static_cast<Section&> (section).setTopOffset (offset); },
                {},
                {},
                {},
                {}};
    }

    /** The first visible child of a section of tools that is not its TabBar: the tool shown. */
    template <typename TabBar>
    static juce::Component* activeTool (juce::Component& section)
    {
        for (auto* child : section.getChildren())
            if (child->isVisible() && dynamic_cast<TabBar*> (child) == nullptr)
                return child;
        return nullptr;
    }

    /** The rule of the mediants tool: only the lane whose first clip is a "Last Played Chords" clip,
        or no longer exists, may be lassoed. */
    static bool isLastPlayedChordsLane (Plugin::PluginAudioProcessor& processor, Base::TrackComponent& lane);

    /** Circle of fifths, modulation, Explore, colours and sketch, in "create_mode" order. */
    static std::array<CreateSection, numSections> standardSections();
};

} // namespace Quorel::UI::Layout
