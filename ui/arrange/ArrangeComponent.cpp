/*
 * Runs the Arrange page. The constructor subscribes to the main arrangement, the three selections
 * and one parameter, while load builds the arranger, the panel and the tools, so the layout and
 * callback methods also have to work while those children are null. The arranger and the panel get
 * pointers to the same selection objects, and a change made in either comes back through the
 * selection callbacks here, which clear the competing selections. The selected track travels as a
 * uid through a parameter: onSelectedItemChanged writes it and restoreSelectedTrack reads it. The
 * panel's own top edge drives the layout, and the arranger gets what is left above it.
 */
#include "ui/arrange/ArrangeComponent.h"

#include "ui/arrange/ArrangeArtwork.h"

#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ProcessorParameters.h"
#include "sequencer/undo/ScopedTransaction.h"
#include "ui/arrange/ArrangerTrackViewComponent.h"
#include "ui/controls/CurrentScaleCombo.h"
#include "ui/style/Fonts.h"
#include "ui/timeline/GridSlider.h"

#include <cmath>
#include <vector>

namespace Quorel::UI::Layout
{
namespace Ids = Plugin::ParameterIds;
using Core::Sequencer::ActionContext;
using Core::Sequencer::Arrangement;

namespace
{
// The inset is in image pixels, and the image is twice the box. A 32 pixel box gives a 64 pixel
// image, and a margin of 8 on both sides leaves a drawn square of 48 with corners of radius 8.
Components::IconImages makeIcon (int width, int height, const juce::String& glyph)
{
    return Style::ArrangeArtwork::glyphIcon (width, height, glyph, 8.0f);
}
} // namespace

ArrangeComponent::ArrangeComponent (Plugin::PluginAudioProcessor& processorToUse) :
    processor (processorToUse), selectedClips (&processorToUse.getClipSelection())
{
    header.setStyle (4);
    title.setText ("Arrange", juce::dontSendNotification);
    title.setFont (Style::getInterMediumTypeface().withHeight (15.0f));
    title.setJustificationType (juce::Justification::centredLeft);
    title.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.9f));
    // The label lies over the header, so clicks pass through it to what is underneath.
    title.setInterceptsMouseClicks (false, false);

    // Without a main arrangement the observer stays empty and the page simply gets no track or
    // clip callbacks.
    if (auto* main = processor.getMainArrangement())
        arrangementObserver.emplace (this, main);

    // These observers are declared after the selections in the class, so they are destroyed before
    // the page's own selections go.
    trackObserver.emplace (this, &selectedTrack);
    clipObserver.emplace (this, selectedClips);
    sceneObserver.emplace (this, &selectedScenes);
    // This is the one parameter the page listens to, which is why parameterChanged can ignore its
    // arguments.
    processor.getParameterManager().addListener (Ids::keyFretMode, this);

    addAndMakeVisible (header);
    addAndMakeVisible (title);
    setWantsKeyboardFocus (true);
    // This runs resized before load has made any children, hence the null tests there.
    applyKeyboardReserve();
}

ArrangeComponent::~ArrangeComponent()
{
    processor.getParameterManager().removeListener (Ids::keyFretMode, this);

    // The panel may already be gone through unload, so it is tested before the listener is taken
    // off.
    if (editorMixer != nullptr)
        editorMixer->removeMouseListener (this);

    // Both children hold pointers to this page's track selection, so they are destroyed while it
    // still exists.
    editorMixer.reset();
    trackView.reset();
}

// Builds the children that the constructor leaves out and connects their callbacks. The callbacks
// capture this, which holds because the page owns the children. Layout and the restored track come
// last, when everything they touch exists.
void ArrangeComponent::load()
{
    auto& parameters = processor.getParameterManager();

    currentScaleCombo = std::make_unique<Components::CurrentScaleCombo> (processor);
    currentScaleCombo->setOption (false);
    currentScaleCombo->setTooltip ("Search the list of scales");
    addAndMakeVisible (*currentScaleCombo);

    scissorToggle = std::make_unique<Components::IconToggle> (makeIcon (32, 32, "X"));
    scissorToggle->setClickingTogglesState (true);
    scissorToggle->setTooltip ("Toggle scissor tool on/off to split chord or MIDI clips");
    scissorToggle->onClick = [this] { scissorClicked(); };
    addAndMakeVisible (*scissorToggle);

    muteToggle = std::make_unique<Components::IconToggle> (makeIcon (30, 30, "M"));
    muteToggle->setClickingTogglesState (true);
    muteToggle->setTooltip ("Toggle mute tool on/off to mute chord or MIDI clips.");
    muteToggle->onClick = [this] { muteClicked(); };
    addAndMakeVisible (*muteToggle);

    // The arranger shares the page's selection objects instead of keeping its own, so a selection
    // made there reaches the callbacks below.
    trackView =
        std::make_unique<ArrangerTrackViewComponent> (processor, &selectedTrack, selectedClips, &selectedScenes);
    trackView->onDeleteTrack = [this] { deleteSelectedTrack(); };

    editorMixer = std::make_unique<EditorMixerWrapper> (processor, &selectedTrack, selectedClips);
    editorMixer->onDeleteTrack = [this] { deleteSelectedTrack(); };
    // A double click puts the panel back at its default top edge of 272. The parameter is written
    // so that the next load opens there too. The panel is moved before resized runs, because
    // resized takes the edge from the component and not from the parameter.
    editorMixer->onDoubleClick = [this]
    {
        processor.getParameterManager().setValue (Ids::arrangeEditorMixerY,
                                                  Core::Parameters::AttachmentValue ((float) defaultPanelY), true);
        editorMixer->setTopLeftPosition (editorMixer->getX(), defaultPanelY);
        resized();
    };
    // The handler is looked up when a pop-up is asked for, so the owner may set showPopUp after
    // load.
    editorMixer->getContent().getMixers().showPopUp = [this] (int kind, auto request)
    {
        if (showPopUp)
            showPopUp (kind, std::move (request));
    };
    // The true asks for events of nested children as well; mouseDrag then picks out those from the
    // panel's direct children.
    editorMixer->addMouseListener (this, true);

    // A stored value of 0 or less leaves the new panel at the top, which resized reads as not
    // placed and turns into the default. A stored 300.7 places it at 300.
    if (const auto y = parameters.getValue (Ids::arrangeEditorMixerY); y > 0.0f)
        editorMixer->setTopLeftPosition (editorMixer->getX(), (int) y);

    motionBrowserButton = std::make_unique<Components::IconButton> (makeIcon (44, 44, "+"));
    motionBrowserButton->setTooltip ("Open Motion browser to create new track");
    motionBrowserButton->onClick = [this]
    {
        if (!showPopUp)
            return;

        Components::PopUpComponent::Request request;
        request.arrangementUid = (int) processor.getMainArrangement()->getUid();
        showPopUp (motionBrowserPopUp, request);
    };

    gridSlider = std::make_unique<Components::GridSlider> (processor, parameters, Ids::gridSize);
    gridSlider->setTooltip (" Select a division resolution for editing chord and MIDI clips");

    addAndMakeVisible (*motionBrowserButton);
    addAndMakeVisible (*gridSlider);
    addAndMakeVisible (*trackView);
    addAndMakeVisible (*editorMixer);

    // Called here for the resized inside it, which gives the new children their bounds.
    applyKeyboardReserve();
    // Done after the panel exists, so that onSelectedItemChanged can update its title for the
    // restored track.
    restoreSelectedTrack();
}

// Destroys the arranger, the panel, the motion button and the grid slider, after which isLoaded is
// false. The scale combo and the two tool toggles stay until load replaces them.
void ArrangeComponent::unload()
{
    if (editorMixer != nullptr)
        editorMixer->removeMouseListener (this);

    for (juce::Component* child : std::initializer_list<juce::Component*> {trackView.get(), editorMixer.get(),
                                                                           motionBrowserButton.get(), gridSlider.get()})
        if (child != nullptr)
            removeChildComponent (child);

    trackView.reset();
    editorMixer.reset();
    motionBrowserButton.reset();
    gridSlider.reset();
}

//==============================================================================
void ArrangeComponent::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xFF1F1F1F)); }

// Lays out whatever children exist. The panel is placed first because its top edge decides the
// arranger's height: in a page 700 high with the edge at 272, the panel gets 428 and the arranger
// 222, from 50 down to 272.
void ArrangeComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    header.setBounds (0, 0, w, headerHeight);
    title.setBounds (16, 8, 120, 31);

    if (currentScaleCombo != nullptr)
        currentScaleCombo->setBounds (204, 9, 180, 34);

    if (scissorToggle != nullptr)
        scissorToggle->setBounds (394, 7, 32, 32);

    if (muteToggle != nullptr)
        muteToggle->setBounds (428, 7, 32, 32);

    if (motionBrowserButton != nullptr)
        motionBrowserButton->setBounds (139, 2, 44, 44);

    auto panelY = 0;

    if (editorMixer != nullptr)
    {
        // The panel's current position is the state here, so a dragged edge survives a resize of
        // the page. A position of 0 means not placed yet.
        panelY = editorMixer->getY() > 0 ? editorMixer->getY() : defaultPanelY;
        editorMixer->setBounds (0, panelY, w, juce::jmax (0, h - panelY));
        // Equal minimum and maximum widths leave the height as the one thing a drag can change.
        // With the keyboard reserve the height limit drops from 707 to 611.
        auto& constrainer = editorMixer->getConstrainer();
        constrainer.setMinimumWidth (w);
        constrainer.setMaximumWidth (w);
        constrainer.setMinimumHeight (minimumPanelHeight);
        constrainer.setMaximumHeight (maximumPanelHeight - bottomReserve);
    }

    // Without a panel the arranger gets no height.
    if (trackView != nullptr)
        trackView->setBounds (0, 50, w, editorMixer != nullptr ? juce::jmax (0, panelY - 50) : 0);

    if (gridSlider != nullptr)
        gridSlider->setBounds (w - 55, 0, 52, 48);
}

// Receives the drags of the panel's nested children through the listener added in load. Those not
// coming from a direct child of the panel are ignored, so drags deeper inside its content do not
// move the arranger.
void ArrangeComponent::mouseDrag (const juce::MouseEvent& event)
{
    if (editorMixer == nullptr || trackView == nullptr || event.eventComponent == nullptr
        || event.eventComponent->getParentComponent() != editorMixer.get())
        return;

    // The upper area follows the panel's edge while it is dragged.
    const auto top = header.getBottom() - 5;
    // The top is 55 - 5 = 50, the same as in resized, so the arranger does not jump when the full
    // layout runs next.
    trackView->setBounds (0, top, getWidth(), juce::jmax (0, editorMixer->getY() - top));
}

void ArrangeComponent::parameterChanged (const juce::String&, float) { applyKeyboardReserve(); }

void ArrangeComponent::applyKeyboardReserve()
{
    // A value other than zero reserves 96 pixels, which lowers the panel's height limit in
    // resized.
    bottomReserve = processor.getParameterManager().getValue (Ids::keyFretMode) != 0.0f ? keyboardReserve : 0;
    resized();
}

//==============================================================================
bool ArrangeComponent::keyPressed (const juce::KeyPress& key)
{
    // Other keys return false, so the parents get a chance to handle them.
    if (key.getKeyCode() != juce::KeyPress::backspaceKey && key.getKeyCode() != juce::KeyPress::deleteKey)
        return false;

    // Selected clips take precedence; the track is the target when there are none. The key counts
    // as handled even if deleteSelectedTrack finds nothing it may delete.
    if (selectedClips->getSelection().empty())
    {
        deleteSelectedTrack();
        return true;
    }

    auto* main = processor.getMainArrangement();
    // The transaction lives to the end of the method, so it covers the scene cleanup as well as
    // the deletions.
    const Core::Sequencer::ScopedTransaction transaction (processor.getUndoManager(),
                                                          "ArrangeComponent::deleteKeyPressed");
    // A copy is needed because onClipRemoved takes clips out of the live selection while the loop
    // runs.
    const auto clips = selectedClips->getSelection();

    // As a block's delete button does: the selection is shared by every page, and only the clips of
    // this page's arrangement are deleted here.
    for (const auto& clip : clips)
    {
        if (main == nullptr || &clip->getArrangement() != main)
            continue;

        main->deleteClip (clip->getUid(), ActionContext {});
        main->cleanupEmptyScenes (ActionContext {});
    }

    // Selected clips of another arrangement are still here after the loop; they are deselected but
    // not deleted.
    selectedClips->clearSelection (true);
    return true;
}

// Shared by the keyboard and the delete callbacks of the arranger and the panel. The master track
// is refused, and with no track selected nothing happens.
void ArrangeComponent::deleteSelectedTrack()
{
    const auto track = selectedTrack.getSelectedItem();

    if (track == nullptr || track->isMaster())
        return;

    // The uid is read first and the selections are emptied before the deletion, so the panel no
    // longer shows the track when it goes.
    const auto uid = track->getUid();
    selectedTrack.setSelectedItem (nullptr);
    selectedClips->clearSelection (true);
    processor.getMainArrangement()->deleteTrack (uid, ActionContext {});
}

void ArrangeComponent::restoreSelectedTrack()
{
    // The uid is stored as a float, so it is rounded back to an integer: 7.0 gives track 7. Zero
    // and negative values mean no track.
    const auto uid = (unsigned int) std::lround (
        juce::jmax (0.0f, processor.getParameterManager().getValue (Ids::arrangeSelectedTrack)));
    auto* main = processor.getMainArrangement();
    selectedTrack.setSelectedItem (uid != 0 && main != nullptr ? main->getTrack (uid) : nullptr);
}

void ArrangeComponent::refreshTracks()
{
    if (trackView != nullptr)
        trackView->refreshTracks();

    resized();
}

//==============================================================================
void ArrangeComponent::onClipRemoved (Arrangement&, std::shared_ptr<Core::Sequencer::Clip> clip)
{
    // A removed clip must leave the selection, which would otherwise keep it alive and offer it to
    // later edits.
    if (clip != nullptr)
        selectedClips->removeItem (clip, true);
}

void ArrangeComponent::onTrackAdded (Arrangement&, unsigned int) { refreshTracks(); }
void ArrangeComponent::onTrackReordered (Arrangement&, unsigned int) { refreshTracks(); }

void ArrangeComponent::onTrackDeleted (Arrangement&, std::shared_ptr<Core::Sequencer::Track> track)
{
    // Deselecting also sets the stored uid to 0, unless a restore is running.
    if (const auto selected = selectedTrack.getSelectedItem();
        selected != nullptr && track != nullptr && selected->getUid() == track->getUid())
        selectedTrack.setSelectedItem (nullptr);

    refreshTracks();
}

void ArrangeComponent::onArrangementDeserialized (Arrangement&)
{
    // The track objects may be new after a restore, so the selection is looked up again by the
    // stored uid before the rows are rebuilt.
    restoreSelectedTrack();
    refreshTracks();
}

void ArrangeComponent::onSelectedItemChanged (const TrackPtr& track)
{
    // While the main editor restores the page, the stored uid is left as it is. Otherwise it is
    // written when it differs.
    if (!restoring)
    {
        const auto current = selectedTrack.getSelectedItem();
        const auto uid = current != nullptr ? current->getUid() : 0u;

        if (processor.getParameterManager().getValue (Ids::arrangeSelectedTrack) != (float) uid)
            processor.getParameterManager().setValue (Ids::arrangeSelectedTrack,
                                                      Core::Parameters::AttachmentValue ((float) uid), true);
    }

    // Selecting a track clears the scenes; the clip selection is left alone here.
    if (track != nullptr)
        selectedScenes.clearSelection (true);

    // A detached track takes the MIDI input; for other tracks, or none, 0 is passed.
    processor.setMidiInputTrack (track != nullptr && track->isDetached() ? track->getUid() : 0u);

    if (editorMixer != nullptr)
    {
        editorMixer->updateTitle();
        editorMixer->repaint();
    }

    repaint();
}

void ArrangeComponent::onSelectionChanged (const ClipPtr&, bool selected)
{
    // Acts on selecting alone. The null track set here comes back to onSelectedItemChanged, which
    // clears nothing for null, so the callbacks do not chase each other.
    if (selected)
    {
        selectedTrack.setSelectedItem (nullptr);
        selectedScenes.clearSelection (true);
    }

    if (editorMixer != nullptr)
    {
        // The clip cache is renewed before the title and controls are updated, and resized comes
        // last to place the rebuilt controls.
        editorMixer->refreshDetachedClipCache();
        editorMixer->updateTitle();
        editorMixer->rebuildClipDependentControls();
        editorMixer->updateChordNotesToggle();
        editorMixer->resized();
    }

    repaint();
}

void ArrangeComponent::onSelectionChanged (const ScenePtr&, bool selected)
{
    if (selected)
    {
        selectedTrack.setSelectedItem (nullptr);
        selectedClips->clearSelection (true);
    }

    repaint();
}

//==============================================================================
void ArrangeComponent::setEditTool (int tool)
{
    editTool = tool;

    if (trackView != nullptr)
        trackView->setEditTool (tool);
}

// Turning the scissor on switches the mute tool off first. That step sets the edit tool to 0 on
// its way, so this tool's own number has to be set last. The nested call finds its toggle off and
// goes no further.
void ArrangeComponent::scissorClicked()
{
    if (scissorToggle->getToggleState() && muteToggle->getToggleState())
    {
        muteToggle->setToggleState (false, juce::sendNotification);
        muteClicked();
    }

    setEditTool (scissorToggle->getToggleState() ? 1 : 0);
}

// Mirrors scissorClicked with tool 2, under the same rule that the own number is set last.
void ArrangeComponent::muteClicked()
{
    if (muteToggle->getToggleState() && scissorToggle->getToggleState())
    {
        scissorToggle->setToggleState (false, juce::sendNotification);
        scissorClicked();
    }

    setEditTool (muteToggle->getToggleState() ? 2 : 0);
}

} // namespace Quorel::UI::Layout
