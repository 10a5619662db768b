/*
 * Assembles the editor's header, pages and pop-ups and keeps them in step with the processor.
 * Parameter changes choose the visible page and the keyboard's height, transport callbacks set the
 * play and loop toggles, and a timer refreshes the position and the solo state. rebuildPages
 * creates the pages and unloadPages takes them down, so the layout code tests them for null.
 * Menus, dialogs and the preset hook finish later than the call that starts them and hold a
 * SafePointer, because the component may be deleted meanwhile.
 */
#include "ui/shell/MainEditorComponent.h"

#include "detection/DetectionChordSetManager.h"
#include "detection/audio/AudioAnalyserImpl.h"
#include "playback/engine/PlaybackEngine.h"
#include "playback/engine/PlaybackEngineManager.h"
#include "playback/sync/SyncManager.h"
#include "processor/presets/PresetManager.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Track.h"
#include "sequencer/undo/UndoManager.h"
#include "state/Browse.h"
#include "theory/core/Chord.h"
#include "theory/scales/Scale.h"
#include "ui/popups/about/AboutComponent.h"
#include "ui/shell/DraggedClipsMidiFile.h"
#include "ui/shell/ShellArtwork.h"
#include "ui/style/Artwork.h"
#include "ui/style/Fonts.h"
#include "ui/style/HeaderArtwork.h"
#include "ui/style/PopupMenus.h"
#include "ui/style/StyleConstants.h"
#include "ui/timeline/DraggedItemInfo.h"

#include <utility>

namespace Quorel::UI::Layout
{
namespace
{
using Icon = Style::ShellArtwork::HeaderIcon;

// The result takes the height before the width, the reverse of the parameters here: a 10 by 13
// icon is passed on as 13, 10.
Components::IconImages iconImages (Icon icon, int boxWidth, int boxHeight)
{
    return {boxHeight, boxWidth, Style::ShellArtwork::headerIcon (icon, true),
            Style::ShellArtwork::headerIcon (icon, false)};
}

const juce::StringArray& audioExtensions()
{
    static const juce::StringArray extensions {".wav", ".mp3", ".aiff", ".flac"};
    return extensions;
}

// JUCE ignores case in this test, so "Take.WAV" counts as audio. Only the name is examined, not
// the content.
bool hasAudioExtension (const juce::File& file)
{
    for (const auto& extension : audioExtensions())
        if (file.hasFileExtension (extension))
            return true;
    return false;
}

constexpr const char* loseChangesMessage = "Warning - your changes will be lost. Do you want to proceed?";
} // namespace

MainEditorComponent::MainEditorComponent (Plugin::PluginAudioProcessor& processorToUse, PopUpManager& popUps) :
    processor (processorToUse), transportObserver (this, &processor.getTransport()), popUpManager (popUps),
    pageSwitch (processor.getParameterManager(), "main_tabs"),
    presetCombo (*processor.getPresetManager(), *processor.getFavoritesPresets()),
    rewindButton (iconImages (Icon::rewind, 10, 13)),
    playToggle ({20, 15, Style::HeaderArtwork::stopIcon(), Style::HeaderArtwork::playIcon()}),
    detectWindowToggle (iconImages (Icon::midiConnector, 16, 16)), loopToggle (iconImages (Icon::loop, 28, 28)),
    metronomeToggle (iconImages (Icon::metronome, 14, 15)), panicButton (iconImages (Icon::panic, 28, 28)),
    exportButton (iconImages (Icon::exportFile, 28, 28)), undoButton (iconImages (Icon::undo, 16, 16)),
    redoButton (iconImages (Icon::redo, 16, 16)), settingsMenuToggle (iconImages (Icon::menuBars, 14, 12)),
    unsoloToggle (iconImages (Icon::unsolo, 30, 30)),
    detectWindowAttachment (processor.getParameterManager(), "rec_mode_component", detectWindowToggle),
    metronomeAttachment (processor.getParameterManager(), "metronome_enabled", metronomeToggle),
    midiAnalyserObserver (this, &processor.getMidiAnalyser()), transportLabel (processor),
    timeSignatureSlider (processor.getParameterManager(), "time_sig_num", "time_sig_den"),
    tempoSlider (processor.getParameterManager(), "bpm"), outputMeter (processor),
    clipSelection (&processor.getClipSelection()), midiCapture (processor)
{
    setWantsKeyboardFocus (true);
    startTimer (timerIntervalMs);

    chordLabel.setJustificationType (juce::Justification::centred);
    chordLabel.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.4f));
    chordLabel.setFont (Style::getInterMediumTypeface().withPointHeight (15.0f));
    addAndMakeVisible (chordLabel);

    // A change to any of these four ends in applyPageParameters, which reads the values it needs
    // afresh and ignores which id changed. The destructor removes the same list, so the two must
    // stay equal.
    for (const auto* id : {"main_tabs", "key_fret_mode", "show_tooltips", "browse_scale_component_y"})
        processor.getParameterManager().addListener (id, this);

    logo.setTooltip ("Open About menu");
    addAndMakeVisible (logo);
    logo.setImages (Style::Artwork::productLogo().get());
    // Lets mouseDown receive the logo's clicks, told apart from the component's own by
    // eventComponent.
    logo.addMouseListener (this, false);

    setUpControls();

    // In a plug-in the transport's metre and tempo are taken over into the parameters before the
    // pages are built.
    if (!processor.isStandalone())
        copyTransportToParameters();

    for (auto* popUp : popUpManager.getPopUps())
        addChildComponent (popUp);

    tooltipWindow.setMillisecondsBeforeTipAppears (250);

    rebuildPages();
    applyPageParameters();
    installPresetLoadConfirmation();
}

MainEditorComponent::~MainEditorComponent()
{
    // Stopped first, so no tick can reach the controls while they are being taken down.
    stopTimer();

    for (const auto* id : {"main_tabs", "key_fret_mode", "show_tooltips", "browse_scale_component_y"})
        processor.getParameterManager().removeListener (id, this);

    // The preset manager belongs to the processor and can outlive the editor. A hook left behind
    // would find its pointer null and return without calling load.
    if (auto* presets = processor.getPresetManager())
        presets->loadHook = nullptr;

    // The pop-ups belong to the editor's pop-up manager, which deletes them after this component.
    for (auto* popUp : popUpManager.getPopUps())
        removeChildComponent (popUp);

    removeAllChildren();
    keyboardPanel.reset();
    mainTrackPanel.reset();
    arrangePage.reset();
    createPage.reset();
    browsePage.reset();
}

void MainEditorComponent::setUpControls()
{
    auto& transport = processor.getTransport();
    auto& undo = processor.getUndoManager();

    presetCombo.onClick = [this] { popUpManager.showPopUp (PopUpManager::presets, std::nullopt); };

    rewindButton.setTooltip ("Rewind Arrange Page sequencer to start position");
    rewindButton.onClick = [&transport] { transport.rewindToStart(); };

    playToggle.setTooltip ("Play Main Track sequencer - right click for DAW sync on/off");
    // A click must not flip the button by itself: mouseUp starts or stops the transport, and
    // onRunningStateChanged then shows the state that really resulted.
    playToggle.setClickingTogglesState (false);
    // Right clicks open a menu, so the clicks are handled in this component's mouseUp instead of
    // an onClick callback.
    playToggle.addMouseListener (this, false);
    playToggle.setToggleState (transport.isPlaying(), juce::dontSendNotification);

    detectWindowToggle.setTooltip ("Open Quorel's detect window");
    detectWindowToggle.onStateChange = [this] { midiCapture.setVisible (detectWindowToggle.getToggleState()); };
    // The attachment is constructed before onStateChange is set, so a state it has already applied
    // must be carried over by hand.
    midiCapture.setVisible (detectWindowToggle.getToggleState());

    loopToggle.setTooltip ("Activate loop region on Arrange Page sequencer");
    loopToggle.setToggleState (transport.isLooping(), juce::dontSendNotification);
    // The button has already flipped when this runs, so its new state is what the transport gets.
    // onLoopingChanged writes the state back without a notification, which keeps the two from
    // calling each other in a circle.
    loopToggle.onClick = [this, &transport] { transport.setIsLooping (loopToggle.getToggleState()); };

    metronomeToggle.setTooltip ("Enable or disable metronome");

    exportButton.setTooltip ("Open Quorel's Export window");
    exportButton.onClick = [this] { popUpManager.showPopUp (PopUpManager::exportAudio, std::nullopt); };

    panicButton.setTooltip ("Stop all active MIDI notes");
    panicButton.onClick = [this] { processor.requestAllNotesOff(); };

    undoButton.setTooltip ("Undo last action : ");
    undoButton.onClick = [&undo] { undo.undo(); };
    redoButton.setTooltip ("Redo last action : ");
    redoButton.onClick = [&undo] { undo.redo(); };

    settingsMenuToggle.setTooltip ("Open Settings window");
    settingsMenuToggle.onClick = [this]
    {
        // A click switches the toggle on, and it is put back at once so that it behaves as a plain
        // button.
        settingsMenuToggle.setToggleState (false, juce::dontSendNotification);
        showMainMenuLater();
    };
    addAndMakeVisible (settingsMenuToggle);

    unsoloToggle.setTooltip ("Unsolo all soloed tracks");
    unsoloToggle.onClick = [this] { unsoloAll(); };

    transportLabel.setTooltip ("Current position in bars and beats in Arrange Page sequencer");
    transportLabel.setPosition (0.0f);
    timeSignatureSlider.setTooltip ("Time signature for Arrange Page sequencer");
    tempoSlider.setTooltip ("Quorel's global tempo");

    outputMeter.setTooltip ("Audio output level");
    addAndMakeVisible (outputMeter);
}

// The denominator is stored as an index into its list of choices, not as a number. With choices 2,
// 4 and 8, for example, a 6/8 metre is written as numerator 6 and index 2. The lookup comes before
// any write, so a metre is never stored by halves.
void MainEditorComponent::copyTransportToParameters()
{
    auto& parameters = processor.getParameterManager();
    const auto metre = processor.getTransport().getTimeSignature();
    const auto& denominators = parameters.getParamData ("time_sig_den").choices;

    const auto index = [&]
    {
        for (int i = 0; i < denominators.size(); ++i)
            if (denominators[i].getIntValue() == metre.denominator)
                return i;
        return -1;
    }();

    if (index < 0)
        return;

    parameters.setValue ("time_sig_num", (float) metre.numerator, true);
    parameters.setValue ("time_sig_den", (float) index, true);
    parameters.setValue ("bpm", (float) processor.getTransport().getBpm(), true);
}

// Puts a question in front of preset loading. The hook receives the load as a function and decides
// when it runs: at once when there is nothing to undo, otherwise after the user agrees. The
// function is moved into the dialog's callback because the answer arrives after the hook has
// returned.
void MainEditorComponent::installPresetLoadConfirmation()
{
    auto* presets = processor.getPresetManager();
    if (presets == nullptr)
        return;

    presets->loadHook =
        [safeThis = juce::Component::SafePointer<MainEditorComponent> (this)] (std::function<void()> load)
    {
        if (safeThis == nullptr)
            return;

        if (safeThis->processor.getUndoManager().canUndo())
            safeThis->askBeforeLosingHistory ("Load Preset?", std::move (load));
        else
            load();
    };
}

// Returns before the user has answered, so callers must put everything that depends on the answer
// into proceed. The title names the action; the warning text is the same for each.
void MainEditorComponent::askBeforeLosingHistory (const juce::String& title, std::function<void()> proceed)
{
    Utility::MessageDialog::Box box;
    box.icon = juce::MessageBoxIconType::WarningIcon;
    box.title = title;
    box.message = loseChangesMessage;
    box.buttons = {"OK", "Cancel"};

    messageDialog.show (box, getEditor(),
                        [safeThis = juce::Component::SafePointer<MainEditorComponent> (this),
                         proceed = std::move (proceed)] (int result)
                        {
                            // Result 1 runs the action. Any other result, or an answer that comes
                            // after this component was deleted, drops it and leaves the session as
                            // it was.
                            if (result == 1 && safeThis != nullptr && proceed)
                                proceed();
                        });
}

juce::AudioProcessorEditor* MainEditorComponent::getEditor() const { return processor.getActiveEditor(); }

//==============================================================================
void MainEditorComponent::rebuildPages()
{
    const auto showPopUp = [this] (int kind, std::optional<Components::PopUpComponent::Request> request)
    { popUpManager.showPopUp (kind, std::move (request)); };

    // The exchange hands the start flag over once; pages built later in this editor's life get
    // false.
    browsePage = std::make_unique<BrowseComponent> (processor, clipSelection, std::exchange (browseStartFlag, false));
    createPage = std::make_unique<CreateComponent> (processor, clipSelection);
    arrangePage = std::make_unique<ArrangeComponent> (processor);
    mainTrackPanel = std::make_unique<MainTrackComponent> (processor, processor.getMainArrangement()->getMasterTrack(),
                                                           clipSelection);
    keyboardPanel = std::make_unique<Components::KeyboardComponent> (processor, clipSelection);

    browsePage->showPopUp = showPopUp;
    createPage->showPopUp = showPopUp;
    createPage->stepMotion = [this] (Components::PopUpComponent::Request request, bool forwards)
    { popUpManager.stepMotion (std::move (request), forwards); };
    arrangePage->showPopUp = showPopUp;
    mainTrackPanel->getTrackView().showPopUp = [this] (int kind) { popUpManager.showPopUp (kind, std::nullopt); };
    keyboardPanel->getGuitarSettings().showPopUp = showPopUp;

    // The Arrange page restores its selected track from the parameters without writing them back.
    const auto wasRestoring = std::exchange (arrangePage->restoring, true);
    browsePage->load();
    createPage->buildPanes();
    arrangePage->load();

    // Added hidden, since applyPageParameters below decides which page shows.
    addChildComponent (*browsePage);
    addAndMakeVisible (*keyboardPanel);

    // New children are placed in front of older ones, so the capture display and the page switch
    // have to be raised above the pages again.
    midiCapture.setAlwaysOnTop (true);
    pageSwitch.toFront (false);

    applyPageParameters();
    resized();

    // The pop-ups were added before these pages and would lie behind them after a rebuild. Passing
    // the visibility lets an open pop-up take the keyboard focus while hidden ones leave it alone.
    for (auto* popUp : popUpManager.getPopUps())
        popUp->toFront (popUp->isVisible());

    // Reset last, so the flag also covers the visibility and layout steps above. An early return
    // added before this line would leave the page in its restoring state.
    arrangePage->restoring = wasRestoring;
}

// Works in three passes: each page releases its content while the others still exist, then all are
// detached from this component, and then they are destroyed. The null checks make a second call
// harmless, and the panels that share the clip selection go before the Browse and Create pages.
void MainEditorComponent::unloadPages()
{
    if (browsePage != nullptr)
        browsePage->unload();
    if (createPage != nullptr)
        createPage->releasePanes();
    if (arrangePage != nullptr)
        arrangePage->unload();

    for (auto* page : std::initializer_list<juce::Component*> {browsePage.get(), createPage.get(), arrangePage.get(),
                                                               mainTrackPanel.get(), keyboardPanel.get()})
        if (page != nullptr)
            removeChildComponent (page);

    mainTrackPanel.reset();
    keyboardPanel.reset();
    arrangePage.reset();
    createPage.reset();
    browsePage.reset();
}

void MainEditorComponent::clearMidiCapture() { processor.getMidiCapture().requestClear(); }

//==============================================================================
void MainEditorComponent::parameterChanged (const juce::String&, float) { applyPageParameters(); }

// Reads the parameters and applies them to the pages, the layout and the tooltips. It can run
// while there are no pages, and then sets just the keyboard height and the tooltips. Running it
// twice with the same values gives the same result, so callers need not check what changed.
void MainEditorComponent::applyPageParameters()
{
    auto& parameters = processor.getParameterManager();
    const auto tab = parameters.getValue ("main_tabs");

    if (browsePage != nullptr && createPage != nullptr && arrangePage != nullptr && mainTrackPanel != nullptr)
    {
        // Tab 0 is Browse, 1 is Create and 2 is Arrange. The main track panel goes with the first
        // two, so tab 2 hides it.
        browsePage->setVisible (tab == 0.0f);
        createPage->setVisible (tab == 1.0f);
        arrangePage->setVisible (tab == 2.0f);
        mainTrackPanel->setVisible (tab == 0.0f || tab == 1.0f);
    }

    // resized reads this height, so it has to be set before the call that follows.
    keyboardHeight = parameters.getValue ("key_fret_mode") > 0.0f ? 96 : 48;
    resized();
    tooltipWindow.setTooltipsEnabled (parameters.getValue ("show_tooltips") != 0.0f);
}

// Sets the button from the transport's own report, so starts and stops that did not come from a
// click show as well.
void MainEditorComponent::onRunningStateChanged (bool playing)
{
    playToggle.setToggleState (playing, juce::dontSendNotification);
}

void MainEditorComponent::onTimeSignatureChanged (int, int) { processor.syncTimeSignatureParameters(); }

// In a plug-in the transport's tempo is copied to the parameter that the tempo slider displays.
// Standalone, the change is not written back.
void MainEditorComponent::onBpmChanged (double bpm)
{
    if (!processor.isStandalone())
        processor.getParameterManager().setValue ("bpm", (float) bpm, true);
}

void MainEditorComponent::onLoopingChanged (bool looping)
{
    loopToggle.setToggleState (looping, juce::dontSendNotification);
}

//==============================================================================
void MainEditorComponent::onChordDetected (const std::shared_ptr<Core::MusicTheory::Chord>& chord)
{
    showChordName (chord);
}

// Swaps the header between the chord name and the four controls that share its space. A null
// chord, one without notes or a rest brings the controls back; the label then keeps its old text
// but is hidden.
void MainEditorComponent::showChordName (const std::shared_ptr<Core::MusicTheory::Chord>& chord)
{
    const bool show = chord != nullptr && !chord->getNotes().empty() && !chord->isRest();

    if (show)
    {
        const auto scale = processor.getBrowse().getSelectedScale();
        // The scale is used for naming when it has both a root and a type. A scale with either id
        // null counts as no scale, and the chord is named on its own.
        const auto named = scale != nullptr && !scale->getScaleId().rootNoteUuid.isNull()
                           && !scale->getScaleId().scaleTypeUuid.isNull();
        chordLabel.setText (named ? chord->getName (scale, true) : chord->getName (true), juce::sendNotification);
    }

    chordLabel.setVisible (show);
    tempoSlider.setVisible (!show);
    transportLabel.setVisible (!show);
    metronomeToggle.setVisible (!show);
    timeSignatureSlider.setVisible (!show);
}

//==============================================================================
juce::PopupMenu MainEditorComponent::createMainMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());
    // The items run after this method has returned, when the editor may be closed, so each one
    // tests this pointer before using it.
    const juce::Component::SafePointer<MainEditorComponent> safeThis (this);

    menu.addItem ("New Session",
                  [safeThis]
                  {
                      if (safeThis != nullptr)
                          safeThis->newSession();
                  });
    menu.addItem ("Reset to Default Size",
                  [safeThis]
                  {
                      // The parent is resized rather than this component, whose own bounds follow
                      // from its parent.
                      if (safeThis != nullptr)
                          if (auto* window = safeThis->getParentComponent())
                              window->setSize (width, height);
                  });
    menu.addItem ("Help Menu",
                  [safeThis]
                  {
                      if (safeThis != nullptr)
                          safeThis->popUpManager.showAbout (AboutComponent::help);
                  });
    menu.addItem ("Settings Menu",
                  [safeThis]
                  {
                      if (safeThis != nullptr)
                          safeThis->popUpManager.showPopUp (PopUpManager::settings, std::nullopt);
                  });

    if (processor.isStandalone())
        menu.addItem ("Audio/MIDI Settings",
                      [safeThis]
                      {
                          // Without a window around it the component is its own top level, and
                          // posting the command would send it back here, so that case is left out.
                          if (safeThis != nullptr)
                              if (auto* window = safeThis->getTopLevelComponent(); window != safeThis.getComponent())
                                  window->postCommandMessage (audioSettingsCommand);
                      });

    return menu;
}

// Opens the menu on a later turn of the message loop, so the click handler of the button has
// finished before the menu appears. The menu is built at that moment and shows the state of that
// time.
void MainEditorComponent::showMainMenuLater()
{
    juce::MessageManager::callAsync (
        [safeThis = juce::Component::SafePointer<MainEditorComponent> (this)]
        {
            if (safeThis == nullptr)
                return;

            Style::showPopupMenuAsync (safeThis->createMainMenu(), safeThis->getEditor(), Style::makePopupMenuOptions(),
                                       [] (int) {});
        });
}

// Resets at once when there is nothing to undo, and asks first when there is. Both ways run the
// same function, which tests its pointer because the dialog may call it much later.
void MainEditorComponent::newSession()
{
    const auto reset = [safeThis = juce::Component::SafePointer<MainEditorComponent> (this)]
    {
        if (safeThis == nullptr)
            return;

        // Live sync is left before the settings are reset, so the reset does not run with sync
        // still active.
        if (auto* sync = safeThis->processor.getSyncManager())
            sync->leaveLiveSync();
        safeThis->processor.resetToDefaultSettings();
        safeThis->popUpManager.hideAll();
    };

    if (processor.getUndoManager().canUndo())
        askBeforeLosingHistory ("New Session", reset);
    else
        reset();
}

void MainEditorComponent::showPlayMenu()
{
    juce::PopupMenu menu;
    menu.setLookAndFeel (&getLookAndFeel());

    if (!processor.isStandalone())
    {
        // The state is read when the menu opens and captured by the item, so choosing it writes
        // the opposite of the tick the user saw: a ticked item stores 0, an unticked one 1.
        const auto synced = processor.getParameterManager().getValue ("globalPlayback_syncToDaw") > 0.5f;
        menu.addItem ("DAW Sync", true, synced,
                      [safeThis = juce::Component::SafePointer<MainEditorComponent> (this), synced]
                      {
                          if (safeThis != nullptr)
                              safeThis->processor.getParameterManager().setValue ("globalPlayback_syncToDaw",
                                                                                  synced ? 0 : 1, true);
                      });
    }

    Style::showPopupMenuAsync (menu, getEditor(), Style::makePopupMenuOptions(), [] (int) {});
}

// Goes through the solo parameter of each main track's engine instead of changing the engine
// directly. Tracks without an engine or without that attachment are skipped. The button itself is
// updated by the next timer tick.
void MainEditorComponent::unsoloAll()
{
    const auto engines = processor.getPlaybackEngineManager();
    auto* main = processor.getMainArrangement();
    if (engines == nullptr || main == nullptr)
        return;

    using Engine = ::Quorel::Playback::PlaybackEngine;
    for (const auto& track : main->getTracks())
        if (auto* engine = engines->getEngineForTrack (track->getUid()))
            if (auto solo = engine->getParameterAttachment (Engine::getParameterId (Engine::soloParameter)))
                solo->setValue (0.0f, true, true);
}

//==============================================================================
void MainEditorComponent::timerCallback()
{
    transportLabel.setPosition ((float) processor.getTransport().getCurrentPositionInQuarterNotes());

    bool soloed = false;
    if (const auto engines = processor.getPlaybackEngineManager())
        if (auto* main = processor.getMainArrangement())
            for (const auto& track : main->getTracks())
                if (auto* engine = engines->getEngineForTrack (track->getUid());
                    engine != nullptr && engine->isSoloed())
                {
                    soloed = true;
                    break;
                }

    unsoloToggle.setToggleState (soloed, juce::dontSendNotification);
    unsoloToggle.setVisible (soloed);
}

//==============================================================================
bool MainEditorComponent::isAcceptedFile (const juce::StringArray& files)
{
    if (files.size() != 1)
        return false;

    const juce::File file (files[0]);
    if (file.hasFileExtension (".xml"))
        return false;
    return file.hasFileExtension (".mid") || hasAudioExtension (file);
}

bool MainEditorComponent::isInterestedInFileDrag (const juce::StringArray& files) { return isAcceptedFile (files); }

void MainEditorComponent::fileDragEnter (const juce::StringArray& files, int, int)
{
    if (!isAcceptedFile (files))
        return;

    fileDragHover = true;
    repaint();
}

void MainEditorComponent::fileDragExit (const juce::StringArray&)
{
    fileDragHover = false;
    repaint();
}

void MainEditorComponent::filesDropped (const juce::StringArray& files, int, int)
{
    // Cleared before the checks, so a refused file also removes the drop overlay.
    fileDragHover = false;
    repaint();

    if (files.size() != 1)
        return;

    const juce::File file (files[0]);
    const bool audio = hasAudioExtension (file);
    if (!audio && !file.hasFileExtension (".mid"))
        return;

    auto& parameters = processor.getParameterManager();
    // The recording mode becomes 1 for audio and 0 for MIDI. These three parameters are set before
    // the file is handed to the panel, so detection starts with the matching mode already in
    // place.
    parameters.setValue ("rec_modes", audio ? 1 : 0, true);
    parameters.setValue ("detect_rec", 0, true);
    parameters.setValue ("section_A_track_type_chordset_or_analyse", 1, true);

    // The Detect panel's own path: a file it cannot read leaves the detected chords and says so.
    if (browsePage != nullptr)
        if (auto* panel = browsePage->getDetectionPanel())
            panel->detectFromFile (file, audio);
}

// Prepares the MIDI file as soon as a clip drag starts, because the path must be ready if the
// pointer leaves the window. Drags without clip records are ignored, and an existing path blocks a
// second file for the same drag. When no clip can be found no path is stored, and the drag stays
// internal.
void MainEditorComponent::dragOperationStarted (const juce::DragAndDropTarget::SourceDetails& details)
{
    const auto description = Utility::DraggedItemInfo::fromVar (details.description);

    if (description.items.empty() || dragExportFile.has_value() || details.sourceComponent == nullptr)
        return;

    if (const auto file = Utility::DraggedClipsMidiFile::build (processor, description))
        dragExportFile = Utility::DraggedClipsMidiFile::writeToTemporaryFile (*file).getFullPathName();
}

bool MainEditorComponent::shouldDropFilesWhenDraggedExternally (const juce::DragAndDropTarget::SourceDetails&,
                                                                juce::StringArray& files, bool& canMoveFiles)
{
    if (!dragExportFile.has_value())
        return false;

    files.add (*dragExportFile);
    // The receiver is to copy the file, not move it.
    canMoveFiles = false;
    return true;
}

// Forgetting the path lets the next drag build its own file.
void MainEditorComponent::dragOperationEnded (const juce::DragAndDropTarget::SourceDetails&) { dragExportFile.reset(); }

//==============================================================================
bool MainEditorComponent::keyPressed (const juce::KeyPress& key)
{
    if (!processor.isStandalone())
        return false;

    auto& transport = processor.getTransport();

    if (key == juce::KeyPress::spaceKey)
    {
        if (transport.isPlaying())
            transport.stop (::Quorel::Playback::Transport::StopSource::User);
        else
            processor.startTransport();
        return true;
    }

    if (key == juce::KeyPress::returnKey)
    {
        transport.rewindToStart();
        return true;
    }

    return false;
}

void MainEditorComponent::mouseDown (const juce::MouseEvent& event)
{
    if (event.eventComponent == &logo && !event.mods.isRightButtonDown())
        popUpManager.showPopUp (PopUpManager::about, std::nullopt);
}

void MainEditorComponent::mouseUp (const juce::MouseEvent& event)
{
    // Accepts a real click on the play button: a press that turned into a drag, or a release
    // outside the button, does nothing. The position is converted to the button's coordinates
    // before it is compared with its bounds.
    if (event.eventComponent != &playToggle || !event.mouseWasClicked()
        || !playToggle.getLocalBounds().contains (event.getEventRelativeTo (&playToggle).getPosition()))
        return;

    if (event.mods.isRightButtonDown())
    {
        showPlayMenu();
        return;
    }

    // The toggle still shows the transport's state here, because clicking does not flip it, so on
    // means playing and the click stops it.
    if (playToggle.getToggleState())
        processor.getTransport().stop (::Quorel::Playback::Transport::StopSource::User);
    else
        processor.startTransport();
}

//==============================================================================
void MainEditorComponent::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds();
    juce::Path header;
    header.addRectangle (
        juce::Rectangle<int> (bounds.getX() + 2, bounds.getY() + 2, juce::jmax (0, bounds.getWidth() - 4), 59));
    g.setColour (juce::Colour (0xff1c1c1c));
    g.fillPath (header);
}

// The overlay is drawn here and not in paint, as the pages would otherwise cover it.
void MainEditorComponent::paintOverChildren (juce::Graphics& g)
{
    g.setColour (juce::Colour (0xff000000).withAlpha (0.8f));
    g.drawRect (juce::Rectangle<int> (1, 1, getWidth() - 2, getHeight() - 2), 1);

    if (!fileDragHover)
        return;

    g.fillAll (juce::Colours::black.withAlpha (0.7f));
    g.setColour (juce::Colours::white.withAlpha (0.9f));
    g.setFont (Style::getInterSemiBoldTypeface().withPointHeight (18.0f));
    g.drawText (dropText, getLocalBounds(), juce::Justification::centred, true);
}

// Places the left and middle controls at fixed positions and the right group by its distance from
// the right edge: at a width of 1200 the panic button starts at 1200 - 337 = 863. The keyboard
// then takes its strip from the bottom, and the pages get what lies between it and the header.
void MainEditorComponent::resized()
{
    auto area = getLocalBounds().reduced (1);
    const auto w = area.getWidth();
    popUpManager.setBounds (area);

    logo.setBounds (17, 12, 189, 26);
    pageSwitch.setBounds (134, 8, 146, 43);
    unsoloToggle.setBounds (279, 11, 30, 30);
    presetCombo.setBounds (305, 0, 236, 48);
    rewindButton.setBounds (563, 11, 28, 28);
    playToggle.setBounds (595, 11, 28, 28);
    detectWindowToggle.setBounds (627, 11, 28, 28);
    loopToggle.setBounds (659, 11, 28, 28);
    metronomeToggle.setBounds (846, 11, 28, 28);
    panicButton.setBounds (w - 337, 11, 28, 28);
    exportButton.setBounds (w - 287, 11, 28, 28);
    undoButton.setBounds (w - 247, 11, 28, 28);
    redoButton.setBounds (w - 219, 11, 28, 28);
    settingsMenuToggle.setBounds (w - 36, 11, 28, 28);
    transportLabel.setBounds (731, 9, 73, 31);
    timeSignatureSlider.setBounds (790, 9, 50, 31);
    tempoSlider.setBounds (864, 9, 69, 31);
    // Spans from the transport label's left edge at 731 to the tempo's right edge at 933, which is
    // the space showChordName clears.
    chordLabel.setBounds (transportLabel.getBounds().getUnion (tempoSlider.getBounds()));
    outputMeter.setBounds (w - 153, 16, 72, 16);

    // The preset box and the loop button together span x 305 to 687 and y 0 to 48, so the capture
    // display gets x 302, y 6 and a height of 38.
    const auto capture = presetCombo.getBounds().getUnion (loopToggle.getBounds());
    midiCapture.setBounds (capture.getX() - 3, capture.getY() + 6, 290, juce::jmax (0, capture.getHeight() - 10));

    if (keyboardPanel != nullptr)
    {
        // At least 48 pixels high, but never more than the area holds, so a very small window
        // gives the keyboard everything and the pages a height of 0.
        const auto h = juce::jmin (area.getHeight(), juce::jmax (48, keyboardHeight));
        keyboardPanel->setBounds (area.removeFromBottom (h));
    }

    if (browsePage != nullptr && createPage != nullptr && arrangePage != nullptr && mainTrackPanel != nullptr)
    {
        // The area has already lost the keyboard's strip, so the pages end where the keyboard
        // begins. The lower limit of 0 prevents a negative height when the header alone fills the
        // rest.
        const juce::Rectangle<int> pages (area.getX(), area.getY() + headerHeight, w,
                                          juce::jmax (0, area.getHeight() - headerHeight));
        browsePage->setBounds (pages);
        createPage->setBounds (pages);
        arrangePage->setBounds (pages);
    }
}

} // namespace Quorel::UI::Layout
