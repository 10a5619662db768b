/*
 * Pins down what a Browse announces when its chord set, scale, analysis results or colour change,
 * in which order, and what survives a save and restore. A recording listener turns notifications
 * into text lines, and the tests compare those lines with the expected ones, so both a missing and
 * an extra notification fail. Many tests run a table of rows against the fixture's single Browse.
 * State then carries over from row to row, and the order of the rows matters. The record is
 * cleared after each row's setup, so that only the calls under test are compared.
 */
#include "state/Browse.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace Quorel::State
{
namespace
{

using Core::MusicTheory::ScalesData;
using CS = ColourSettings;

// juce::Uuid's default constructor makes a random id, so "no scale" is spelt out.
const Browse::ScaleId noScale {juce::Uuid::null(), juce::Uuid::null()};

// Gives the category number followed by the subcategory's display name: category 1 with Voicing 0
// becomes "1 VOI: Voicing 1".
std::string describe (const CS& colour)
{
    return std::to_string (colour.category) + " " + CS::getName (colour.subcategory);
}

/** Records every notification as one line, with whether undo was suspended while it ran. */
struct RecordingListener : Browse::Listener
{
    explicit RecordingListener (Core::Sequencer::UndoManager& manager) : undoManager (manager) {}

    void selectedChordSetChanged (Browse::ChordSetPtr set) override
    {
        record (std::string ("chordSet ") + (set == nullptr ? "none" : set->name.toStdString()));
    }
    void selectedScaleChanged (Browse::ScalePtr scale) override
    {
        record ("scale " + (scale == nullptr ? std::string ("none") : scale->getName().toStdString()));
    }
    void analyseResultsChanged (Browse::AnalyseResultsPtr results) override
    {
        // A null pointer and an empty list both read "results 0", so a test that must tell them
        // apart asks getAnalyseResults() as well.
        record ("results " + std::to_string (results == nullptr ? 0 : results->size()));
    }
    void colourSettingsChanged (CS colour) override { record ("colour " + describe (colour)); }

    // Adds one entry to both vectors, so suspended[i] belongs to lines[i]. Clear them together
    // whenever a test compares the flags.
    void record (std::string line)
    {
        lines.push_back (std::move (line));
        suspended.push_back (undoManager.isSuspended());
    }

    // Held by reference, so the manager has to outlive the listener.
    Core::Sequencer::UndoManager& undoManager;
    std::vector<std::string> lines;
    std::vector<bool> suspended;
};

// Gives each test a new Browse over the built-in scales and library. Members are built in
// declaration order, so the library, the undo manager and the lock flag have to stay above the
// Browse that is constructed from them.
struct BrowseTest : ::testing::Test
{
    // The listener is declared after the Browse, but both exist by the time the constructor body
    // runs.
    BrowseTest() { browse.addListener (&listener); }

    static const ScalesData& scales() { return ScalesData::loadBuiltIn(); }

    // The name must match a built-in scale exactly, since the result is dereferenced unchecked.
    static Browse::ScaleId scaleNamed (const char* name) { return scales().getScaleByName (name)->getScaleId(); }

    // Keeps the order of getScales(), so tests can pick distinct scales by index. The tests ask
    // for size 6 because such scales trigger the colour fallback.
    static std::vector<Browse::ScalePtr> scalesOfSize (size_t size)
    {
        std::vector<Browse::ScalePtr> found;
        for (const auto& scale : scales().getScales())
            if (scale->getNotes().size() == size)
                found.push_back (scale);
        return found;
    }

    // Builds the line the listener records for this scale; the id must belong to a known scale.
    std::string scaleLine (const Browse::ScaleId& id) const
    {
        return "scale " + scales().findScale (id)->getName().toStdString();
    }

    // Needs at least one built-in set. The reference points into the library and is valid only as
    // long as that entry stays there.
    const Core::Data::ChordSetPtr& firstChordSet() const { return library->builtInSets.front(); }

    std::unique_ptr<Core::Data::DataLibrary> library = Core::Data::DataLibrary::createWithBuiltInContent ({}, {});
    Core::Sequencer::UndoManager undoManager {1000, 10};
    // The Browse reads this through its callback, so a test can switch the lock after construction
    // and the next selection sees the new value.
    bool chordSetLock = false;
    Browse browse {scales(), *library, undoManager, [this] { return chordSetLock; }};
    RecordingListener listener {undoManager};
};

TEST_F (BrowseTest, FreshStateAndItsSavedForm)
{
    EXPECT_TRUE (browse.getSelectedChordSetUuid().isNull());
    EXPECT_EQ (browse.getSelectedChordSet(), nullptr);
    EXPECT_EQ (browse.getSelectedScale(), nullptr);
    EXPECT_EQ (browse.getAnalyseResults(), nullptr);
    EXPECT_EQ (browse.getMainScaleOctave(), 2);
    EXPECT_EQ (browse.getColourSettings(), (CS {0, CS::Extension {0}}));

    juce::ValueTree state ("State");
    browse.serialize (state);
    const auto tree = state.getChildWithName ("AdditionalBrowseParameters");
    ASSERT_TRUE (tree.isValid());
    // The octave and the three colour keys. With nothing selected, neither a chord set nor a scale
    // key is written.
    EXPECT_EQ (tree.getNumProperties(), 4);
    EXPECT_EQ ((int) tree["MainScaleOctave"], 2);
    EXPECT_EQ ((int) tree["ColourSettings::Category1"], 0);
    EXPECT_EQ (tree["ColourSettings::SubcategoryType1"].toString(), "Extension");
    EXPECT_EQ ((int) tree["ColourSettings::Subcategory1"], 0);
}

TEST_F (BrowseTest, SelectingAScaleAnnouncesInOrder)
{
    const auto sixNotes = scalesOfSize (6);
    // The third row selects two different small scales, so one match would not do.
    ASSERT_GE (sixNotes.size(), 2u);
    const auto small = sixNotes[0]->getScaleId();
    const auto otherSmall = sixNotes[1]->getScaleId();
    const auto cMajor = scaleNamed ("C Major scale");

    struct Row
    {
        const char* name;
        // Put in place before the row's selections, to decide whether the colour fallback has
        // anything to change.
        CS colourBefore;
        std::vector<Browse::ScaleId> selections;
        std::vector<std::string> expected;
    };
    // In the third row the first small scale finds Extension 1, so the colour moves to category 1,
    // Voicing 0, before the scale is announced. The second small scale finds that colour already
    // set and adds only its own line, which makes three lines. The fourth row can announce the
    // first small scale again because the third left the other one selected.
    const Row rows[] = {
        {"seven notes keep the colour", {0, CS::Extension {1}}, {cMajor}, {scaleLine (cMajor)}},
        // C major is still the one the row before selected.
        {"same scale again announces nothing", {0, CS::Extension {1}}, {cMajor, cMajor}, {}},
        {"six notes move the colour first",
         {0, CS::Extension {1}},
         {small, otherSmall},
         {"colour 1 VOI: Voicing 1", scaleLine (small), scaleLine (otherSmall)}},
        {"six notes with the fallback already set", {1, CS::Voicing {0}}, {small}, {scaleLine (small)}},
        {"null or unknown ids do nothing",
         {0, CS::Extension {1}},
         {noScale, Browse::ScaleId {cMajor.rootNoteUuid, juce::Uuid::null()},
          Browse::ScaleId {cMajor.rootNoteUuid, cMajor.rootNoteUuid}},
         {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // May itself announce a colour, so it has to come before the record is cleared.
        browse.setColourSettings (row.colourBefore);
        listener.lines.clear();
        listener.suspended.clear();
        for (const auto& id : row.selections)
            browse.setSelectedScale (id);
        EXPECT_EQ (listener.lines, row.expected);
        // One true per expected line: undo was suspended during every notification in the row.
        EXPECT_EQ (listener.suspended, std::vector<bool> (row.expected.size(), true));
    }
    // The fourth row's scale: the null and unknown ids of the last row did not replace it.
    EXPECT_EQ (browse.getSelectedScaleId(), small);
}

TEST_F (BrowseTest, SelectingAChordSetAnnouncesInOrder)
{
    const auto& set = firstChordSet();
    const auto setLine = "chordSet " + set->name.toStdString();

    struct Row
    {
        const char* name;
        bool lock;
        juce::Uuid uuid;
        // Set where the lock makes the selection analyse the set. The number of results is not
        // fixed here, so that row leaves its expected lines empty and the loop builds them.
        bool expectResults;
        std::vector<std::string> expected;
    };
    // A well-formed uuid that is not null but matches no set in the library.
    const juce::Uuid unknown ("0123456789abcdef0123456789abcdef");
    // The second row selects the set the first already selected and still expects it to be
    // announced, unlike a repeated scale.
    const Row rows[] = {
        {"lock off", false, set->uuid, false, {setLine}},
        {"lock on analyses first", true, set->uuid, true, {}},
        {"unknown set gives an empty pointer", true, unknown, false, {"chordSet none"}},
        {"null uuid does nothing", true, juce::Uuid::null(), false, {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        chordSetLock = row.lock;
        listener.lines.clear();
        listener.suspended.clear();
        browse.setSelectedChordSetUuid (row.uuid);
        if (row.expectResults)
        {
            // An assertion that stops the test, because the next line dereferences the pointer.
            ASSERT_NE (browse.getAnalyseResults(), nullptr);
            const auto resultsLine = "results " + std::to_string (browse.getAnalyseResults()->size());
            // The results come before the set, so a listener told of the set can already read its
            // analysis.
            EXPECT_EQ (listener.lines, (std::vector<std::string> {resultsLine, setLine}));
        }
        else
        {
            EXPECT_EQ (listener.lines, row.expected);
        }
        // Walks the recorded flags instead of comparing with the expected size, which is empty for
        // the row with results.
        for (const bool suspended : listener.suspended)
            EXPECT_TRUE (suspended);
    }
    // The uuid is stored even though no set was found for it, and the null uuid of the last row
    // left it in place.
    EXPECT_EQ (browse.getSelectedChordSetUuid(), juce::Uuid ("0123456789abcdef0123456789abcdef"));
    // Analysing a chord set fills the results but does not select a scale.
    EXPECT_EQ (browse.getSelectedScaleId(), noScale);
}

TEST_F (BrowseTest, SetAnalyseResults)
{
    const auto cMajor = scales().getScaleByName ("C Major scale");
    // One result for C major without notes or chords, which is enough because only the count and
    // the scale are looked at.
    const auto one = std::make_shared<const std::vector<Core::MusicTheory::AnalyseResult>> (
        std::vector<Core::MusicTheory::AnalyseResult> {Core::MusicTheory::AnalyseResult (
            cMajor, std::make_shared<const Core::MusicTheory::AnalyseResult::RecordedData> (
                        std::vector<Core::MusicTheory::AnalyseResult::NotePtr> {},
                        std::vector<Core::MusicTheory::AnalyseResult::ChordPtr> {}))});
    const auto empty = std::make_shared<const std::vector<Core::MusicTheory::AnalyseResult>>();

    // Empty and null results are both ignored here, even with the flag that selects a scale.
    // Taking results away is the job of clearAnalyseResults().
    browse.setAnalyseResults (empty, true);
    browse.setAnalyseResults (nullptr, true);
    EXPECT_TRUE (listener.lines.empty());
    EXPECT_EQ (browse.getAnalyseResults(), nullptr);

    browse.setAnalyseResults (one, false);
    EXPECT_EQ (listener.lines, (std::vector<std::string> {"results 1"}));
    // Compares the shared pointers, so this must be the very list passed in and not an equal copy.
    EXPECT_EQ (browse.getAnalyseResults(), one);

    listener.lines.clear();
    // The same list is announced a second time, and true also selects the result's scale, after
    // the results line.
    browse.setAnalyseResults (one, true);
    EXPECT_EQ (listener.lines, (std::vector<std::string> {"results 1", scaleLine (cMajor->getScaleId())}));
    EXPECT_EQ (browse.getSelectedScaleId(), cMajor->getScaleId());
}

TEST_F (BrowseTest, ClearingTheResultsTakesTheScaleAwayAndAnnouncesWhatWent)
{
    const auto cMajor = scales().getScaleByName ("C Major scale");
    const auto one = std::make_shared<const std::vector<Core::MusicTheory::AnalyseResult>> (
        std::vector<Core::MusicTheory::AnalyseResult> {Core::MusicTheory::AnalyseResult (
            cMajor, std::make_shared<const Core::MusicTheory::AnalyseResult::RecordedData> (
                        std::vector<Core::MusicTheory::AnalyseResult::NotePtr> {},
                        std::vector<Core::MusicTheory::AnalyseResult::ChordPtr> {}))});

    struct Row
    {
        const char* name;
        // What is put in place before the clearing under test, independently of each other.
        bool results, scale;
        std::vector<std::string> expected;
    };
    // Each thing that was present gives one line, results before scale; what was absent gives
    // none.
    const Row rows[] = {
        {"results and a scale", true, true, {"results 0", "scale none"}},
        {"a scale only", false, true, {"scale none"}},
        {"nothing to clear", false, false, {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // The row before ends with C major selected, so without this the last row would find a
        // scale to clear.
        browse.clearAnalyseResults();
        if (row.results)
            browse.setAnalyseResults (one, false);
        // C major leaves the colour alone, so no colour state carries over between the rows.
        if (row.scale)
            browse.setSelectedScale (cMajor->getScaleId());
        listener.lines.clear();
        listener.suspended.clear();

        browse.clearAnalyseResults();
        EXPECT_EQ (listener.lines, row.expected);
        EXPECT_EQ (listener.suspended, std::vector<bool> (row.expected.size(), true));
        EXPECT_EQ (browse.getAnalyseResults(), nullptr);
        EXPECT_EQ (browse.getSelectedScale(), nullptr);
        EXPECT_EQ (browse.getSelectedScaleId(), noScale);

        // The scale cleared is selected and announced again.
        listener.lines.clear();
        browse.setSelectedScale (cMajor->getScaleId());
        EXPECT_EQ (listener.lines, std::vector<std::string> {scaleLine (cMajor->getScaleId())});
    }
}

TEST_F (BrowseTest, ChangesThatAnnounceSeveralThingsDoSoInOrder)
{
    // Six notes, so selecting it moves the colour to the fallback first.
    const auto small = scalesOfSize (6).front();
    const auto smallLine = "scale " + small->getName().toStdString();
    const auto& set = firstChordSet();
    const auto setLine = "chordSet " + set->name.toStdString();
    // Wraps a scale in a list of one result with no recorded notes or chords.
    const auto resultsOf = [] (const Browse::ScalePtr& scale)
    {
        return std::make_shared<const std::vector<Core::MusicTheory::AnalyseResult>> (
            std::vector<Core::MusicTheory::AnalyseResult> {Core::MusicTheory::AnalyseResult (
                scale, std::make_shared<const Core::MusicTheory::AnalyseResult::RecordedData> (
                           std::vector<Core::MusicTheory::AnalyseResult::NotePtr> {},
                           std::vector<Core::MusicTheory::AnalyseResult::ChordPtr> {}))});
    };

    // A saved state written by hand. Category 2 with Variation 3 is what the listener later
    // records as "colour 2 VAR: Subdominant". The octave is left out, as no notification depends
    // on it.
    juce::ValueTree stored ("State");
    {
        juce::ValueTree tree ("AdditionalBrowseParameters");
        tree.setProperty ("SelectedChordSetUuid", set->uuid.toString(), nullptr);
        tree.setProperty ("SelectedScaleUuid", Browse::scaleIdToText (small->getScaleId()), nullptr);
        tree.setProperty ("ColourSettings::Category1", 2, nullptr);
        tree.setProperty ("ColourSettings::SubcategoryType1", "Variation", nullptr);
        tree.setProperty ("ColourSettings::Subcategory1", 3, nullptr);
        stored.addChild (tree, -1, nullptr);
    }

    struct Row
    {
        const char* name;
        // Runs inside the loop and not when the table is built, so each row acts on the state the
        // loop has prepared.
        std::function<void()> apply;
        std::vector<std::string> expected;
    };
    // The first row leaves its results and the small scale behind. The restore in the second row
    // still announces that same scale, and it drops the old results without a results line.
    const Row rows[] = {
        {"results selecting a small scale: results, colour fallback, scale",
         [&] { browse.setAnalyseResults (resultsOf (small), true); },
         {"results 1", "colour 1 VOI: Voicing 1", smallLine}},
        {"restore: chord set, colour fallback, scale, stored colour",
         [&] { browse.deserialize (stored); },
         {setLine, "colour 1 VOI: Voicing 1", smallLine, "colour 2 VAR: Subdominant"}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Moves away from both the fallback and the stored colour, so that each of them counts as
        // a change and appears in the lines.
        browse.setColourSettings ({0, CS::Extension {1}});
        listener.lines.clear();
        row.apply();
        EXPECT_EQ (listener.lines, row.expected);
    }

    // With the chord-set lock on, the restored set's analysis comes before the set.
    chordSetLock = true;
    browse.setColourSettings ({0, CS::Extension {1}});
    listener.lines.clear();
    browse.deserialize (stored);
    // Results, set, fallback colour, scale and stored colour make five. The test must stop on any
    // other size, since the next checks index the first line and step past it.
    ASSERT_EQ (listener.lines.size(), 5u);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the count open.
    EXPECT_EQ (listener.lines[0].rfind ("results ", 0), 0u);
    EXPECT_EQ (std::vector<std::string> (listener.lines.begin() + 1, listener.lines.end()),
               (std::vector<std::string> {setLine, "colour 1 VOI: Voicing 1", smallLine, "colour 2 VAR: Subdominant"}));
}

// The first call repeats the colour of a new Browse and the third repeats the second, so only the
// second gives a line.
TEST_F (BrowseTest, SetColourSettingsNotifiesOnlyOnChange)
{
    browse.setColourSettings ({0, CS::Extension {0}});
    browse.setColourSettings ({3, CS::Substitution {2}});
    browse.setColourSettings ({3, CS::Substitution {2}});
    EXPECT_EQ (listener.lines, (std::vector<std::string> {"colour 3 SUB: Dominant"}));
    // A colour set directly is announced with undo active, in contrast to the notifications of a
    // scale or chord-set selection.
    EXPECT_EQ (listener.suspended, std::vector<bool> {false});
}

TEST_F (BrowseTest, ListenerRegistration)
{
    RecordingListener second {undoManager};
    RecordingListener third {undoManager};

    // The first listener removes the second during the walk and adds a fourth, which hears only the next one.
    struct Remover : Browse::Listener
    {
        Browse& browse;
        Browse::Listener* victim;
        Browse::Listener* newcomer;
        Remover (Browse& b, Browse::Listener* v, Browse::Listener* n) : browse (b), victim (v), newcomer (n) {}
        void selectedScaleChanged (Browse::ScalePtr) override
        {
            // The victim is registered behind this listener, so it is removed before its turn and
            // must not be called in the same walk.
            browse.removeListener (victim);
            // Runs on both selections, so the second adds a listener that is already there.
            browse.addListener (newcomer);
        }
    };
    RecordingListener fourth {undoManager};
    Remover remover {browse, &second, &fourth};

    // Takes the fixture's listener out; its record has to stay empty to the end of the first
    // selection.
    browse.removeListener (&listener);
    // A null listener must be ignored, or the next walk would call through it.
    browse.addListener (nullptr);
    browse.addListener (&remover);
    browse.addListener (&second);
    browse.addListener (&third);
    // Registered twice but told once: after the first selection it holds one line, not two.
    browse.addListener (&third);

    browse.setSelectedScale (scaleNamed ("C Major scale"));
    EXPECT_TRUE (second.lines.empty());
    EXPECT_EQ (third.lines.size(), 1u);
    EXPECT_TRUE (fourth.lines.empty());
    EXPECT_TRUE (listener.lines.empty());

    // Another scale, because repeating C major would announce nothing. The newcomer is now heard,
    // and once only, although it gets added again during this walk.
    browse.setSelectedScale (scaleNamed ("D Major scale"));
    EXPECT_EQ (third.lines.size(), 2u);
    EXPECT_EQ (fourth.lines.size(), 1u);
    // These listeners are locals and the Browse outlives the test body, so they have to be taken
    // out before it ends.
    browse.removeListener (&remover);
    browse.removeListener (&third);
    browse.removeListener (&fourth);
}

TEST_F (BrowseTest, SavesAndRestores)
{
    const auto dMinor = scaleNamed ("D Minor scale");
    browse.setSelectedChordSetUuid (firstChordSet()->uuid);
    browse.setSelectedScale (dMinor);
    browse.setMainScaleOctave (4);
    browse.setColourSettings ({2, CS::Variation {3}});

    juce::ValueTree state ("State");
    browse.serialize (state);
    const auto tree = state.getChildWithName ("AdditionalBrowseParameters");
    // A scale is saved as the root note's uuid, a comma and the scale type's uuid, both without
    // dashes.
    EXPECT_EQ (tree["SelectedScaleUuid"].toString(),
               dMinor.rootNoteUuid.toString() + "," + dMinor.scaleTypeUuid.toString());
    EXPECT_EQ (tree["SelectedChordSetUuid"].toString(), firstChordSet()->uuid.toString());

    // A second Browse over the same scales and library, so whatever it holds afterwards can only
    // have come from the saved tree.
    Browse restored {scales(), *library, undoManager, [] { return false; }};
    RecordingListener restoredListener {undoManager};
    restored.addListener (&restoredListener);
    restored.deserialize (state);

    EXPECT_EQ (restored.getSelectedChordSetUuid(), firstChordSet()->uuid);
    EXPECT_EQ (restored.getSelectedScaleId(), dMinor);
    EXPECT_EQ (restored.getMainScaleOctave(), 4);
    EXPECT_EQ (restored.getColourSettings(), (CS {2, CS::Variation {3}}));
    // The lock is off, so no results line comes first, and D minor does not trigger the colour
    // fallback between the scale and the stored colour.
    EXPECT_EQ (restoredListener.lines, (std::vector<std::string> {"chordSet " + firstChordSet()->name.toStdString(),
                                                                  scaleLine (dMinor), "colour 2 VAR: Subdominant"}));
    restored.removeListener (&restoredListener);
}

TEST_F (BrowseTest, RestoresWhatItCanOfAStoredState)
{
    const auto cMajor = scaleNamed ("C Major scale");
    // The same pair of ids with dashes, a form that serialize() does not write but a restore has
    // to read.
    const auto cMajorText = cMajor.rootNoteUuid.toDashedString() + "," + cMajor.scaleTypeUuid.toDashedString();

    struct Row
    {
        const char* name;
        std::vector<std::pair<const char*, juce::var>> properties;
        Browse::ScaleId expectedScale;
        // Whether saving the restored state writes the scale key, which it does only when a scale
        // was found.
        bool scaleRewritten;
        std::vector<std::string> expected;
    };
    // Rows without colour keys end in category 6, whose name is "Colour". A lone uuid lacks the
    // second half of the pair, and the root note's uuid used twice has the right form but names no
    // scale. Neither stops the remaining keys from being restored.
    const Row rows[] = {
        {"dashed scale id", {{"SelectedScaleUuid", cMajorText}}, cMajor, true, {scaleLine (cMajor), "colour 6 Colour"}},
        {"single id leaves no scale",
         {{"SelectedScaleUuid", cMajor.rootNoteUuid.toString()}},
         noScale,
         false,
         {"colour 6 Colour"}},
        {"unknown scale leaves no scale, restores the rest",
         {{"SelectedScaleUuid", cMajor.rootNoteUuid.toString() + "," + cMajor.rootNoteUuid.toString()},
          {"ColourSettings::Category1", 3},
          {"ColourSettings::SubcategoryType1", "Substitution"},
          {"ColourSettings::Subcategory1", 4}},
         noScale,
         false,
         {"colour 3 SUB: Dorian"}},
        {"unknown chord set leaves none, restores the scale",
         {{"SelectedChordSetUuid", "0123456789abcdef0123456789abcdef"}, {"SelectedScaleUuid", cMajorText}},
         cMajor,
         true,
         {scaleLine (cMajor), "colour 6 Colour"}},
        {"nothing stored", {}, noScale, false, {"colour 6 Colour"}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        juce::ValueTree state ("State");
        juce::ValueTree tree ("AdditionalBrowseParameters");
        for (const auto& [key, value] : row.properties)
            tree.setProperty (key, value, nullptr);
        state.addChild (tree, -1, nullptr);

        Browse restored {scales(), *library, undoManager, [] { return false; }};
        // Differs from the initial octave of 2, so the check below shows that a state without an
        // octave leaves the current one alone.
        restored.setMainScaleOctave (5);
        RecordingListener restoredListener {undoManager};
        restored.addListener (&restoredListener);
        restored.deserialize (state);

        EXPECT_EQ (restored.getSelectedScaleId(), row.expectedScale);
        // Holds for the row with the unknown set too: a restore drops such a uuid, while
        // setSelectedChordSetUuid() keeps it.
        EXPECT_TRUE (restored.getSelectedChordSetUuid().isNull());
        EXPECT_EQ (restored.getMainScaleOctave(), 5);
        EXPECT_EQ (restoredListener.lines, row.expected);

        juce::ValueTree saved ("State");
        // Saved into a new tree, so a scale key found there was written by this call and is not
        // left over from the input.
        restored.serialize (saved);
        EXPECT_EQ (saved.getChildWithName ("AdditionalBrowseParameters").hasProperty ("SelectedScaleUuid"),
                   row.scaleRewritten);
        restored.removeListener (&restoredListener);
    }
}

TEST_F (BrowseTest, ARestoreWithoutAScaleAnnouncesThatTheScaleWent)
{
    browse.setSelectedScale (scaleNamed ("C Major scale"));
    juce::ValueTree state ("State");
    // The child is present but empty, which counts as a stored state with nothing in it. Without
    // the child, the restore would leave the scale selected.
    state.addChild (juce::ValueTree ("AdditionalBrowseParameters"), -1, nullptr);

    listener.lines.clear();
    browse.deserialize (state);
    EXPECT_EQ (browse.getSelectedScale(), nullptr);
    EXPECT_EQ (listener.lines, (std::vector<std::string> {"scale none", "colour 6 Colour"}));

    // Without a scale before, there is nothing to announce.
    listener.lines.clear();
    // The colour is category 6 already, yet the restore announces it again, unlike
    // setColourSettings() with an unchanged colour.
    browse.deserialize (state);
    EXPECT_EQ (listener.lines, std::vector<std::string> {"colour 6 Colour"});
}

TEST_F (BrowseTest, RestoringWithoutItsChildOnlyClearsTheResults)
{
    chordSetLock = true;
    browse.setSelectedChordSetUuid (firstChordSet()->uuid);
    browse.setSelectedScale (scaleNamed ("C Major scale"));
    // Makes sure the lock really produced results; otherwise the check for null after the restore
    // would prove nothing.
    ASSERT_NE (browse.getAnalyseResults(), nullptr);
    listener.lines.clear();

    // No child at all: the results go without a notification, while the set and the scale stay
    // selected.
    browse.deserialize (juce::ValueTree ("State"));
    EXPECT_EQ (browse.getAnalyseResults(), nullptr);
    EXPECT_EQ (browse.getSelectedChordSetUuid(), firstChordSet()->uuid);
    EXPECT_EQ (browse.getSelectedScaleId(), scaleNamed ("C Major scale"));
    EXPECT_TRUE (listener.lines.empty());
}

TEST_F (BrowseTest, SerializeKeepsKeysItDoesNotWrite)
{
    juce::ValueTree state ("State");
    juce::ValueTree tree ("AdditionalBrowseParameters");
    // Not a valid id, which does not matter: nothing is selected, so serialize() has no scale to
    // write and must not touch the key.
    tree.setProperty ("SelectedScaleUuid", "kept", nullptr);
    tree.setProperty ("ColourSettings::SubcategoryType1", "Voicing", nullptr);
    state.addChild (tree, -1, nullptr);

    // The default colour is category 6. Only its number replaces what is stored, and the old
    // subcategory type stays.
    browse.setColourSettings ({});
    browse.serialize (state);
    // A ValueTree is a handle to shared data, so this handle sees what serialize() wrote into the
    // child of the state.
    EXPECT_EQ (tree["SelectedScaleUuid"].toString(), "kept");
    EXPECT_EQ (tree["ColourSettings::SubcategoryType1"].toString(), "Voicing");
    EXPECT_EQ ((int) tree["ColourSettings::Category1"], 6);
    // The existing child was reused; a second one would make this 2.
    EXPECT_EQ (state.getNumChildren(), 1);
}

} // namespace
} // namespace Quorel::State
