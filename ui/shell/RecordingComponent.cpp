/*
 * Runs the capture panel, whose visibility, recording mode parameter and capture toggle are kept
 * in step: a change of the parameter shows or hides the panel, and a change of visibility writes
 * the parameter and the toggle. A timer polls the processor's capture and enables the drag and
 * save icons once it holds events. Both ways out build a MIDI file from the weak reference at the
 * moment of writing. A drag has two stages, first inside the editor and then, when the pointer
 * leaves the window, as a temporary file.
 */
#include "ui/shell/RecordingComponent.h"

#include "processor/presets/ReplacingFileWriter.h"
#include "theory/content/ChildFile.h"
#include "ui/shell/ShellArtwork.h"

namespace Quorel::UI::Components
{
namespace
{
constexpr int ticksPerQuarterNote = 960;

const juce::String& recModeId()
{
    static const juce::String id (Plugin::ParameterIds::recModeComponent);
    return id;
}

// The lock keeps the sequence alive while it is counted. A capture that is gone and one without
// events both give false.
bool hasEvents (const std::weak_ptr<juce::MidiMessageSequence>& recording)
{
    const auto sequence = recording.lock();
    return sequence != nullptr && sequence->getNumEvents() > 0;
}

bool writeMidiFile (const juce::MidiFile& file, const juce::File& target)
{
    // The 1 selects the MIDI file format type 1. The writer's result covers both the stream and
    // the replacing of the target.
    return Plugin::ReplacingFileWriter::write (target, [&file] (juce::OutputStream& stream)
                                               { return file.writeTo (stream, 1); });
}

/** What the editor's drop targets see of the drag: no clips and a flag that marks no move of
    clips, so none of them accepts it. */
juce::var dragDescription()
{
    auto data = std::make_unique<juce::DynamicObject>();
    // The var takes over the released object by reference count, so neither object is leaked or
    // deleted twice.
    data->setProperty ("position", -20.0);
    data->setProperty ("flag", 1);
    data->setProperty ("items", juce::Array<juce::var>());

    auto description = std::make_unique<juce::DynamicObject>();
    description->setProperty ("DraggedItemInfo", true);
    description->setProperty ("DraggedItemInfoData", juce::var (data.release()));
    return juce::var (description.release());
}
} // namespace

RecordingComponent::RecordingComponent (Plugin::PluginAudioProcessor& processorToUse) :
    processor (processorToUse),
    captureToggle ({16, 16, Style::ShellArtwork::captureIcon(), Style::ShellArtwork::captureIcon()}),
    dragButton ({28, 28, Style::ShellArtwork::captureDrag (true), Style::ShellArtwork::captureDrag (false)}),
    saveButton ({28, 28, Style::ShellArtwork::captureSave (true), Style::ShellArtwork::captureSave (false)}),
    closeButton ({28, 28, Style::ShellArtwork::captureClose (true), Style::ShellArtwork::captureClose (false)})
{
    captureAttachment = std::make_unique<ButtonAttachment> (processor.getParameterManager(),
                                                            Plugin::ParameterIds::captureMidi, captureToggle);
    // Registered under the same id that the destructor uses to remove it.
    processor.getParameterManager().addListener (recModeId(), this);

    addAndMakeVisible (captureToggle);
    captureToggle.onClick = [] {};

    // The button is only a picture of a grip: presses pass through it to the panel, whose
    // mouseDrag checks the button's bounds.
    dragButton.setInterceptsMouseClicks (false, false);
    dragButton.onClick = [] {};
    saveButton.onClick = [this] { saveMidiFile(); };

    addAndMakeVisible (closeButton);
    closeButton.onClick = [this] { setVisible (false); };

    // The true lets the receiving application move the file instead of copying it, so the
    // temporary file may be gone afterwards.
    startFileDrag = [] (const juce::StringArray& files)
    { juce::DragAndDropContainer::performExternalDragDropOfFiles (files, true, nullptr, {}); };

    // Called once the buttons and the attachment exist, because showing the panel runs
    // visibilityChanged, which uses the toggle.
    showForRecordingMode();
    startTimer (timerIntervalMs);
}

RecordingComponent::~RecordingComponent()
{
    stopTimer();
    processor.getParameterManager().removeListener (recModeId(), this);
}

// Copies the sequence into the file, so the result stays valid after the capture is released.
// Event times are taken over unchanged and must already be in ticks: a note at 480 lands an eighth
// note after the start.
std::optional<juce::MidiFile>
RecordingComponent::createMidiFileFromRecording (const std::weak_ptr<juce::MidiMessageSequence>& recording)
{
    const auto sequence = recording.lock();

    if (sequence == nullptr)
        return std::nullopt;

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarterNote);
    file.addTrack (*sequence);
    return file;
}

juce::String RecordingComponent::getStatusText() const
{
    return captureToggle.getToggleState() ? capturingText : capturedText;
}

void RecordingComponent::parameterChanged (const juce::String& id, float)
{
    if (id != recModeId())
        return;

    showForRecordingMode();
}

// Parameter to panel. setVisible calls visibilityChanged only when the state really changes, which
// ends the round trip when that method writes the parameter back.
void RecordingComponent::showForRecordingMode()
{
    dragButton.setVisible (true);
    saveButton.setVisible (true);
    setVisible (processor.getParameterManager().getValue (recModeId()) > 0.5f);
    resized();
}

// Panel to parameter. The close button merely hides the panel, and this step then sets the mode to
// 0 and switches the toggle off; the synchronous notification lets the attachment follow before
// the method returns.
void RecordingComponent::visibilityChanged()
{
    toFront (false);
    processor.getParameterManager().setValue (recModeId(), Core::Parameters::AttachmentValue (isVisible() ? 1 : 0),
                                              true);
    captureToggle.setToggleState (isVisible(), juce::sendNotificationSync);
}

void RecordingComponent::timerCallback()
{
    const bool ready = hasEvents (processor.getRecording());
    const bool capturing = captureToggle.getToggleState();

    dragFader.pulse (ready);
    captureFader.pulse (capturing);
    dragButton.setEnabled (ready);
    saveButton.setEnabled (ready);

    // The status text depends on the toggle alone, so the panel is repainted on a change and not
    // on each tick, ten times a second.
    if (capturing != shownCapturing)
    {
        shownCapturing = capturing;
        repaint();
    }
}

void RecordingComponent::resized()
{
    // Places the row from the left, after the 110 wide column where paint draws the status text.
    // From x = 18 the text ends at 128, so the toggle starts at 136, the drag icon at 172, the
    // save icon at 208 and, after the wider gap, the close icon at 260.
    auto row = getLocalBounds().withTrimmedLeft (18).withTrimmedRight (18).reduced (0, 2);
    row.setSize (juce::jmax (0, row.getWidth()), juce::jmax (0, row.getHeight()));
    const int top = row.getY();
    const int centreY = row.getY() + row.getHeight() / 2;

    // When the panel is too narrow the slots shrink, down to zero width, instead of running past
    // the right margin.
    const auto take = [&row] (int width) { return row.removeFromLeft (juce::jmin (width, row.getWidth())); };
    const auto place = [&] (juce::Component& component, int gap, int width)
    {
        take (gap);
        const auto slot = take (width);
        component.setBounds (slot.getX(), top, slot.getWidth(), 28);
    };

    take (110);
    place (captureToggle, 8, 28);
    place (dragButton, 8, 28);
    place (saveButton, 8, 28);
    place (closeButton, 24, 28);

    for (auto* child : {(juce::Component*) &captureToggle, (juce::Component*) &dragButton,
                        (juce::Component*) &saveButton, (juce::Component*) &closeButton})
        child->setCentrePosition (child->getBounds().getCentreX(), centreY);
}

void RecordingComponent::paint (juce::Graphics& g)
{
    auto pill = getLocalBounds().reduced (2).toFloat();
    pill.setSize (juce::jmax (0.0f, pill.getWidth()), juce::jmax (0.0f, pill.getHeight()));
    const auto outline = juce::Colours::white.withAlpha ((juce::uint8) 0x40);

    g.setColour (juce::Colour (0xff383838));
    g.fillRoundedRectangle (pill, pill.getHeight() / 2.0f);
    g.setColour (outline);
    g.drawRoundedRectangle (pill, pill.getHeight() / 2.0f, 1.0f);
    // Uses the same left edge and width as the column that resized keeps free; the text box is 28
    // high, hence 14 above the middle.
    g.drawText (getStatusText(), 18, getLocalBounds().getY() + getHeight() / 2 - 14, 110, 28,
                juce::Justification::centred, false);
}

// The first move over the grip starts the drag inside the editor. Later moves do nothing until the
// pointer is outside the top-level window, and then the file drag starts once. JUCE keeps sending
// moves to the component that was pressed, even beyond the window.
void RecordingComponent::mouseDrag (const juce::MouseEvent& e)
{
    const auto position = e.getEventRelativeTo (this).getPosition();

    if (dragButton.getBounds().contains (position) && !dragStarted)
    {
        startInternalMidiDragging();
        return;
    }

    if (!dragStarted || externalDragStarted)
        return;

    if (auto* top = getTopLevelComponent(); top != nullptr && top->getScreenBounds().contains (e.getScreenPosition()))
        return;

    startExternalMidiDragging();
}

// Clears both stages, so the next press can start a drag again.
void RecordingComponent::mouseUp (const juce::MouseEvent&)
{
    dragStarted = false;
    externalDragStarted = false;
}

void RecordingComponent::startInternalMidiDragging()
{
    // Set before the container is looked up, so the file drag can still follow when the panel has
    // no drag container above it.
    dragStarted = true;

    // With an empty image JUCE uses a snapshot of the drag button as the picture under the
    // pointer.
    if (auto* container = juce::DragAndDropContainer::findParentDragContainerFor (this))
        container->startDragging (dragDescription(), &dragButton, juce::ScaledImage(), true);
}

std::optional<juce::File> RecordingComponent::writeDragFile() const
{
    const auto midiFile = createMidiFileFromRecording (processor.getRecording());

    if (!midiFile)
        return std::nullopt;

    using Core::Data::ChildFile;
    const auto folder = juce::File::getSpecialLocation (juce::File::tempDirectory);
    auto file = ChildFile::of (folder, dragFileName, ".mid");

    // Looks for the first free name, so files from earlier drags, which another application may
    // still be reading, stay untouched. If the plain name and number 2 are taken, number 3 is
    // used.
    for (int number = 2; file.exists(); ++number)
        file = ChildFile::of (folder, juce::String (dragFileName) + " (" + juce::String (number) + ")", ".mid");

    // JUCE opens an existing file for appending, so the unused name also ensures that the data
    // starts at the beginning.
    juce::FileOutputStream stream (file, 32768);

    if (!stream.openedOk() || !midiFile->writeTo (stream, 1))
        return std::nullopt;

    // Up to 32768 bytes may still sit in the buffer, so a full disk may show only here; the status
    // is therefore read after the flush.
    stream.flush();

    if (stream.getStatus().failed())
        return std::nullopt;

    return file;
}

void RecordingComponent::startExternalMidiDragging()
{
    // Checked before the flag is set: without a capture the next move tries again, while a failed
    // write is not repeated until the mouse is released.
    if (!createMidiFileFromRecording (processor.getRecording()))
        return;

    externalDragStarted = true;

    // A file that could not be written is not offered.
    if (const auto file = writeDragFile(); file && startFileDrag)
        startFileDrag (juce::StringArray (file->getFullPathName()));
}

void RecordingComponent::saveMidiFile()
{
    // Taken before the dialog opens, so a newer capture made meanwhile is not saved in its place.
    // Being weak, it does not keep the old one alive: if that is released, nothing is written.
    const std::weak_ptr<juce::MidiMessageSequence> recording = processor.getRecording();
    // The panel may be deleted while the dialog is open. Writing does not need it; only the
    // warning does, so only that is guarded.
    juce::WeakReference<RecordingComponent> self (this);

    fileDialog.open ({"Save MIDI File", juce::File::getSpecialLocation (juce::File::userDesktopDirectory), "*.mid",
                      juce::FileBrowserComponent::saveMode, nullptr},
                     [self, recording] (const juce::URL& chosen)
                     {
                         const auto target = Utility::FileDialog::fileOf (chosen);
                         const auto midiFile = createMidiFileFromRecording (recording);

                         if (target == juce::File() || !midiFile)
                             return;

                         // Written beside the target first, so a failed write keeps the old file.
                         if (!writeMidiFile (*midiFile, target) && self != nullptr)
                             self->messageDialog.warn (saveFailedTitle, saveFailedMessage,
                                                       self->processor.getActiveEditor());
                     });
}

} // namespace Quorel::UI::Components
