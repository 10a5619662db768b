/*
 * Draws each pop-up, and the header's controls, into an image off screen and compares it with a
 * stored reference picture. A test first puts the processor into a known state, then builds the
 * component, places it at the fixed pop-up size and calls matchesReference, which renders and
 * compares. The state is mostly written before the component is constructed, so the component
 * finds it there from the start. The fixture supplies the look and feel, the data root and the
 * processor that the pictures depend on.
 */
#include "ui/popups/about/AboutPopUpComponent.h"
#include "ui/popups/colours/ColoursPopUpComponent.h"
#include "ui/popups/export/ExportPopUpComponent.h"
#include "ui/popups/guitar/GuitarSettingsPopUpComponent.h"
#include "ui/popups/guitarchords/GuitarChordsPopUpComponent.h"
#include "ui/popups/motion/MotionPopUpComponent.h"
#include "ui/popups/presets/MainPresetsPopUpComponent.h"
#include "ui/popups/settings/SettingsPopUpComponent.h"
#include "ui/popups/sound/PianoSettingsPopUpComponent.h"
#include "ui/popups/suggest/SuggestPopUpComponent.h"
#include "ui/shell/BpmLabelSlider.h"
#include "ui/shell/PresetCombo.h"
#include "ui/shell/RecordingComponent.h"
#include "ui/shell/ThreeWayToggle.h"
#include "ui/shell/TimeSigDoubleSlider.h"
#include "ui/shell/TransportLabelComponent.h"
#include "ui/style/QuorelLnf.h"

#include "playback/engine/PlaybackEngineManager.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Track.h"
#include "state/suggest/Model.h"
#include "theory/core/ChordsData.h"
#include "theory/scales/ScalesData.h"

#include "tests/support/ReferenceImage.h"
#include "tests/support/ScopedDataRoot.h"
#include "tests/ui/controls/ControlTestSupport.h"
#include "tests/ui/widgets/PreviewProcessor.h"

#include <gtest/gtest.h>

// Each pop-up is drawn in the editor's pop-up area and compared with its committed picture.
// QUOREL_RENEW_REFERENCES=1 writes the pictures instead; look at them before committing.
namespace Quorel::UI::Layout
{
namespace
{
/** A reference picture by its path below tests/ui. */
juce::File referenceFile (const char* path)
{
    // Built from the source directory set at compile time, so the result doesn't depend on the
    // directory the tests run in.
    return juce::File (QUOREL_SOURCE_DIR).getChildFile ("tests/ui").getChildFile (path);
}

// Paints the component with its children without needing a window. The opaque dark fill comes
// first, so translucent or unpainted parts blend with a fixed colour instead of staying
// transparent. The last argument makes JUCE ignore the component's own alpha level.
juce::Image render (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    g.fillAll (juce::Colour (0xff1c1c1c));
    component.paintEntireComponent (g, true);
    return image;
}

::testing::AssertionResult matchesReference (juce::Component& component, const char* path)
{
    // The name for the actual picture is flattened so that pictures from different folders don't
    // collide: "popups/export/reference.png" becomes "popups-export-reference.png-actual.png".
    return ::Quorel::Testing::matchesReferenceImage (render (component), referenceFile (path),
                                                     juce::String (path).replaceCharacter ('/', '-') + "-actual.png");
}

/** A processor with a preset folder of its own and a main track with a user track, in the
    editor's look. */
class PopUpSnapshotsTest : public ::testing::Test
{
protected:
    PopUpSnapshotsTest()
    {
        // The look has to be the default before a test creates its components, because they fall
        // back on it when they have no look of their own. The alert callback is replaced by one
        // that does nothing, so an alert raised through it can't interrupt a test.
        juce::LookAndFeel::setDefaultLookAndFeel (&lookAndFeel);
        preview.processor->showAlert = [] (const juce::String&, const juce::String&) {};
    }

    // The default look is reset here because lookAndFeel is a member and is destroyed right after
    // this body.
    ~PopUpSnapshotsTest() override
    {
        juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
        UI::Testing::drainMessages();
    }

    // The size matches the area the manager gives its pop-ups in the editor, 1290 by 543. It also
    // fixes the size of the image, since render takes width and height from the component.
    template <typename PopUp>
    void place (PopUp& popUp)
    {
        popUp.setBounds (0, 0, 1290, 543);
        popUp.setVisible (true);
    }

    Plugin::PluginAudioProcessor& processor() { return *preview.processor; }

    const Quorel::Testing::ScopedDataRoot dataRoot;
    UI::Testing::PreviewProcessor preview;
    Style::QuorelLnf lookAndFeel {nullptr};
};

TEST_F (PopUpSnapshotsTest, Export)
{
    ExportPopUpComponent popUp (processor());
    place (popUp);
    EXPECT_TRUE (matchesReference (popUp, "popups/export/reference.png"));
}

TEST_F (PopUpSnapshotsTest, Presets)
{
    auto& presets = *processor().getPresetManager();
    // Five presets in three folders give the browser something to list. The parent folder is
    // created first, because the files go into subfolders that may not exist yet.
    for (const auto* path : {"Keys/Piano", "Keys/Warm Pad", "Pads/Soft Pad", "User/Alpha", "User/Beta"})
    {
        const auto file = presets.getRootFolder().getChildFile (juce::String (path) + ".q3p");
        file.getParentDirectory().createDirectory();
        presets.savePreset (file);
    }
    // The rescan and the messages it may queue are finished before the pop-up is built, so the
    // picture doesn't depend on when an update arrives.
    presets.rescanAndUpdate();
    UI::Testing::drainMessages();

    MainPresetsPopUpComponent popUp (processor());
    place (popUp);
    EXPECT_TRUE (matchesReference (popUp, "popups/presets/reference.png"));
}

TEST_F (PopUpSnapshotsTest, Settings)
{
    SettingsPopUpComponent popUp (processor());
    place (popUp);
    EXPECT_TRUE (matchesReference (popUp, "popups/settings/reference.png"));
}

TEST_F (PopUpSnapshotsTest, SoundSettings)
{
    PianoSettingsPopUpComponent popUp (processor());
    // The engine is set before drawing because the controls are made for it; a pop-up without an
    // engine has none.
    popUp.setEngine (processor().getPlaybackEngineManager()->getEngineForTrack (preview.keysUid));
    place (popUp);
    EXPECT_TRUE (matchesReference (popUp, "popups/sound/reference.png"));
}

TEST_F (PopUpSnapshotsTest, AboutCreditsAndHelp)
{
    AboutPopUpComponent popUp (processor());
    // The build identifier changes with every commit.
    popUp.getVersionLabel().setText ("Quorel Dectector v1.2.0 - build 0000000", juce::dontSendNotification);
    place (popUp);
    EXPECT_TRUE (matchesReference (popUp, "popups/about/credits-reference.png"));
    // The same pop-up is drawn a second time, so the help picture also covers the switch from the
    // credits tab.
    popUp.selectTab (1);
    EXPECT_TRUE (matchesReference (popUp, "popups/about/help-reference.png"));
}

TEST_F (PopUpSnapshotsTest, ColoursForTheBrowseScale)
{
    // The scale is looked up by name and selected by its id, so the test doesn't rely on a fixed
    // id. Scale and colour settings are both set before the pop-up reads them.
    processor().getBrowse().setSelectedScale (
        Core::MusicTheory::ScalesData::loadBuiltIn().getScaleByName ("C Major scale")->getScaleId());
    processor().getBrowse().setColourSettings ({2, State::ColourSettings::Variation {1}});
    ColoursPopUpComponent popUp (processor());
    Components::PopUpComponent::Request request;
    // The uid of the scale chord set arrangement is what makes the pop-up edit the browse scale.
    request.arrangementUid = (int) processor().getScaleChordSetArrangement()->getUid();
    popUp.setRequest (request);
    place (popUp);
    EXPECT_TRUE (matchesReference (popUp, "popups/colours/reference.png"));
}

TEST_F (PopUpSnapshotsTest, GuitarSettings)
{
    GuitarSettingsPopUpComponent popUp (processor());
    place (popUp);
    EXPECT_TRUE (matchesReference (popUp, "popups/guitar/reference.png"));
}

/** The motion browser opened from the keyboard, on the arpeggio patterns. */
TEST_F (PopUpSnapshotsTest, MotionBrowser)
{
    MotionPopUpComponent popUp (processor());
    Components::PopUpComponent::Request request;
    // The request is left at its defaults: it names no track or arrangement of its own.
    popUp.setRequest (request);
    place (popUp);
    // The enum values serve as row numbers: the first column gets the articulations row, then the
    // second the arpeggio row.
    popUp.getColumn (0).selectRow (Motions::articulations, true);
    popUp.getColumn (1).selectRow (Motions::arpeggio, true);
    EXPECT_TRUE (matchesReference (popUp, "popups/motion/reference.png"));
}

TEST_F (PopUpSnapshotsTest, Suggest)
{
    // The chords are looked up by symbol and written straight into the model, so the picture shows
    // a fixed list and no suggestion has to be computed.
    auto* chords = Core::MusicTheory::ChordsData::getInstance();
    Suggest::Model::ChordList suggestions;
    for (const auto* symbol : {"C maj", "D min", "E min", "F maj", "G maj", "A min"})
        suggestions.push_back (chords->getChordBySymbol (symbol));
    processor().getSuggestModel()->writeSuggestions (suggestions);

    SuggestPopUpComponent popUp (processor());
    place (popUp);
    EXPECT_TRUE (matchesReference (popUp, "popups/suggest/reference.png"));
}

TEST_F (PopUpSnapshotsTest, ChordCharts)
{
    auto& main = *processor().getMainArrangement();
    auto* chords = Core::MusicTheory::ChordsData::getInstance();
    // The four clips follow each other without a gap, each 960 long: they start at 960, 1920, 2880
    // and 3840, and the last ends at 4800. The stretch before 960 stays empty.
    double start = 960.0;
    for (const auto* symbol : {"C maj", "A min", "F maj7", "G 7"})
    {
        // A clip is created in the arrangement first and then attached to the master track by the
        // uid this returns.
        const auto uid =
            main.createChordClip (chords->getChordBySymbol (symbol), Core::Sequencer::ActionContext::allClear());
        main.getMasterTrack()->attachClip (uid, start, 960.0, Core::Sequencer::ActionContext::allClear());
        start += 960.0;
    }

    GuitarChordsPopUpComponent popUp (processor());
    place (popUp);
    EXPECT_TRUE (matchesReference (popUp, "popups/guitarchords/reference.png"));
}

/** The header's controls on one strip: page switch, position, tempo, metre, preset field and the
    open capture panel. */
TEST_F (PopUpSnapshotsTest, HeaderControls)
{
    auto& parameters = processor().getParameterManager();
    // Declared before the controls so that it is destroyed after them. It doesn't own them; each
    // control takes itself off the strip when it goes.
    juce::Component strip;
    strip.setSize (1100, 60);

    Components::ThreeWayToggle pages (parameters, "main_tabs");
    Components::TransportLabelComponent position (processor());
    Components::BpmLabelSlider tempo (parameters, "bpm");
    Components::TimeSigDoubleSlider metre (parameters, "time_sig_num", "time_sig_den");
    Components::PresetCombo preset (*processor().getPresetManager(), *processor().getFavoritesPresets());
    Components::RecordingComponent capture (processor());

    pages.setBounds (10, 8, 134, 44);
    position.setBounds (160, 8, 80, 44);
    tempo.setBounds (250, 8, 80, 44);
    metre.setBounds (340, 8, 60, 44);
    preset.setBounds (420, 6, 260, 48);
    capture.setBounds (700, 6, 290, 48);
    // The casts give the braced list a single element type; with pointers to five different
    // classes the loop would not compile.
    for (juce::Component* child : {(juce::Component*) &pages, (juce::Component*) &position, (juce::Component*) &tempo,
                                   (juce::Component*) &metre, (juce::Component*) &preset})
        strip.addAndMakeVisible (child);
    // Unlike the other controls, the capture panel is added without being made visible. Nothing
    // here shows it directly, so its place in the picture depends on its response to
    // rec_mode_component being set to 1 below.
    strip.addChildComponent (capture);

    position.setPosition (13.5f);
    parameters.setValue ("rec_mode_component", Core::Parameters::AttachmentValue (1), true);
    // The event is made up and passed in directly, so the preset field is drawn as if the pointer
    // were over it, wherever the real pointer is.
    preset.mouseEnter (UI::Testing::mouse (preset, {100.0f, 20.0f}));

    EXPECT_TRUE (matchesReference (strip, "shell/header-reference.png"));
}

} // namespace
} // namespace Quorel::UI::Layout
