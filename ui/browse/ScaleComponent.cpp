/*
 * Joins the scale list, the search field and the strip of scale chords to the shared Browse state.
 * A chosen row goes to Browse as a scale id, and the listener callback highlights the row of
 * whichever scale Browse reports. Analysis results replace the rows with ranked ones, and empty
 * results bring back the library. Mouse events from nested children arrive here too: a press on
 * the scale field opens the search, and a drag over the strip runs a lasso whose clips are matched
 * into the shared clip selection.
 */
#include "ui/browse/ScaleComponent.h"

#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Arrangement.h"
#include "theory/scales/ScalesData.h"
#include "ui/style/Fonts.h"
#include "ui/widgets/ExtensibleHeader.h"

namespace Quorel::UI::Layout
{
namespace
{
using Components::ClipComponent;

// The x is in the panel's own pixels and does not scale with its width, so it has to agree with
// the columns the list rows draw.
struct Heading
{
    const char* text;
    int x;
};
constexpr Heading headings[] = {{"SCALE", 55}, {"NOTE MATCH", 343}, {"CHORD MATCH", 505}, {"MODE", 666}, {"MOOD", 942}};

// Returns null when there is no arrangement. The constructor calls it once, so the strip is given
// the track that exists at that moment.
std::shared_ptr<Core::Sequencer::Track> scaleTrackOf (Plugin::PluginAudioProcessor& processor)
{
    const auto* arrangement = processor.getScaleChordSetArrangement();
    return arrangement != nullptr ? arrangement->getMasterTrack() : nullptr;
}

// The result must carry a scale; rebuildFromAnalyseResults skips those without one. Absent
// recorded data counts as 0 notes.
Components::ScaleListRowData rowOf (const Core::MusicTheory::AnalyseResult& result)
{
    const auto& scale = result.getScale();
    const auto& recorded = result.getRecordedData();
    return Components::ScaleList::makeRow (scale, scale->getName(), (unsigned int) result.getNumNotesInScale(),
                                           recorded != nullptr ? (unsigned int) recorded->notes.size() : 0u,
                                           (unsigned int) result.getNumFittingChords(),
                                           (unsigned int) result.getMultiNoteChords(),
                                           scale->getScaleType()->getModeLabel(), scale->getScaleType()->getStyles());
}

/** Every library scale, unranked: what the list shows before any analysis and once its chords are gone. */
std::vector<Components::ScaleListRowData> libraryRows()
{
    std::vector<Components::ScaleListRowData> rows;
    for (const auto& scale : Core::MusicTheory::ScalesData::getInstance()->getScales())
        if (scale != nullptr)
            rows.push_back (Components::ScaleList::makeRow (scale, scale->getName(), 0, 0, 0, 0,
                                                            scale->getScaleType()->getModeLabel(),
                                                            scale->getScaleType()->getStyles()));
    return rows;
}
} // namespace

ScaleComponent::ScaleComponent (Plugin::PluginAudioProcessor& processorToUse, ClipSelection* selectionToUse) :
    processor (processorToUse), matchList (processorToUse), currentScale (processorToUse, true),
    keysLockHeader (processorToUse), scaleTrackView (std::make_unique<Base::TrackViewComponent> (
                                         processorToUse, scaleTrackOf (processorToUse), selectionToUse, 0.0f, true)),
    selection (selectionToUse)
{
    auto& browse = processor.getBrowse();
    browse.addListener (this);

    matchList.setWantsKeyboardFocus (true);
    addAndMakeVisible (matchList);

    // A negative row means that nothing is selected; it is ignored, so an empty highlight never
    // clears the Browse selection.
    matchList.onRowSelected = [this] (int row)
    {
        if (row < 0)
            return;
        if (const auto scale = matchList.getScaleForRow (row))
            processor.getBrowse().setSelectedScale (scale->getScaleId());
    };
    // Set before the rows are first filled, because analyseResultsChanged delivers results through
    // this hook and would drop them if it were empty.
    matchList.onAnalyseResults = [this] (AnalyseResults results) { rebuildFromAnalyseResults (results); };
    keysLockHeader.onScaleClicked = [this] (std::shared_ptr<Core::MusicTheory::Scale> scale)
    {
        if (scale != nullptr)
            processor.getBrowse().setSelectedScale (scale->getScaleId());
    };

    addChildComponent (keysLockHeader);
    addAndMakeVisible (currentScale);

    scaleTrackView->setShowScrollbarsOnHover (true);
    scaleTrackView->setScrollbarsInset (false);
    addAndMakeVisible (*scaleTrackView);

    // The rows come from the latest analysis when there is one, otherwise from the whole library;
    // either way the list box is filled once.
    if (const auto results = browse.getAnalyseResults(); results != nullptr && !results->empty())
        analyseResultsChanged (results);
    else
        matchList.setRows (libraryRows());

    // Comes after the rows are filled, since the highlight is found by searching the shown rows.
    if (const auto scale = browse.getSelectedScale())
        selectedScaleChanged (scale);

    if (selection != nullptr)
        selectionObserver.emplace (this, selection);

    // Listening to nested children brings presses on the scale field and in the strip to
    // mouseDown, where eventComponent tells which component was hit.
    addMouseListener (this, true);

    // Added after the strip, so the lasso rectangle is drawn over it.
    addChildComponent (lasso);
    lassoSelection.addChangeListener (this);

    addChildComponent (searchField);
    searchField.addListener (this);
}

ScaleComponent::~ScaleComponent()
{
    // Detached while the members still exist, so that these sources cannot call into a partly
    // destroyed panel.
    processor.getBrowse().removeListener (this);
    searchField.removeListener (this);
    lassoSelection.removeChangeListener (this);
    removeMouseListener (this);
    selectionObserver.reset();
}

int ScaleComponent::selectRowOfScale (const Core::MusicTheory::ScaleId& id, Components::ScaleList& list)
{
    const auto& rows = list.getShownRows();
    for (size_t i = 0; i < rows.size(); ++i)
    {
        if (rows[i].scale != nullptr && rows[i].scale->getScaleId() == id)
        {
            list.selectRowSilently ((int) i, false);
            return (int) i;
        }
    }
    // Drops a highlight left from an earlier scale; the Browse selection itself is not touched.
    list.selectRowSilently (-1, false);
    return -1;
}

void ScaleComponent::rebuildFromAnalyseResults (const AnalyseResults& results)
{
    std::vector<Components::ScaleListRowData> rows;
    rows.reserve (results.size());
    for (const auto& result : results)
        if (result.getScale() != nullptr)
            rows.push_back (rowOf (result));
    matchList.setRows (std::move (rows));
}

void ScaleComponent::selectedScaleChanged (State::Browse::ScalePtr scale)
{
    if (scale != nullptr)
        selectRowOfScale (scale->getScaleId(), matchList);
    else
        matchList.selectRowSilently (-1, false);
}

void ScaleComponent::analyseResultsChanged (State::Browse::AnalyseResultsPtr results)
{
    // The chords ranked are gone: every scale again, unranked.
    if (results == nullptr || results->empty())
        matchList.setRows (libraryRows());
    else if (matchList.onAnalyseResults)
        matchList.onAnalyseResults (*results);
    resized();
}

void ScaleComponent::onSelectionChanged (const ClipComponent::ClipPtr&, bool) { repaint(); }

void ScaleComponent::findLassoItemsInArea (juce::Array<ClipComponent*>& results, const juce::Rectangle<int>& area)
{
    if (scaleTrackView != nullptr)
        Components::ClipLasso::addClipsInArea (results, area, *scaleTrackView->getTrackComponent(), *this);
}

juce::SelectedItemSet<ClipComponent*>& ScaleComponent::getLassoSelection() { return lassoSelection; }

void ScaleComponent::changeListenerCallback (juce::ChangeBroadcaster*)
{
    if (selection != nullptr)
        Components::ClipLasso::makeSelectionMatch (*selection, lassoSelection);
}

void ScaleComponent::textEditorTextChanged (juce::TextEditor& editor)
{
    matchList.setSearchText (editor.getText().toStdString());
}

void ScaleComponent::textEditorEscapeKeyPressed (juce::TextEditor&) { closeSearchWhenEmpty(); }

void ScaleComponent::textEditorFocusLost (juce::TextEditor&) { closeSearchWhenEmpty(); }

void ScaleComponent::closeSearchWhenEmpty()
{
    // Text left in the field keeps both the filter and the field in place, even after Escape or a
    // loss of focus. Only an empty field gives its place back to the scale field.
    if (searchField.getText().isNotEmpty())
        return;
    matchList.setSearchText ({});
    currentScale.getScaleCombo().setVisible (true);
    searchField.setVisible (false);
}

bool ScaleComponent::isLassoStartAllowed (const juce::MouseEvent& event) const
{
    if (scaleTrackView != nullptr && event.eventComponent == scaleTrackView->getViewport())
        return true;
    // originalComponent stays the pressed component for the whole gesture, so a drag is judged by
    // where it began. The test is by type, not by position in the panel.
    const auto* origin = event.originalComponent;
    return dynamic_cast<const juce::ImageComponent*> (origin) != nullptr
           || dynamic_cast<const Base::TrackComponent*> (origin) != nullptr
           || dynamic_cast<const Base::TrackViewComponent*> (origin) != nullptr
           || dynamic_cast<const Components::ExtensibleHeader*> (origin) != nullptr;
}

void ScaleComponent::mouseDown (const juce::MouseEvent& event)
{
    if (dynamic_cast<Components::CurrentScaleCombo*> (event.eventComponent) != nullptr)
    {
        // Made visible before it asks for the focus, since a hidden component cannot take it.
        searchField.setVisible (true);
        searchField.grabKeyboardFocus();
        currentScale.getScaleCombo().setVisible (false);
        matchList.setSearchText (searchField.getText().toStdString());
        return;
    }
    if (isLassoStartAllowed (event))
        lasso.beginLasso (event.getEventRelativeTo (this), this);
}

void ScaleComponent::mouseDrag (const juce::MouseEvent& event)
{
    // Repeats the test made at the press, so a drag that began elsewhere moves no lasso; a click
    // with a slight wobble does not count as a drag.
    if (!isLassoStartAllowed (event) || !event.mouseWasDraggedSinceMouseDown())
        return;
    lasso.dragLasso (event.getEventRelativeTo (this));
    const auto inList = event.getEventRelativeTo (&matchList).getPosition();
    matchList.autoScroll (inList.x, inList.y, 20, 10);
}

void ScaleComponent::mouseUp (const juce::MouseEvent&) { lasso.endLasso(); }

void ScaleComponent::paint (juce::Graphics& g)
{
    // The bar starts at 81 - 5 = 76 and ends at 76 + 33 = 109, where resized places what follows.
    // Its top 5 pixels lie beneath the current-scale panel, because children are painted over
    // their parent.
    const int top = currentScale.getBottom() - 5;
    const int width = currentScale.getWidth();
    g.setColour (juce::Colour (0xff1c1c1c));
    g.fillRect (0, top, width, headingBarHeight);
    g.setColour (juce::Colour (0xff000000).withAlpha (0.4f));
    g.fillRect (0, top + headingBarHeight - 1, width, 1);

    g.setColour (juce::Colour (0xffffffff).withAlpha (0.45f));
    g.setFont (Style::getInterRegularTypeface().withPointHeight (10.0f));
    for (const auto& heading : headings)
        g.drawText (heading.text, heading.x, top, juce::jmax (0, width - heading.x), headingBarHeight,
                    juce::Justification::centredLeft, true);
}

void ScaleComponent::resized()
{
    const int width = getWidth();
    const int height = getHeight();
    currentScale.setBounds (0, 0, width, 81);
    searchField.setBounds (184, 22, 180, 34);
    // Leaves 283 pixels free on the right: at a width of 1200 the strip spans 442 to 917. Below
    // 725 the result is negative, which JUCE treats as zero.
    if (scaleTrackView != nullptr)
        scaleTrackView->setBounds (442, 10, width - 725, 60);
    keysLockHeader.setBounds (0, 109, width, Components::KeysLockChordScaleHeader::height);

    // The list's bottom edge stays put either way: at a height of 600 it spans 109 to 593 without
    // the header and 157 to 593 with it, as the 48 added to the top is taken off the height.
    const bool headerShown = keysLockHeader.isVisible();
    const int top = headerShown ? 157 : 109;
    const int shortening = headerShown ? Components::KeysLockChordScaleHeader::height : 0;
    matchList.setBounds (0, top, width, juce::jmax (0, height - 116 - shortening));
}

} // namespace Quorel::UI::Layout
