#include "ui/arrange/EditorMixerWrapper.h"

#include "ui/arrange/ArrangeArtwork.h"
#include "ui/style/StyleConstants.h"

#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ButtonAttachment.h"
#include "processor/parameters/ProcessorParameters.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/notes/Transform.h"
#include "transforms/motion/MotionTransform.h"
#include "ui/controls/PopUpComboBox.h"
#include "ui/style/Fonts.h"

namespace Quorel::UI::Layout
{
namespace Ids = Plugin::ParameterIds;
using Core::Sequencer::Arrangement;

namespace
{

Components::IconImages makeIcon (int width, int height, const juce::String& glyph)
{
    return Style::ArrangeArtwork::glyphIcon (width, height, glyph, 6.0f);
}

/** A tab of the content's tab column: the mode's name written upwards. */
juce::Image makeTab (const juce::String& name, bool selected)
{
    juce::Image image (juce::Image::ARGB, 104, 101, true);
    juce::Graphics g (image);
    g.setColour (selected ? juce::Colour (0xFF2B2B2B) : juce::Colour (0xFF1A1A1A));
    g.fillRect (0, 1, 99, 99);

    if (selected)
    {
        g.setColour (Style::Colours::accent);
        g.fillRect (0, 1, 3, 99);
    }

    g.setColour (juce::Colours::white.withAlpha (selected ? 0.9f : 0.45f));
    g.setFont (Style::getInterMediumTypeface().withHeight (13.0f));
    g.addTransform (juce::AffineTransform::rotation (-juce::MathConstants<float>::halfPi, 50.0f, 50.0f));
    g.drawText (name, 0, 0, 99, 100, juce::Justification::centred, false);
    return image;
}

juce::Image makeFill (int width, int height, juce::Colour colour)
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (colour);
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRect (width - 1, 0, 1, height);
    return image;
}

void setUpLabel (juce::Label& label, const juce::String& text, float height, float alpha)
{
    label.setText (text, juce::dontSendNotification);
    label.setFont (Style::getInterMediumTypeface().withHeight (height));
    label.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (alpha));
    label.setJustificationType (juce::Justification::centredLeft);
    label.setInterceptsMouseClicks (false, false);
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
    mixers.onDeleteTrack = [this]
    {
        if (onDeleteTrack)
            onDeleteTrack();
    };

    processor.getParameterManager().addListener (Ids::arrangeEditMode, this);

    if (auto* main = processor.getMainArrangement())
        arrangementObserver.emplace (this, main);

    if (selectedTrack != nullptr)
        trackObserver.emplace (this, selectedTrack);

    if (selectedClips != nullptr)
        clipObserver.emplace (this, selectedClips);

    addChildComponent (*midiEditor);
    addChildComponent (mixerViewport);
    mixerViewport.setViewedComponent (&mixers, false);

    tabBackground.setImage (makeFill (104, 757, juce::Colour (0xFF161616)), juce::RectanglePlacement::yTop);
    tabBackground.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (tabBackground);

    for (size_t tab = 0; tab < 2; ++tab)
    {
        const auto name = tab == 0 ? "Editor" : "Mixer";
        const auto placement = tab == 1 ? juce::RectanglePlacement::fillDestination : juce::RectanglePlacement::centred;
        tabImages[tab].setImage (makeTab (name, false), placement);
        selectedTabImages[tab].setImage (makeTab (name, true), placement);

        for (auto* image : {&tabImages[tab], &selectedTabImages[tab]})
        {
            image->setInterceptsMouseClicks (false, false);
            addChildComponent (*image);
        }
    }

    leftBackground.setImage (makeFill (194, 757, juce::Colour (0xFF1B1B1B)), juce::RectanglePlacement::yTop);
    leftBackground.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (leftBackground);
    sidebarViewport.setViewedComponent (&sidebar, false);
    addAndMakeVisible (sidebarViewport);
    sidebar.onRebuilt = [this] { resized(); };

    mixers.refreshChannels();
    handleAsyncUpdate();
}

EditorMixerWrapper::EditorMixerComponent::~EditorMixerComponent()
{
    processor.getParameterManager().removeListener (Ids::arrangeEditMode, this);
    cancelPendingUpdate();
}

void EditorMixerWrapper::EditorMixerComponent::parameterChanged (const juce::String&, float)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

void EditorMixerWrapper::EditorMixerComponent::handleAsyncUpdate()
{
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
    tabAreas = {juce::Rectangle<int> (187, 0, 99, 101), juce::Rectangle<int> (187, 101, 99, 101)};

    for (size_t tab = 0; tab < 2; ++tab)
        for (auto* image : {&tabImages[tab], &selectedTabImages[tab]})
            image->setBounds (187, 101 * (int) tab, 104, 101);

    leftBackground.setBounds (0, 0, 194, 757);
    const auto position = sidebarViewport.getViewPosition();
    sidebarViewport.setBounds (0, 0, 187, h);
    sidebar.setBounds (0, 0, 187, sidebar.getRequiredHeight());
    sidebarViewport.setViewPosition (position);

    // The editor's clipping keeps its right edge outside the content, so it is as wide as the mixer.
    midiEditor->setBounds (284, 0, juce::jmax (w - 284, 0), h);
    mixerViewport.setBounds (284, 0, juce::jmax (w - 284, 0), h);
    mixers.setBounds (0, 0, juce::jmax (0, mixers.getContentWidth()), juce::jmax (0, h));
    mixerViewport.setViewPosition (0, 0);
}

void EditorMixerWrapper::EditorMixerComponent::mouseUp (const juce::MouseEvent& event)
{
    const auto position = event.getEventRelativeTo (this).getPosition();

    for (int tab = 0; tab < 2; ++tab)
        if (tabAreas[(size_t) tab].contains (position))
        {
            processor.getParameterManager().setValue (Ids::arrangeEditMode,
                                                      Core::Parameters::AttachmentValue ((float) tab), true);
            return;
        }
}

void EditorMixerWrapper::EditorMixerComponent::refreshMixer()
{
    mixers.refreshChannels();
    resized();
}

void EditorMixerWrapper::EditorMixerComponent::onTrackAdded (Arrangement&, unsigned int) { refreshMixer(); }
void EditorMixerWrapper::EditorMixerComponent::onTrackReordered (Arrangement&, unsigned int) { refreshMixer(); }
void EditorMixerWrapper::EditorMixerComponent::onArrangementDeserialized (Arrangement&) { refreshMixer(); }

void EditorMixerWrapper::EditorMixerComponent::onTrackDeleted (Arrangement&,
                                                               std::shared_ptr<Core::Sequencer::Track> track)
{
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
            if (clip == nullptr || clip->getArrangement().getUid() != main->getUid())
            {
                sidebarClips.clear();
                break;
            }

            sidebarClips.insert (clip->getUid());
        }
    }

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
    auto& parameters = processor.getParameterManager();
    parameters.addListener (Ids::arrangeEditMode, this);
    edgeResizer.setShowLine (true);
    edgeResizer.setLocked (false);
    header.setStyle (headerStyle);

    chordNotesAttachment = std::make_unique<ButtonAttachment> (parameters, Ids::displayChordNotes, chordNotesToggle);

    addAndMakeVisible (content);
    content.onDeleteTrack = [this]
    {
        if (onDeleteTrack)
            onDeleteTrack();
    };
    content.getSidebar().onRebuilt = [this]
    {
        content.resized();
        updateTitle();
    };
    content.getSidebar().onClipNotesChanged = [this] { updateTitle(); };

    addAndMakeVisible (header);
    setUpLabel (titleLabel, "No Track", 15.0f, 0.9f);
    addAndMakeVisible (titleLabel);
    setUpLabel (keyboardViewLabel, "Keyboard View:", 12.0f, 0.45f);
    addAndMakeVisible (keyboardViewLabel);

    keyboardViewCombo = std::make_unique<Components::PopUpComboBox> (processor, parameters, Ids::foldKeys);
    keyboardViewCombo->setTooltip ("Select whether chord or scale notes are highlighted on piano roll");
    addAndMakeVisible (*keyboardViewCombo);

    setUpLabel (velocityLabel, "Velocity", 12.0f, 0.45f);
    addAndMakeVisible (velocityLabel);

    notePreviewToggle.setToggleState (parameters.getValue (Ids::midiNotePreview) > 0.5f, juce::dontSendNotification);
    notePreviewToggle.setTooltip ("Enable/disable MIDI note audio preview");
    notePreviewToggle.onClick = [this]
    {
        processor.getParameterManager().setValue (
            Ids::midiNotePreview, Core::Parameters::AttachmentValue (notePreviewToggle.getToggleState() ? 1.0f : 0.0f),
            true);
    };
    addAndMakeVisible (notePreviewToggle);

    const char* glyphs[] = {"S", "E", "P", "X", "G"};
    const char* tooltips[] = {"Enable select tool for selecting MIDI notes",
                              "Enable the Erase tool to remove MIDI notes", "Enable the Pencil tool to add MIDI notes",
                              "Enable the Scissors tool to split MIDI notes",
                              "Enable the Glue tool to join adjacent MIDI notes"};

    for (int tool = 0; tool < 5; ++tool)
    {
        auto& toggle = toolToggles[(size_t) tool];
        toggle = std::make_unique<Components::IconToggle> (makeIcon (32, 32, glyphs[tool]));
        toggle->setRadioGroupId (toolRadioGroup);
        toggle->setClickingTogglesState (true);
        toggle->setTooltip (tooltips[tool]);
        toggle->onClick = [this, tool]
        {
            if (toolToggles[(size_t) tool]->getToggleState())
                content.getMidiEditor().setEditTool (tool);
        };
        addAndMakeVisible (*toggle);
    }

    toolToggles[0]->setToggleState (true, juce::dontSendNotification);

    addChildComponent (chordNotesToggle);
    chordNotesToggle.setTooltip ("Display Main Track chord notes behind notes");

    editorModeControls = {keyboardViewCombo.get(), &keyboardViewLabel};

    for (auto& toggle : toolToggles)
        editorModeControls.push_back (toggle.get());

    editorModeControls.push_back (&velocityLabel);

    addAndMakeVisible (edgeResizer);
    edgeResizer.addMouseListener (this, false);
    addMouseListener (this, true);

    if (selectedTrack != nullptr)
        trackObserver.emplace (this, selectedTrack);

    if (selectedClips != nullptr)
        clipObserver.emplace (this, selectedClips);

    handleAsyncUpdate();
}

EditorMixerWrapper::~EditorMixerWrapper()
{
    processor.getParameterManager().removeListener (Ids::arrangeEditMode, this);
    cancelPendingUpdate();
    removeMouseListener (this);
}

void EditorMixerWrapper::parameterChanged (const juce::String&, float)
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

void EditorMixerWrapper::handleAsyncUpdate()
{
    editorMode = (int) processor.getParameterManager().getValue (Ids::arrangeEditMode) == 0;
    headerStyle = editorMode ? 6 : 5;
    header.setStyle (headerStyle);

    for (auto* control : editorModeControls)
        control->setVisible (editorMode);

    updateChordNotesToggle();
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

    for (int tool = 0; tool < 5; ++tool)
        toolToggles[(size_t) tool]->setBounds (489 + 32 * tool, 8, 32, 32);

    velocityLabel.setBounds (684, 9, 67, 29);
    content.setBounds (0, headerHeight, w, juce::jmax (h - headerHeight, 0));
    chordNotesToggle.setBounds (w - 46, 8, 36, 32);
    edgeResizer.toFront (false);
}

void EditorMixerWrapper::mouseUp (const juce::MouseEvent& event)
{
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
    detachedClipCache = false;

    if (selectedClips == nullptr || selectedClips->getSelection().size() != 1)
        return;

    if (const auto* sequence = (*selectedClips->getSelection().begin())->getNoteSequence())
        detachedClipCache = sequence->isDetached();
}

void EditorMixerWrapper::onSelectionChanged (const ClipPtr&, bool)
{
    refreshDetachedClipCache();
    updateTitle();
    updateChordNotesToggle();
    resized();
}

juce::String EditorMixerWrapper::getClipLabel (const Core::Sequencer::Clip& clip) const
{
    auto& arrangement = clip.getArrangement();

    if (const auto track = arrangement.getTrack (arrangement.getTrackUidOfClip (clip.getUid()));
        track != nullptr && track->isDetached())
        return "User Track";

    const auto* sequence = clip.getNoteSequence();

    if (sequence == nullptr)
        return {};

    if (sequence->isDetached())
        return "Detached";

    const auto motion = sequence->getAttachedMotionTransform (false).lock();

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

    for (const auto& clip : selectedClips->getSelection())
        if (const auto* sequence = clip->getNoteSequence(); sequence != nullptr && !sequence->isChord())
            hasNoteClip = true;

    chordNotesToggle.setVisible (editorMode && hasNoteClip);
}

} // namespace Quorel::UI::Layout
