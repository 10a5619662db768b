/*
 * Shows a panel that holds either the MIDI editor or the mixer, under a header whose controls
 * follow the selected clips and notes. The inner component and the wrapper both listen to the edit
 * mode parameter: a click on a tab only writes that parameter, and each side then updates its own
 * visibility from it. Selection changes make the wrapper throw away and rebuild its humanize and
 * velocity controls, which are bound to the transforms of the selected clips. Since those
 * controls' own callbacks can ask for such a rebuild, it is held back during gestures, value
 * changes and running rebuilds, and carried out later in handleAsyncUpdate. Velocity edits on
 * selected notes take the opposite path, from the slider into the clip's sequence, grouped into
 * one transaction per drag.
 */
#include "ui/arrange/EditorMixerWrapper.h"

#include "ui/arrange/ArrangeArtwork.h"
#include "ui/style/StyleConstants.h"

#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ButtonAttachment.h"
#include "processor/parameters/ProcessorParameters.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/notes/Transform.h"
#include "sequencer/notes/TransformParameter.h"
#include "sequencer/properties/MultiDynamicAttachment.h"
#include "sequencer/undo/ScopedTransaction.h"
#include "transforms/modifiers/Humanize.h"
#include "transforms/modifiers/Velocity.h"
#include "transforms/motion/MotionTransform.h"
#include "ui/controls/HorizontalSlider.h"
#include "ui/controls/PopUpComboBox.h"
#include "ui/controls/SmallTextSlider.h"
#include "ui/style/Artwork.h"
#include "ui/style/Fonts.h"

#include <algorithm>
#include <set>

namespace Quorel::UI::Layout
{
namespace Ids = Plugin::ParameterIds;
using Core::Parameters::IAttachment;
using Core::Parameters::MultiDynamicAttachment;
using Core::Sequencer::Arrangement;
using HumanizeTransform = Core::Sequencer::Humanize::Transform;
using VelocityTransform = Core::Sequencer::Transforms::Modifiers::Velocity;

namespace
{

Components::IconImages makeIcon (int width, int height, const juce::String& glyph)
{
    return Style::ArrangeArtwork::glyphIcon (width, height, glyph, 6.0f);
}

// The panel's images in the image cache: drawn once, not at every rebuild of the page.
constexpr auto imageSet = Style::Artwork::ImageSet::editorPanel;

/** A tab of the content's tab column: the mode's name written upwards. */
juce::Image makeTab (int tab, const juce::String& name, bool selected)
{
    // The key is made of the tab index and the selected state; the name is not part of it. An
    // index must therefore keep the same name, or a cached picture with the old text could be
    // returned.
    return Style::Artwork::cachedImage (
        {imageSet, tab, selected ? 1 : 0}, 104, 101,
        [&name, selected] (juce::Graphics& g)
        {
            g.setColour (selected ? juce::Colour (0xFF2B2B2B) : juce::Colour (0xFF1A1A1A));
            g.fillRect (0, 1, 99, 99);

            if (selected)
            {
                g.setColour (Style::Colours::accent);
                g.fillRect (0, 1, 3, 99);
            }

            g.setColour (juce::Colours::white.withAlpha (selected ? 0.9f : 0.45f));
            g.setFont (Style::getInterMediumTypeface().withHeight (13.0f));
            // Turns the drawing a quarter counter-clockwise around (50, 50), so the text reads
            // upwards. It comes after the fills because a transform affects what is drawn later,
            // and the background and accent bar must stay upright.
            g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, 50.0f, 50.0f));
            g.drawText (name, 0, 0, 99, 100, juce::Justification::centred, false);
        });
}

/** The two column backgrounds: 0 the tab column, 1 the sidebar. */
juce::Image makeFill (int index, int width, int height, juce::Colour colour)
{
    // The shift by 4 gives the keys 4 and 5, which keeps the backgrounds apart from the tabs' 0
    // and 1 in the same image set.
    return Style::Artwork::cachedImage ({imageSet, 4 + index}, width, height,
                                        [width, height, colour] (juce::Graphics& g)
                                        {
                                            g.fillAll (colour);
                                            // A one pixel dark line along the right edge separates
                                            // the column from what lies beside it.
                                            g.setColour (juce::Colours::black.withAlpha (0.45f));
                                            g.fillRect (width - 1, 0, 1, height);
                                        });
}

void setUpLabel (juce::Label& label, const juce::String& text, float height, float alpha)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (Style::getInterMediumTypeface().withHeight (height));
    label.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (alpha));
    label.setJustificationType (juce::Justification::centredLeft);
    // With both flags off, a click on the text goes to the component behind the label, as if the
    // label were not there.
    label.setInterceptsMouseClicks (false, false);
}

// The track colour tells the two uses of the velocity slider apart: this one when it is bound to
// the scale parameter of a velocity transform, the next one when it shifts the velocities of
// selected notes.
const juce::Colour followingTrackColour (0xFF377CD9);
const juce::Colour noteVelocityTrackColour (0xFFD42D09);

/** The sequence of a clip whose content is a note sequence, else null. */
Core::Sequencer::NoteSequence* noteSequenceOf (const std::shared_ptr<Core::Sequencer::Clip>& clip)
{
    return clip != nullptr ? clip->getNoteSequence() : nullptr;
}

/** The chosen index of a choice: transform choices keep it as an identifier value. */
int choiceIndexOf (const Core::Parameters::ParamData& record)
{
    if (record.type == Core::Parameters::ParamData::Type::UuidChoice)
        return Core::Sequencer::TransformParameter::bigValueToIndex (record.currentBigValue);

    return (int) record.currentValue;
}

/** The clip's first attached transform of the kind, when it is not a global one. */
std::shared_ptr<Core::Sequencer::Transform> ownTransformOfType (const Core::Sequencer::NoteSequence& sequence,
                                                                const std::type_info& kind)
{
    // The sequence hands out a weak reference, so the result is null both when there is no such
    // transform and when it has gone. The returned shared pointer keeps the transform alive while
    // the caller reads its parameters.
    auto transform = sequence.getAttachedTransformOfType (kind, false).lock();
    return transform != nullptr && !transform->isGlobal() ? transform : nullptr;
}
} // namespace

//==============================================================================
EditorMixerWrapper::EditorMixerComponent::EditorMixerComponent (Plugin::PluginAudioProcessor& processorToUse,
                                                                TrackSelection* selectedTrackToUse,
                                                                ClipSelection* selectedClipsToUse,
                                                                NoteSelection* selectedNotes) :
    processor (processorToUse),
    selectedTrack (selectedTrackToUse), selectedClips (selectedClipsToUse),
    midiEditor (std::make_unique<MIDIEditorComponent> (processorToUse, selectedClipsToUse, selectedNotes)),
    mixers (processorToUse, selectedTrackToUse)
{
    // The callback is looked up at the moment of the call, so the owner can set onDeleteTrack
    // after construction.
    mixers.onDeleteTrack = [this]
    {
        if (onDeleteTrack)
            onDeleteTrack();
    };

    // The manager gets a plain pointer to this object, which is why the destructor has to take the
    // registration back.
    processor.getParameterManager().addListener (Ids::arrangeEditMode, this);

    if (auto* main = processor.getMainArrangement())
        arrangementObserver.emplace (this, main);

    if (selectedTrack != nullptr)
        trackObserver.emplace (this, selectedTrack);

    if (selectedClips != nullptr)
        clipObserver.emplace (this, selectedClips);

    // Both views are added hidden; showMode at the end of the constructor makes the one for the
    // current mode visible.
    addChildComponent (*midiEditor);
    addChildComponent (mixerViewport);
    // Passing false leaves ownership with this class: the mixer view is a member and must not be
    // deleted by the viewport. The same holds for the sidebar below.
    mixerViewport.setViewedComponent (&mixers, false);

    tabBackground.setImage (makeFill (0, 104, 757, juce::Colour (0xFF161616)), juce::RectanglePlacement::yTop);
    tabBackground.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (tabBackground);

    for (size_t tab = 0; tab < 2; ++tab)
    {
        const auto name = tab == 0 ? "Editor" : "Mixer";
        const auto placement = tab == 1 ? juce::RectanglePlacement::fillDestination : juce::RectanglePlacement::centred;
        tabImages[tab].setImage (makeTab ((int) tab, name, false), placement);
        selectedTabImages[tab].setImage (makeTab ((int) tab, name, true), placement);

        // The plain and the selected image of a tab lie on top of each other and showMode shows
        // one of them. They ignore the mouse, so clicks arrive in this component's mouseUp.
        for (auto* image : {&tabImages[tab], &selectedTabImages[tab]})
        {
            image->setInterceptsMouseClicks (false, false);
            addChildComponent (*image);
        }
    }

    leftBackground.setImage (makeFill (1, 194, 757, juce::Colour (0xFF1B1B1B)), juce::RectanglePlacement::yTop);
    leftBackground.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (leftBackground);
    sidebarViewport.setViewedComponent (&sidebar, false);
    addAndMakeVisible (sidebarViewport);
    // This handler serves until the wrapper's connectContent replaces it with one that lays out
    // the content and also updates the title.
    sidebar.onRebuilt = [this] { resized(); };

    mixers.refreshChannels();
    showMode();
}

EditorMixerWrapper::EditorMixerComponent::~EditorMixerComponent()
{
    processor.getParameterManager().removeListener (Ids::arrangeEditMode, this);
}

void EditorMixerWrapper::EditorMixerComponent::parameterChanged (const juce::String&, float) { showMode(); }

void EditorMixerWrapper::EditorMixerComponent::showMode()
{
    // The parameter is a float that is cut to an index: 0 shows the editor, 1 the mixer. The tab
    // loop below compares against the same index, so the highlighted tab and the visible view
    // agree.
    mode = (int) processor.getParameterManager().getValue (Ids::arrangeEditMode);
    midiEditor->setVisible (mode == 0);
    mixerViewport.setVisible (mode == 1);

    for (size_t tab = 0; tab < 2; ++tab)
    {
        selectedTabImages[tab].setVisible ((int) tab == mode);
        tabImages[tab].setVisible ((int) tab != mode);
    }

    repaint();
}

void EditorMixerWrapper::EditorMixerComponent::paint (juce::Graphics&) {}

void EditorMixerWrapper::EditorMixerComponent::resized()
{
    const auto w = getWidth(), h = getHeight();
    tabBackground.setBounds (187, 0, 104, 757);
    // The click areas, tested in mouseUp, use the same 101 pixel step as the images: the second
    // tab covers y from 101 up to 201.
    tabAreas = {juce::Rectangle<int> (187, 0, 99, 101), juce::Rectangle<int> (187, 101, 99, 101)};

    for (size_t tab = 0; tab < 2; ++tab)
        for (auto* image : {&tabImages[tab], &selectedTabImages[tab]})
            image->setBounds (187, 101 * (int) tab, 104, 101);

    leftBackground.setBounds (0, 0, 194, 757);
    // The scroll position is read before the sidebar gets its new height and put back afterwards,
    // so a rebuild of the sidebar does not make it jump. If the content became shorter, the
    // viewport limits the position itself.
    const auto position = sidebarViewport.getViewPosition();
    sidebarViewport.setBounds (0, 0, 187, h);
    sidebar.setBounds (0, 0, 187, sidebar.getRequiredHeight());
    sidebarViewport.setViewPosition (position);

    // The editor's clipping keeps its right edge outside the content, so it is as wide as the mixer.
    midiEditor->setBounds (284, 0, juce::jmax (w - 284, 0), h);
    mixerViewport.setBounds (284, 0, juce::jmax (w - 284, 0), h);
    // The mixer takes the full width of its channels rather than that of the viewport, so a long
    // row of channels can be scrolled sideways.
    mixers.setBounds (0, 0, juce::jmax (0, mixers.getContentWidth()), juce::jmax (0, h));
    mixerViewport.setViewPosition (0, 0);
}

void EditorMixerWrapper::EditorMixerComponent::mouseUp (const juce::MouseEvent& event)
{
    // The tab areas are in this component's coordinates, so the position is converted first in
    // case the event belongs to another component.
    const auto position = event.getEventRelativeTo (this).getPosition();

    for (int tab = 0; tab < 2; ++tab)
        if (tabAreas[(size_t) tab].contains (position))
        {
            // Only the parameter is written. Its listeners, here and in the wrapper, then switch
            // the view and the header, so a click takes the same path as a change from elsewhere.
            // A click at (200, 150) lies in the second area and writes 1.
            processor.getParameterManager().setValue (Ids::arrangeEditMode,
                                                      Core::Parameters::AttachmentValue ((float) tab), true);
            return;
        }
}

void EditorMixerWrapper::EditorMixerComponent::refreshMixer()
{
    // The channels must be refreshed before the layout, because resized asks the mixer for its
    // content width.
    mixers.refreshChannels();
    resized();
}

void EditorMixerWrapper::EditorMixerComponent::onTrackAdded (Arrangement&, unsigned int) { refreshMixer(); }
void EditorMixerWrapper::EditorMixerComponent::onTrackReordered (Arrangement&, unsigned int) { refreshMixer(); }
void EditorMixerWrapper::EditorMixerComponent::onArrangementDeserialized (Arrangement&) { refreshMixer(); }

void EditorMixerWrapper::EditorMixerComponent::onTrackDeleted (Arrangement&,
                                                               std::shared_ptr<Core::Sequencer::Track> track)
{
    // The selected item is compared by its uid and cleared before the mixer is refreshed, so that
    // the shared selection does not go on pointing to a track that has left the arrangement.
    if (selectedTrack != nullptr && track != nullptr && selectedTrack->getSelectedItem() != nullptr
        && selectedTrack->getSelectedItem()->getUid() == track->getUid())
        selectedTrack->setSelectedItem (nullptr);

    refreshMixer();
}

void EditorMixerWrapper::EditorMixerComponent::onClipRemoved (Arrangement&, std::shared_ptr<Core::Sequencer::Clip>)
{
    resized();
}

void EditorMixerWrapper::EditorMixerComponent::onSelectionGestureFinished()
{
    sidebarClips.clear();
    const auto* main = processor.getMainArrangement();

    if (selectedClips != nullptr && main != nullptr)
    {
        for (const auto& clip : selectedClips->getSelection())
        {
            // The sidebar gets all of the selected clips or none. One null clip, or one clip of an
            // arrangement other than the main one, empties the set and ends the loop, even if
            // earlier clips were already accepted.
            if (clip == nullptr || clip->getArrangement().getUid() != main->getUid())
            {
                sidebarClips.clear();
                break;
            }

            sidebarClips.insert (clip->getUid());
        }
    }

    // The set is handed over even when it is empty, so the sidebar also learns that there is
    // nothing to show.
    sidebar.setSelectedClips (sidebarClips);
    repaint();
}

//==============================================================================
EditorMixerWrapper::EditorMixerWrapper (Plugin::PluginAudioProcessor& processorToUse,
                                        TrackSelection* selectedTrackToUse, ClipSelection* selectedClipsToUse) :
    processor (processorToUse),
    selectedTrack (selectedTrackToUse), selectedClips (selectedClipsToUse),
    edgeResizer (this, &constrainer, juce::ResizableEdgeComponent::topEdge),
    content (processorToUse, selectedTrackToUse, selectedClipsToUse, &selectedNotes),
    notePreviewToggle (makeIcon (32, 32, "P")), chordNotesToggle (makeIcon (16, 18, "C"))
{
    noteObserver.emplace (this, &selectedNotes);
    auto& parameters = processor.getParameterManager();
    parameters.addListener (Ids::arrangeEditMode, this);
    edgeResizer.setShowLine (true);
    edgeResizer.setLocked (false);
    header.setStyle (headerStyle);

    chordNotesAttachment = std::make_unique<ButtonAttachment> (parameters, Ids::displayChordNotes, chordNotesToggle);

    connectContent();
    addTitleAndKeyboardView();
    addNotePreviewToggle();
    addToolToggles();
    addClipControlLabels();
    // This has to follow the calls that create the combo box and the tool toggles, since it stores
    // their raw pointers.
    listEditorModeControls();

    addAndMakeVisible (edgeResizer);
    edgeResizer.addMouseListener (this, false);
    // Events of nested children arrive here as well, so a double click on a child reaches
    // mouseDoubleClick. For the same reason mouseUp has to check which component an event came
    // from.
    addMouseListener (this, true);

    if (selectedTrack != nullptr)
        trackObserver.emplace (this, selectedTrack);

    if (selectedClips != nullptr)
        clipObserver.emplace (this, selectedClips);

    // Called directly instead of being triggered, so that the header and the mode-dependent
    // controls are right before the first paint.
    handleAsyncUpdate();
}

EditorMixerWrapper::~EditorMixerWrapper()
{
    processor.getParameterManager().removeListener (Ids::arrangeEditMode, this);
    // A rebuild that is still queued must not run on an object that is being destroyed.
    cancelPendingUpdate();
    removeMouseListener (this);

    // The wrapper listens to the velocity slider only while it is the one for selected notes; the
    // flag records that, as the same member also holds the slider bound to a transform.
    if (noteVelocityListening && velocityControl != nullptr)
        velocityControl->removeListener (static_cast<juce::Slider::Listener*> (this));

    noteVelocityListening = false;
    dragTransaction.reset();
}

void EditorMixerWrapper::connectContent()
{
    addAndMakeVisible (content);
    content.onDeleteTrack = [this]
    {
        if (onDeleteTrack)
            onDeleteTrack();
    };
    // Takes the place of the handler that the content set for itself, so it has to do the layout
    // too: the sidebar's height may have changed. The title depends on clip state that the
    // sidebar's controls can change.
    content.getSidebar().onRebuilt = [this]
    {
        content.resized();
        updateTitle();
    };
    content.getSidebar().onClipNotesChanged = [this] { updateTitle(); };
}

void EditorMixerWrapper::addTitleAndKeyboardView()
{
    addAndMakeVisible (header);
    setUpLabel (titleLabel, "No Track", 15.0f, 0.9f);
    addAndMakeVisible (titleLabel);
    setUpLabel (keyboardViewLabel, "Keyboard View:", 12.0f, 0.45f);
    addAndMakeVisible (keyboardViewLabel);

    keyboardViewCombo =
        std::make_unique<Components::PopUpComboBox> (processor, processor.getParameterManager(), Ids::foldKeys);
    keyboardViewCombo->setTooltip ("Select whether chord or scale notes are highlighted on piano roll");
    addAndMakeVisible (*keyboardViewCombo);

    setUpLabel (velocityLabel, "Velocity", 12.0f, 0.45f);
    addAndMakeVisible (velocityLabel);
}

void EditorMixerWrapper::addNotePreviewToggle()
{
    // The stored float counts as on above 0.5, while the click handler writes exactly 1 or 0.
    notePreviewToggle.setToggleState (processor.getParameterManager().getValue (Ids::midiNotePreview) > 0.5f,
                                      juce::dontSendNotification);
    notePreviewToggle.setTooltip ("Enable/disable MIDI note audio preview");
    notePreviewToggle.onClick = [this]
    {
        processor.getParameterManager().setValue (
            Ids::midiNotePreview, Core::Parameters::AttachmentValue (notePreviewToggle.getToggleState() ? 1.0f : 0.0f),
            true);
    };
    addAndMakeVisible (notePreviewToggle);
}

void EditorMixerWrapper::addToolToggles()
{
    const char* glyphs[] = {"S", "E", "P", "X", "G"};
    const char* tooltips[] = {"Enable select tool for selecting MIDI notes",
                              "Enable the Erase tool to remove MIDI notes", "Enable the Pencil tool to add MIDI notes",
                              "Enable the Scissors tool to split MIDI notes",
                              "Enable the Glue tool to join adjacent MIDI notes"};

    for (int tool = 0; tool < 5; ++tool)
    {
        auto& toggle = toolToggles[(size_t) tool];
        toggle = std::make_unique<Components::IconToggle> (makeIcon (32, 32, glyphs[tool]));
        // The shared group id makes the five tools exclusive: switching one on switches the others
        // off.
        toggle->setRadioGroupId (toolRadioGroup);
        toggle->setClickingTogglesState (true);
        toggle->setTooltip (tooltips[tool]);
        toggle->onClick = [this, tool]
        {
            // The button that the radio group switches off can report a click too. Testing the
            // state lets only the newly chosen tool reach the editor.
            if (toolToggles[(size_t) tool]->getToggleState())
                content.getMidiEditor().setEditTool (tool);
        };
        addAndMakeVisible (*toggle);
    }

    // Marks the select tool as chosen without a notification, so the editor's setEditTool is not
    // called during construction.
    toolToggles[0]->setToggleState (true, juce::dontSendNotification);
}

void EditorMixerWrapper::addClipControlLabels()
{
    // The toggle and the humanize labels start hidden, because whether they appear depends on the
    // selection as well as on the mode.
    addChildComponent (chordNotesToggle);
    chordNotesToggle.setTooltip ("Display Main Track chord notes behind notes");

    for (auto [label, text] : {std::pair {&humanizeLabel, "Humanize"}, std::pair {&resolutionLabel, "Resolution"},
                               std::pair {&depthLabel, "Depth"}})
    {
        setUpLabel (*label, text, 12.0f, 0.45f);
        addChildComponent (*label);
    }
}

void EditorMixerWrapper::listEditorModeControls()
{
    // The list holds raw pointers that handleAsyncUpdate uses at every mode change. That works
    // because the combo box and the toggles are created once in the constructor. Controls that get
    // replaced, such as velocityControl, must not be put in it; they are handled one by one.
    editorModeControls = {keyboardViewCombo.get(), &keyboardViewLabel};

    for (auto& toggle : toolToggles)
        editorModeControls.push_back (toggle.get());

    // The humanize labels are shown with their group (updateHumanizeVisibility), never by the mode alone.
    editorModeControls.push_back (&velocityLabel);
}

// Runs the update at once instead of queueing it. If a rebuild is waiting for the message loop,
// this call already carries it out.
void EditorMixerWrapper::parameterChanged (const juce::String&, float) { handleAsyncUpdate(); }

void EditorMixerWrapper::handleAsyncUpdate()
{
    if (asyncRebuildScheduled)
    {
        // All guards are cleared first, otherwise rebuildClipDependentControls would put the
        // rebuild off again. A value change that ends later finds the counter at 0 and is held
        // there by the limit in onAttachmentValueChangeEnd.
        gestureActive = rebuildPending = rebuilding = asyncRebuildScheduled = false;
        valueChangesRunning = 0;
        rebuildClipDependentControls();
    }

    // Must be set before the visibility updates below, which all read it. A rebuild made just
    // above still used the previous mode, and the same updates bring its new controls in line.
    editorMode = (int) processor.getParameterManager().getValue (Ids::arrangeEditMode) == 0;
    headerStyle = editorMode ? 6 : 5;
    header.setStyle (headerStyle);

    for (auto* control : editorModeControls)
        control->setVisible (editorMode);

    updateHumanizeVisibility();
    updateChordNotesToggle();

    if (velocityControl != nullptr)
        velocityControl->setVisible (editorMode);

    repaint();
}

void EditorMixerWrapper::resized()
{
    const auto w = getWidth(), h = getHeight();
    edgeResizer.setBounds (12, 0, juce::jmax (w - 24, 0), 10);
    header.setBounds (0, 0, w, 53);
    titleLabel.setBounds (15, 8, 168, 31);
    notePreviewToggle.setBounds (200, 8, 32, 32);
    keyboardViewLabel.setBounds (256, 9, 102, 29);
    keyboardViewCombo->setBounds (350, 9, 105, 29);

    // Five buttons side by side in steps of 32 pixels: the first starts at x = 489, the last at
    // 617.
    for (int tool = 0; tool < 5; ++tool)
        toolToggles[(size_t) tool]->setBounds (489 + 32 * tool, 8, 32, 32);

    velocityLabel.setBounds (684, 9, 67, 29);

    if (velocityControl != nullptr)
        velocityControl->setBounds (747, 18, 72, 14);

    // The humanize controls come and go with the selection, so their placement is worked out
    // separately and skips those that are null.
    layOutHumanizeGroup();
    content.setBounds (0, headerHeight, w, juce::jmax (h - headerHeight, 0));
    chordNotesToggle.setBounds (w - 46, 8, 36, 32);
    // The resizer covers the top 10 pixels of the header, so it has to lie in front to receive the
    // drag.
    edgeResizer.toFront (false);
}

void EditorMixerWrapper::mouseUp (const juce::MouseEvent& event)
{
    // The panel's position is stored once, when the mouse is released on the resizer, and not
    // during the drag.
    if (event.eventComponent == &edgeResizer)
        processor.getParameterManager().setValue (Ids::arrangeEditorMixerY,
                                                  Core::Parameters::AttachmentValue ((float) getY()), true);
}

void EditorMixerWrapper::mouseDoubleClick (const juce::MouseEvent&)
{
    if (onDoubleClick)
        onDoubleClick();
}

void EditorMixerWrapper::onSelectedItemChanged (const TrackPtr&)
{
    updateTitle();
    repaint();
}

void EditorMixerWrapper::refreshDetachedClipCache()
{
    // Remembers whether the single selected clip was already detached when it was selected. With
    // no clip, several clips or a clip without a note sequence it stays false.
    // rebuildClipDependentControls compares against it to notice a clip that was detached since.
    detachedClipCache = false;

    if (selectedClips == nullptr || selectedClips->getSelection().size() != 1)
        return;

    if (const auto* sequence = (*selectedClips->getSelection().begin())->getNoteSequence())
        detachedClipCache = sequence->isDetached();
}

void EditorMixerWrapper::onSelectionChanged (const ClipPtr&, bool)
{
    // The cache must be refreshed before the rebuild. Otherwise a clip that has long been detached
    // would be compared with the state of the previously selected clip, be taken for one that was
    // just detached, and get no note velocity slider.
    refreshDetachedClipCache();
    updateTitle();
    rebuildClipDependentControls();
    updateChordNotesToggle();
    resized();
}

void EditorMixerWrapper::onSelectionChanged (const std::shared_ptr<Components::NoteComponent>&, bool)
{
    rebuildClipDependentControls();
}

juce::String EditorMixerWrapper::getClipLabel (const Core::Sequencer::Clip& clip) const
{
    auto& arrangement = clip.getArrangement();

    // The tests run from the strongest label to the weakest: a detached track names all its clips,
    // whatever their content, then a detached sequence, and only then the attached motion.
    if (const auto track = arrangement.getTrack (arrangement.getTrackUidOfClip (clip.getUid()));
        track != nullptr && track->isDetached())
        return "User Track";

    const auto* sequence = clip.getNoteSequence();

    if (sequence == nullptr)
        return {};

    if (sequence->isDetached())
        return "Detached";

    const auto motion = sequence->getAttachedMotionTransform (false).lock();

    // A bypassed motion counts as none, so the clip gets the label it would have without it.
    if (motion == nullptr || motion->isBypassed())
        return sequence->isChord() ? "Chord" : "Chord Follow";

    if (const auto* named = dynamic_cast<const Core::Sequencer::MotionTransform*> (motion.get()))
        return named->getMotionName();

    return {};
}

void EditorMixerWrapper::updateTitle()
{
    juce::String text;

    if (selectedClips != nullptr && !selectedClips->getSelection().empty())
    {
        const auto& clips = selectedClips->getSelection();
        // The first clip's label stands for the whole selection until another one differs. Two
        // chord clips give "Chord" and then "Chords"; a chord clip and a detached one give "*".
        // The selected track matters only when no clip is selected.
        text = getClipLabel (**clips.begin());

        for (const auto& clip : clips)
            if (getClipLabel (*clip) != text)
            {
                text = "*";
                break;
            }

        if (clips.size() > 1 && text == "Chord")
            text = "Chords";
    }
    else if (selectedTrack != nullptr && selectedTrack->getSelectedItem() != nullptr
             && selectedTrack->getSelectedItem()->isDetached())
    {
        text = "User Track";
    }

    titleLabel.setText (text, juce::dontSendNotification);
}

void EditorMixerWrapper::updateChordNotesToggle()
{
    if (selectedClips == nullptr || selectedClips->getSelection().empty())
        return;

    bool hasNoteClip = false;

    // One clip whose notes are not chords is enough to offer the toggle, even if the rest of the
    // selection consists of chords.
    for (const auto& clip : selectedClips->getSelection())
        if (const auto* sequence = clip->getNoteSequence(); sequence != nullptr && !sequence->isChord())
            hasNoteClip = true;

    chordNotesToggle.setVisible (editorMode && hasNoteClip);
}

//==============================================================================
namespace
{
/** The attachment with the parameter id, or null. */
template <typename Attachments>
std::shared_ptr<IAttachment> findAttachment (const Attachments& attachments, const char* parameterId)
{
    for (const auto& attachment : attachments)
        if (attachment != nullptr && attachment->getParamData().id == parameterId)
            return attachment;

    return nullptr;
}
} // namespace

// Creates a control bound to the parameter with the given id, or returns null if there is no such
// parameter; callers must check. It is a template because the attachments come either from one
// transform or from the joined list for several clips.
template <typename Control, typename Attachments>
std::unique_ptr<Control> EditorMixerWrapper::makeControlForParameter (const Attachments& attachments,
                                                                      const char* parameterId)
{
    auto attachment = findAttachment (attachments, parameterId);

    if (attachment == nullptr)
        return nullptr;

    // The wrapper observes the same attachment as the control. That is how it hears of gestures
    // and value changes and knows when replacing controls has to wait.
    attachmentObservers.push_back (
        std::make_unique<AttachmentRegistration> (static_cast<IAttachment::Observer*> (this), attachment.get()));
    auto control = std::make_unique<Control> (processor, attachment);
    control->getProperties().set (IAttachment::attachedParamIdProperty, juce::String (parameterId));
    return control;
}

bool EditorMixerWrapper::collectTransformAttachments (const Core::Sequencer::NoteSequence& sequence,
                                                      const std::type_info& kind, MultiAttachments& attachments,
                                                      bool first)
{
    const auto transform = ownTransformOfType (sequence, kind);

    if (transform == nullptr)
        return false;

    const auto& parameters = transform->getParameters();

    // The first clip creates one joined attachment per parameter, and each clip then adds its own
    // parameter at the same index. Two clips with three parameters give three attachments, each
    // driving two clips. If the first clip has no own transform of the kind, the list stays empty
    // and later clips add nothing to it.
    if (first)
        for (size_t i = 0; i < parameters.size(); ++i)
            attachments.push_back (std::make_shared<MultiDynamicAttachment> (&processor.getUndoManager()));

    for (size_t i = 0; i < parameters.size() && i < attachments.size(); ++i)
        attachments[i]->addAttachment (parameters[i]);

    return true;
}

template <typename Attachments>
void EditorMixerWrapper::buildHumanizeGroup (const Attachments& attachments)
{
    // The list can be empty although some clip had the transform, as only the first clip fills it.
    if (attachments.empty())
        return;

    humanizeModeCombo = makeControlForParameter<Components::PopUpComboBox> (attachments, HumanizeTransform::modeKey);
    humanizeResolutionCombo =
        makeControlForParameter<Components::PopUpComboBox> (attachments, HumanizeTransform::resolutionKey);
    humanizeDepthSlider =
        makeControlForParameter<Components::SmallTextSlider> (attachments, HumanizeTransform::depthKey);

    if (humanizeModeCombo != nullptr)
    {
        // Kept so that updateHumanizeVisibility can read the current mode; choosing another mode
        // may show or hide the resolution and depth controls.
        humanizeModeAttachment = findAttachment (attachments, HumanizeTransform::modeKey);
        humanizeModeCombo->setTooltip ("Select a humanisation type/profile for the MIDI notes");
        humanizeModeCombo->onItemChosen = [this] (int) { updateHumanizeVisibility(); };
        // Added hidden: the rebuild ends with updateHumanizeVisibility, which decides what is
        // shown.
        addChildComponent (*humanizeModeCombo);
    }

    if (humanizeResolutionCombo != nullptr)
    {
        humanizeResolutionCombo->setTooltip ("Select a humanise/qunatize division setting for MIDI notes");
        addChildComponent (*humanizeResolutionCombo);
    }

    if (humanizeDepthSlider != nullptr)
    {
        humanizeDepthSlider->setTooltip ("Select a humanize/quantize amount for MIDI notes");
        addChildComponent (*humanizeDepthSlider);
    }
}

template <typename Attachments>
void EditorMixerWrapper::buildVelocityScaleControl (const Attachments& attachments)
{
    velocityControl = makeControlForParameter<Components::HorizontalSlider> (attachments, VelocityTransform::scaleKey);

    if (velocityControl == nullptr)
        return;

    velocityControl->setColour (juce::Slider::trackColourId, followingTrackColour);
    velocityControl->setTooltip ("Scale up or down velocity of all or selected MIDI notes");
    addChildComponent (*velocityControl);
    velocityControl->setVisible (editorMode);
}

void EditorMixerWrapper::buildNoteVelocitySlider()
{
    velocityControl = std::make_unique<Components::HorizontalSlider> (processor, "Velocity");
    // The value is an offset for the selected notes, not a velocity, so it starts at 0 and reaches
    // far enough to take a note from one end of the velocity range to the other.
    velocityControl->setRange (-127.0, 127.0, 1.0);
    velocityControl->setValue (0.0, juce::dontSendNotification);
    velocityControl->setDoubleClickReturnValue (true, 0.0, juce::ModifierKeys::altModifier);
    velocityControl->setColour (juce::Slider::trackColourId, noteVelocityTrackColour);
    velocityControl->addListener (static_cast<juce::Slider::Listener*> (this));
    noteVelocityListening = true;

    // The current velocities become the bases that sliderValueChanged adds the offset to. Offsets
    // therefore do not pile up during a drag: from a base of 60, moving to 10 and then to 20 asks
    // for 70 and then 80, not 90.
    for (const auto& box : selectedNotes.getSelection())
        box->note.baseVelocity = box->note.velocity;

    addChildComponent (*velocityControl);
    velocityControl->setVisible (editorMode);
}

void EditorMixerWrapper::removeClipDependentControls()
{
    if (noteVelocityListening)
    {
        if (velocityControl != nullptr)
            velocityControl->removeListener (static_cast<juce::Slider::Listener*> (this));

        noteVelocityListening = false;
        // The replaced slider's drag can no longer end here: its edits so far stay one step.
        dragTransaction.reset();
    }

    // Released together with the controls, so that this reference does not keep the attachment
    // alive.
    humanizeModeAttachment.reset();
    // A replaced control's own callback may be the one that asked for the rebuild.
    retiredControls.retire (std::move (humanizeModeCombo));
    retiredControls.retire (std::move (humanizeResolutionCombo));
    retiredControls.retire (std::move (humanizeDepthSlider));
    retiredControls.retire (std::move (velocityControl));

    // A registration is dropped once its attachment is gone. Those whose attachment still lives
    // stay, keep reporting to the wrapper, and are tested again at the next rebuild.
    std::erase_if (attachmentObservers, [] (const auto& registration) { return !registration->isSubjectAlive(); });
}

void EditorMixerWrapper::rebuildClipDependentControls()
{
    // Replacing a control in the middle of a gesture would take it away from under the user's
    // mouse. The request is noted and onAttachmentGestureEnd takes it up.
    if (gestureActive)
    {
        rebuildPending = true;
        return;
    }

    // The call may come from inside a control's value change or from the rebuild itself. It is
    // moved to the message loop, and further requests until then are covered by the one already
    // queued.
    if (rebuilding || valueChangesRunning > 0)
    {
        if (!asyncRebuildScheduled)
        {
            asyncRebuildScheduled = true;
            triggerAsyncUpdate();
        }

        return;
    }

    rebuilding = true;
    removeClipDependentControls();

    if (selectedClips != nullptr)
    {
        const auto& clips = selectedClips->getSelection();

        // With several clips, the velocity slider can only be the scale of their joined velocity
        // transforms; selected notes are not looked at.
        if (clips.size() > 1)
        {
            MultiAttachments humanize, velocity;
            bool anyHumanize = false, anyVelocity = false;

            for (const auto& clip : clips)
            {
                if (const auto* sequence = noteSequenceOf (clip))
                {
                    // Exactly one clip matches the start of the selection, and it is the one that
                    // creates the joined attachments. Its turn comes first because the loop uses
                    // the same order.
                    const bool first = clip == *clips.begin();
                    anyHumanize |= collectTransformAttachments (*sequence, typeid (HumanizeTransform), humanize, first);
                    anyVelocity |= collectTransformAttachments (*sequence, typeid (VelocityTransform), velocity, first);
                }
            }

            if (anyHumanize)
                buildHumanizeGroup (humanize);

            if (anyVelocity)
                buildVelocityScaleControl (velocity);
        }
        else if (clips.size() == 1)
        {
            const auto* sequence = noteSequenceOf (*clips.begin());

            if (sequence == nullptr)
            {
                rebuilding = false;
                return;
            }

            if (const auto humanize = ownTransformOfType (*sequence, typeid (HumanizeTransform)))
                buildHumanizeGroup (humanize->getParameters());

            // True if the clip was not detached when the cache was last written but is now. Such a
            // rebuild leaves out the note velocity slider; the cache is updated at the end of this
            // branch, so the next rebuild with notes selected creates it.
            const bool justDetached = !detachedClipCache && sequence->isDetached();

            // Selected notes take precedence: the slider then shifts their velocities, even if the
            // clip has a velocity transform whose scale it would otherwise show.
            if (!selectedNotes.getSelection().empty())
            {
                if (!justDetached)
                    buildNoteVelocitySlider();
            }
            else if (const auto velocity = ownTransformOfType (*sequence, typeid (VelocityTransform)))
            {
                buildVelocityScaleControl (velocity->getParameters());
            }

            detachedClipCache = sequence->isDetached();
        }
    }

    // New controls are hidden and have no bounds until these calls show and place them. The flag
    // is cleared last, so a request raised by them is queued and does not start a nested rebuild.
    updateHumanizeVisibility();
    resized();
    repaint();
    rebuilding = false;
}

void EditorMixerWrapper::layOutHumanizeGroup()
{
    // x is where the next item starts and a the width left to its right. At a width of 1200, a is
    // 335: the mode label gets 865 to 935, its control starts at 930, and after the gap the
    // resolution label starts at 1010 with 190 left.
    int x = 865, a = juce::jmax (getWidth() - 865, 0);

    const auto place = [&x, &a] (juce::Label& label, juce::Component& control, int labelWidth, int controlWidth)
    {
        // The label takes its width first and the control gets what remains, so a narrow panel
        // shrinks the controls before the labels. Neither width can become negative, because a
        // starts at 0 or more and no more than a is taken.
        const int l = juce::jmin (a, labelWidth);
        const int c = juce::jmin (a - l, controlWidth);
        label.setBounds (x, 14, l, 19);
        // The box starts 5 pixels inside the label and is 10 wider than its share, so it reaches 5
        // pixels beyond it on both sides. x moves on by the plain widths.
        control.setBounds (x + l - 5, 9, juce::jmax (c + 10, 0), 29);
        x += l + c;
        a -= l + c;
    };

    const auto gap = [&x, &a]
    {
        // The gaps are added even when a control is missing. Without a mode control the resolution
        // label starts at 880, not at 865.
        const int g = juce::jmin (a, 15);
        x += g;
        a -= g;
    };

    if (humanizeModeCombo != nullptr)
        place (humanizeLabel, *humanizeModeCombo, 70, 60);

    gap();

    if (humanizeResolutionCombo != nullptr)
        place (resolutionLabel, *humanizeResolutionCombo, 70, 22);

    gap();

    if (humanizeDepthSlider != nullptr)
        place (depthLabel, *humanizeDepthSlider, 50, 22);
}

void EditorMixerWrapper::updateHumanizeVisibility()
{
    const bool hasMode = humanizeModeCombo != nullptr;
    // Resolution and depth appear from modeSwing upwards in the order of the modes, so this relies
    // on that order. If there is no mode control, nothing can hide them and they are shown, but
    // without their labels, which also require hasMode.
    const bool showMore =
        !hasMode
        || (humanizeModeAttachment != nullptr
            && choiceIndexOf (humanizeModeAttachment->getParamData()) >= HumanizeTransform::modeSwing);

    if (hasMode)
        humanizeModeCombo->setVisible (editorMode);

    if (humanizeDepthSlider != nullptr)
        humanizeDepthSlider->setVisible (editorMode && showMore);

    if (humanizeResolutionCombo != nullptr)
        humanizeResolutionCombo->setVisible (editorMode && showMore);

    humanizeLabel.setVisible (editorMode && hasMode);
    depthLabel.setVisible (editorMode && hasMode && showMore);
    resolutionLabel.setVisible (editorMode && hasMode && showMore);
}

//==============================================================================
void EditorMixerWrapper::onAttachmentValueChangeBegin (IAttachment&) { ++valueChangesRunning; }

void EditorMixerWrapper::onAttachmentValueChangeEnd (IAttachment&)
{
    // A registration made during a change hears only its end.
    valueChangesRunning = juce::jmax (0, valueChangesRunning - 1);
}

void EditorMixerWrapper::onAttachmentGestureBegin (IAttachment&) { gestureActive = true; }

void EditorMixerWrapper::onAttachmentGestureEnd (IAttachment&)
{
    // The rebuild is queued rather than run here, because this call comes from the attachment of a
    // control that the rebuild would replace. asyncRebuildScheduled tells handleAsyncUpdate that
    // it has a rebuild to do.
    gestureActive = false;

    if (rebuildPending)
    {
        rebuildPending = false;
        asyncRebuildScheduled = true;
        triggerAsyncUpdate();
    }
}

void EditorMixerWrapper::sliderDragStarted (juce::Slider* slider)
{
    if (!noteVelocityListening || slider != velocityControl.get())
        return;

    // An earlier transaction has to end before the next begins. Without this line the new object
    // would be constructed first and the old one destroyed only by the assignment.
    dragTransaction.reset();
    dragTransaction =
        std::make_unique<Core::Sequencer::ScopedTransaction> (processor.getUndoManager(), velocityDragTransactionName);
}

void EditorMixerWrapper::sliderDragEnded (juce::Slider* slider)
{
    // Ends the transaction that sliderDragStarted opened, so the edits of the whole drag form one
    // undo step.
    if (noteVelocityListening && slider == velocityControl.get())
        dragTransaction.reset();
}

void EditorMixerWrapper::sliderValueChanged (juce::Slider* slider)
{
    // Tests whether this slider is still the current one for selected notes. It is asked again
    // before each note, since any edit may cause a rebuild that retires the slider.
    const auto stillListening = [this, slider] { return noteVelocityListening && slider == velocityControl.get(); };

    if (!stillListening() || selectedClips == nullptr || selectedClips->getSelection().size() != 1)
        return;

    const int offset = (int) slider->getValue();
    const auto clip = *selectedClips->getSelection().begin();
    auto* sequence = noteSequenceOf (clip);

    if (sequence == nullptr)
        return;

    // A clip that follows the chords is detached before its notes are edited. Chord clips are
    // edited as they are.
    if (!sequence->isDetached() && !sequence->isChord())
        sequence->setDetached (true, {});

    // The edits may rebuild the note boxes and, through the selection, this slider: the boxes are
    // kept alive here, and a replaced slider stops editing, since the new one took fresh bases.
    const auto boxes = selectedNotes.getSelection();
    // A note can be shown by more than one box (a chord lying on two master chords): it is edited once.
    std::set<std::uint32_t> edited;

    for (const auto& box : boxes)
    {
        if (!stillListening())
            return;

        // insert reports false for a uid that is already in the set, so further boxes of the same
        // note are skipped and the change is not applied twice.
        if (!edited.insert (box->note.sourceUid).second)
            continue;

        // The target is counted from the base but the change from the present velocity. With a
        // base of 120, an offset of 20 and a present velocity of 110, the target is limited to 127
        // and the delta is 17. For velocities from 0 to 127 the delta lies between -127 and 127
        // and fits the signed byte.
        const int target = juce::jlimit (0, 127, (int) box->note.baseVelocity + offset);
        const auto delta = static_cast<std::int8_t> (static_cast<std::uint8_t> (target - (int) box->note.velocity));
        sequence->changeDelta (std::vector<Core::Sequencer::TransformedNote> {box->note}, 0, delta, 0.0, 0.0, {});
    }
}

} // namespace Quorel::UI::Layout
