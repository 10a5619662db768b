/*
 * Hosts the page's panels and passes changes between the parameters, the Browse state and the clip
 * selection. load creates the panels and unload deletes them, so code that can run in between,
 * such as parameter callbacks, layout and mouse handling, checks their pointers first. Parameter
 * changes end in applyPageParameters, while a newly selected chord set or a turn of the
 * transposition control ends in setSemitones, which edits the clips and ranks scales from the
 * result. A lasso gesture fills lassoSelection, whose change message then updates the selection
 * shared with the rest of the editor.
 */
#include "ui/browse/BrowseComponent.h"

#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/undo/ScopedTransaction.h"
#include "theory/scales/ScaleAnalyser.h"
#include "transforms/modifiers/Semitones.h"
#include "ui/widgets/ExtensibleHeader.h"

namespace Quorel::UI::Layout
{
namespace
{
namespace Ids = Plugin::ParameterIds;
using Components::ClipComponent;
using Core::Sequencer::ActionContext;

// The constructor and the destructor both walk this list, which keeps adding and removing the
// listeners in step.
constexpr const char* listenedIds[] = {Ids::keyFretMode, Ids::sectionATrackType, Ids::detectRec, Ids::recModes};
constexpr ActionContext everyFlag {.undoable = true, .notify = true, .update = true, .newTransaction = true};

// A missing arrangement gives a null track, so callers have a single null case to test.
std::shared_ptr<Core::Sequencer::Track> masterTrackOf (const Core::Sequencer::Arrangement* arrangement)
{
    return arrangement != nullptr ? arrangement->getMasterTrack() : nullptr;
}

int intValue (Plugin::PluginAudioProcessor& processor, const char* id)
{
    return Core::Parameters::ParameterManager::toInt (processor.getParameterManager().getValue (id));
}
} // namespace

BrowseComponent::BrowseComponent (Plugin::PluginAudioProcessor& processorToUse, ClipSelection* selectionToUse, bool) :
    processor (processorToUse), selection (selectionToUse), sensitivityPanel (processorToUse)
{
    processor.getBrowse().addListener (this);
    auto& parameters = processor.getParameterManager();
    // The listeners are registered here, before load has built a panel, so the callbacks must cope
    // with null panels.
    for (const auto* id : listenedIds)
        parameters.addListener (id, this);

    if (selection != nullptr)
        selectionObserver.emplace (this, selection);

    // The lasso and the threshold pop-over start hidden and live as long as the page; the panels
    // come and go with load and unload.
    addChildComponent (lasso);
    lassoSelection.addChangeListener (this);
    addChildComponent (sensitivityPanel);
}

BrowseComponent::~BrowseComponent()
{
    processor.getBrowse().removeListener (this);
    auto& parameters = processor.getParameterManager();
    for (const auto* id : listenedIds)
        parameters.removeListener (id, this);
    // Removed before unload, so that clearing the lasso selection there no longer reaches the
    // shared selection.
    lassoSelection.removeChangeListener (this);
    unload();
}

void BrowseComponent::load()
{
    unload();

    scalePanel = std::make_unique<ScaleComponent> (processor, selection);
    // The handler looks at the page's own showPopUp when it is called, not now, so the editor may
    // set or replace it after load.
    scalePanel->getCurrentScalePanel().showPopUp =
        [this] (int kind, std::optional<Components::PopUpComponent::Request> request)
    {
        if (showPopUp)
            showPopUp (kind, std::move (request));
    };
    detectionPanel = std::make_unique<ChordSetComponent> (processor);
    detectionPanel->onShowThreshold = [this]
    {
        sensitivityPanel.setVisible (true);
        sensitivityPanel.toFront (false);
    };

    // This id is one of listenedIds, so the change can reach applyPageParameters while the track
    // views do not exist yet.
    processor.getParameterManager().setValue (Ids::sectionATrackType, Core::Parameters::AttachmentValue (1), true);

    chordSetTrackView = std::make_unique<Base::TrackViewComponent> (
        processor, masterTrackOf (processor.getChordSetArrangement()), selection, 0.0f, true);
    // The analysis arrangement is held weakly; if it is gone, the page does without this view and
    // the pointer stays null.
    if (const auto analysis = processor.getAnalyseArrangement().lock())
    {
        analysisTrackView =
            std::make_unique<Base::TrackViewComponent> (processor, analysis->getMasterTrack(), selection, 0.0f, true);
        analysisTrackView->setVisible (true);
    }

    addAndMakeVisible (*detectionPanel);
    addAndMakeVisible (*scalePanel);
    addAndMakeVisible (*chordSetTrackView);
    if (analysisTrackView != nullptr)
        addAndMakeVisible (*analysisTrackView);
    for (auto* view : {chordSetTrackView.get(), analysisTrackView.get()})
        if (view != nullptr)
            view->setScrollbarsInset (false);

    // With true, the page also hears mouse events from components nested inside the panels. That
    // lets a lasso start on them, and isLassoStartAllowed sorts out the events that do not count.
    for (auto* child : std::initializer_list<juce::Component*> {analysisTrackView.get(), scalePanel.get(),
                                                                chordSetTrackView.get(), detectionPanel.get()})
        if (child != nullptr)
            child->addMouseListener (this, true);

    // The detection panel's status line lies where the detected chords show: it is kept above them, so
    // that what a file did is seen whether chords are shown or not.
    addAndMakeVisible (detectionPanel->getStatusLabel());
    // The lasso was added in the constructor, so the panels added since would cover it.
    lasso.toFront (false);
    detectionPanel->setSemisChangedFunction ([this] (int value) { setSemitones (value, true); });
    // The pop-over stays above the panels built after it.
    sensitivityPanel.toFront (false);

    // Makes the current mode count as changed, so that applyPageParameters calls resized. The new
    // panels need this, because the page's own size may not have changed.
    lastKeyFretMode = -1;
    applyPageParameters();
}

void BrowseComponent::unload()
{
    // The lasso selection holds raw pointers to clip components inside the track views, so it must
    // be emptied before those views are deleted.
    lasso.endLasso();
    lassoSelection.deselectAll();

    for (auto* child : std::initializer_list<juce::Component*> {analysisTrackView.get(), scalePanel.get(),
                                                                chordSetTrackView.get(), detectionPanel.get()})
    {
        if (child == nullptr)
            continue;
        child->removeMouseListener (this);
        removeChildComponent (child);
    }

    scalePanel.reset();
    chordSetTrackView.reset();
    analysisTrackView.reset();
    detectionPanel.reset();
}

// The scale panel starts at 76 and so overlaps the last 5 pixels of the 81 pixel header. The two
// track views share one rectangle, since one of them is shown at a time. It ends 203 pixels before
// the right edge: a page 1000 wide gives a strip 355 wide, from 442 to 797.
void BrowseComponent::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    if (detectionPanel != nullptr)
        detectionPanel->setBounds (0, 0, width, 81);
    if (scalePanel != nullptr)
        scalePanel->setBounds (0, 76, width, juce::jmax (0, height - 76));
    for (auto* view : {chordSetTrackView.get(), analysisTrackView.get()})
        if (view != nullptr)
            view->setBounds (442, 8, width - 645, 60);
    sensitivityPanel.setBounds (171, 67, 262, 60);
}

// The id and value are ignored: each change reads the needed parameters afresh, so the order in
// which changes arrive does not matter.
void BrowseComponent::parameterChanged (const juce::String&, float) { applyPageParameters(); }

void BrowseComponent::applyPageParameters()
{
    if (const int keyFretMode = intValue (processor, Ids::keyFretMode); keyFretMode != lastKeyFretMode)
    {
        lastKeyFretMode = keyFretMode;
        resized();
    }
    if (detectionPanel != nullptr)
        detectionPanel->setPanelMode (1);
    if (chordSetTrackView != nullptr)
        chordSetTrackView->setVisible (false);
    if (analysisTrackView != nullptr)
        analysisTrackView->setVisible (true);
    // Recording mode 0 closes the threshold pop-over. No mode opens it; that is left to the
    // detection panel's onShowThreshold.
    if (intValue (processor, Ids::recModes) == 0 && sensitivityPanel.isVisible())
        sensitivityPanel.setVisible (false);
}

void BrowseComponent::selectedChordSetChanged (State::Browse::ChordSetPtr chordSet)
{
    if (chordSet == nullptr)
        return;
    auto& parameters = processor.getParameterManager();
    parameters.setValue (Ids::sectionATrackType, Core::Parameters::AttachmentValue (0.0f), true);
    parameters.setValue (Ids::recModeComponent, Core::Parameters::AttachmentValue (0), true);
    // Carries the current transposition over to the newly chosen set: with semitones at 3, its
    // clips are set to 3 as well.
    setSemitones (semitones, false);
}

void BrowseComponent::analyseResultsChanged (State::Browse::AnalyseResultsPtr)
{
    if (analysisTrackView == nullptr)
        return;
    auto* viewport = analysisTrackView->getViewport();
    const int visibleWidth = viewport->getViewWidth();
    // Scrolls to the right-hand end of the strip. Scrollbars on hover are then enabled only if the
    // content is wider than the view, for example 900 pixels of chords in a view of 355.
    viewport->setViewPositionProportionately (1.0, 0.0);
    const auto* content = viewport->getViewedComponent();
    analysisTrackView->setShowScrollbarsOnHover (content != nullptr && visibleWidth < content->getWidth());
}

void BrowseComponent::setSemitones (int value, bool fromUser)
{
    const Core::Sequencer::ScopedTransaction transaction (processor.getUndoManager(), "BrowseComponent::setSemitones");
    // Setting a clip's property notifies listeners, and one of them may call back into this
    // method. Such a nested call returns here, and the scoped setter clears the flag on every way
    // out.
    if (applyingSemitones)
        return;
    const juce::ScopedValueSetter<bool> applying (applyingSemitones, true);

    const bool locked = processor.getParameterManager().getValue (Ids::chordSetLock) > 0.5f;
    auto* arrangement = processor.getChordSetArrangement();
    const auto track = masterTrackOf (arrangement);
    // Without a track nothing is analysed and the stored transposition keeps its old value.
    if (track == nullptr)
        return;

    using Core::Sequencer::Transforms::Modifiers::Semitones;
    std::vector<std::shared_ptr<Core::MusicTheory::Chord>> chords;
    for (const auto uid : track->getClipUids())
    {
        const auto clip = arrangement->getClip (uid);
        auto* sequence = clip != nullptr ? clip->getNoteSequence() : nullptr;
        if (sequence == nullptr || !sequence->isChord())
            continue;
        const auto transform = sequence->getAttachedTransformOfType (typeid (Semitones), true).lock();
        // A chord without this transform is neither transposed nor counted in the scale ranking.
        if (transform == nullptr)
            continue;
        // The value is absolute, not a step: setting 2 twice still leaves the chord 2 semitones
        // up.
        transform->getProperties().set<int> (Semitones::semitonesKey, value, everyFlag);

        // Read after the property is set, so that the ranking follows the new transposition. The
        // plain chord stands in when the sequence has no transformed one.
        const auto& detected =
            sequence->getTransformedChord().has_value() ? sequence->getTransformedChord() : sequence->getChord();
        if (detected.has_value() && *detected != nullptr)
            if (auto chord = (*detected)->getChord (true))
                chords.push_back (std::move (chord));
    }

    // The analysis also runs when no chord was collected, so Browse receives a result for an empty
    // set too.
    Core::MusicTheory::ScaleAnalyser analyser;
    analyser.setChords (chords);
    analyser.analyseAllScales();
    processor.getBrowse().setAnalyseResults (analyser.getResults(), !locked && !fromUser);
    semitones = value;
}

// Falls back to the analysis view without testing whether it is visible or exists, so callers must
// check for null.
Base::TrackViewComponent* BrowseComponent::visibleTrackView() const
{
    if (chordSetTrackView != nullptr && chordSetTrackView->isVisible())
        return chordSetTrackView.get();
    return analysisTrackView.get();
}

// A lasso may start on a track view, on its track component, or on an image or header inside the
// panels. During a drag JUCE keeps sending events for the component that was pressed, so mouseDrag
// and mouseUp get the same answer as mouseDown did.
bool BrowseComponent::isLassoStartAllowed (const juce::MouseEvent& event) const
{
    for (auto* view : {chordSetTrackView.get(), analysisTrackView.get()})
        if (view != nullptr && (event.eventComponent == view || event.eventComponent == view->getTrackComponent()))
            return true;
    return dynamic_cast<const juce::ImageComponent*> (event.originalComponent) != nullptr
           || dynamic_cast<const Components::ExtensibleHeader*> (event.originalComponent) != nullptr;
}

void BrowseComponent::mouseDown (const juce::MouseEvent& event)
{
    if (!isLassoStartAllowed (event))
        return;
    // Remembers the scroll position at the start, from which findLassoItemsInArea works out how
    // far the strip has moved since.
    if (auto* view = visibleTrackView())
        lassoStartViewX = (float) view->getViewport()->getViewPositionX();
    // The event is converted to page coordinates because the lasso is a child of the page, not of
    // the panel that was pressed.
    lasso.beginLasso (event.getEventRelativeTo (this), this);
}

void BrowseComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (!isLassoStartAllowed (event) || !event.mouseWasDraggedSinceMouseDown())
        return;
    lasso.dragLasso (event.getEventRelativeTo (this));
    // Repeats the drag event every 33 ms while the mouse is held still, so that the strip keeps
    // scrolling when the pointer rests near its edge.
    beginDragAutoRepeat (33);
    for (auto* view : {chordSetTrackView.get(), analysisTrackView.get()})
    {
        if (view == nullptr)
            continue;
        auto* viewport = view->getViewport();
        const auto position = event.getEventRelativeTo (viewport).getPosition();
        // Scrolling starts within 20 pixels of the viewport's edge and moves at most 10 pixels per
        // event.
        viewport->autoScroll (position.x, position.y, 20, 10);
    }
}

void BrowseComponent::mouseUp (const juce::MouseEvent& event)
{
    if (!isLassoStartAllowed (event))
        return;
    lassoStartViewX = 0.0f;
    lasso.endLasso();
}

void BrowseComponent::findLassoItemsInArea (juce::Array<ClipComponent*>& results, const juce::Rectangle<int>& area)
{
    auto covered = area;
    if (auto* view = visibleTrackView())
    {
        // The strip may have scrolled since the lasso began: the area keeps covering what it passed.
        const auto start = (int) lassoStartViewX;
        // With a start of 100 and a position of 150, the content has moved 50 pixels left: an area
        // from 300 to 380 then grows to 250 to 380. Scrolled the other way by 50, it grows on the
        // right instead, to 300 to 430.
        const int now = view->getViewport()->getViewPositionX();
        if (start < now)
            covered = covered.withLeft (covered.getX() - (now - start));
        else if (start > now)
            covered = covered.withWidth (covered.getWidth() + (start - now));
    }
    // Both views have the same bounds, so without the visibility test the lasso would also pick up
    // clips of the hidden one.
    for (auto* view : {chordSetTrackView.get(), analysisTrackView.get()})
        if (view != nullptr && view->isVisible())
            Components::ClipLasso::addClipsInArea (results, covered, *view->getTrackComponent(), *this);
}

juce::SelectedItemSet<ClipComponent*>& BrowseComponent::getLassoSelection() { return lassoSelection; }

// The page listens to lassoSelection alone, so the broadcaster need not be checked. JUCE delivers
// this message asynchronously, so the shared selection follows the lasso slightly later.
void BrowseComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (selection != nullptr)
        Components::ClipLasso::makeSelectionMatch (*selection, lassoSelection);
}

void BrowseComponent::onSelectionChanged (const ClipComponent::ClipPtr&, bool) { repaint(); }

void appendClipsToTrack (const std::vector<std::shared_ptr<Core::Sequencer::Clip>>& clips,
                         Core::Sequencer::Track& track, double length)
{
    auto& arrangement = track.getArrangement();
    for (const auto& clip : clips)
    {
        if (clip == nullptr)
            return;
        // The copy is made in the target track's arrangement, which may differ from the clip's
        // own. A result of 0 ends the loop, and copies attached before it stay on the track.
        const auto copy = arrangement.copyClip (clip, everyFlag);
        if (copy == 0)
            return;

        // Worked out for each clip in turn, so with a negative length every copy takes the length
        // of its own source. A source clip that is on no track gives 0.
        double copyLength = length;
        if (copyLength < 0.0)
        {
            const auto& source = clip->getArrangement();
            const auto sourceTrack = source.getTrack (source.getTrackUidOfClip (clip->getUid()));
            copyLength = sourceTrack != nullptr ? sourceTrack->getClipLength (clip->getUid()) : 0.0;
        }

        // The list is read again for each clip so that the copy just attached counts as the last
        // one. With a last clip at 1920 and lengths of 960, the copies start at 2880, 3840 and so
        // on.
        const auto uids = track.getClipUids();
        const double start = uids.empty() ? 0.0 : track.getClipStart (uids.back()) + track.getClipLength (uids.back());
        track.attachClip (copy, start, copyLength, everyFlag);
    }
}

} // namespace Quorel::UI::Layout
