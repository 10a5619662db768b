/*
 * Runs the Create page: a left menu, a current-scale panel, a chord strip and one section per
 * create mode, of which at most one shows. buildPanes creates these panes and releasePanes deletes
 * them, while the page itself can exist without them, so pane pointers are checked before use. A
 * change to a listened parameter goes through applyPageParameters, which offsets the sections,
 * shows the one for the mode, lays out the page and may pick a clip. Mouse events from the whole
 * page drive the lasso, and changeListenerCallback copies what it caught into the shared clip
 * selection.
 */
#include "ui/create/CreateComponent.h"

#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ProcessorParameters.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Track.h"
#include "state/create/CreateArrangementManager.h"
#include "ui/browse/CurrentScaleComponent.h"
#include "ui/timeline/TrackComponent.h"
#include "ui/timeline/TrackViewComponent.h"
#include "ui/widgets/ViewportWithScrollbar.h"

#include <set>

namespace Quorel::UI::Layout
{
namespace
{
namespace Ids = Plugin::ParameterIds;
using Components::ClipComponent;

// Adding and removing listeners both walk this list, so they stay matched.
const char* const listenedIds[] = {Ids::keyFretMode, Ids::createMode, Ids::mainTabs};

constexpr int circleOfFifthsMode = 0, exploreMode = 2;

/** Both have an area and they overlap. */
bool touches (const juce::Rectangle<int>& a, const juce::Rectangle<int>& b)
{
    return !a.isEmpty() && !b.isEmpty() && a.intersects (b);
}

void collectClipComponents (juce::Component& parent, std::set<const ClipComponent*>& found)
{
    for (auto* child : parent.getChildren())
    {
        if (const auto* clip = dynamic_cast<const ClipComponent*> (child))
            found.insert (clip);
        collectClipComponents (*child, found);
    }
}
} // namespace

CreateComponent::CreateComponent (Plugin::PluginAudioProcessor& processorToUse, ClipSelection* selectionToUse,
                                  Sections kinds) :
    processor (processorToUse),
    sectionKinds (std::move (kinds)), selection (selectionToUse)
{
    addParameterListeners();
    if (selection != nullptr)
        selectionObserver.emplace (this, selection);

    // Presses anywhere inside the page reach the lasso handlers.
    addMouseListener (this, true);
    addChildComponent (lasso);
    lassoSelection.addChangeListener (this);
    // There are no panes yet, so this sets topOffset, reapplies the chord set and, when mainTabs
    // is 1, picks a clip.
    applyPageParameters();
}

CreateComponent::~CreateComponent()
{
    // Callbacks are cut off first. With the change listener gone, emptying the lasso set no longer
    // reaches changeListenerCallback, which would drop every clip from the shared selection.
    removeParameterListeners();
    lassoSelection.removeChangeListener (this);
    lassoSelection.deselectAll();
    removeChildComponent (&lasso);

    for (int mode = numSections; --mode >= 0;)
        sections[(size_t) mode].reset();
    leftMenu.reset();
    scaleStrip.reset();
    currentScale.reset();
}

void CreateComponent::addParameterListeners()
{
    auto& parameters = processor.getParameterManager();
    for (const auto* id : listenedIds)
        parameters.addListener (id, this);
}

void CreateComponent::removeParameterListeners()
{
    auto& parameters = processor.getParameterManager();
    for (const auto* id : listenedIds)
        parameters.removeListener (id, this);
}

CreateSection::PopUpHandler CreateComponent::forwardPopUp()
{
    // showPopUp is looked up at each call, so it may be set after the panes are built. The lambda
    // holds a bare this and must not be called once the page is gone.
    return [this] (int kind, std::optional<Components::PopUpComponent::Request> request)
    {
        if (showPopUp)
            showPopUp (kind, std::move (request));
    };
}

CreateSection::MotionStepper CreateComponent::forwardMotionStep()
{
    return [this] (Components::PopUpComponent::Request request, bool forwards)
    {
        if (stepMotion)
            stepMotion (std::move (request), forwards);
    };
}

void CreateComponent::buildPanes()
{
    // A replaced child is deleted only once its successor is stored.
    for (size_t mode = 0; mode < (size_t) numSections; ++mode)
    {
        // A kind that has either handler setter must build a non-null section, as the setter
        // receives a reference to it. Without setters a null section is possible and is skipped
        // from here on.
        auto fresh = sectionKinds[mode].build (processor, selection);
        if (sectionKinds[mode].setPopUpHandler)
            sectionKinds[mode].setPopUpHandler (*fresh, forwardPopUp());
        if (sectionKinds[mode].setMotionStepper)
            sectionKinds[mode].setMotionStepper (*fresh, forwardMotionStep());
        std::swap (sections[mode], fresh);
    }

    {
        auto fresh = std::make_unique<Components::LeftMenuComponent> (processor.getParameterManager(), Ids::createMode);
        std::swap (leftMenu, fresh);
    }
    {
        auto fresh = std::make_unique<CurrentScaleComponent> (processor, false);
        fresh->showPopUp = forwardPopUp();
        std::swap (currentScale, fresh);
    }
    {
        // With no scale arrangement the strip is built on a null track.
        const auto* scaleArrangement = processor.getScaleChordSetArrangement();
        auto fresh = std::make_unique<Base::TrackViewComponent> (
            processor, scaleArrangement != nullptr ? scaleArrangement->getMasterTrack() : nullptr, selection, 0.0f,
            true);
        std::swap (scaleStrip, fresh);
    }

    for (auto& section : sections)
        if (section != nullptr)
            addChildComponent (*section, -1);
    addAndMakeVisible (*leftMenu);
    addAndMakeVisible (*currentScale);
    scaleStrip->setShowScrollbarsOnHover (false);
    // As on the Browse page: the bar runs along the strip's bottom edge, below the chord blocks.
    scaleStrip->setScrollbarsInset (false);
    addAndMakeVisible (*scaleStrip);
    // The panes were just added in front of the lasso, which has to be drawn over them.
    lasso.toFront (false);

    addParameterListeners();
    applyPageParameters();
}

void CreateComponent::releasePanes()
{
    for (auto& section : sections)
        if (section != nullptr)
            removeChildComponent (section.get());
    for (juce::Component* child :
         std::initializer_list<juce::Component*> {leftMenu.get(), currentScale.get(), scaleStrip.get()})
        if (child != nullptr)
            removeChildComponent (child);

    // The lasso's items are clip components of the panes.
    lassoSelection.deselectAll();

    scaleStrip.reset();
    currentScale.reset();
    leftMenu.reset();
    for (int mode = numSections; --mode >= 0;)
        sections[(size_t) mode].reset();

    // Parameter changes no longer reach the page until the next buildPanes.
    removeParameterListeners();
}

void CreateComponent::parameterChanged (const juce::String&, float) { applyPageParameters(); }

void CreateComponent::applyPageParameters()
{
    if (const auto manager = processor.getCreateArrangementManager())
        manager->reapplyChordSet();

    const auto& parameters = processor.getParameterManager();
    topOffset = parameters.getValue (Ids::keyFretMode) > 0.0f ? 0 : collapsedTopOffset;
    for (size_t mode = 0; mode < (size_t) numSections; ++mode)
        if (sections[mode] != nullptr && sectionKinds[mode].setTopOffset)
            sectionKinds[mode].setTopOffset (*sections[mode], topOffset);

    // Compared as floats below, so a value between two modes, such as 1.5, shows no section.
    const float createMode = parameters.getValue (Ids::createMode);
    for (size_t mode = 0; mode < (size_t) numSections; ++mode)
        if (sections[mode] != nullptr)
            sections[mode]->setVisible (createMode == (float) mode);

    layOut();

    // A fractional mode such as 1.5 is passed as -1, which chooseClip ignores.
    if ((int) parameters.getValue (Ids::mainTabs) == 1)
        chooseClip ((int) createMode == createMode ? (int) createMode : -1);
}

// Reduces the selection to one clip for the two modes handled here. Other modes, and a missing
// track, manager or clip, leave the selection as it was.
void CreateComponent::chooseClip (int mode)
{
    if (selection == nullptr)
        return;

    if (mode == circleOfFifthsMode)
    {
        auto* main = processor.getMainArrangement();
        const auto master = main != nullptr ? main->getMasterTrack() : nullptr;
        if (master == nullptr)
            return;
        const auto uids = master->getClipUids();
        if (uids.empty())
            return;

        // The section works on exactly one clip.
        const auto clip =
            selection->getSelection().empty() ? main->getClip (uids.front()) : *selection->getSelection().begin();
        if (clip == nullptr)
            return;
        // clip is a copy held here, so it outlives the clearing. A larger selection is narrowed to
        // the first clip in its set, and an empty one falls back to the master track's first clip.
        selection->clearSelection (false);
        selection->addItem (clip, true);
    }
    else if (mode == exploreMode)
    {
        const auto manager = processor.getCreateArrangementManager();
        const auto explore = manager != nullptr ? manager->getExploreArrangement().lock() : nullptr;
        if (explore == nullptr || explore->getClips().empty())
            return;
        const auto clip = explore->getClips().begin()->second;
        selection->clearSelection (false);
        selection->addItem (clip, true);
    }
}

void CreateComponent::resized() { layOut(); }

void CreateComponent::layOut()
{
    const int width = getWidth(), height = getHeight();
    if (currentScale != nullptr)
        currentScale->setBounds (0, 0, width, panelHeight);
    if (scaleStrip != nullptr)
        scaleStrip->setBounds (stripLeft, stripTop, juce::jmax (width - stripWidthInset, 0), stripHeight);
    if (leftMenu != nullptr)
        leftMenu->setBounds (0, menuTop, menuWidth, height);
    for (auto& section : sections)
        if (section != nullptr)
            section->setBounds (sectionLeft, sectionTop, width - sectionLeft, height - sectionTop);
}

void CreateComponent::onSelectionChanged (const ClipPtr&, bool) { repaint(); }

// Rejects clips and scroll bars, so dragging those starts no lasso. Making an event relative to
// another component changes eventComponent but not originalComponent, so both are tested for a
// scroll bar.
bool CreateComponent::isLassoEvent (const juce::MouseEvent& event)
{
    const auto isScrollBar = [] (juce::Component* c) { return dynamic_cast<juce::ScrollBar*> (c) != nullptr; };
    return dynamic_cast<ClipComponent*> (event.eventComponent) == nullptr && !isScrollBar (event.eventComponent)
           && !isScrollBar (event.originalComponent);
}

void CreateComponent::mouseDown (const juce::MouseEvent& event)
{
    if (!isLassoEvent (event))
        return;
    // A press on the page itself reaches it twice (as the component and as its own listener), and
    // a release can be lost outside the window: a new press ends any lasso still open.
    lasso.endLasso();
    // The event may come from any child; this turns its position into page coordinates, which
    // findLassoItemsInArea works in.
    lasso.beginLasso (event.getEventRelativeTo (this), this);
}

void CreateComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (!isLassoEvent (event) || !event.mouseWasDraggedSinceMouseDown())
        return;
    // Repeats drag events while the button is held and the mouse rests, so the lasso is updated
    // even without movement.
    beginDragAutoRepeat (autoRepeatMs);
    lasso.dragLasso (event.getEventRelativeTo (this));
}

void CreateComponent::mouseUp (const juce::MouseEvent& event)
{
    if (isLassoEvent (event))
        lasso.endLasso();
}

// Looks through the track views that are direct children of scope and returns the first lane that
// holds clips, passes the kind's optional filter and belongs to a view overlapping area. area is
// in page coordinates, so each view's bounds are converted before the test. laneOrigin is written
// only when a lane is returned.
Base::TrackComponent* CreateComponent::findLassoLane (juce::Component& scope, const CreateSection& kind,
                                                      const juce::Rectangle<int>& area, juce::Point<int>& laneOrigin)
{
    for (auto* child : scope.getChildren())
    {
        auto* view = dynamic_cast<Base::TrackViewComponent*> (child);
        if (view == nullptr || !touches (getLocalArea (view->getParentComponent(), view->getBounds()), area))
            continue;

        for (auto* viewChild : view->getChildren())
        {
            auto* viewport = dynamic_cast<Components::ViewportWithScrollbar*> (viewChild);
            auto* lane =
                viewport != nullptr ? dynamic_cast<Base::TrackComponent*> (viewport->getViewedComponent()) : nullptr;
            if (lane == nullptr || lane->getNumClips() == 0)
                continue;
            if (kind.acceptsLassoLane && !kind.acceptsLassoLane (processor, scope, *lane))
                continue;

            // The lane's own origin, so that a scrolled lane is searched where its clips are drawn.
            laneOrigin = getLocalPoint (lane, juce::Point<int>());
            return lane;
        }
    }
    return nullptr;
}

// Takes clips that area overlaps even in part. area must already be in the lane's coordinates, as
// the clips' bounds are.
void CreateComponent::addTouchedClips (Base::TrackComponent& lane, juce::Rectangle<int> area,
                                       juce::Array<ClipComponent*>& results)
{
    for (auto* child : lane.getChildren())
        if (auto* clip = dynamic_cast<ClipComponent*> (child); clip != nullptr && touches (clip->getBounds(), area))
            results.addIfNotAlreadyThere (clip);
}

// Visible children are tried in order, and the first lane found supplies all the clips of this
// call, so one lasso does not mix lanes. If that lane has no clip in the area, the search still
// ends there.
void CreateComponent::findLassoItemsInArea (juce::Array<ClipComponent*>& results, const juce::Rectangle<int>& area)
{
    // A pane that is not a section has no callbacks: its lanes are accepted unfiltered and the
    // pane itself is the scope.
    static const CreateSection anyLane {};

    for (auto* child : getChildren())
    {
        if (!child->isVisible())
            continue;

        juce::Component* scope = child;
        const CreateSection* kind = &anyLane;
        for (size_t mode = 0; mode < (size_t) numSections; ++mode)
            if (sections[mode].get() == child)
            {
                kind = &sectionKinds[mode];
                if (kind->lassoScope)
                    if (auto* tool = kind->lassoScope (*child))
                        scope = tool;
            }

        juce::Point<int> laneOrigin;
        if (auto* lane = findLassoLane (*scope, *kind, area, laneOrigin))
        {
            // Moves area into lane coordinates: an area at (300, 200) and a lane origin at (250,
            // 180) give (50, 20).
            addTouchedClips (*lane, area - laneOrigin, results);
            return;
        }
    }

    // The strip is itself a track view, while findLassoLane looks for views inside a pane, so the
    // loop above does not match it.
    if (scaleStrip != nullptr)
    {
        auto* lane = scaleStrip->getTrackComponent();
        addTouchedClips (*lane, area - getLocalPoint (lane, juce::Point<int>()), results);
    }
}

// Makes the shared selection equal to the lassoed clips. With A and B selected and B and C
// lassoed, A is removed, B stays and C is added; an empty lasso set removes every clip.
void CreateComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (selection == nullptr)
        return;

    // The set is told of its changes later; only clip components that still exist are read.
    std::set<const ClipComponent*> live;
    collectClipComponents (*this, live);
    std::vector<ClipPtr> lassoed;
    for (auto* component : lassoSelection)
        if (live.count (component) > 0)
            if (auto clip = component->getClip())
                lassoed.push_back (std::move (clip));

    // Collected first, because removeItem changes the set that this loop walks.
    std::vector<ClipPtr> dropped;
    for (const auto& clip : selection->getSelection())
        if (std::find (lassoed.begin(), lassoed.end(), clip) == lassoed.end())
            dropped.push_back (clip);
    for (const auto& clip : dropped)
        selection->removeItem (clip, false);

    for (const auto& clip : lassoed)
        selection->addItem (clip, false);
    selection->finishSelectionGesture();
}

} // namespace Quorel::UI::Layout
