#pragma once

#include "processor/parameters/ParameterManager.h"
#include "sequencer/observers/ScopedObserver.h"
#include "state/selection/MultiSelectedItem.h"
#include "ui/create/CreateSection.h"
#include "ui/create/LeftMenuComponent.h"
#include "ui/timeline/ClipComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>
#include <optional>

namespace Quorel::UI::Base
{
class TrackViewComponent;
}

namespace Quorel::UI::Layout
{
class CurrentScaleComponent;

/** The Create page: the current-scale panel with the scale strip over it, the left menu and the
    section that "create_mode" picks. The page keeps the sections' top offset in step with the
    instrument panel ("key_fret_mode"), picks the clip the circle-of-fifths and Explore sections
    work on, and gives the whole page a lasso that selects chord clips. Its children exist only
    between buildPanes and releasePanes. Message thread, except parameterChanged. */
class CreateComponent : public juce::Component,
                        public Core::Parameters::ParameterManager::Listener,
                        public UI::Utility::MultiSelectedItem<std::shared_ptr<Core::Sequencer::Clip>>::Observer,
                        public juce::LassoSource<Components::ClipComponent*>,
                        public juce::ChangeListener
{
public:
    using ClipPtr = std::shared_ptr<Core::Sequencer::Clip>;
    using ClipSelection = UI::Utility::MultiSelectedItem<ClipPtr>;
    using Sections = std::array<CreateSection, CreateSection::numSections>;

    static constexpr int numSections = CreateSection::numSections;
    static constexpr int collapsedTopOffset = 52;
    static constexpr int panelHeight = 81;
    static constexpr int menuTop = 76, menuWidth = 103;
    static constexpr int sectionLeft = 96, sectionTop = 76;
    static constexpr int stripLeft = 442, stripTop = 8, stripWidthInset = 645, stripHeight = 60;
    static constexpr int autoRepeatMs = 33;

    /** The sections come from the table, one per "create_mode" value. */
    CreateComponent (Plugin::PluginAudioProcessor& processor, ClipSelection* selection,
                     Sections sections = CreateSection::standardSections());
    ~CreateComponent() override;

    /** Builds the children, replacing any that exist. */
    void buildPanes();

    /** Shows a pop-up of a kind for the panels and sections; set by the editor. */
    CreateSection::PopUpHandler showPopUp;
    /** Steps a section's motion combo through the motion browser; set by the editor. */
    CreateSection::MotionStepper stepMotion;
    /** Deletes the children and stops listening to the parameters. */
    void releasePanes();

    CurrentScaleComponent* getCurrentScalePanel() const noexcept { return currentScale.get(); }
    Base::TrackViewComponent* getScaleStrip() const noexcept { return scaleStrip.get(); }
    Components::LeftMenuComponent* getLeftMenu() const noexcept { return leftMenu.get(); }
    juce::Component* getSection (int mode) const { return sections[(size_t) mode].get(); }
    int getTopOffset() const noexcept { return topOffset; }
    juce::LassoComponent<Components::ClipComponent*>& getLasso() noexcept { return lasso; }

    void parameterChanged (const juce::String& id, float value) override;
    void resized() override;

    void onSelectionChanged (const ClipPtr& clip, bool selected) override;

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    /** Neither a clip nor a scrollbar received the event. */
    static bool isLassoEvent (const juce::MouseEvent&);

    void findLassoItemsInArea (juce::Array<Components::ClipComponent*>& results,
                               const juce::Rectangle<int>& area) override;
    juce::SelectedItemSet<Components::ClipComponent*>& getLassoSelection() override { return lassoSelection; }

    void changeListenerCallback (juce::ChangeBroadcaster*) override;

private:
    void applyPageParameters();
    CreateSection::PopUpHandler forwardPopUp();
    CreateSection::MotionStepper forwardMotionStep();
    void addParameterListeners();
    void removeParameterListeners();
    void layOut();
    void chooseClip (int mode);
    /** The first lane of a track view in the scope that touches the area; null when none does. */
    Base::TrackComponent* findLassoLane (juce::Component& scope, const CreateSection& kind,
                                         const juce::Rectangle<int>& area, juce::Point<int>& laneOrigin);
    void addTouchedClips (Base::TrackComponent& lane, juce::Rectangle<int> area,
                          juce::Array<Components::ClipComponent*>& results);

    Plugin::PluginAudioProcessor& processor;
    const Sections sectionKinds;
    std::unique_ptr<CurrentScaleComponent> currentScale;
    std::unique_ptr<Base::TrackViewComponent> scaleStrip;
    std::unique_ptr<Components::LeftMenuComponent> leftMenu;
    std::array<std::unique_ptr<juce::Component>, numSections> sections;
    ClipSelection* selection;
    std::optional<Core::Sequencer::ScopedObserver<ClipSelection::Observer, ClipSelection>> selectionObserver;
    juce::LassoComponent<Components::ClipComponent*> lasso;
    juce::SelectedItemSet<Components::ClipComponent*> lassoSelection;
    int topOffset = collapsedTopOffset;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CreateComponent)
};

} // namespace Quorel::UI::Layout
