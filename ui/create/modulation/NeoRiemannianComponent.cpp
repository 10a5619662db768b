/*
 * Shows rows of chords with the Neo-Riemannian transformations of each row's source chord, and can
 * pass a clicked chord on to the arrangement manager. Clicks arrive through the shared clip
 * selection in onSelectionChanged; changed rows report back through onRowChanged, which picks the
 * transformation names that paint draws under them. The two chord options are opposite views of
 * one parameter, whose listener recomputes the suggestions. Rows are looked up in the manager on
 * each use, so they may be absent at any time.
 */
#include "ui/create/modulation/NeoRiemannianComponent.h"

#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ProcessorParameters.h"
#include "sequencer/model/Arrangement.h"
#include "state/create/CreateArrangementManager.h"
#include "ui/create/modulation/ClipChord.h"
#include "ui/create/modulation/ToolCaption.h"
#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Layout
{
namespace
{
namespace Ids = Plugin::ParameterIds;

// Gives null when there is no manager or the row's arrangement is gone; callers must check. The
// shared pointer keeps the arrangement alive while they work with it.
std::shared_ptr<Core::Sequencer::Arrangement> rowArrangement (Plugin::PluginAudioProcessor& processor, int row)
{
    const auto sections = processor.getCreateArrangementManager();
    return sections != nullptr ? sections->getNeoRiemannianArrangement (row).lock() : nullptr;
}
} // namespace

NeoRiemannianComponent::NeoRiemannianComponent (Plugin::PluginAudioProcessor& processorToUse,
                                                ClipSelection* selectedClips) :
    processor (processorToUse),
    selectOnClickToggle (processorToUse.getParameterManager(), Ids::neoRiemannianSelectOnClick),
    selection (selectedClips)
{
    for (int r = 0; r < numRows; ++r)
    {
        const auto arrangement = rowArrangement (processor, r);
        rows[(size_t) r].view = std::make_unique<Components::NeoRiemannianTrackViewComponent> (
            processor, arrangement != nullptr ? arrangement->getMasterTrack() : nullptr, selection);
        // The row number is added to the first zone, so the zones must be consecutive and in row
        // order.
        rows[(size_t) r].bindToggle =
            std::make_unique<Components::LinkToggle> (processor, Bind::Zone (Bind::firstNeoRiemannianZone + r));
    }

    processor.getParameterManager().addListener (Ids::neoRiemannianMinimizeMovement, this);

    // Lets a caption show its tooltip: JUCE looks for one on the component under the mouse, so the
    // label has to take the mouse itself. This comes after setUpToolCaption so that it has the
    // last word.
    const auto setUpOptionCaption = [this] (juce::Label& caption, const juce::String& text, const juce::String& tip)
    {
        Components::setUpToolCaption (*this, caption, text);
        caption.setTooltip (tip);
        caption.setInterceptsMouseClicks (true, false);
    };

    constexpr const char* minimizeTip = "Minimize the voice movement from the source chord";
    constexpr const char* triadsTip = "Compute triads only from source chords";
    setUpOptionCaption (minimizeCaption, "Minimize Movement", minimizeTip);
    setUpOptionCaption (triadsCaption, "Triads Only", triadsTip);

    for (auto* toggle : {&minimizeToggle, &triadsToggle})
    {
        addAndMakeVisible (*toggle);
        toggle->setTooltip (toggle == &minimizeToggle ? minimizeTip : triadsTip);
        // The toggles don't switch themselves. A click flips the parameter, and
        // showMinimizeSetting then sets both from it, so they can't disagree. A click on the one
        // already on therefore swaps them too.
        toggle->setClickingTogglesState (false);
        toggle->onClick = [this] { toggleMinimizeMovement(); };
    }

    constexpr const char* selectTip = "Add chord to next row on click";
    selectOnClickToggle.setTooltip (selectTip);
    addAndMakeVisible (selectOnClickToggle);
    setUpOptionCaption (selectOnClickCaption, "Select on Click", selectTip);

    const char* columnTexts[numColumns] = {"PARALLEL", "LEADING TONE\nEXCHANGE", "RELATIVE", "NEBENVER-\nWANDT",
                                           "SLIDE"};
    for (int c = 0; c < numColumns; ++c)
    {
        auto& caption = columnCaptions[(size_t) c];
        caption.setText (columnTexts[c], juce::dontSendNotification);
        caption.setJustificationType (juce::Justification::topLeft);
        // No right margin: "LEADING TONE" needs 77 of the column's 85 pixels to keep to one line.
        caption.setBorderSize ({1, 5, 1, 0});
        caption.setFont (Style::getInterMediumTypeface().withPointHeight (10.0f));
        caption.setColour (juce::Label::textColourId, Style::Colours::whiteAt (0.3f));
        // These headings have no tooltip and no action, so unlike the option captions they let the
        // mouse through.
        caption.setInterceptsMouseClicks (false, false);
        addAndMakeVisible (caption);
    }

    for (int r = 0; r < numRows; ++r)
    {
        auto& row = rows[(size_t) r];
        addAndMakeVisible (*row.view);
        // Captures the row number by value, so each view refreshes the names of its own row.
        row.view->onRowChanged = [this, r] { updateRowCaptions (r); };
        row.bindToggle->setTooltip ("Bind Incoming MIDI notes to the row of chords");
        addAndMakeVisible (*row.bindToggle);
    }

    constexpr const char* clearTip = "Clear current selection of Neo-Riemannian transformation chords";
    clearButton.setTooltip (clearTip);
    addAndMakeVisible (clearButton);
    clearButton.onClick = [this] { clearAll(); };
    setUpOptionCaption (clearCaption, "Clear All", clearTip);

    // The selection may be null; then no observer is made and the tool works without reacting to
    // clip clicks.
    if (selection != nullptr)
        selectionObserver.emplace (this, selection);

    // Sets the toggles and captions from the stored value, without recomputing the suggestions.
    showMinimizeSetting();
}

// Unregisters so that a later parameter change can't call a destroyed component.
NeoRiemannianComponent::~NeoRiemannianComponent()
{
    processor.getParameterManager().removeListener (Ids::neoRiemannianMinimizeMovement, this);
}

// Reads the parameter as on above 0.5 and writes the opposite, 0 or 1. The display isn't touched
// here; it follows through parameterChanged.
void NeoRiemannianComponent::toggleMinimizeMovement()
{
    auto& parameters = processor.getParameterManager();
    const bool minimize = parameters.getValue (Ids::neoRiemannianMinimizeMovement) > 0.5f;
    parameters.setValue (Ids::neoRiemannianMinimizeMovement, Core::Parameters::AttachmentValue (minimize ? 0.0f : 1.0f),
                         true);
}

void NeoRiemannianComponent::parameterChanged (const juce::String&, float) { refreshSuggestions(); }

// Recomputes the suggestions if there is a manager. The toggles are updated in either case, since
// they depend on the parameter alone.
void NeoRiemannianComponent::refreshSuggestions()
{
    if (const auto sections = processor.getCreateArrangementManager())
        sections->updateNeoRiemannianSuggestions();
    showMinimizeSetting();
}

// Exactly one of the two options is on. The states are set without notification, because a click
// callback from here would flip the parameter again.
void NeoRiemannianComponent::showMinimizeSetting()
{
    const bool minimize = processor.getParameterManager().getValue (Ids::neoRiemannianMinimizeMovement) > 0.5f;
    minimizeToggle.setToggleState (minimize, juce::dontSendNotification);
    triadsToggle.setToggleState (!minimize, juce::dontSendNotification);
    minimizeCaption.setColour (juce::Label::textColourId, Components::toolCaptionColour (minimize));
    triadsCaption.setColour (juce::Label::textColourId, Components::toolCaptionColour (!minimize));
}

// Finds the row by comparing the id of the clip's arrangement with that of each row. Returns -1
// for a clip from elsewhere, which is to be expected because ModulationComponent gives the same
// selection to all its tools.
int NeoRiemannianComponent::findRow (const Core::Sequencer::Clip& clip) const
{
    const auto owner = clip.getArrangement().getUid();

    for (int r = 0; r < numRows; ++r)
        if (const auto arrangement = rowArrangement (processor, r);
            arrangement != nullptr && arrangement->getUid() == owner)
            return r;
    return -1;
}

// Adds the chord of a newly selected clip, provided that select-on-click is on, the clip lies in
// one of the rows and it holds a chord. Deselections and other clips leave before
// lastClickedClipUid is touched.
void NeoRiemannianComponent::onSelectionChanged (const ClipPtr& clip, bool selected)
{
    if (!selected || clip == nullptr
        || processor.getParameterManager().getValue (Ids::neoRiemannianSelectOnClick) <= 0.5f)
        return;

    const int row = findRow (*clip);
    const auto chord = row >= 0 ? Components::getClipChord (*clip) : nullptr;
    if (chord == nullptr)
        return;

    // The same clip selected twice in a row is passed on once. Selecting A, A, B, A makes three
    // calls: A, B, A.
    if (clip->getUid() != lastClickedClipUid)
        if (const auto sections = processor.getCreateArrangementManager())
            sections->selectNeoRiemannianChord (chord, row);
    lastClickedClipUid = clip->getUid();
}

// Takes the first clip of the row's master track as the source chord and notes whether it is
// minor, which decides the set of names. A row without clips, or a first clip without a chord or
// chord type, counts as major. If the arrangement is missing, the names stay as they were.
void NeoRiemannianComponent::updateRowCaptions (int row)
{
    const auto arrangement = rowArrangement (processor, row);
    if (arrangement == nullptr)
        return;

    bool minor = false;
    if (const auto master = arrangement->getMasterTrack())
        if (const auto uids = master->getClipUids(); !uids.empty())
            if (const auto clip = arrangement->getClip (uids.front()))
                if (const auto chord = Components::getClipChord (*clip))
                    minor = chord->getType() != nullptr && chord->getType()->isMinor;

    rows[(size_t) row].namesShown = true;
    rows[(size_t) row].sourceMinor = minor;
    repaint();
}

void NeoRiemannianComponent::clearAll()
{
    if (const auto sections = processor.getCreateArrangementManager())
        sections->clearNeoRiemannian();

    // Reset after the manager has cleared its rows, because a row change reported during the
    // clearing would switch the names on again through updateRowCaptions.
    for (auto& row : rows)
        row.namesShown = row.sourceMinor = false;
    repaint();
}

// Empty until updateRowCaptions has run for the row, and again after clearAll. The row number is
// range-checked by at.
juce::StringArray NeoRiemannianComponent::getShownNames (int row) const
{
    const auto& shown = rows.at ((size_t) row);
    if (!shown.namesShown)
        return {};
    return shown.sourceMinor ? minorSourceNames : majorSourceNames;
}

// Writes the names side by side in cells of up to 80 pixels, after the first 160 pixels of the
// row. A row at x 346 and 566 wide starts them at 506 with 406 left, so five names end at 906. In
// a narrower row the last cells shrink, down to 0: with 140 left the widths are 80, 60, 0.
void NeoRiemannianComponent::drawTransformationNames (juce::Graphics& g, const juce::StringArray& names,
                                                      juce::Rectangle<int> row) const
{
    int left = row.getX() + 160;
    int remaining = std::max (row.getRight() - left, 0);

    for (const auto& name : names)
    {
        const int width = std::min (remaining, 80);
        // The text starts 8 pixels above the row's bottom and is 12 high, so it reaches 4 below: a
        // row from 84 to 144 has its names at 136 to 148.
        g.drawText (name, left, row.getY() + std::max (row.getHeight() - 8, 0), width, 12, juce::Justification::centred,
                    true);
        left += width;
        remaining -= width;
    }
}

// Draws what lies behind the child components, which JUCE paints afterwards. All positions include
// topOffset, so a new offset needs a repaint as well as a new layout.
void NeoRiemannianComponent::paint (juce::Graphics& g)
{
    const int t = topOffset;
    const int w = getWidth();
    g.fillAll (Style::Colours::panelBackground);

    g.setColour (Style::Colours::blackAt (0.4f));
    // Dividers 84 apart, like the rows, and 7 pixels below a row's bottom: the second row ends at
    // 228 and its line is at 235. The lighter lines that follow lie one pixel below the first
    // three.
    for (const int y : {151, 235, 319, 403})
        g.fillRect (0, t + y, w, 1);

    g.setColour (Style::Colours::whiteAt (0.05f));
    for (const int y : {152, 236, 320})
        g.fillRect (0, t + y, w, 1);

    g.setFont (Style::getInterMediumTypeface().withPointHeight (8.5f));
    g.setColour (Style::Colours::whiteAt (0.45f));
    for (int r = 0; r < numRows; ++r)
        if (rows[(size_t) r].namesShown)
            drawTransformationNames (g, getShownNames (r), rows[(size_t) r].view->getBounds());

    g.setColour (Style::Colours::valueTextDark);
    // A short dash in each row, 25 pixels below its top. It spans x 459 to 475 and so ends before
    // the transformation columns, whose names start at 506.
    for (int r = 0; r < numRows; ++r)
        g.fillRoundedRectangle (juce::Rectangle<float> (459.0f, (float) (t + 109 + 84 * r), 16.0f, 1.0f), 2.0f);
}

// Fixed positions moved down by topOffset. Rows are 60 high and 84 apart, and the gap of 24 holds
// the lower part of the names and the divider that paint draws, so the numbers there must change
// together with these.
void NeoRiemannianComponent::resized()
{
    const int t = topOffset;
    minimizeCaption.setBounds (111, t + 80, 135, 29);
    triadsCaption.setBounds (111, t + 104, 85, 29);
    minimizeToggle.setBounds (95, t + 87, 20, 20);
    triadsToggle.setBounds (95, t + 111, 20, 20);
    selectOnClickToggle.setBoundsWithPadding ({100, t + 173, 11, 11}, 10);
    selectOnClickCaption.setBounds (111, t + 164, 106, 29);

    // The left edges are 80 to 82 apart and follow the 80 pixel cells of drawTransformationNames,
    // which start at 506. The second caption ends at 674 and overlaps the third, at 671, by 3
    // pixels.
    const juce::Rectangle<int> columns[numColumns] = {{507, t + 42, 73, 24},
                                                      {589, t + 42, 85, 24},
                                                      {671, t + 42, 79, 24},
                                                      {751, t + 42, 80, 24},
                                                      {831, t + 42, 81, 24}};
    for (int c = 0; c < numColumns; ++c)
        columnCaptions[(size_t) c].setBounds (columns[c]);

    for (int r = 0; r < numRows; ++r)
    {
        rows[(size_t) r].view->setBounds (346, t + 84 + 84 * r, 566, 60);
        rows[(size_t) r].bindToggle->setBounds (919, t + 88 + 84 * r, 44, 44);
    }

    clearButton.setBounds (938, t + 426, 20, 20);
    clearCaption.setBounds (952, t + 421, 68, 29);
}

} // namespace Quorel::UI::Layout
