/*
 * Exercises the scanning, stepping, loading, saving and importing of presets against real files
 * below a data root made for each test. The fixture builds a whole processor once that root is in
 * place, and its helpers write files into the preset folder or change the session. Most tests call
 * rescanAndUpdate themselves so that the catalogue matches the disk at a known point. Restores and
 * list notifications are posted, so checks on their results come after the message loop has run.
 * Hooks on the processor and the manager take the place of windows, and failing disks are imitated
 * with scoped limits on file size and on a folder.
 */
#include "processor/presets/PresetManager.h"

#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Track.h"
#include "tests/support/ScopedDataRoot.h"
#include "tests/support/ScopedImmutableFolder.h"
#include "theory/core/ChordsData.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <sys/resource.h>

namespace Quorel::Plugin
{
namespace
{

// Dispatches for a fixed 20 ms, so messages posted before the call get their turn, but nothing
// reports back if one needs longer. A test that waits for another thread has to poll instead, as
// the file watcher test does.
void deliverPostedCalls() { juce::MessageManager::getInstance()->runDispatchLoopUntil (20); }

/** Counts what a listener is told. */
struct RecordingListener : PresetManager::PresetManagerListener
{
    virtual ~RecordingListener() = default;
    // The preset is copied, so each entry stays what the listener was told at that moment even
    // after the manager's current preset moves on.
    void presetChanged (const PresetManager::Preset& preset) override { changes.push_back (preset); }
    void presetListChanged() override { ++listChanges; }

    std::vector<PresetManager::Preset> changes;
    int listChanges = 0;
};

/** Writes past the limit fail (as on a full disk) for as long as this lives. */
class ScopedFileSizeLimit
{
public:
    explicit ScopedFileSizeLimit (rlim_t bytes)
    {
        // A write past the limit raises SIGXFSZ, which ends the process by default. With the
        // signal ignored the write call returns an error instead, and that error is what the
        // saving code has to handle.
        previousHandler = std::signal (SIGXFSZ, SIG_IGN);
        getrlimit (RLIMIT_FSIZE, &previous);
        auto limited = previous;
        // Only the soft limit is lowered. The hard limit keeps its value, so the destructor may
        // raise the soft one again without privileges.
        limited.rlim_cur = bytes;
        // The limit holds for the whole process, not for one file or thread, so keep the scope
        // short: other writes that would grow a file past it fail as well.
        setrlimit (RLIMIT_FSIZE, &limited);
    }

    ~ScopedFileSizeLimit()
    {
        // The limit goes back before the signal handler does. In the other order a write between
        // the two lines could still meet the low limit with the default handler in place.
        setrlimit (RLIMIT_FSIZE, &previous);
        std::signal (SIGXFSZ, previousHandler);
    }

private:
    rlimit previous {};
    void (*previousHandler) (int) = nullptr;
};

/** A processor whose data folders, and so its preset folder, belong to this test alone. */
class PresetManagerTest : public ::testing::Test
{
protected:
    PresetManagerTest()
    {
        processor = std::make_unique<PluginAudioProcessor> (Edition::midi());
        // Alerts are swallowed here so that a refused save opens no window. A test that checks the
        // messages puts its own function in this place.
        processor->showAlert = [] (const juce::String&, const juce::String&) {};
    }

    ~PresetManagerTest() override
    {
        // The processor goes first and the queue runs afterwards, so messages still waiting are
        // handled with the processor gone but the data root still there, as the members outlive
        // this body.
        processor.reset();
        deliverPostedCalls();
    }

    // The reference belongs to the processor, so neither this nor root() may be called once a test
    // has reset it. Take the folders needed later beforehand.
    PresetManager& presets() { return *processor->getPresetManager(); }
    juce::File root() { return presets().getRootFolder(); }

    /** A file below the root (or, with a leading "../", beside it) holding a few bytes. */
    juce::File writeFile (const juce::String& relativePath, const juce::String& content = "preset")
    {
        const auto file = root().getChildFile (relativePath);
        // The folders have to exist before the file can be written. This also makes the folder
        // beside the root for a path that starts with "../".
        file.getParentDirectory().createDirectory();
        file.replaceWithText (content);
        return file;
    }

    juce::StringArray namesOf (const juce::String& category)
    {
        juce::StringArray names;
        // The order is left as the manager gives it, so comparing the result with a list checks
        // the order too. An empty category asks for the presets of all categories.
        for (const auto& preset : presets().getPresetsOfCategory (category))
            names.add (preset.getCategory() + "/" + preset.getName());
        return names;
    }

    float bpm() { return processor->getParameterManager().getValue (ParameterIds::bpm); }
    void setBpm (int value)
    {
        processor->getParameterManager().setValue (ParameterIds::bpm, Core::Parameters::AttachmentValue (value), true);
    }

    // Counts the clips attached to the master track of the main arrangement, so each addMainChord
    // raises it by one and a restore shows as a drop back to the saved number.
    size_t mainClipCount() { return processor->getMainArrangement()->getMasterTrack()->getClipUids().size(); }

    void addMainChord()
    {
        auto* arrangement = processor->getMainArrangement();
        // The keys 60, 64 and 67 are a C major triad. The tests look only at how many clips there
        // are, not at which chord they hold.
        const auto chord = Core::MusicTheory::ChordsData::getInstance()->getChordForMidiNotes ({60, 64, 67});
        const auto uid = arrangement->createChordClip (chord, {.undoable = false, .newTransaction = false});
        // Creating the clip only yields its uid; mainClipCount sees it once it is attached to the
        // master track. Each call uses the same place, 0.0, and two calls still count as two
        // clips.
        arrangement->getMasterTrack()->attachClip (uid, 0.0, 960.0, {.undoable = false, .newTransaction = false});
    }

    // Declared ahead of the processor so that the folders are redirected before the processor is
    // built and stay so until after it is destroyed.
    const Testing::ScopedDataRoot scopedRoot;
    const juce::File dataRoot {scopedRoot.getFolder()};
    std::unique_ptr<PluginAudioProcessor> processor;
};

// Covers the state before any preset exists: the User folder is made on disk and listed though
// empty, and stepping in either direction has nowhere to go.
TEST_F (PresetManagerTest, TheRootLiesInTheDataFoldersAndAFreshManagerHasOnlyAnEmptyUserCategory)
{
    EXPECT_TRUE (root().isAChildOf (dataRoot));
    EXPECT_TRUE (root().getChildFile ("User").isDirectory());
    EXPECT_EQ (processor->getUserPresetFolder(), root().getChildFile ("User"));

    EXPECT_EQ (presets().getCategories(), juce::StringArray ("User"));
    EXPECT_TRUE (presets().getPresetsOfCategory ("User").isEmpty());
    EXPECT_TRUE (presets().getPresetsOfCategory ("").isEmpty());

    RecordingListener listener;
    presets().addListener (&listener);
    // Adding a listener tells it the current preset at once, within the call, so one change is
    // recorded without any dispatching. With nothing loaded that is a default-constructed preset,
    // named "No Preset" in both parts.
    ASSERT_EQ (listener.changes.size(), 1u);
    EXPECT_EQ (listener.changes[0], PresetManager::Preset());
    EXPECT_EQ (listener.changes[0].getName(), "No Preset");
    EXPECT_EQ (listener.changes[0].getCategory(), "No Preset");

    presets().loadAdjacentPreset (true);
    presets().loadAdjacentPreset (false);
    EXPECT_EQ (presets().getCurrentPreset(), PresetManager::Preset());
    // The listener is a local that dies before the processor, so it has to be taken off the
    // manager's list before the test returns.
    presets().removeListener (&listener);
}

TEST_F (PresetManagerTest, CategoriesComeFromTheTopFolderBelowTheRoot)
{
    struct Row
    {
        const char* path;
        const char* category;
    };
    // The category is the first path item below the root, however deep the file lies:
    // Bass/Sub/B.q3p gives Bass, not Sub. A file outside the root falls back to User.
    constexpr Row rows[] {
        {"Bass/A.q3p", "Bass"},       {"Bass/Sub/B.q3p", "Bass"}, {"User/C.q3p", "User"},
        {"../outside/D.q3p", "User"}, {"E.q3p", "E.q3p"}, // directly in the root: the item below the root is the file
                                                          // itself
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.path);
        EXPECT_EQ (presets().getCategoryOf (writeFile (row.path)), row.category);
    }

    writeFile ("Bass/x/A.q3p");   // a second A in the same category is not listed again
    writeFile ("Bass/notes.txt"); // not a preset
    // The files were written behind the manager's back, so a scan is asked for here rather than
    // waiting for the watcher thread to notice them.
    presets().rescanAndUpdate();

    // The file outside the root adds no category of its own, and E.q3p appears among the folders
    // in alphabetical order.
    EXPECT_EQ (presets().getCategories(), juce::StringArray ("Bass", "E.q3p", "User"));
    EXPECT_EQ (namesOf ("Bass"), juce::StringArray ("Bass/A", "Bass/B"));
    // The preset lying directly in the root comes after those in folders, although its category
    // sorts between Bass and User. B is listed under Bass without its subfolder.
    EXPECT_EQ (namesOf (""), juce::StringArray ("Bass/A", "Bass/B", "User/C", "E.q3p/E"));
    // An unknown category gives an empty list; only the empty name stands for all of them.
    EXPECT_TRUE (namesOf ("Keys").isEmpty());

    // A preset can be described without being in the catalogue: its name is the file name without
    // the extension, and its category follows the same rule as above.
    const auto outside = presets().presetForFile (root().getChildFile ("../outside/D.q3p"));
    EXPECT_EQ (outside.getName(), "D");
    EXPECT_EQ (outside.getCategory(), "User");

    // Only the name counts, as none of these files was written. Upper case is accepted, an
    // absolute path replaces the root in getChildFile, and in A.q3p.part the last extension
    // decides.
    for (const auto* name : {"A.q3p", "a.Q3P", "/x/y.q3p"})
        EXPECT_TRUE (presets().isPresetFile (root().getChildFile (name))) << name;
    EXPECT_FALSE (presets().isPresetFile (root().getChildFile ("A.q3p.part")));
}

TEST_F (PresetManagerTest, FilesThatDisappearLeaveTheCatalogueButUserStays)
{
    const auto bass = writeFile ("Bass/A.q3p");
    const auto user = writeFile ("User/C.q3p");
    presets().rescanAndUpdate();

    RecordingListener listener;
    presets().addListener (&listener);
    // Clears what the registration and the first scan may have posted, so that the count below
    // starts from zero for the deletions.
    deliverPostedCalls();
    listener.listChanges = 0;

    bass.deleteFile();
    user.deleteFile();
    presets().rescanAndUpdate();
    // Bass goes with its last preset, while User stays as an empty category, the same state a
    // fresh manager starts in.
    EXPECT_EQ (presets().getCategories(), juce::StringArray ("User"));
    EXPECT_TRUE (presets().getPresetsOfCategory ("User").isEmpty());

    deliverPostedCalls();
    // At least one rather than exactly one, since the watcher thread may scan the same change and
    // post a notification of its own.
    EXPECT_GE (listener.listChanges, 1);

    // A listener removed from inside a notification is not called again.
    struct SelfRemoving : PresetManager::PresetManagerListener
    {
        explicit SelfRemoving (PresetManager& m) : manager (m) {}
        virtual ~SelfRemoving() = default;
        void presetChanged (const PresetManager::Preset&) override
        {
            ++calls;
            // Removes itself while the manager is still going through its listeners, so the
            // manager's loop has to cope with a list that shrinks under it.
            manager.removeListener (this);
        }
        void presetListChanged() override {}
        PresetManager& manager;
        int calls = 0;
    } selfRemoving (presets());

    // The call made on registration already counts as one and removes the listener. If it were
    // still listed, the reset on the next line would raise the count to two.
    presets().addListener (&selfRemoving);
    presets().resetCurrentPreset();
    EXPECT_EQ (selfRemoving.calls, 1);
    EXPECT_EQ (listener.changes.back(), PresetManager::Preset());
    presets().removeListener (&listener);
}

// The one test that relies on the background scan: it writes a file and never calls
// rescanAndUpdate, so both the notification and the new category have to come from the watcher
// thread.
TEST_F (PresetManagerTest, TheFileWatcherThreadFollowsTheFolder)
{
    RecordingListener listener;
    presets().addListener (&listener);
    writeFile ("Bass/A.q3p");

    // The processor's file watcher thread rescans every second; the notification is posted.
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    // The loop has to dispatch and not just sleep, because the notification is posted to this very
    // thread. With a scan each second, five seconds leave room for several before the test gives
    // up.
    while (listener.listChanges == 0 && juce::Time::getMillisecondCounter() < deadline)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);

    EXPECT_GE (listener.listChanges, 1);
    EXPECT_EQ (presets().getCategories(), juce::StringArray ("Bass", "User"));
    presets().removeListener (&listener);
}

TEST_F (PresetManagerTest, StepsThroughCategoriesAndWrapsRoundEmptyOnes)
{
    for (const auto* path : {"Bass/A.q3p", "Bass/B.q3p", "Pads/P.q3p"})
        writeFile (path);
    presets().rescanAndUpdate(); // Bass {A, B}, Pads {P}, User {}

    // Builds the preset from the path alone, so it works whether or not the catalogue lists the
    // file.
    const auto preset = [this] (const char* path) { return presets().presetForFile (root().getChildFile (path)); };

    struct Row
    {
        const char* start; // nullptr: no current preset
        bool next;
        const char* expected;
    };
    // Stepping runs through one ring of all presets in category order, here A, B, P and back to A.
    // Next from B leaves Bass for Pads; previous from A skips the empty User category and lands on
    // P.
    constexpr Row rows[] {
        {"Bass/A.q3p", true, "Bass/B"},    {"Bass/B.q3p", true, "Pads/P"},
        {"Pads/P.q3p", true, "Bass/A"}, // wraps past the empty User category
        {"Bass/A.q3p", false, "Pads/P"},   {"Pads/P.q3p", false, "Bass/B"},
        {"Bass/Gone.q3p", true, "Bass/A"}, // not in its category: its first preset
        {nullptr, false, "Bass/A"},        // no category: the first preset of all
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.start != nullptr ? row.start : "none") + (row.next ? " next" : " previous"));
        // Each row starts from no current preset, so the place the previous row ended at cannot
        // carry over into this one.
        presets().resetCurrentPreset();
        const auto file = row.start != nullptr ? root().getChildFile (row.start) : juce::File();
        // A row with a file on disk loads it. Bass/Gone.q3p does not exist and takes the other
        // branch, and the row without a start takes neither, leaving no current preset.
        if (file.existsAsFile())
            ASSERT_TRUE (presets().loadPreset (preset (row.start)));
        else if (file != juce::File())
        {
            // Saving makes a preset current before any scan lists it.
            ASSERT_TRUE (presets().savePreset (file));
            // With the file gone a later scan cannot list it either, so the current preset names
            // the category Bass but matches neither A nor B, and the step falls back to A.
            file.deleteFile();
        }

        presets().loadAdjacentPreset (row.next);
        const auto& current = presets().getCurrentPreset();
        EXPECT_EQ (current.getCategory() + "/" + current.getName(), row.expected);
    }
    deliverPostedCalls();
}

TEST_F (PresetManagerTest, ALoadHookDecidesWhetherTheLoadRuns)
{
    const auto file = writeFile ("Bass/A.q3p");
    presets().rescanAndUpdate();

    std::function<void()> pending;
    // The hook receives the load as a function and only stores it, like a question to the user
    // that has not been answered yet.
    presets().loadHook = [&] (std::function<void()> load) { pending = std::move (load); };

    // True here means that the load was handed over, not that it ran: the current preset is
    // unchanged until the stored function is called.
    EXPECT_TRUE (presets().loadPreset (presets().presetForFile (file)));
    EXPECT_EQ (presets().getCurrentPreset(), PresetManager::Preset());
    ASSERT_TRUE (pending != nullptr);

    pending();
    EXPECT_EQ (presets().getCurrentPreset().getName(), "A");

    // The hook refers to a local of this test and would hold back the loads below, so it is
    // cleared. Empty and missing files are then refused at once, and A stays current.
    presets().loadHook = nullptr;
    EXPECT_FALSE (presets().loadPreset (presets().presetForFile (writeFile ("Bass/Empty.q3p", ""))));
    EXPECT_FALSE (presets().loadPreset (presets().presetForFile (root().getChildFile ("Bass/Missing.q3p"))));
    EXPECT_EQ (presets().getCurrentPreset().getName(), "A");
}

TEST_F (PresetManagerTest, SavingWithoutAFileAsksTheSaveDialogHookForOne)
{
    // Without a hook, as in tests and tools, nothing opens.
    EXPECT_FALSE (presets().savePreset ({}));
    // A dialog opened by a posted message would have appeared after this, so the count of modal
    // components covers that route too.
    deliverPostedCalls();
    EXPECT_EQ (juce::Component::getNumCurrentlyModalComponents(), 0);

    std::vector<PresetManager::SaveDialogRequest> requests;
    std::function<void (const juce::File&)> pendingDone;
    // Stands in for the dialog: it keeps the request for checking and the callback for later, so
    // the test decides when and how the dialog is answered.
    presets().openSaveDialog = [&] (const PresetManager::SaveDialogRequest& request, auto done)
    {
        requests.push_back (request);
        pendingDone = std::move (done);
    };

    const auto user = root().getChildFile ("User");
    // The save reports false even though the dialog was asked for, because nothing is written
    // until the callback receives a file.
    EXPECT_FALSE (presets().savePreset ({}));
    ASSERT_EQ (requests.size(), 1u);
    EXPECT_EQ (requests[0].title, "Choose output file location...");
    // With no current preset the proposal is a new name in the User folder. It is only a
    // suggestion, and no file is made for it.
    EXPECT_EQ (requests[0].startFile, user.getChildFile ("New Preset.q3p"));
    EXPECT_EQ (requests[0].patterns, "*.q3p");
    EXPECT_FALSE (requests[0].startFile.exists());

    // A cancel writes nothing; a chosen file is saved and becomes the current preset.
    pendingDone (juce::File());
    EXPECT_EQ (user.findChildFiles (juce::File::findFiles, false, "*").size(), 0);
    const auto chosen = user.getChildFile ("Chosen.q3p");
    // Calling the callback for the cancel does not use it up, so the same one now delivers a real
    // choice and goes through the save.
    pendingDone (chosen);
    EXPECT_TRUE (chosen.existsAsFile());
    EXPECT_EQ (presets().getCurrentPreset(), PresetManager::Preset (chosen, "User"));

    // The next dialog starts at the current user preset.
    EXPECT_FALSE (presets().savePreset ({}));
    ASSERT_EQ (requests.size(), 2u);
    EXPECT_EQ (requests[1].startFile, chosen);

    // A choice arriving after the manager is gone is dropped.
    auto done = std::move (pendingDone);
    // From here on presets() must not be called. The folder was copied into a local earlier, so it
    // is still valid for the checks.
    processor.reset();
    done (user.getChildFile ("Late.q3p"));
    EXPECT_FALSE (user.getChildFile ("Late.q3p").exists());
}

// Saves at 97 bpm with one clip, changes the session to 140 bpm with two, and loads the file back.
// Both values have to return to the saved ones, and the file has to be current again.
TEST_F (PresetManagerTest, ASavedPresetLoadsBackThroughThePostedRestore)
{
    setBpm (97);
    addMainChord();
    const auto file = root().getChildFile ("User/Mine.q3p");

    ASSERT_TRUE (presets().savePreset (file));
    EXPECT_TRUE (file.existsAsFile());
    EXPECT_EQ (presets().getCurrentPreset(), PresetManager::Preset (file, "User"));

    // A save also records the file and its category in the parameter state. That is the record
    // through which a session remembers its preset.
    const auto record = processor->getParameterManager().getState().getChildWithName ("Curr_Preset");
    EXPECT_EQ (record.getProperty ("Curr_File").toString(), file.getFullPathName());
    EXPECT_EQ (record.getProperty ("Curr_Cat").toString(), "User");

    setBpm (140);
    addMainChord();
    // Forgets the preset, so that it is the load and not the earlier save which makes it current
    // at the end.
    presets().resetCurrentPreset();
    presets().rescanAndUpdate();
    ASSERT_EQ (mainClipCount(), 2u);

    ASSERT_TRUE (presets().loadPreset (presets().presetForFile (file)));
    // The load returns with its restore still posted, so the values are looked at after the queue
    // has run.
    deliverPostedCalls();

    EXPECT_FLOAT_EQ (bpm(), 97.0f);
    EXPECT_EQ (mainClipCount(), 1u);
    EXPECT_EQ (presets().getCurrentPreset(), PresetManager::Preset (file, "User"));
}

TEST_F (PresetManagerTest, ALoadedCopyStaysTheCurrentPresetAfterTheRestore)
{
    // The copy's state still names the file it was saved as; the loaded copy must stay current.
    const auto original = root().getChildFile ("User/Mine.q3p");
    ASSERT_TRUE (presets().savePreset (original));

    juce::FileInputStream in (original);
    juce::File copy;
    // Mode 0 never replaces a file. Mine.q3p is taken, so the copy gets the next number, and its
    // bytes still carry the record that names the original.
    ASSERT_TRUE (presets().importPreset (in, "Mine.q3p", 0, copy));
    EXPECT_EQ (copy.getFileName(), "Mine 2.q3p");
    presets().rescanAndUpdate();

    ASSERT_TRUE (presets().loadPreset (presets().presetForFile (copy)));
    // The check has to come after the restore, because that is when the record inside the copy is
    // read and could make Mine.q3p current instead.
    deliverPostedCalls();
    EXPECT_EQ (presets().getCurrentPreset(), PresetManager::Preset (copy, "User"));
}

TEST_F (PresetManagerTest, NewSessionForgetsTheCurrentPreset)
{
    const auto file = root().getChildFile ("User/Mine.q3p");
    ASSERT_TRUE (presets().savePreset (file));
    ASSERT_TRUE (presets().loadPreset (presets().presetForFile (file)));
    deliverPostedCalls();
    ASSERT_EQ (presets().getCurrentPreset(), PresetManager::Preset (file, "User"));

    // A new session has to clear the current preset too, or it would go on naming a file whose
    // content it no longer holds.
    processor->resetToDefaultSettings();
    deliverPostedCalls();
    EXPECT_EQ (presets().getCurrentPreset().getName(), "No Preset");
}

TEST_F (PresetManagerTest, AFailedSaveKeepsTheOldFile)
{
    setBpm (97);
    const auto file = root().getChildFile ("User/Mine.q3p");
    ASSERT_TRUE (presets().savePreset (file));
    juce::MemoryBlock saved;
    ASSERT_TRUE (file.loadFileAsData (saved));

    // The session now differs from the file, so comparing the bytes afterwards would show even a
    // save that got through in full.
    setBpm (140);
    {
        // A preset needs more than 64 bytes, so its write is cut off. The block ends the limit
        // before the files are read back.
        const ScopedFileSizeLimit fullDisk (64);
        EXPECT_FALSE (presets().savePreset (file));
    }

    juce::MemoryBlock kept;
    ASSERT_TRUE (file.loadFileAsData (kept));
    EXPECT_EQ (kept, saved);
    // All names are matched, not only presets, so a leftover temporary file would raise the count
    // above the one saved preset.
    EXPECT_EQ (root().getChildFile ("User").findChildFiles (juce::File::findFiles, false, "*").size(), 1)
        << "no temporary file is left behind";

    // A folder that cannot be made: nothing is written.
    const auto blocker = writeFile ("User/blocker");
    EXPECT_FALSE (presets().savePreset (blocker.getChildFile ("X.q3p")));
    EXPECT_FALSE (blocker.getChildFile ("X.q3p").exists());

    // Replacing an existing preset works when the disk allows it.
    ASSERT_TRUE (presets().savePreset (file));
    ASSERT_TRUE (presets().loadPreset (presets().presetForFile (file)));
    deliverPostedCalls();
    EXPECT_FLOAT_EQ (bpm(), 140.0f);
}

using Testing::ScopedImmutableFolder;

TEST_F (PresetManagerTest, AFailedSaveSaysSoAndTheSessionGoesOnNamingTheCurrentPreset)
{
    std::vector<std::pair<juce::String, juce::String>> alerts;
    processor->showAlert = [&] (const juce::String& title, const juce::String& message)
    { alerts.emplace_back (title, message); };

    const auto current = root().getChildFile ("User/Current.q3p");
    ASSERT_TRUE (presets().savePreset (current));
    // Joins file and category into one text, so a single comparison notices a change in either.
    const auto record = [this]
    {
        const auto tree = processor->getParameterManager().getState().getChildWithName ("Curr_Preset");
        return tree.getProperty ("Curr_File").toString() + " " + tree.getProperty ("Curr_Cat").toString();
    };
    const auto currentRecord = record();
    ASSERT_EQ (currentRecord, current.getFullPathName() + " User");
    EXPECT_TRUE (alerts.empty());

    // Takes the target and the text it held before, empty where there was no file. A refusal has
    // to give one alert that names the file, and leave the current preset, the session's record
    // and the target as they were.
    const auto expectRefused = [&] (const juce::File& target, const juce::String& before)
    {
        EXPECT_FALSE (presets().savePreset (target));
        // The assertion leaves only this lambda, not the test, and it protects the access to the
        // first alert below it.
        ASSERT_EQ (alerts.size(), 1u);
        EXPECT_EQ (alerts[0].first, PresetManager::saveFailedTitle);
        EXPECT_TRUE (alerts[0].second.contains (target.getFileName())) << alerts[0].second;
        // Emptied for the next call, which again expects exactly one alert.
        alerts.clear();
        EXPECT_EQ (presets().getCurrentPreset(), PresetManager::Preset (current, "User"));
        EXPECT_EQ (record(), currentRecord) << "the session names only what was written";
        EXPECT_EQ (target.existsAsFile() ? target.loadFileAsString() : juce::String(), before);
    };

    {
        SCOPED_TRACE ("a folder that cannot be made: its parent is a file");
        expectRefused (writeFile ("User/blocker").getChildFile ("Mine.q3p"), {});
    }
    {
        SCOPED_TRACE ("a full disk");
        // The limit stays in force during all of the checks, which is fine as they only read
        // files.
        const ScopedFileSizeLimit fullDisk (64);
        expectRefused (root().getChildFile ("User/Mine.q3p"), {});
    }
    {
        SCOPED_TRACE ("a folder nothing may be added to, over a preset in it");
        const auto old = writeFile ("Locked/Old.q3p", "old preset");
        // Locked only after the old preset is written, as nothing can be added later. On Linux an
        // immutable folder refuses new entries while a file in it can still be written, so the old
        // text also shows that the save did not write straight into the target.
        const ScopedImmutableFolder locked (old.getParentDirectory());
        // Skipping leaves the test here, so this case stands last and the two before it have
        // already run.
        if (!locked.isLocked())
            GTEST_SKIP() << "chattr cannot make a folder immutable here";
        expectRefused (old, "old preset");
        EXPECT_EQ (old.getParentDirectory().findChildFiles (juce::File::findFiles, false).size(), 1)
            << "nothing is left beside it";
    }
}

TEST_F (PresetManagerTest, AFailedSaveWithoutACurrentPresetLeavesNone)
{
    processor->showAlert = [] (const juce::String&, const juce::String&) {};
    ASSERT_EQ (presets().getCurrentPreset().getName(), "No Preset");
    EXPECT_FALSE (presets().savePreset (writeFile ("User/blocker").getChildFile ("Mine.q3p")));
    EXPECT_EQ (presets().getCurrentPreset().getName(), "No Preset");
    // A missing child or property also reads as empty text, so both an absent record and a cleared
    // one pass.
    const auto tree = processor->getParameterManager().getState().getChildWithName ("Curr_Preset");
    EXPECT_EQ (tree.getProperty ("Curr_File").toString(), "");
}

TEST_F (PresetManagerTest, ImportsIntoTheUserFolderWithFreeOrReplacedNames)
{
    struct Row
    {
        const char* sourceName;
        const char* content;
        int mode;
        const char* expectedFile; // nullptr: refused
    };
    // Mode 0 looks for a free name, 1 replaces the file and 2 gives up when the name is taken. The
    // characters : and ? are dropped, so "my:preset?" becomes mypreset, then "mypreset 2"; a name
    // with nothing left becomes "Imported Preset". The extension keeps its case.
    constexpr Row rows[] {
        {"my:preset?.q3p", "first", 0, "mypreset.q3p"},
        {"my:preset?.q3p", "second", 0, "mypreset 2.q3p"},
        {"mypreset.q3p", "third", 0, "mypreset 3.q3p"},
        {"my:preset?.q3p", "replaced", 1, "mypreset.q3p"},
        {"mypreset.q3p", "cancelled", 2, nullptr},
        {"Loud.Q3P", "upper", 0, "Loud.Q3P"},
        {"?:.q3p", "nameless", 0, "Imported Preset.q3p"},
        // Names that would lead out of the folder as a child name.
        {"~x.q3p", "home", 0, "Imported Preset 2.q3p"},
        {"~root.q3p", "another home", 0, "Imported Preset 3.q3p"},
        {"notes.txt", "text", 0, nullptr},
        {"empty.q3p", "", 0, nullptr},
    };

    const auto userFolder = root().getChildFile ("User");
    for (const auto& row : rows)
    {
        SCOPED_TRACE (juce::String (row.sourceName) + " mode " + juce::String (row.mode));
        juce::MemoryInputStream source (row.content, std::strlen (row.content), false);
        // Starts with a path that is not empty, so a refused import is seen to clear it rather
        // than merely leave it alone.
        juce::File imported = userFolder.getChildFile ("stale");

        const bool result = presets().importPreset (source, row.sourceName, row.mode, imported);
        EXPECT_EQ (result, row.expectedFile != nullptr);
        if (row.expectedFile == nullptr)
        {
            EXPECT_EQ (imported, juce::File());
            continue;
        }
        EXPECT_EQ (imported, userFolder.getChildFile (row.expectedFile));
        EXPECT_EQ (imported.loadFileAsString(), row.content);
    }

    // The replacing row wrote only to mypreset.q3p, and the numbered copy beside it keeps its own
    // text.
    EXPECT_EQ (userFolder.getChildFile ("mypreset 2.q3p").loadFileAsString(), "second");
    EXPECT_FALSE (userFolder.getChildFile ("empty.q3p").exists());
    // Three files named mypreset, one Loud and three Imported Preset make seven; the four refused
    // rows leave nothing behind.
    EXPECT_EQ (userFolder.findChildFiles (juce::File::findFiles, false, "*").size(), 7);
}

// A name as long as the framework lets a file name be keeps each copy's number whole: the name is
// shortened before the number instead, so the thousandth copy does not come back, cut, to the name
// of the hundredth, again and again.
TEST_F (PresetManagerTest, ACopyOfALongNameTakenAThousandTimesOverGetsANameOfItsOwn)
{
    const auto userFolder = root().getChildFile ("User");
    const auto longName = juce::String::repeatedString ("a", 126) + ".q3p";
    juce::File first;
    {
        juce::MemoryInputStream source ("first", 5, false);
        ASSERT_TRUE (presets().importPreset (source, longName, 0, first));
    }

    // The copies numbered 2 to 999 are there already.
    const auto base = first.getFileNameWithoutExtension();
    for (int number = 2; number < 1000; ++number)
        ASSERT_TRUE (userFolder.getChildFile (base + " " + juce::String (number) + ".q3p").create());
    const auto before = userFolder.findChildFiles (juce::File::findFiles, false, "*.q3p").size();

    juce::MemoryInputStream source ("another", 7, false);
    juce::File imported;
    ASSERT_TRUE (presets().importPreset (source, longName, 0, imported));
    EXPECT_EQ (imported.getParentDirectory(), userFolder);
    EXPECT_EQ (imported.loadFileAsString(), "another");
    // With the first file and the numbers 2 to 999 there are 999 before and 1000 after. An import
    // that landed on a taken name would leave the count unchanged.
    EXPECT_EQ (userFolder.findChildFiles (juce::File::findFiles, false, "*.q3p").size(), before + 1);
}

TEST_F (PresetManagerTest, WithoutARootNothingIsScannedOrWritten)
{
    // A child called User of an empty path would be /User at the top of the file system, so the
    // test notes whether that exists and checks that it stays so.
    const juce::File top ("/User");
    const bool topExisted = top.exists();

    juce::TimeSliceThread idle ("idle");
    // Built by hand with an empty root and a thread this test does not start, so any scan here
    // comes from the direct call below. The thread is declared first and therefore outlives the
    // manager.
    PresetManager manager (*processor, *processor->getParameterManager().getValueTreeState(), {}, ".q3p", idle);

    EXPECT_EQ (manager.getCategories(), juce::StringArray ("User"));
    EXPECT_EQ (manager.getUserPresetFolder(), juce::File());
    // With no root nothing can lie below it, so even a path with a Bass folder falls back to User.
    EXPECT_EQ (manager.getCategoryOf (dataRoot.getChildFile ("Bass/A.q3p")), "User");

    juce::MemoryInputStream source ("bytes", 5, false);
    juce::File imported;
    EXPECT_FALSE (manager.importPreset (source, "A.q3p", 0, imported));
    manager.rescanAndUpdate();
    EXPECT_EQ (manager.getCategories(), juce::StringArray ("User"));
    EXPECT_EQ (top.exists(), topExisted);
}

} // namespace
} // namespace Quorel::Plugin
