/*
 * Runs chord detection from live input or from a file and reports its state in one status line.
 * Clicks, parameter changes and a repeating timer lead to refreshStatus, which asks getStatusText
 * what to say and placeStatus where to show it. A chosen file goes from openDetectFileChooser to
 * detectFromFile, which checks it, empties the detected chords and hands it to the audio or MIDI
 * analyser. The end of an audio file is noticed by polling, through awaitingAudioFile. A stored
 * fileProblem outranks every other status, so each fresh request for detection has to clear it.
 */
#include "ui/browse/ChordSetComponent.h"

#include "detection/DetectionChordSetManager.h"
#include "detection/audio/AnalysisEngine.h"
#include "detection/audio/AudioAnalyserImpl.h"
#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Track.h"
#include "ui/browse/BrowseArtwork.h"

namespace Quorel::UI::Layout
{
namespace
{
namespace Ids = Plugin::ParameterIds;

// The header's link toggle binds the detected chords' zone.
constexpr int chordSetBindZone = 2;
// The header's colour behind the status line.
constexpr juce::uint32 statusBackgroundArgb = 0xff2a2a2a;
// The constructor and the destructor both walk this list, so an id added here is registered and
// removed in step.
constexpr const char* listenedIds[] = {Ids::chordSetLock, Ids::sectionATrackType, Ids::detectRec, Ids::recModes,
                                       Ids::chordSetSemis};

std::shared_ptr<Core::Sequencer::Track> masterTrackOf (const Core::Sequencer::Arrangement* arrangement)
{
    return arrangement != nullptr ? arrangement->getMasterTrack() : nullptr;
}

/** Whether the MIDI reader takes the file and finds a track with events in it. */
bool isReadableMidiFile (const juce::File& file)
{
    juce::FileInputStream stream (file);
    juce::MidiFile midiFile;
    // openedOk is tested first, so a stream that failed to open is not parsed. The false argument
    // leaves out the matching of note-offs, which a mere count of events does not need.
    if (!stream.openedOk() || !midiFile.readFrom (stream, false))
        return false;
    // One event of any kind is enough: a track that holds a single tempo event passes, a file
    // whose tracks are all empty does not.
    for (int track = 0; track < midiFile.getNumTracks(); ++track)
        if (const auto* sequence = midiFile.getTrack (track); sequence != nullptr && sequence->getNumEvents() > 0)
            return true;
    return false;
}
} // namespace

ChordSetComponent::ChordSetComponent (Plugin::PluginAudioProcessor& processorToUse) :
    HeaderComponent (processorToUse, chordSetBindZone), processor (processorToUse),
    chordSetModeSelector (processorToUse), detectModeSelector (processorToUse),
    recordToggle ({30, 30, Style::BrowseArtwork::recordOn(), Style::BrowseArtwork::recordOff()}),
    recordAttachment (processorToUse.getParameterManager(), Ids::detectRec, recordToggle),
    recordFader (recordToggle, 0.0f),
    fileButton ({28, 28, Style::BrowseArtwork::folder (true), Style::BrowseArtwork::folder (false)}),
    deleteAllButton ({28, 28, Style::BrowseArtwork::wasteBin (true), Style::BrowseArtwork::wasteBin (false)})
{
    // Added before the buttons because later children are drawn in front: the delete-all button
    // overlaps this area and must stay visible over it.
    addChildComponent (separators);

    auto& parameters = processor.getParameterManager();
    for (const auto* id : listenedIds)
        parameters.addListener (id, this);

    setIcon (Style::BrowseArtwork::detectIcon());
    setTitle ("Detect");

    chordSetModeSelector.setTooltip ("Name of selected Chord Set");
    addAndMakeVisible (chordSetModeSelector);
    detectModeSelector.setTooltip ("Select MIDI or audio detection");
    // Added hidden, like the record toggle and the file button; handleAsyncUpdate shows them when
    // the mode is detection.
    addChildComponent (detectModeSelector);
    recordToggle.setTooltip ("Start or stop live detection");
    addChildComponent (recordToggle);
    fileButton.setTooltip ("Detect chords from a MIDI or audio file");
    addChildComponent (fileButton);
    deleteAllButton.setTooltip ("Delete all detected chords");
    addAndMakeVisible (deleteAllButton);

    statusLabel.setFont (juce::Font (14.0f));
    statusLabel.setColour (juce::Label::textColourId, juce::Colour (0x73ffffff));
    statusLabel.setJustificationType (juce::Justification::centredLeft);
    statusLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (statusLabel);

    for (auto* selector : {&chordSetModeSelector, &detectModeSelector})
        selector->onThresholdClicked = [this]
        {
            if (onShowThreshold)
                onShowThreshold();
        };
    recordToggle.onClick = [this]
    {
        // An old file problem would otherwise hide the text for the recording that was just
        // started.
        fileProblem.clear();
        refreshStatus();
    };
    deleteAllButton.onClick = [this] { deleteAll(); };
    fileButton.onClick = [this] { openDetectFileChooser(); };

    const auto* chordSet = processor.getChordSetArrangement();
    const auto chordSetTrack = masterTrackOf (chordSet);
    // Without a master track there is nothing to play, and the timer is not started either: the
    // status then follows clicks and parameter changes alone.
    if (chordSetTrack == nullptr)
        return;

    playToggle.setTrack (chordSet->getUid(), chordSetTrack->getUid());
    playToggle.setTooltip ("Play detected chords");
    linkToggle.setTooltip ("Bind chords from current Chord Set to MIDI trigger highlighted in yellow on keyboard");
    // Called directly instead of being queued, so that visibility and status fit the mode before
    // the constructor returns.
    handleAsyncUpdate();
    startTimer (refreshIntervalMs);
}

ChordSetComponent::~ChordSetComponent()
{
    // The Timer base outlives this class's members during destruction, so it is stopped here while
    // they still exist. This does no harm if the constructor returned before starting it.
    stopTimer();
    auto& parameters = processor.getParameterManager();
    for (const auto* id : listenedIds)
        parameters.removeListener (id, this);
}

int ChordSetComponent::intValue (const char* id) const
{
    return Core::Parameters::ParameterManager::toInt (processor.getParameterManager().getValue (id));
}

void ChordSetComponent::setPanelMode (int mode)
{
    panelMode = mode;
    deleteAllButton.setVisible (mode == 1);
    separators.setVisible (mode == 1);
}

void ChordSetComponent::resized()
{
    HeaderComponent::resized();
    const int width = getWidth();
    chordSetModeSelector.setBounds (184, 22, 172, 34);
    recordToggle.setBounds (122, 19, 38, 38);
    placeStatus();
    detectModeSelector.setBounds (184, 22, 180, 34);
    // Lies inside the detect selector, which spans x 184 to 364. It was added later, so it sits in
    // front and takes the clicks there.
    fileButton.setBounds (308, 25, 28, 28);
    separators.setBounds (width - 191, 12, 118, 50);
    deleteAllButton.setBounds (width - 108, 15, 44, 44);
}

void ChordSetComponent::parameterChanged (const juce::String& id, float value)
{
    // The semitone value goes straight to its callback, since neither the visible controls nor the
    // status depend on it.
    if (id == Ids::chordSetSemis)
    {
        if (semisChanged)
            semisChanged (Core::Parameters::ParameterManager::toInt (value));
        return;
    }
    if (id == Ids::detectRec || id == Ids::recModes)
        fileProblem.clear();

    // Runs the update at once instead of queuing it, and rereads all values, so it does not matter
    // which parameter changed.
    handleAsyncUpdate();
}

void ChordSetComponent::handleAsyncUpdate()
{
    const bool chordSetMode = intValue (Ids::sectionATrackType) == 0;
    setTitle (chordSetMode ? "Chord Set" : "Detect");
    chordSetModeSelector.setVisible (chordSetMode);
    recordToggle.setVisible (!chordSetMode);
    detectModeSelector.setVisible (!chordSetMode);
    fileButton.setVisible (!chordSetMode);

    const Core::Sequencer::Arrangement* shown = nullptr;
    // Declared outside the branch so that the lock lasts as long as the raw pointer in shown is
    // used.
    std::shared_ptr<Core::Sequencer::Arrangement> analysis;
    if (chordSetMode)
    {
        shown = processor.getChordSetArrangement();
    }
    else
    {
        analysis = processor.getAnalyseArrangement().lock();
        shown = analysis.get();
    }
    const auto track = masterTrackOf (shown);
    // A uid of 0 counts as no arrangement. The controls have already switched by now, but the play
    // toggle keeps its previous track and the status waits for the next refresh.
    if (shown == nullptr || shown->getUid() == 0 || track == nullptr)
        return;
    playToggle.setTrack (shown->getUid(), track->getUid());

    refreshStatus();
}

// The order of the tests is the priority: a file problem, then a running file analysis, then
// silence once chords exist, then live detection, then the idle hint. With recording on, the
// "Detecting" text therefore goes away as soon as the first clip appears.
juce::String ChordSetComponent::getStatusText() const
{
    if (fileProblem.isNotEmpty())
        return fileProblem;

    if (const auto& analyser = processor.getAudioAnalyser(); analyser.isAnalysingFile())
        return analysingFileText + analyser.getRequestedFile().getFileName();

    const auto analysis = processor.getAnalyseArrangement().lock();
    const auto track = masterTrackOf (analysis.get());
    if (track != nullptr && !track->getClipUids().empty())
        return {};

    if (processor.getParameterManager().getValue (Ids::detectRec) > 0.5f)
    {
        switch (intValue (Ids::recModes))
        {
            case 0:
                return detectingMidiText;
            case 1:
                return detectingAudioText;
            default:
                return {};
        }
    }
    return idleText;
}

void ChordSetComponent::refreshStatus()
{
    auto& analyser = processor.getAudioAnalyser();
    // Must run before the text is fetched, so that a failed file shows in the same pass. The flag
    // is dropped first and makes the result count once; otherwise each tick would bring back a
    // problem the user had already cleared.
    if (awaitingAudioFile && !analyser.isAnalysingFile())
    {
        awaitingAudioFile = false;
        if (analyser.getLastFileResult() == Core::Analysis::AnalysisEngine::FileResult::unreadable)
            fileProblem = unreadableAudioText;
    }

    const auto text = getStatusText();
    if (statusLabel.getText() != text)
        statusLabel.setText (text, juce::sendNotification);

    // Over detected chords the line hides the ones behind it rather than being drawn across them.
    const auto analysis = processor.getAnalyseArrangement().lock();
    const auto track = masterTrackOf (analysis.get());
    // Text and clips occur together just for a file problem or a running file analysis, as
    // getStatusText is empty in the other cases with clips.
    const bool overChords = text.isNotEmpty() && track != nullptr && !track->getClipUids().empty();
    statusLabel.setColour (juce::Label::backgroundColourId,
                           overChords ? juce::Colour (statusBackgroundArgb) : juce::Colours::transparentBlack);

    // This runs on every timer tick, so the label is laid out again only on a change. A new text
    // matters over the chords, where the width follows it; on the empty strip the width is fixed.
    if (overChords != statusOverChords || (overChords && text != placedStatusText))
    {
        // Set before placeStatus, which reads it to choose the layout.
        statusOverChords = overChords;
        placeStatus();
    }
}

void ChordSetComponent::placeStatus()
{
    if (!statusOverChords)
    {
        statusLabel.setBounds (442, 19, 300, 38);
        return;
    }

    // Over the chords the line covers the blocks it crosses from top to bottom (they lie one pixel
    // into the strip), as wide as its text, so that no block shows half its name above it.
    placedStatusText = statusLabel.getText();
    const auto border = statusLabel.getBorderSize().getLeftAndRight();
    const int textWidth = juce::roundToInt (std::ceil (statusLabel.getFont().getStringWidthFloat (placedStatusText)));
    // The right edge stops at least 203 pixels short of the header's. At a width of 1400 the limit
    // is 755, so a text of 260 with a border of 10 gets 274. Below 645 the inner jmax holds the
    // limit at 0, as jlimit needs an upper bound not under its lower one.
    statusLabel.setBounds (442, 9, juce::jlimit (0, juce::jmax (0, getWidth() - 645), textWidth + border + 4), 50);
}

void ChordSetComponent::timerCallback()
{
    refreshStatus();
    recordFader.pulse (recordToggle.isVisible() && recordToggle.getToggleState());
}

void ChordSetComponent::deleteAll()
{
    // A message about an earlier file would otherwise stay in front of the idle text.
    fileProblem.clear();
    if (auto* manager = processor.getDetectionChordSetManager())
        manager->resetDetection();
    refreshStatus();
}

void ChordSetComponent::openDetectFileChooser()
{
    // Live detection ends when the dialog opens and stays off even if no file is chosen.
    processor.getParameterManager().setValue (Ids::detectRec, Core::Parameters::AttachmentValue (0), true);
    const bool audio = intValue (Ids::recModes) == 1;

    Utility::FileDialog::Options options;
    options.title = "Select a file";
    options.patterns = audio ? audioPatterns : midiPatterns;
    options.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;

    // The answer can come after this component is gone, hence the SafePointer. The mode is
    // captured as well, so changing it while the dialog is open does not alter how the file is
    // read.
    fileDialog.open (
        options,
        [safeThis = juce::Component::SafePointer<ChordSetComponent> (this), audio] (const juce::URL& chosen)
        {
            if (safeThis == nullptr)
                return;
            const auto file = Utility::FileDialog::fileOf (chosen);
            // An answer that names no existing file is dropped, and chords and status stay as they
            // are.
            if (file.existsAsFile())
                safeThis->detectFromFile (file, audio);
        });
}

void ChordSetComponent::detectFromFile (const juce::File& file, bool audio)
{
    // Checked before the detected chords are deleted, so that a damaged or foreign file leaves them.
    const bool readable =
        audio ? Core::Analysis::AnalysisEngine::createReaderFor (file) != nullptr : isReadableMidiFile (file);
    // A refused file returns before anything is stopped or emptied; the status line alone changes.
    if (!readable)
    {
        fileProblem = audio ? unreadableAudioText : unreadableMidiText;
        refreshStatus();
        return;
    }

    fileProblem.clear();
    auto& analyser = processor.getAudioAnalyser();
    // Whatever runs now would write its chords over this file's.
    if (!audio)
        analyser.stopFileAnalysis();
    // For MIDI this follows the stop above: if the set were emptied first, the old audio analysis
    // could still add chords to it.
    if (auto* manager = processor.getDetectionChordSetManager())
        manager->resetDetection();

    if (audio)
    {
        analyser.analyseFile (file);
        // The analyser must report isAnalysingFile by the refresh below, or the wait would end
        // there with the result of an earlier file. MIDI needs no such flag, since its analyseFile
        // returns success or failure directly.
        awaitingAudioFile = true;
    }
    else if (!processor.getMidiAnalyser().analyseFile (file))
    {
        fileProblem = unreadableMidiText;
    }
    refreshStatus();
}

} // namespace Quorel::UI::Layout
