/*
 * Renders the whole editor to an image after bringing it into a chosen state by the routes a user
 * takes: dropped files, the export page and its button. One processor and editor are built, given
 * a chord progression and a scale, optionally led into a failure, then painted and taken down.
 * Detection and export finish in their own time, so each step waits for a visible sign of its
 * result before the next begins. Everything runs on the message thread, which the waits keep
 * serving.
 */
#include "tests/ui/shell/EditorGallery.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Track.h"
#include "state/Browse.h"
#include "theory/core/ChordsData.h"
#include "theory/scales/ScalesData.h"
#include "ui/browse/BrowseComponent.h"
#include "ui/browse/ChordSetComponent.h"
#include "ui/popups/PopUpManager.h"
#include "ui/popups/export/ExportPopUpComponent.h"
#include "ui/shell/MainEditorComponent.h"
#include "ui/shell/PluginEditor.h"
#include "ui/style/AlertWindow.h"

#include "tests/support/ScopedStandaloneFactory.h"
#include "tests/ui/browse/BrowseFixtures.h"

namespace Quorel::UI::Testing
{
namespace
{
/** Drops a file that is no audio, under an audio name, on the editor, as from a file manager. */
void dropUnreadableAudio (Plugin::PluginEditor& editor, const juce::File& folder)
{
    const auto damaged = folder.getChildFile ("damaged.wav");
    // Four characters are too short for a wave file, so reading fails although the name ends in
    // .wav.
    damaged.replaceWithText ("RIFF");
    auto& main = editor.getMainComponent();
    main.filesDropped ({damaged.getFullPathName()}, 10, 10);

    auto* panel = main.getBrowsePage()->getDetectionPanel();
    // The failure is reported later than the drop, and the picture must not be taken before its
    // text is on the label.
    runUntil ([panel] { return panel->getStatusLabel().getText() == Layout::ChordSetComponent::unreadableAudioText; });
}

/** Exports the main arrangement from the export pop-up's audio page and restores a session saved
    before, while the export renders; returns once the export's warning shows. */
void replaceTheSessionDuringAnExport (Plugin::PluginAudioProcessor& processor, Plugin::PluginEditor& editor,
                                      const juce::File& folder)
{
    // The transport takes the tempo from its first block, which no host plays here.
    processor.getParameterManager().setValue ("bpm", Core::Parameters::AttachmentValue (120), false);
    // Two channels of 512 samples, matching the block size given to prepareToPlay.
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    processor.processBlock (block, midi);

    // Saved before the long chord is added, so the restore really replaces the session being
    // exported.
    juce::MemoryBlock session;
    processor.getStateInformation (session);

    // Long enough to be still rendering when the session is replaced.
    auto& main = *processor.getMainArrangement();
    const auto chord = main.createChordClip (Core::MusicTheory::ChordsData::getInstance()->getChordBySymbol ("C maj"),
                                             Core::Sequencer::ActionContext::allClear());
    // At 960 per beat this is 983040 / 960 = 1024 beats, or 512 seconds at the tempo of 120 set
    // above.
    main.getMasterTrack()->attachClip (chord, 0.0, 256 * 3840.0, Core::Sequencer::ActionContext::allClear());

    auto& popUps = editor.getPopUpManager();
    popUps.showPopUp (Layout::PopUpManager::exportAudio, std::nullopt);
    auto& page = dynamic_cast<Layout::ExportPopUpComponent&> (*popUps.getPopUp (Layout::PopUpManager::exportAudio))
                     .getAudioPage();
    const auto target = folder.getChildFile ("song.wav");
    // Answers the file dialog at once with the target, so no window waits for a user. It must be
    // in place before the export button is clicked.
    page.getFileDialog().answer = [target] (const Utility::FileDialog::Options&, Utility::FileDialog::Done done)
    { done (juce::URL (target)); };
    page.getRangeCombo().setSelectedId (2, juce::sendNotificationSync);
    page.getExportButton().triggerClick();

    // Both bounds are strict: above 0 the render has begun, below 1 it has not finished. Only then
    // does the restore fall in the middle of it.
    runUntil ([&page] { return page.getProgress() > 0.0 && page.getProgress() < 1.0; });
    processor.setStateInformation (session.getData(), (int) session.getSize());

    auto& shell = editor.getMainComponent();
    runUntil (
        [&processor, &shell]
        {
            // A warning counts only once the export has stopped, so the picture shows the settled
            // state and no render is left running during the teardown.
            if (processor.isExportRunning())
                return false;
            for (auto* child : shell.getChildren())
                if (dynamic_cast<Components::AlertWindow*> (child) != nullptr)
                    return true;
            return false;
        });
}
} // namespace

juce::Image renderEditorGallery (EditorGalleryState state)
{
    std::unique_ptr<Plugin::PluginAudioProcessor> processor;
    {
        // The standalone application's clock runs the transport without a host.
        const ::Quorel::Testing::ScopedStandaloneFactory standalone;
        processor = std::make_unique<Plugin::PluginAudioProcessor> (Plugin::Edition::midi(),
                                                                    [] (Plugin::PluginAudioProcessor& owner)
                                                                    { return new Plugin::PluginEditor (owner); });
    }
    processor->prepareToPlay (48000.0, 512);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    editor->setSize (Plugin::PluginEditor::defaultWidth, Plugin::PluginEditor::defaultHeight);
    auto& pluginEditor = dynamic_cast<Plugin::PluginEditor&> (*editor);
    const ScopedTemporaryFolder temporary;

    const auto midi = temporary.folder.getChildFile ("progression.mid");
    // If the file can't be written, the gallery goes on without detected chords instead of waiting
    // for them.
    if (writeMidiProgression (midi))
    {
        pluginEditor.getMainComponent().filesDropped ({midi.getFullPathName()}, 10, 10);
        // Detection is done when there are as many names as chords in the progression; the names
        // themselves are not compared here.
        runUntil ([&processor] { return detectedChordNames (*processor).size() == (int) progression.size(); });
    }

    processor->getBrowse().setSelectedScale (
        Core::MusicTheory::ScalesData::getInstance()->getScaleByName ("C Major scale")->getScaleId());
    // Gives the pages time to handle the messages that follow from the detected chords and the new
    // scale.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    if (state == EditorGalleryState::unreadableFile)
        dropUnreadableAudio (pluginEditor, temporary.folder);
    else if (state == EditorGalleryState::exportSessionReplaced)
        replaceTheSessionDuringAnExport (*processor, pluginEditor, temporary.folder);

    // Painted while a warning may still be open, because cancelling it first would take it out of
    // the picture.
    juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    {
        // The inner scope ends the graphics context, and with it all drawing, before the image is
        // used further.
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
    }

    // A warning still open is the framework's to delete, before the editor that holds it.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    // Cancelling only marks the modal components; they are dismissed and deleted when the message
    // loop runs.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    // Reset by hand to fix the order: the editor goes before its processor, and both before the
    // temporary folder, which as the later local would otherwise be destroyed first.
    editor.reset();
    processor.reset();
    return image;
}

} // namespace Quorel::UI::Testing
