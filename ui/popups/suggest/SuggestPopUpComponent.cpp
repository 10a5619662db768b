/*
 * Shows the suggestion track's chords as a grid of blocks, lets the user select them with a lasso
 * and appends a random choice of suggested chords to the main arrangement. Showing or hiding the
 * pop-up rebuilds the grid from the arrangement, and resized then places the blocks. The lasso
 * works on block components, and a change callback carries its result over to the selection of
 * clips. Blocks are given pointers to the shared selection and hover objects, and the lasso set
 * points back at blocks, so the order of teardown matters.
 */
#include "ui/popups/suggest/SuggestPopUpComponent.h"

#include "processor/parameters/ProcessorParameters.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/undo/ScopedTransaction.h"
#include "state/suggest/Model.h"

#include <algorithm>

namespace Quorel::UI::Layout
{
namespace
{
// The pitch is the block size plus a gap of 12. Four columns take 3 * 92 + 80 = 356 pixels, the
// width that resized gives the grid.
constexpr int blockWidth = 80, blockHeight = 52, blockPitchX = 92, blockPitchY = 64, columns = 4;
constexpr int bottomBarHeight = 40, buttonColumn = 180;
// One width per option toggle, in toggle order.
constexpr int toggleWidths[] = {150, 97, 52, 145};
constexpr int toggleGap = 34;
// Steps from one separator to the next, not positions. Starting 16 left of the bar they land at
// 168, 350, 479 and 563 from its left edge, which is inside the gaps between the button and the
// toggles.
constexpr int separatorColumns[] = {184, 182, 129, 84};

std::mt19937& processGenerator()
{
    // One generator for the whole process, seeded on the first call. Pop-ups keep a pointer to it,
    // so opening another one continues the sequence instead of starting a new one.
    static std::mt19937 generator {std::random_device {}()};
    return generator;
}
} // namespace

SuggestPopUpComponent::SuggestPopUpComponent (Plugin::PluginAudioProcessor& processorToUse) :
    PopUpComponent (processorToUse), generator (&processGenerator())
{
    if (const auto arrangement = processor.getSuggestArrangement())
        observeTrack (arrangement->getMasterTrack());

    setPanelSize (800, 538);
    setTitle ("Suggest");
    setPassThroughOutside (true);
    setTopAligned (true);

    addAndMakeVisible (gridViewport);
    gridViewport.setViewedComponent (&gridComponent, false);
    // The viewport and the grid let clicks through but their children do not. A press between
    // blocks therefore reaches this component and starts a lasso, while a press on a block goes to
    // the block.
    gridViewport.setInterceptsMouseClicks (false, true);
    gridComponent.setInterceptsMouseClicks (false, true);

    addAndMakeVisible (patternButton);
    patternButton.setName ("suggest-pattern-button");
    patternButton.onClick = [this] { fillPattern(); };

    auto& parameters = processor.getParameterManager();
    const auto& records = processor.getSuggestParamSet();

    // The toggle's index is also the parameter's index in the suggestion set, which is why the
    // live toggle can be looked up by its parameter constant below.
    for (int i = 0; i < (int) optionToggles.size(); ++i)
    {
        auto& toggle = optionToggles[(size_t) i];
        const auto& record = records.getParam (i);
        toggle.getProperties().set ("radio-toggle", true);
        addAndMakeVisible (toggle);
        optionAttachments.push_back (std::make_unique<ButtonAttachment> (parameters, record.id, toggle));
        toggle.setButtonText (toggleText (record));
    }

    auto& liveToggle = optionToggles[Suggest::ParamSet::live];
    // Suggestions are bound only if the switch is on and the pop-up is visible at the time of the
    // click.
    liveToggle.onClick = [this, &liveToggle]
    { processor.getBindModel().setSuggestionsBound (isVisible() && liveToggle.getToggleState()); };

    // Added after the grid, so the lasso is drawn above the blocks.
    addChildComponent (lasso);
    lassoSelection.addChangeListener (this);
}

SuggestPopUpComponent::~SuggestPopUpComponent()
{
    // Listening stops first, so clearing up causes no more selection changes. The viewport then
    // lets go of the grid, which it does not own, before the blocks are destroyed.
    lassoSelection.removeChangeListener (this);
    lasso.endLasso();
    hover.setHoverItem (nullptr);
    trackObserver.reset();
    gridViewport.setViewedComponent (nullptr, false);
    chordComponents.clear();
    optionAttachments.clear();
}

// A pair of real choices is shown as both names, so "Major" and "Minor" give "Major/Minor". A
// parameter without choices, or one that starts with "Off", shows its own name.
juce::String SuggestPopUpComponent::toggleText (const Core::Parameters::ParamData& record)
{
    const auto first = record.choices.isEmpty() ? juce::String() : record.choices[0];

    if (first.isEmpty() || first == "Off")
        return record.name;

    return first + "/" + record.choices[1];
}

void SuggestPopUpComponent::observeTrack (const std::shared_ptr<Track>& track)
{
    // The observer was made with a plain pointer to the old track, so it has to go before the
    // assignment below, which may release that track.
    trackObserver.reset();
    observedTrack = track;

    if (observedTrack != nullptr)
        trackObserver.emplace (this, observedTrack.get());
}

// Rebuilds all blocks from the arrangement. Without an arrangement or a master track the grid
// stays empty.
void SuggestPopUpComponent::rebuildGrid()
{
    chordComponents.clear();

    const auto arrangement = processor.getSuggestArrangement();

    if (arrangement == nullptr)
        return;

    // The arrangement may have a different master track than last time, so the observer moves
    // along with it.
    if (const auto master = arrangement->getMasterTrack(); master != observedTrack)
        observeTrack (master);

    if (observedTrack == nullptr)
        return;

    const auto addBlock = [this] (const ClipPtr& clip)
    {
        auto block = std::make_unique<Components::ChordComponent> (processor, clip, &selection, &hover, true);
        gridComponent.addAndMakeVisible (*block);
        chordComponents.push_back (std::move (block));
    };

    const auto uids = observedTrack->getClipUids();

    for (const auto uid : uids)
        if (const auto clip = arrangement->getClip (uid))
            if (const auto* sequence = clip->getNoteSequence(); sequence != nullptr && sequence->isChord())
                addBlock (clip);

    // Suggestions repeat until the grid is full; an empty track has nothing to repeat.
    if (!uids.empty())
        for (auto k = chordComponents.size(); k < (size_t) gridSize; ++k)
            if (const auto clip = arrangement->getClip (uids[k % uids.size()]))
                addBlock (clip);

    // The new blocks have no bounds yet, and the pop-up's size did not change to trigger a layout.
    resized();
}

void SuggestPopUpComponent::clearGrid()
{
    // The lasso set and the hover hold pointers to blocks, so both are emptied before the blocks
    // are destroyed.
    lassoSelection.deselectAll();
    hover.setHoverItem (nullptr);
    chordComponents.clear();
    selection.clearSelection (true);
}

void SuggestPopUpComponent::prepareForStateRestore() { clearGrid(); }

// Appends up to maxPatternChords suggested chords, in random order, one after another at the end
// of the main master track. It returns before opening a transaction when there is nothing to add.
void SuggestPopUpComponent::fillPattern()
{
    auto* main = processor.getMainArrangement();
    auto* model = processor.getSuggestModel();
    const auto master = main != nullptr ? main->getMasterTrack() : nullptr;

    if (master == nullptr || model == nullptr)
        return;

    auto chords = model->getSuggestedChords();

    if (chords.empty())
        return;

    std::shuffle (chords.begin(), chords.end(), *generator);

    // Encloses the whole loop, so all the clips are added within one transaction.
    const Core::Sequencer::ScopedTransaction scope (processor.getUndoManager(), patternFillScope);
    // Converts beats at 960 units each, so a preview of 2 beats makes clips 1920 long.
    const auto length = processor.getChordPreviewDurationBeats() * 960.0;
    const auto count = std::min ((size_t) maxPatternChords, chords.size());

    for (size_t i = 0; i < count; ++i)
    {
        if (chords[i] == nullptr)
            continue;

        const auto uid = main->createChordClip (chords[i], {});

        if (main->getClip (uid) == nullptr)
            continue;

        double start = 0.0;
        // Read again for every chord, so each one sees the clip attached just before it. With
        // clips of length 1920 at 0 and 1920, the next starts at 3840; on an empty track it starts
        // at 0.
        if (const auto existing = master->getClipUids(); !existing.empty())
        {
            // The clip that starts last; its end is where the next chord goes.
            auto last = existing.front();
            for (const auto other : existing)
                if (other != uid && master->getClipStart (other) >= master->getClipStart (last))
                    last = other;
            if (last != uid)
                start = master->getClipStart (last) + master->getClipLength (last);
        }

        master->attachClip (uid, start, length, {});
    }
}

// Runs on showing and on hiding alike: auto-detect is switched off both times, and the open flag
// follows the visibility.
void SuggestPopUpComponent::visibilityChanged()
{
    auto& parameters = processor.getParameterManager();
    parameters.setValue (processor.getSuggestParamSet().getParam (Suggest::ParamSet::autoDetect).id, 0.0f, true);
    parameters.setValue (Plugin::ParameterIds::suggestOpen, isVisible() ? 1.0f : 0.0f, true);
    rebuildGrid();
}

void SuggestPopUpComponent::resized()
{
    PopUpComponent::resized();
    auto content = getContentBounds();
    const int cx = juce::roundToInt (content.getX()), cy = juce::roundToInt (content.getY());

    if (const int n = (int) chordComponents.size(); n > 0)
    {
        gridViewport.setBounds (cx + 205, cy + 85, 384, 244);
        // Whole rows: a last row that is only partly filled is still shown.
        const int rows = (n + columns - 1) / columns;
        // The last row needs no gap below it. 13 blocks make (13 + 3) / 4 = 4 rows and 4 * 64 - 12
        // = 244 pixels, exactly the viewport's height, so scrolling starts with the fifth row.
        gridComponent.setBounds (0, 0, 356, rows * blockPitchY - (blockPitchY - blockHeight));

        // Fills row by row: block 5 is in column 1 of row 1, at (92, 64).
        for (int i = 0; i < n; ++i)
            chordComponents[(size_t) i]->setBounds ((i % columns) * blockPitchX, (i / columns) * blockPitchY,
                                                    blockWidth, blockHeight);
    }

    const auto barHeight = juce::jmin ((float) bottomBarHeight, content.getHeight());
    bottomBarArea = content.removeFromBottom (barHeight).toNearestInt();

    const auto bar = bottomBarArea;
    const int buttonRoom = juce::jmin (bar.getWidth(), buttonColumn);
    const int controlHeight = juce::jmax (0, bar.getHeight() - 16);
    patternButton.setBounds (bar.getX() + 36, bar.getY() + 16, juce::jmax (0, buttonRoom - 72), controlHeight);

    int x = bar.getX() + buttonRoom;
    int remaining = bar.getWidth() - buttonRoom;

    // Hands out the remaining width from left to right, so late toggles shrink first. A bar 400
    // wide leaves 220 after the button: the first toggle takes 150, the gap 34, the second only
    // 36, and the others get no width.
    for (size_t i = 0; i < optionToggles.size(); ++i)
    {
        if (i > 0)
        {
            const int gap = juce::jlimit (0, toggleGap, remaining);
            x += gap;
            remaining -= gap;
        }

        const int width = juce::jlimit (0, toggleWidths[i], remaining);
        optionToggles[i].setBounds (x, bar.getY() + 16, width, controlHeight);
        x += width;
        remaining -= width;
    }
}

void SuggestPopUpComponent::paint (juce::Graphics& g)
{
    PopUpComponent::paint (g);

    const auto bar = bottomBarArea;
    int x = bar.getX() - 16;
    int remaining = bar.getWidth() + 32;

    for (const int column : separatorColumns)
    {
        // On a narrow bar the steps are cut to what is left, so surplus separators collect at the
        // right end instead of running past it.
        const int step = juce::jmin (column, remaining);
        x += step;
        remaining -= step;
        g.setColour (juce::Colours::black.withAlpha (0.6f));
        g.fillRect (x, bar.getY(), 1, bar.getHeight() + 13);
        g.setColour (juce::Colours::white.withAlpha (0.07f));
        g.fillRect (x + 1, bar.getY(), 1, bar.getHeight() + 13);
    }
}

void SuggestPopUpComponent::endLasso()
{
    lasso.endLasso();
    lasso.setVisible (false);
}

void SuggestPopUpComponent::mouseDown (const juce::MouseEvent& e)
{
    // Ends any lasso still open from an earlier press before a new one begins.
    endLasso();

    if (bottomBarArea.contains (e.getPosition()))
        return;

    lasso.beginLasso (e.getEventRelativeTo (this), this);
}

void SuggestPopUpComponent::mouseDrag (const juce::MouseEvent& e)
{
    // Tests where the press began, not where the mouse is now. A lasso started above the bar may
    // cross it, while a drag begun on the bar does nothing.
    if (bottomBarArea.contains (e.getMouseDownPosition()) || !e.mouseWasDraggedSinceMouseDown())
        return;

    lasso.dragLasso (e.getEventRelativeTo (this));
    // Repeats the drag event every 33 ms while the mouse is held still, so the viewport keeps
    // scrolling when the pointer rests near its edge.
    beginDragAutoRepeat (33);
    const auto inViewport = e.getEventRelativeTo (&gridViewport).getPosition();
    gridViewport.autoScroll (inViewport.x, inViewport.y, 20, 10);
}

void SuggestPopUpComponent::mouseUp (const juce::MouseEvent&) { endLasso(); }

void SuggestPopUpComponent::findLassoItemsInArea (juce::Array<Components::ClipComponent*>& items,
                                                  const juce::Rectangle<int>& area)
{
    if (area.isEmpty())
        return;

    for (const auto& block : chordComponents)
    {
        // Block bounds are relative to the grid, the lasso's to this component. The conversion
        // includes the scroll offset, so blocks are matched where they appear on screen.
        const auto bounds = getLocalArea (block.get(), block->getLocalBounds());
        if (!bounds.isEmpty() && bounds.intersects (area))
            items.addIfNotAlreadyThere (block.get());
    }
}

void SuggestPopUpComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Compares clips rather than blocks, because repeated suggestions can show one clip in several
    // blocks.
    std::vector<ClipPtr> lassoed;
    for (auto* block : lassoSelection)
        if (const auto clip = block->getClip())
            lassoed.push_back (clip);

    // Works on a copy, since items are removed from the selection during the loop. With A and B
    // selected and B and C in the lasso, A is removed, C is added and B is left alone.
    const auto current = selection.getSelection();
    for (const auto& clip : current)
        if (std::find (lassoed.begin(), lassoed.end(), clip) == lassoed.end())
            selection.removeItem (clip, true);

    for (const auto& clip : lassoed)
        if (!selection.contains (clip))
            selection.addItem (clip, true);
}

} // namespace Quorel::UI::Layout
