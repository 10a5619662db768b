/*
 * Exercises the Create state: its starting values, which setters notify, and how it is saved to
 * and restored from a child of a juce::ValueTree. An observer turns the callbacks into text lines,
 * so comparing one vector checks which calls came, with what values and in what order. The fixture
 * gives each test fresh states with that observer attached. Restore tests that need a clean target
 * build a second Create on the same Browse with an observer of its own.
 */
#include "state/Create.h"

#include "sequencer/document/UuidText.h"
#include "theory/core/NotesData.h"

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

std::string nameOf (const Create::ScalePtr& scale)
{
    // A missing scale is a normal value in these notifications, so it is spelled out as "none"
    // instead of being dereferenced.
    return scale == nullptr ? "none" : scale->getName().toStdString();
}

/** Records every notification as one line. */
struct RecordingObserver : Create::Observer
{
    void selectedCO5ScaleChanged (Create::ScalePtr selected, Create::ScalePtr browse) override
    {
        lines.push_back ("co5 " + nameOf (selected) + " / " + nameOf (browse));
    }
    void selectedDestinationScaleChanged (Create::ScalePtr destination, Create::ScalePtr browse) override
    {
        lines.push_back ("destination " + nameOf (destination) + " / " + nameOf (browse));
    }
    void selectedModalVoicingChanged (int voicing) override { lines.push_back ("modal " + std::to_string (voicing)); }
    void mediantsSelectedRowChanged (int column, int row) override
    {
        lines.push_back ("mediants " + std::to_string (column) + " " + std::to_string (row));
    }
    // The Browse scale is left out of this line, so tests of the secondary index do not depend on
    // it.
    void selectedSecScaleIndexChanged (Create::ScalePtr destination, Create::ScalePtr, int index) override
    {
        lines.push_back ("secondary " + nameOf (destination) + " " + std::to_string (index));
    }
    void numModPathwayPagesChanged (int count) override { lines.push_back ("pages " + std::to_string (count)); }
    void selectedModPathwayPageChanged (int page) override { lines.push_back ("page " + std::to_string (page)); }
    // The label comes from the caller and is either a colour name or a voicing text, depending on
    // which setter or restore step sent it.
    void colourSettingsChanged (int row, std::string label) override
    {
        lines.push_back ("colour " + std::to_string (row) + " " + label);
    }
    void exploreChordSetUuidChanged (juce::Uuid uuid) override
    {
        lines.push_back ("explore " + uuid.toDashedString().toStdString());
    }

    // Lines stay in arrival order and pile up until a test clears them.
    std::vector<std::string> lines;
};

// Members are built in declaration order, and that order matters: browse is built from library and
// undoManager, and create from browse. The observer is registered in the constructor body, when
// all members exist, and removed in the destructor body, before any of them is destroyed.
struct CreateTest : ::testing::Test
{
    CreateTest() { create.addObserver (&observer); }
    ~CreateTest() override { create.removeObserver (&observer); }

    static const ScalesData& scales() { return ScalesData::loadBuiltIn(); }
    // The lookup result is dereferenced unchecked, so the name must be that of a built-in scale.
    static Create::ScaleId scaleNamed (const char* name) { return scales().getScaleByName (name)->getScaleId(); }

    std::unique_ptr<Core::Data::DataLibrary> library = Core::Data::DataLibrary::createWithBuiltInContent ({}, {});
    Core::Sequencer::UndoManager undoManager {1000, 10};
    Browse browse {scales(), *library, undoManager, [] { return false; }};
    Create create {scales(), browse};
    RecordingObserver observer;
};

TEST_F (CreateTest, FreshState)
{
    EXPECT_EQ (create.getSelectedScale(), nullptr);
    EXPECT_EQ (create.getSelectedDestinationScale(), nullptr);
    EXPECT_EQ (create.getSelectedModalVoicing(), 3);
    EXPECT_EQ (create.getSelectedSecScaleIndex(), 0);
    EXPECT_EQ (create.getMediantsSelectedRow (0), 0);
    // Column 0 starts with row 0 selected, while column 1 starts at -1, the same value an
    // out-of-range column returns.
    EXPECT_EQ (create.getMediantsSelectedRow (1), -1);
    EXPECT_EQ (create.getExploreChordSetUuid(), juce::Uuid (Create::defaultExploreChordSetUuid));
    EXPECT_EQ (create.getSketchLabels().joinIntoString ("|"),
               "Progression 1|Progression 2|Progression 3|Progression 4|Progression 5|Progression 6|Progression 7");

    // The starting colours in row order. Deserializing resets rows whose colour keys are absent,
    // so these names also tell whether a restore touched the rows.
    const std::vector<std::string> names {"EXT: 7ths", "VOI: Voicing 1", "VOI: Voicing 7", "INV: 7ths Inverted",
                                          "VOI: Open 3"};
    for (int row = 0; row < Create::numColourRows; ++row)
    {
        EXPECT_EQ (create.getColourSettingsName (row), names[(size_t) row]);
        EXPECT_EQ (create.getColoursOctave (row), 2);
        // The voicing text is separate from the colour name and starts empty, even in rows whose
        // name mentions a voicing.
        EXPECT_EQ (create.getColorsVoicingString (row), "");
    }
}

TEST_F (CreateTest, OutOfRangeGetters)
{
    // Getters accept any row and fall back per field: octave 2, the default colour, an empty name
    // and row -1. The empty name differs from "Colour", which is what the default colour itself is
    // called.
    EXPECT_EQ (create.getColoursOctave (9), 2);
    EXPECT_EQ (create.getColourSettings (-1), CS {});
    EXPECT_EQ (create.getColourSettingsName (5), "");
    EXPECT_EQ (create.getMediantsSelectedRow (3), -1);
}

TEST_F (CreateTest, SettersNotifyByTheirRules)
{
    const auto dMinor = scaleNamed ("D Minor scale");
    const auto eMajor = scaleNamed ("E Major scale");
    struct Row
    {
        const char* name;
        std::function<void (Create&)> apply;
        std::vector<std::string> expected;
    };
    // The rows run in order on one Create, and later ones build on earlier ones. The unchanged
    // modal voicing relies on the starting value 3, and the secondary index line names E Major
    // because the destination row has already run.
    const Row rows[] = {
        {"selected scale", [&] (Create& c) { c.setSelectedScale (dMinor); }, {"co5 D Minor scale / none"}},
        {"half-null scale",
         [&] (Create& c) {
             // An id with one null half finds no scale, and the call brings no notification.
             c.setSelectedScale ({dMinor.rootNoteUuid, juce::Uuid::null()});
         },
         {}},
        {"destination scale",
         [&] (Create& c) { c.setSelectedCO5DestinationScale (eMajor); },
         {"destination E Major scale / none"}},
        {"same modal voicing", [] (Create& c) { c.setSelectedModalVoicing (3); }, {}},
        {"other modal voicing", [] (Create& c) { c.setSelectedModalVoicing (2); }, {"modal 2"}},
        {"mediants column 5 only notifies", [] (Create& c) { c.setMediantsSelectedRow (5, 2); }, {"mediants 5 2"}},
        {"mediants column 1", [] (Create& c) { c.setMediantsSelectedRow (1, 4); }, {"mediants 1 4"}},
        {"secondary index out of range",
         [] (Create& c)
         {
             // Neither 7 nor -1 notifies, while 6 in the next row does.
             c.setSelectedSecScaleIndex (7);
             c.setSelectedSecScaleIndex (-1);
         },
         {}},
        {"secondary index", [] (Create& c) { c.setSelectedSecScaleIndex (6); }, {"secondary E Major scale 6"}},
        {"pages",
         [] (Create& c)
         {
             // Negative counts and pages are silent, so two of these four calls leave a line.
             c.setNumModPathwayPages (-1);
             c.setNumModPathwayPages (3);
             c.setSelectedModPathwayPage (-2);
             c.setSelectedModPathwayPage (1);
         },
         {"pages 3", "page 1"}},
        {"colour rows",
         [] (Create& c)
         {
             // Row 5 is past the last row and silent. Setting row 2 twice to the same colour gives
             // two lines, unlike the modal voicing, which is silent when unchanged. A colour
             // change sends the colour's name as label, a voicing change sends the voicing text.
             c.setColourSettings (5, {0, CS::Extension {2}});
             c.setColourSettings (2, {0, CS::Extension {2}});
             c.setColourSettings (2, {0, CS::Extension {2}});
             c.setColorsVoicingString (-1, "x");
             c.setColorsVoicingString (4, "1 3 5");
         },
         {"colour 2 EXT: 9ths", "colour 2 EXT: 9ths", "colour 4 1 3 5"}},
        {"explore chord set",
         [] (Create& c)
         {
             // A null id is silent, but the id a fresh state starts with is announced: this setter
             // does not suppress it as unchanged.
             c.setExploreChordSetUuid (juce::Uuid::null());
             c.setExploreChordSetUuid (juce::Uuid (Create::defaultExploreChordSetUuid));
         },
         {"explore 6a08de79-aa6c-457d-ba55-066d66442555"}},
        {"silent setters",
         [] (Create& c)
         {
             // These setters have no callback, so a caller that needs to react must read the value
             // back. Label index 7 is past the seven labels and does not grow the list.
             c.setColoursOctave (1, 4);
             c.setExploreScaleLock (true);
             c.setExploreDynamicScaleLock (true);
             c.setSketchLabel (0, "Verse");
             c.setSketchLabel (7, "Nowhere");
         },
         {}},
    };
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Clearing before each row keeps its expected list free of lines from earlier rows.
        observer.lines.clear();
        row.apply (create);
        EXPECT_EQ (observer.lines, row.expected);
    }

    // The notifications alone do not prove that anything was stored, so the getters are checked
    // once all rows have run.
    EXPECT_EQ (create.getMediantsSelectedRow (1), 4);
    EXPECT_EQ (create.getSelectedModalVoicing(), 2);
    EXPECT_EQ (create.getSelectedSecScaleIndex(), 6);
    EXPECT_EQ (create.getColourSettings (2), (CS {0, CS::Extension {2}}));
    EXPECT_EQ (create.getColoursOctave (1), 4);
    EXPECT_EQ (create.getSketchLabels()[0], "Verse");
    EXPECT_EQ (create.getSketchLabels().size(), 7);
}

TEST_F (CreateTest, CircleOfFifthsScale)
{
    const auto& notes = Core::MusicTheory::NotesData::loadBuiltIn();
    // With true as second argument the D root gives the minor scale; the later call with false
    // gives a major one. Unlike setSelectedScale, which reports "none", this setter also passes on
    // the scale selected in Browse, C Major at the start.
    create.setSelectedCO5Scale (notes.getNoteByName ("D"), true, false);
    EXPECT_EQ (observer.lines, (std::vector<std::string> {"co5 D Minor scale / C Major scale"}));

    observer.lines.clear();
    // The Browse scale is read when the Create setter runs, so the next line carries G Major.
    // Changing Browse by itself adds no line to this observer.
    browse.setSelectedScale (scaleNamed ("G Major scale"));
    create.setSelectedCO5Scale (notes.getNoteByPitchClass (10), false, true);
    // Accidental roots are found under their flat name; the scale's own name spells both.
    const auto bFlatMajor = scales().getScaleByName ("Bb Major scale");
    EXPECT_EQ (observer.lines, (std::vector<std::string> {"co5 " + nameOf (bFlatMajor) + " / G Major scale"}));
    // This compares pointers: the state hands out the library's own scale object.
    EXPECT_EQ (create.getSelectedScale(), bFlatMajor);
}

TEST_F (CreateTest, SavesAndRestores)
{
    juce::ValueTree state ("State");
    create.saveState (state);
    const auto tree = state.getChildWithName ("AdditionalCreateParameters");
    EXPECT_EQ (tree["SketchLabels"].toString(),
               "Progression 1,Progression 2,Progression 3,Progression 4,Progression 5,Progression 6,Progression 7");
    // Without a selected scale the key is left out, not written as empty text.
    EXPECT_FALSE (tree.hasProperty ("SelectedScaleUuid"));
    // Comparing the parsed id keeps this check independent of how the text is formatted.
    EXPECT_EQ (Core::Sequencer::UuidText::fromText (tree["ExploreChordSetUuid"].toString().toStdString()),
               juce::Uuid (Create::defaultExploreChordSetUuid));
    for (int row = 0; row < Create::numColourRows; ++row)
        EXPECT_EQ (tree["ColorsVoicings" + juce::String (row)].toString(), "");

    Create restored {scales(), browse};
    RecordingObserver restoredObserver;
    restored.addObserver (&restoredObserver);
    restored.deserialize (state);
    // The empty labels show that the empty voicing texts were really stored, since a missing key
    // is announced as "Voicing". No scale lines appear because no scale was saved, and the explore
    // id comes before the colour rows.
    EXPECT_EQ (restoredObserver.lines,
               (std::vector<std::string> {"explore 6a08de79-aa6c-457d-ba55-066d66442555", "colour 0 ", "colour 1 ",
                                          "colour 2 ", "colour 3 ", "colour 4 "}));
    // A row without stored colour keys would read back as the default colour, so equality here
    // means that all five rows were written.
    for (int row = 0; row < Create::numColourRows; ++row)
        EXPECT_EQ (restored.getColourSettings (row), create.getColourSettings (row));
    EXPECT_EQ (restored.getSketchLabels(), create.getSketchLabels());
    // The local observer is destroyed before restored, so it has to be removed first.
    restored.removeObserver (&restoredObserver);
}

TEST_F (CreateTest, RestoresEverySavedField)
{
    const auto dMinor = scaleNamed ("D Minor scale");
    const auto aMinor = scaleNamed ("A Minor scale");
    create.setSelectedScale (dMinor);
    create.setSelectedDestinationScale (aMinor);
    create.setSketchLabel (1, "Verse, chorus");
    create.setExploreScaleLock (true);
    const juce::Uuid exploreSet ("0123456789abcdef0123456789abcdef");
    create.setExploreChordSetUuid (exploreSet);
    create.setColoursOctave (3, 5);
    create.setColorsVoicingString (3, "1 5 10");
    // A fresh row 3 is named "INV: 7ths Inverted", so finding the default colour after the restore
    // means the saved value replaced it.
    create.setColourSettings (3, {});

    juce::ValueTree state ("State");
    create.saveState (state);

    Create restored {scales(), browse};
    RecordingObserver restoredObserver;
    restored.addObserver (&restoredObserver);
    restored.deserialize (state);

    EXPECT_EQ (restored.getSelectedScale()->getScaleId(), dMinor);
    EXPECT_EQ (restored.getSelectedDestinationScale()->getScaleId(), aMinor);
    EXPECT_TRUE (restored.getExploreScaleLock());
    EXPECT_EQ (restored.getExploreChordSetUuid(), exploreSet);
    EXPECT_EQ (restored.getColoursOctave (3), 5);
    EXPECT_EQ (restored.getColorsVoicingString (3), "1 5 10");
    // A None colour writes only its category, so the row reads back without subcategory.
    EXPECT_EQ (restored.getColourSettings (3), CS {});
    // A comma inside a label splits it on the way back.
    EXPECT_EQ (restored.getSketchLabels().size(), 8);
    // Seven labels become eight pieces. The space after the comma survives, so pieces are not
    // trimmed, and "Progression 3" moves from index 2 to index 3.
    EXPECT_EQ (restored.getSketchLabels()[1], "Verse");
    EXPECT_EQ (restored.getSketchLabels()[2], " chorus");
    // This must stop the test on failure, because the next lines index the first two entries.
    ASSERT_GE (restoredObserver.lines.size(), 2u);
    // Scales are restored ahead of the explore id and the colour rows, and are announced with
    // "none" as Browse scale, just as setSelectedScale does.
    EXPECT_EQ (restoredObserver.lines[0], "co5 D Minor scale / none");
    EXPECT_EQ (restoredObserver.lines[1], "destination A Minor scale / none");
    restored.removeObserver (&restoredObserver);
}

TEST_F (CreateTest, RestoresWhatItCanOfAStoredState)
{
    const auto dMinor = scaleNamed ("D Minor scale");
    juce::ValueTree state ("State");
    juce::ValueTree tree ("AdditionalCreateParameters");
    // Unknown or half-null scales leave no scale, unannounced; an unknown Explore set is kept without harm; row 2
    // has no voicing key.
    tree.setProperty ("SelectedScaleUuid", dMinor.rootNoteUuid.toString() + "," + dMinor.rootNoteUuid.toString(),
                      nullptr);
    tree.setProperty ("SelectedDestinationScaleUuid", dMinor.rootNoteUuid.toString(), nullptr);
    tree.setProperty ("ExploreChordSetUuid", "0123456789abcdef0123456789abcdef", nullptr);
    // Empty text restores to an empty list, neither to one blank label nor to the seven starting
    // labels.
    tree.setProperty ("SketchLabels", "", nullptr);
    for (int row = 0; row < Create::numColourRows; ++row)
        if (row != 2)
            tree.setProperty ("ColorsVoicings" + juce::String (row), "v", nullptr);
    // The key suffix is the row number, so row 4 alone has a stored colour. The other rows lose
    // their starting colours and become the default.
    tree.setProperty ("ColourSettings::Category4", 2, nullptr);
    tree.setProperty ("ColourSettings::SubcategoryType4", "Variation", nullptr);
    tree.setProperty ("ColourSettings::Subcategory4", 5, nullptr);
    state.addChild (tree, -1, nullptr);

    create.deserialize (state);
    // Row 2 gets the label "Voicing" in place of its absent key. The id stored without dashes is
    // parsed and then printed with them.
    EXPECT_EQ (observer.lines,
               (std::vector<std::string> {"explore 01234567-89ab-cdef-0123-456789abcdef", "colour 0 v", "colour 1 v",
                                          "colour 2 Voicing", "colour 3 v", "colour 4 v"}));
    EXPECT_EQ (create.getSelectedScale(), nullptr);
    EXPECT_EQ (create.getSelectedDestinationScale(), nullptr);
    EXPECT_TRUE (create.getSketchLabels().isEmpty());
    EXPECT_EQ (create.getColourSettings (0), CS {});
    EXPECT_EQ (create.getColourSettings (4), (CS {2, CS::Variation {5}}));

    juce::ValueTree saved ("State");
    // Scale ids that could not be resolved are not carried along: saving again leaves the key out,
    // as if no scale had ever been selected.
    create.saveState (saved);
    EXPECT_FALSE (saved.getChildWithName ("AdditionalCreateParameters").hasProperty ("SelectedScaleUuid"));
}

TEST_F (CreateTest, RestoringWithoutItsChildChangesNothing)
{
    create.setSelectedModalVoicing (1);
    // Drops the line caused by the modal voicing, so whatever is recorded afterwards comes from
    // the restore.
    observer.lines.clear();
    create.deserialize (juce::ValueTree ("State"));
    EXPECT_TRUE (observer.lines.empty());
    // A missing child leaves the colours alone, whereas a child without colour keys resets them.
    EXPECT_EQ (create.getColourSettingsName (0), "EXT: 7ths");
}

} // namespace
} // namespace Quorel::State
