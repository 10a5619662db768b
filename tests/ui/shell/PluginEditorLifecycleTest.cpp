#include "ui/shell/PluginEditor.h"

#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ProcessorParameters.h"
#include "processor/presets/PresetManager.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "state/Browse.h"
#include "state/suggest/Model.h"
#include "theory/scales/ScalesData.h"
#include "ui/arrange/ArrangerTrackViewComponent.h"
#include "ui/arrange/EditorMixerWrapper.h"
#include "ui/popups/PopUpManager.h"
#include "ui/popups/motion/MotionPopUpComponent.h"
#include "ui/popups/suggest/SuggestPopUpComponent.h"
#include "ui/shell/MainEditorComponent.h"

#include "tests/support/BenchmarkSession.h"
#include "tests/support/HeldKeys.h"
#include "tests/support/ScopedDataRoot.h"
#include "tests/ui/controls/ControlTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <fstream>
#include <malloc.h>
#include <memory>
#include <optional>
#include <unistd.h>
#include <vector>

namespace Quorel::Plugin
{
namespace
{
// The sanitizers' allocators keep freed memory in quarantine, so resident sizes say nothing there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

namespace Ids = ParameterIds;
using Core::Parameters::AttachmentValue;
using Core::Sequencer::ActionContext;
using UI::Layout::MainEditorComponent;
using UI::Layout::PopUpManager;

constexpr ActionContext quiet {.undoable = false, .newTransaction = false};

PluginAudioProcessor::EditorFactory editorFactory()
{
    return [] (PluginAudioProcessor& owner) { return new PluginEditor (owner); };
}

/** One saved session of the restore sequence and what the editor shows once it is restored. */
struct SessionCase
{
    const char* name;
    int tracks;
    int clipsPerTrack;
    /** Chords on the Browse page's detected-chords strip. */
    int detectedChords;
    /** The Arrange page's selected track, as an index into the user tracks; -1 for none. */
    int selectedTrack;
    float tab;
    float keyFretMode;
    /** The top edge of the Arrange page's editor-and-mixer panel. */
    float mixerY;
    /** The selected scale, by name; null for none. */
    const char* scale;
    /** The name the header gives Db F Ab once the session is back: spelt by the selected scale. */
    const char* chordName;
};

constexpr std::array<SessionCase, 5> sessions {{
    {"empty", 0, 0, 0, -1, 0.0f, 0.0f, 272.0f, nullptr, "C#/Db maj"},
    {"clips and a selected track", 6, 12, 0, 2, 0.0f, 0.0f, 300.0f, "C Major scale", "C# maj"},
    {"detected chords, large keyboard", 2, 4, 5, 0, 0.0f, 1.0f, 272.0f, "A Minor scale", "C# maj"},
    {"on the Arrange tab", 8, 16, 3, 7, 2.0f, 0.0f, 350.0f, "G Major scale", "C# maj"},
    {"one track, no clips", 1, 0, 1, -1, 1.0f, 1.0f, 250.0f, "Db Major scale", "Db maj"},
}};

/** What the saved session holds, by uid, to compare the restored pages with. */
struct SavedSession
{
    juce::MemoryBlock blob;
    std::vector<unsigned int> userTracks;
    unsigned int selectedTrack = 0;
};

SavedSession saveSession (const SessionCase& row)
{
    PluginAudioProcessor source (Edition::midi());
    auto& parameters = source.getParameterManager();
    Quorel::Testing::fillBenchmarkSession (source, row.tracks, row.clipsPerTrack);

    auto& chordSet = *source.getChordSetArrangement();
    for (int chord = 0; chord < row.detectedChords; ++chord)
    {
        const auto uid =
            chordSet.createClip ({Core::Sequencer::Clip::noteSequenceContent, "chord"}, {false, true}, quiet);
        for (const int key : {60, 64, 67})
            chordSet.getClip (uid)->getNoteSequence()->createNote ({(std::uint8_t) (key + chord), 100, 0.0, 960.0},
                                                                   quiet);
        chordSet.getMasterTrack()->attachClip (uid, chord * 960.0, 960.0, quiet);
    }

    SavedSession saved;
    for (const auto& track : source.getMainArrangement()->getNonMasterTracks())
        saved.userTracks.push_back (track->getUid());
    if (row.selectedTrack >= 0)
        saved.selectedTrack = saved.userTracks.at ((size_t) row.selectedTrack);

    parameters.setValue (Ids::arrangeSelectedTrack, AttachmentValue ((float) saved.selectedTrack), false);
    parameters.setValue (Ids::arrangeEditorMixerY, AttachmentValue (row.mixerY), false);
    parameters.setValue ("main_tabs", AttachmentValue (row.tab), false);
    parameters.setValue (Ids::keyFretMode, AttachmentValue (row.keyFretMode), false);
    if (row.scale != nullptr)
        source.getBrowse().setSelectedScale (
            Core::MusicTheory::ScalesData::loadBuiltIn().getScaleByName (row.scale)->getScaleId());

    source.getStateInformation (saved.blob);
    return saved;
}

/** The resident memory of this process, in bytes, once the allocator has handed its free pages
    back: what the process keeps, not what the allocator holds for reuse. */
long residentBytes()
{
    malloc_trim (0);
    long size = 0, resident = 0;
    std::ifstream ("/proc/self/statm") >> size >> resident;
    return resident * sysconf (_SC_PAGESIZE);
}

void paintOnce (juce::Component& component)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    juce::Graphics g (image);
    component.paintEntireComponent (g, true);
}

/** The pages of the main component, held so that a test can tell when they are deleted. */
struct HeldPages
{
    explicit HeldPages (MainEditorComponent& main) :
        pages {main.getBrowsePage(), main.getCreatePage(), main.getArrangePage(), main.getMainTrackPanel(),
               main.getKeyboardPanel()}
    {
    }

    bool allDeleted() const
    {
        for (const auto& page : pages)
            if (page != nullptr)
                return false;
        return true;
    }

    std::array<juce::Component::SafePointer<juce::Component>, 5> pages;
};

/** The real editor of a processor holding a realistic session, at its default size, as a host
    opens it. */
class PluginEditorLifecycleTest : public ::testing::Test
{
protected:
    PluginEditorLifecycleTest()
    {
        processor.prepareToPlay (48000.0, 512);
        Quorel::Testing::fillBenchmarkSession (processor, 8, 16);
    }

    ~PluginEditorLifecycleTest() override { UI::Testing::drainMessages(); }

    void openEditor()
    {
        editor.reset (dynamic_cast<PluginEditor*> (processor.createEditorIfNeeded()));
        ASSERT_NE (editor, nullptr);
        editor->setSize (PluginEditor::defaultWidth, PluginEditor::defaultHeight);
    }

    void closeEditor() { editor.reset(); }

    MainEditorComponent& main() { return editor->getMainComponent(); }

    void hold (std::initializer_list<int> keys) { Quorel::Testing::holdKeys (processor, keys); }

    /** The editor shows the restored session's models, and no page of the replaced ones. */
    void expectShows (const SessionCase& row, const SavedSession& saved, const HeldPages& before)
    {
        SCOPED_TRACE (row.name);
        EXPECT_TRUE (before.allDeleted()) << "every page is built anew";

        auto& mainArrangement = *processor.getMainArrangement();
        auto* browse = main().getBrowsePage();
        auto* arrange = main().getArrangePage();
        auto* keyboard = main().getKeyboardPanel();
        ASSERT_NE (browse, nullptr);
        ASSERT_NE (main().getCreatePage(), nullptr);
        ASSERT_NE (arrange, nullptr);
        ASSERT_NE (main().getMainTrackPanel(), nullptr);
        ASSERT_NE (keyboard, nullptr);

        EXPECT_EQ (browse->getParentComponent(), &main());
        EXPECT_EQ (browse->isVisible(), row.tab == 0.0f);
        EXPECT_EQ (keyboard->getParentComponent(), &main());
        EXPECT_EQ (keyboard->getHeight(), row.keyFretMode > 0.0f ? 96 : 48);
        EXPECT_EQ (browse->getBottom(), keyboard->getY());

        // The Arrange page: one lane per saved user track, each on the restored track with its clips.
        auto* trackView = arrange->getTrackView();
        ASSERT_NE (trackView, nullptr);
        const auto& lanes = trackView->getSlaveContentList().getLanes();
        ASSERT_EQ (lanes.size(), saved.userTracks.size());
        for (size_t i = 0; i < lanes.size(); ++i)
        {
            const auto track = mainArrangement.getTrack (saved.userTracks[i]);
            ASSERT_NE (track, nullptr);
            EXPECT_EQ (lanes[i].second->getTrack(), track);
            EXPECT_EQ (lanes[i].second->getNumClips(), row.clipsPerTrack);
        }
        EXPECT_EQ (arrange->getSelectedTrack().getSelectedItem(),
                   saved.selectedTrack != 0 ? mainArrangement.getTrack (saved.selectedTrack) : nullptr);
        EXPECT_EQ (processor.getParameterManager().getValue (Ids::arrangeSelectedTrack), (float) saved.selectedTrack)
            << "the restore keeps the saved selection";
        ASSERT_NE (arrange->getEditorMixer(), nullptr);
        EXPECT_EQ (arrange->getEditorMixer()->getY(), (int) row.mixerY);

        // The main-track panel and the Browse strip show the restored arrangements.
        EXPECT_EQ (main().getMainTrackPanel()->getTrackView().getTrackComponent()->getTrack(),
                   mainArrangement.getMasterTrack());
        auto* strip = browse->getChordSetTrackView();
        ASSERT_NE (strip, nullptr);
        EXPECT_EQ (strip->getTrackComponent()->getTrack(), processor.getChordSetArrangement()->getMasterTrack());
        EXPECT_EQ (strip->getTrackComponent()->getNumClips(), row.detectedChords);

        EXPECT_TRUE (processor.getClipSelection().getSelection().empty())
            << "no clip of the replaced project stays selected";

        // The header goes on naming what is played, in the restored scale.
        hold ({61, 65, 68});
        EXPECT_TRUE (main().getChordLabel().isVisible());
        EXPECT_EQ (main().getChordLabel().getText(), row.chordName);
        hold ({});
        EXPECT_FALSE (main().getChordLabel().isVisible());
    }

    const Quorel::Testing::ScopedDataRoot dataRoot;
    PluginAudioProcessor processor {Edition::midi(), editorFactory()};
    std::unique_ptr<PluginEditor> editor;
};

// Twenty restores in a row with the editor open, from sessions with and without clips, with a
// selected track, on each tab, with a pop-up open (the motion browser on clips of the replaced
// project among them) or clips selected when the restore comes. After each, the editor shows the
// restored models and still follows their edits; under the sanitizers nothing of the replaced pages
// or models is used or leaked.
TEST_F (PluginEditorLifecycleTest, TwentyRestoresWithTheEditorOpenShowEachRestoredSession)
{
    std::vector<SavedSession> saved;
    for (const auto& row : sessions)
        saved.push_back (saveSession (row));

    openEditor();
    auto& popUps = editor->getPopUpManager();

    for (int restore = 0; restore < 20; ++restore)
    {
        const auto index = (size_t) restore % sessions.size();
        SCOPED_TRACE (restore);

        // What the user left open or selected when the host restores: the motion browser is asked
        // about clips of the project the restore replaces.
        constexpr std::array<int, 4> popUpKinds {PopUpManager::settings, PopUpManager::about, PopUpManager::noPopUp,
                                                 PopUpManager::motionBrowser};
        const int popUpKind = popUpKinds[(size_t) restore % popUpKinds.size()];
        std::optional<UI::Components::PopUpComponent::Request> request;
        if (popUpKind == PopUpManager::motionBrowser)
        {
            request.emplace();
            request->arrangementUid = (int) processor.getMainArrangement()->getUid();
            for (const auto& track : processor.getMainArrangement()->getNonMasterTracks())
                for (const auto uid : track->getClipUids())
                    request->clipUids.push_back ((int) uid);
        }
        popUps.showPopUp (popUpKind, std::move (request));
        if (restore % 2 == 1)
            for (const auto& track : processor.getMainArrangement()->getNonMasterTracks())
                for (const auto uid : track->getClipUids())
                    processor.getClipSelection().addItem (processor.getMainArrangement()->getClip (uid), true);
        if (auto* arrange = main().getArrangePage(); arrange != nullptr && restore % 4 == 2)
            arrange->getSelectedTrack().setSelectedItem (processor.getMainArrangement()->getMasterTrack());

        const HeldPages before (main());
        processor.setStateInformation (saved[index].blob.getData(), (int) saved[index].blob.getSize());
        expectShows (sessions[index], saved[index], before);

        // The pop-up the user had open stays open, above the new pages.
        auto* open = popUps.getVisiblePopUp();
        EXPECT_EQ (open, popUps.getPopUp (popUpKind));
        if (open != nullptr)
        {
            EXPECT_GT (main().getIndexOfChildComponent (open),
                       main().getIndexOfChildComponent (main().getKeyboardPanel()));
        }

        // The new pages follow edits of the restored models.
        auto& mainArrangement = *processor.getMainArrangement();
        mainArrangement.createTrack ({false, "Added"}, ActionContext::notifyOnly());
        UI::Testing::drainMessages (5);
        EXPECT_EQ (main().getArrangePage()->getTrackView()->getSlaveContentList().getLanes().size(),
                   saved[index].userTracks.size() + 1);
    }

    popUps.hideAll();
    closeEditor();

    // A restore with the editor closed touches none of its pages.
    processor.setStateInformation (saved[1].blob.getData(), (int) saved[1].blob.getSize());
    EXPECT_EQ (processor.getMainArrangement()->getNonMasterTracks().size(), saved[1].userTracks.size());
}

// With the Suggest pop-up or the motion browser open, a host's restore and a preset's load each show the
// loaded session in it: the grid holds the loaded session's suggestions, and the previews on screen are
// clips of the loaded session, as long as its chords.
TEST_F (PluginEditorLifecycleTest, AnOpenSuggestOrMotionPopUpShowsTheLoadedSession)
{
    const auto sessionWithChordLength = [] (int choice)
    {
        PluginAudioProcessor source (Edition::midi());
        source.getParameterManager().setValue ("globalPlayback_chordDuration", AttachmentValue ((float) choice), true);
        juce::MemoryBlock blob;
        source.getStateInformation (blob);
        return blob;
    };

    // Choice 2 is two beats, choice 9 sixteen.
    const auto hostSession = sessionWithChordLength (2);
    const auto presetFile = processor.getPresetManager()->getUserPresetFolder().getChildFile ("Sixteen beats.q3p");
    ASSERT_TRUE (presetFile.getParentDirectory().createDirectory());
    const auto presetSession = sessionWithChordLength (9);
    ASSERT_TRUE (presetFile.replaceWithData (presetSession.getData(), presetSession.getSize()));

    struct Load
    {
        const char* name;
        std::function<void()> load;
        double chordTicks;
    };
    const Load loads[] = {
        {"a host session", [&] { processor.setStateInformation (hostSession.getData(), (int) hostSession.getSize()); },
         1920.0},
        {"a preset",
         [&]
         {
             auto& presets = *processor.getPresetManager();
             ASSERT_TRUE (presets.loadPreset (presets.presetForFile (presetFile)));
         },
         15360.0},
    };

    openEditor();
    auto& popUps = editor->getPopUpManager();
    auto* suggest = dynamic_cast<UI::Layout::SuggestPopUpComponent*> (popUps.getPopUp (PopUpManager::suggest));
    ASSERT_NE (suggest, nullptr);
    auto& browser = popUps.getMotionBrowser();

    for (const auto& load : loads)
    {
        SCOPED_TRACE (load.name);

        popUps.showPopUp (PopUpManager::suggest, std::nullopt);
        load.load();
        UI::Testing::drainMessages (5);
        ASSERT_EQ (popUps.getVisiblePopUp(), suggest);
        processor.getSuggestModel()->recompute();
        const auto suggestions = processor.getSuggestArrangement();
        ASSERT_FALSE (suggestions->getMasterTrack()->getClipUids().empty());
        ASSERT_EQ (suggest->getChordComponents().size(), 16u);
        for (const auto& block : suggest->getChordComponents())
            EXPECT_EQ (suggestions->getClip (block->getClip()->getUid()), block->getClip())
                << "a block shows a clip of the session before";

        // The motion browser for a new motion track, with the whole list on screen.
        UI::Components::PopUpComponent::Request request;
        request.arrangementUid = (int) processor.getMainArrangement()->getUid();
        popUps.showPopUp (PopUpManager::motionBrowser, request);
        auto& all = browser.getColumn (0);
        for (int row = 0; row < (int) all.getShownEntries().size(); ++row)
            if (all.getShownEntries()[(size_t) row].label == "All")
                all.selectRow (row, true);
        ASSERT_GT (browser.getPreviewList().getNumActiveRows(), 0);

        load.load();
        UI::Testing::drainMessages (5);
        ASSERT_EQ (popUps.getVisiblePopUp(), &browser);
        const auto preview = processor.getPreviewArrangement();
        const auto previewTrack = preview->getMasterTrack();
        int active = 0;
        browser.getPreviewList().forEachRow (
            [&] (UI::Components::MotionPopUpMenu::PreviewListRow& row, int)
            {
                if (!row.isActive())
                    return;
                ++active;
                const auto uid = row.getPreviewClipUid();
                ASSERT_NE (preview->getClip (uid), nullptr) << "a preview of the session before";
                EXPECT_EQ (previewTrack->getClipLength (uid), load.chordTicks);
            });
        EXPECT_GT (active, 0);
        EXPECT_EQ (previewTrack->getClipUids().size(), (size_t) active) << "every preview clip belongs to a row";
        popUps.hideAll();
    }
}

// A host opening and closing the window: after the first time, which fills the caches of fonts,
// artwork and data tables, twenty more openings keep the resident memory within 2 MB. The
// sanitizers' allocators hold freed memory back, so their builds skip it.
TEST_F (PluginEditorLifecycleTest, OpeningAndClosingTheEditorTwentyTimesKeepsTheMemoryItHad)
{
    if (sanitized)
        GTEST_SKIP() << "the sanitizers' allocators keep freed memory";

    const auto openAndClose = [this]
    {
        openEditor();
        paintOnce (*editor);
        UI::Testing::drainMessages (5);
        closeEditor();
        UI::Testing::drainMessages (5);
    };

    openAndClose();
    const auto afterFirst = residentBytes();
    for (int cycle = 0; cycle < 20; ++cycle)
        openAndClose();
    const auto growth = residentBytes() - afterFirst;

    RecordProperty ("resident_growth_kib", (int) (growth / 1024));
    EXPECT_LT (growth, 2L * 1024 * 1024) << growth / 1024 << " KiB more after twenty openings";
}

} // namespace
} // namespace Quorel::Plugin
