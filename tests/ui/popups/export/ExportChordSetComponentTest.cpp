/*
 * Checks the chord set page by pressing its export button three times with three prepared answers:
 * a cancel, a writable file and a path that cannot be written. The main master track gets one
 * chord clip first, so the XML has something to hold. A failed write is reported through the
 * processor's alert callback, which the test replaces with one that collects the titles.
 */
#include "ui/popups/export/ExportChordSetComponent.h"

#include "tests/processor/export/ExportFixture.h"
#include "tests/ui/popups/PopUpTestSupport.h"
#include "theory/core/ChordsData.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{

TEST (ExportChordSetComponentTest, WritesTheMainTrackChordsToTheChosenFileAndReportsAFailedWrite)
{
    Quorel::Testing::ExportFixture fixture;
    juce::StringArray alerts;
    fixture.processor->showAlert = [&alerts] (const juce::String& title, const juce::String&) { alerts.add (title); };
    auto* main = fixture.processor->getMainArrangement();
    const auto chord = Core::MusicTheory::ChordsData::getInstance()->getChordForMidiNotes ({60, 64, 67});
    // Creating the clip only yields its uid; the master track holds it once it is attached with
    // that uid.
    const auto uid = main->createChordClip (chord, {.undoable = false, .newTransaction = false});
    main->getMasterTrack()->attachClip (uid, 0.0, 960.0, {.undoable = false, .newTransaction = false});

    ExportChordSetComponent page (*fixture.processor);
    UI::Testing::ChooserAnswers chooser (page.getFileDialog());
    UI::Testing::ScopedFolder folder;
    folder.file ("blocked").replaceWithText ("a file");
    // The last path treats a plain file as its folder, which makes the write fail.
    chooser.choices = {juce::File(), folder.file ("set.xml"), folder.file ("blocked").getChildFile ("set.xml")};

    UI::Testing::press (page.getExportButton());
    EXPECT_FALSE (folder.file ("set.xml").exists());
    // A cancel must also release the dialog object.
    EXPECT_EQ (page.getFileDialog().getChooser(), nullptr);

    UI::Testing::press (page.getExportButton());
    const auto xml = juce::parseXML (folder.file ("set.xml"));
    ASSERT_NE (xml, nullptr);
    EXPECT_GT (xml->getNumChildElements(), 0);
    // Index 1 is the second dialog, since the cancelled one is recorded too. The flags are a bit
    // mask, so only the overwrite warning is tested.
    EXPECT_TRUE (chooser.opened.at (1).flags & juce::FileBrowserComponent::warnAboutOverwriting);
    EXPECT_TRUE (alerts.isEmpty());

    UI::Testing::press (page.getExportButton());
    EXPECT_EQ (alerts, juce::StringArray ("Failed to create Chord Set XML file"));
}

} // namespace
} // namespace Quorel::UI::Layout
