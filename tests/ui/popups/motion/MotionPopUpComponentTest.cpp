/*
 * Drives the motion pop-up against a real processor and a fixture pattern library, and checks what
 * it does to the project. A request describes the target (global, clips, a whole track or a new
 * track); opening the pop-up with it decides which rows are offered, and choosing an entry changes
 * the model. Most tests serialize the project before the choice and compare afterwards, which also
 * proves that a choice is one undo step. Others cover the preview clips, the search and favourites
 * lists, and stepping to the next or previous motion.
 */
#include "ui/popups/motion/MotionPopUpComponent.h"

#include "ui/popups/PopUpManager.h"

#include "playback/live/LivePlaybackEngine.h"
#include "processor/parameters/GlobalParamSet.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "theory/core/ChordsData.h"
#include "theory/core/NotesData.h"
#include "theory/patterns/ExpressionSets.h"
#include "theory/scales/ScalesData.h"
#include "transforms/modifiers/Octaves.h"
#include "transforms/motion/Arpeggio.h"
#include "transforms/motion/BassFollow.h"
#include "transforms/motion/Passages.h"
#include "transforms/motion/Strumming.h"

#include "sequencer/document/JsonArchive.h"

#include "tests/support/ScopedDataRoot.h"
#include "tests/transforms/PatternFixture.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace Quorel::UI::Layout
{
namespace
{
namespace Seq = Core::Sequencer;
using Seq::ActionContext;
using Request = Components::PopUpComponent::Request;
using PreviewListEntry = Components::MotionPopUpMenu::PreviewListEntry;

class MotionPopUpComponentTest : public ::testing::Test
{
protected:
    MotionPopUpComponentTest() { popUp.setBounds (0, 0, 1290, 543); }

    Seq::Arrangement& main() { return *processor.getMainArrangement(); }
    Seq::Project& project() { return *processor.getProject(); }
    Seq::UndoManager& undo() { return processor.getUndoManager(); }

    // The chord is the same C major for any caller, so clips differ only in track, start and
    // length.
    unsigned int addChord (Seq::Track& track, double start, double length = 960.0)
    {
        const auto chord = Core::MusicTheory::ChordsData::getInstance()->getChordBySymbol ("C maj");
        const auto uid = main().createChordClip (chord, ActionContext::allClear());
        track.attachClip (uid, start, length, ActionContext::allClear());
        return uid;
    }

    // Dereferences without a check: the uid must belong to a living clip that has a sequence, and
    // the reference is good only as long as that clip.
    Seq::NoteSequence& sequenceOf (unsigned int clipUid) { return *main().getClip (clipUid)->getNoteSequence(); }

    /** Opens the pop-up for the request as the pop-up manager does. */
    void open (Request request)
    {
        // Hiding first makes the last call a real change from hidden to shown, even when the
        // pop-up is still open from an earlier step. The request has to be in place before that
        // change.
        popUp.setVisible (false);
        popUp.setRequest (request);
        popUp.setArrangeContext (popUp.getRequest().arrangeContext);
        popUp.setVisible (true);
    }

    // Names the master track whatever track the clips lie on; a test that needs another track must
    // fill in its own request.
    Request clipRequest (const std::vector<int>& clips)
    {
        Request request;
        request.arrangementUid = (int) main().getUid();
        request.trackUid = (int) main().getMasterTrack()->getUid();
        request.clipUids = clips;
        request.arrangeContext = true;
        return request;
    }

    // Reads the entries shown, not all a column could hold, so a position in the result is also
    // the row number to select.
    juce::StringArray rows (int column)
    {
        juce::StringArray labels;
        for (const auto& entry : popUp.getColumn (column).getShownEntries())
            labels.add (entry.label);
        return labels;
    }

    // A label that is not shown gives index -1 and a fatal failure, but that ends only this
    // helper; the calling test runs on with the old selection.
    void selectRowNamed (int column, const juce::String& label)
    {
        const auto index = rows (column).indexOf (label);
        ASSERT_GE (index, 0) << label;
        popUp.getColumn (column).selectRow (index, true);
    }

    /** The full-list entry with the text, as the preview list carries it. */
    PreviewEntry entryWithText (const juce::String& text)
    {
        // Takes the first match, so a label that occurs twice yields the earlier entry. The fatal
        // assertion macros need a void function, hence the recorded failure and the default entry
        // when nothing matches.
        for (const auto& entry : popUp.getPreviewList().getAllEntries())
            if (entry.label == text)
                return std::any_cast<PreviewEntry> (entry.data);
        ADD_FAILURE() << "no entry " << text;
        return {};
    }

    // Applies an entry by its text without clicking a row: the path stored in the entry stands in
    // for the column selection. The two flags go to the pop-up unchanged and have to agree with
    // the request it was opened with.
    void choose (bool newTrack, bool hasClips, const juce::String& text)
    {
        const auto entry = entryWithText (text);
        popUp.performSelectionAction (newTrack, hasClips, entry.path, entry);
    }

    // Returns the attached motions in attachment order. A uid whose transform has expired is
    // skipped, and the cast leaves out other transforms such as the octave modifier, so counts of
    // the result are counts of motions alone.
    std::vector<std::shared_ptr<Seq::Transform>> motionsOf (const Seq::NoteSequence& sequence)
    {
        std::vector<std::shared_ptr<Seq::Transform>> motions;
        for (const auto uid : sequence.getAttachedTransformUids())
            if (auto transform = project().getTransform (uid).lock();
                transform != nullptr && dynamic_cast<Seq::MotionTransform*> (transform.get()) != nullptr)
                motions.push_back (transform);
        return motions;
    }

    /** The document as text, one key a line, so that a difference reads as lines. */
    static juce::StringArray lines (const Seq::SerializedData& document)
    {
        // A document that cannot be written becomes empty text here instead of an error. Commas
        // inside strings are split as well, which is harmless because the lines serve only for
        // failure messages.
        return juce::StringArray::fromLines (
            juce::String (Seq::JsonArchive::write (document).value_or (std::string())).replace (",", ",\n"));
    }

    /** The first line where two documents differ, or empty when they are equal. */
    static juce::String firstDifference (const Seq::SerializedData& expected, const Seq::SerializedData& actual)
    {
        // Equality is decided on the documents themselves; the text is made only to describe a
        // difference.
        if (expected == actual)
            return {};
        const auto a = lines (expected), b = lines (actual);
        // Runs to the longer length: a JUCE string array gives an empty string past its end, so a
        // surplus line is reported as a difference from nothing.
        for (int i = 0; i < juce::jmax (a.size(), b.size()); ++i)
            if (a[i] != b[i])
                return "line " + juce::String (i) + ": expected " + a[i] + " but was " + b[i];
        // Reached when the documents are unequal but their text is the same, so that a difference
        // is not reported as empty.
        return "documents differ";
    }

    /** One undo step gives back the document before, a redo the one after. */
    void expectOneUndoStep (const Seq::SerializedData& before)
    {
        // Call it right after the action, with the document taken just before it. The inequality
        // check keeps an action that did nothing from passing, and a second undo step would leave
        // the first comparison unequal. It ends on the redo, so the project is again in its
        // changed state for the caller.
        const auto after = project().serialize();
        EXPECT_NE (after, before);
        EXPECT_EQ (undo().getUndoDescription(), MotionApplier::transactionName);
        undo().undo();
        EXPECT_EQ (firstDifference (before, project().serialize()), "");
        undo().redo();
        EXPECT_EQ (firstDifference (after, project().serialize()), "");
    }

    /** Types into the search field as the user does and lets the list's pause pass. */
    void type (const juce::String& text)
    {
        // The text field reports its change through a posted message, so the message loop runs for
        // 20 ms to deliver it. The list's timer callback is then called by hand instead of waiting
        // for the timer.
        popUp.getSearchField().setText (text, true);
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
        popUp.getPreviewList().timerCallback();
    }

    // Builds the full label of an arpeggio entry, which is its menu, group and pattern name joined
    // by the separator. The index must lie within the pattern names.
    static juce::String arpeggioText (int pattern)
    {
        return "Articulations" + Core::Data::ExpressionSets::pathSeparator + "Arpeggio"
               + Core::Data::ExpressionSets::pathSeparator + Seq::Arpeggio::Transform::getPatternNames()[pattern];
    }

    /** The fixture's pattern library, with one of its sets listed under "Moods" as well. */
    static bool loadLibrary (Plugin::PluginAudioProcessor& owner)
    {
        auto library = Seq::Testing::PatternFixture::load();
        juce::ValueTree moods ("Moods");
        juce::ValueTree place ("Calm");
        juce::ValueTree folder ("Soft");
        // Reuses the uuid of an existing set, so the same set is found under two trees. The node
        // sits three levels down, as Moods, Calm, Soft, Mood.
        const auto set = library.getAllExpressions().front();
        juce::ValueTree node ("Mood");
        node.setProperty (Core::Data::ExpressionSets::uuidProperty, set->uuid.toDashedString(), nullptr);
        folder.appendChild (node, nullptr);
        place.appendChild (folder, nullptr);
        moods.appendChild (place, nullptr);
        owner.getPatternLibrary() =
            Core::Data::ExpressionSets (library.getExpressionsTree(), moods, juce::ValueTree ("Genres"),
                                        library.getAllExpressions(), library.getPassages());
        return true;
    }

    // Comes first so that the data root is in place before the processor is constructed and is
    // released after it is gone.
    const Quorel::Testing::ScopedDataRoot dataRoot;
    Plugin::PluginAudioProcessor processor {Plugin::Edition::midi()};
    // The flag only gives the call a place in the initialisation order: the library is swapped in
    // after the processor exists and before the pop-up is built from it. Moving this member below
    // the pop-up would let the pop-up be built on the previous library.
    const bool libraryLoaded = loadLibrary (processor);
    MotionPopUpComponent popUp {processor};
};

TEST_F (MotionPopUpComponentTest, ColumnsOfferWhatTheRequestAllows)
{
    struct Case
    {
        const char* name;
        Request request;
        bool userTrack, chordFollow, divisi;
    };
    // An arrangement with neither track nor clips is what makes a request ask for a new track.
    Request newTrack;
    newTrack.arrangementUid = (int) main().getUid();
    newTrack.arrangeContext = true;
    // The flags follow two rules: user track and Chord Follow are offered for a new track only,
    // while Divisi needs the arrange context, which the first and third requests set and the
    // keyboard request does not.
    const Case cases[] = {
        {"clip request in the arrangement", clipRequest ({1}), false, false, true},
        {"keyboard", Request {}, false, false, false},
        {"new track", newTrack, true, true, true},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        open (c.request);
        EXPECT_EQ (rows (0).contains ("Create User Track"), c.userTrack);
        selectRowNamed (0, "Articulations");
        EXPECT_EQ (rows (1).contains ("Chord Follow"), c.chordFollow);
        EXPECT_EQ (rows (1).contains ("Divisi"), c.divisi);
        EXPECT_TRUE (rows (1).contains ("Bass Follow"));
    }
}

TEST_F (MotionPopUpComponentTest, FullListHoldsEveryMotionWithItsFavouriteId)
{
    const auto& library = processor.getPatternLibrary();
    const auto& entries = popUp.getPreviewList().getAllEntries();
    const auto patterns = Seq::Arpeggio::Transform::getPatternNames().size();
    const auto passages = (int) library.getPassages().size();
    int sets = 0;
    // Counts listings, not distinct sets: the set that the fixture places under Moods as well is
    // counted once for each tree that lists it, just as the full list must show it.
    for (const auto& tree : {library.getExpressionsTree(), library.getMoodsTree(), library.getGenresTree()})
        library.walkExpressionsTree (tree, [&] (auto&&...) { ++sets; });
    ASSERT_GT (sets, 0);
    // The fixed order behind the indices below is arpeggio patterns, passages, six strummings,
    // Bass Follow, Divisi, then the library sets. The strummings start at patterns + passages, so
    // offset 5 is the last of them and offsets 6 and 7 are the two single motions.
    ASSERT_EQ ((int) entries.size(), patterns + passages + 6 + 2 + sets);

    EXPECT_EQ (entries[0].label, arpeggioText (0));
    EXPECT_EQ (entries[0].favouriteId, "motion_arpeggioTransform_0");
    const auto& strum = entries[(size_t) (patterns + passages + 5)];
    EXPECT_EQ (strum.name, "Random");
    EXPECT_EQ (strum.favouriteId, "motion_strummingTransform_5");
    EXPECT_EQ (entries[(size_t) (patterns + passages + 6)].favouriteId, "motion_bassFollowTransform");
    EXPECT_EQ (entries[(size_t) (patterns + passages + 7)].favouriteId, "motion_divisiTransform");

    // Expression entries carry their own position and the set's id; only "Expressions" ones are favourites.
    for (size_t i = (size_t) (patterns + passages + 8); i < entries.size(); ++i)
    {
        const auto entry = std::any_cast<PreviewEntry> (entries[i].data);
        // The id equals the place in the full list, so an entry can be traced back to its row even
        // after filtering.
        ASSERT_EQ (entry.id, (int) i);
        EXPECT_TRUE (entries[i].favouriteId.startsWith ("motion_"));
        EXPECT_TRUE (entries[i].favouriteId.endsWith ("_" + entry.patternUuid.toString()));
        EXPECT_EQ (entries[i].inFavourites, entry.path.menu == Motions::expressions);
    }
}

TEST_F (MotionPopUpComponentTest, SearchAndFavouritesFillThePreviewList)
{
    open (Request {});
    auto& list = popUp.getPreviewList();

    // Under a library menu typing switches to that menu's search list; clearing restores the columns.
    selectRowNamed (0, "Expressions");
    ASSERT_TRUE (popUp.getColumn (1).isVisible());
    // Any entry of the Expressions menu will do as search text; its own name guarantees at least
    // one hit.
    const auto someSet =
        std::find_if (list.getAllEntries().begin(), list.getAllEntries().end(),
                      [] (const PreviewListEntry& e)
                      { return std::any_cast<PreviewEntry> (e.data).path.menu == Motions::expressions; });
    ASSERT_NE (someSet, list.getAllEntries().end());
    type (someSet->name);
    EXPECT_EQ (popUp.getPreviewMode(), MotionPopUpComponent::searchList);
    EXPECT_FALSE (popUp.getColumn (1).isVisible());
    ASSERT_FALSE (list.getShownEntries().empty());
    for (const auto& entry : list.getShownEntries())
    {
        // The set listed under Moods too would show up here if the search were not limited to the
        // selected menu.
        EXPECT_EQ (std::any_cast<PreviewEntry> (entry.data).path.menu, Motions::expressions);
        EXPECT_TRUE (entry.label.containsIgnoreCase (someSet->name));
    }
    // With one column left on screen the list starts 182 to the right of the content edge; next to
    // two columns it starts at 2 * 182 = 364.
    EXPECT_EQ (list.getX(), juce::roundToInt (popUp.getContentBounds().getX()) + 182);

    type ({});
    EXPECT_TRUE (popUp.getColumn (1).isVisible());
    EXPECT_FALSE (list.isVisible());

    // Under "All" typing only narrows the list.
    selectRowNamed (0, "All");
    // Taken before typing, as the size to which the narrowed list is compared.
    const auto everything = list.getShownEntries().size();
    EXPECT_EQ (everything, list.getAllEntries().size());
    type ("Arpeggio");
    EXPECT_EQ (popUp.getPreviewMode(), MotionPopUpComponent::searchList);
    EXPECT_LT (list.getShownEntries().size(), everything);
    EXPECT_EQ (list.getShownEntries().front().label, arpeggioText (0));

    // The favourites view reads the real favourites store.
    auto& favourites = *processor.getFavoritesMotions();
    // The last argument states the wanted state, so the calls at the end can take both marks off
    // again.
    favourites.toggleFavorite ("motion_arpeggioTransform_2", {}, true);
    favourites.toggleFavorite ("motion_bassFollowTransform", {}, true);
    selectRowNamed (0, "Favourites");
    EXPECT_EQ (popUp.getPreviewMode(), MotionPopUpComponent::favouritesList);
    ASSERT_EQ (list.getShownEntries().size(), 2u);
    EXPECT_EQ (list.getShownEntries()[0].label, arpeggioText (2));
    favourites.toggleFavorite ("motion_arpeggioTransform_2", {}, false);
    favourites.toggleFavorite ("motion_bassFollowTransform", {}, false);
}

TEST_F (MotionPopUpComponentTest, ArticulationsOpenThePatternsNextToTwoColumns)
{
    open (Request {});
    // Baseline for the check that making and dropping previews leaves the project's transforms as
    // they were.
    const auto transformsBefore = project().getTransforms().size();
    selectRowNamed (0, "Articulations");
    selectRowNamed (1, "Arpeggio");
    auto& list = popUp.getPreviewList();
    EXPECT_EQ (popUp.getPreviewMode(), MotionPopUpComponent::finalSelection);
    EXPECT_EQ ((int) list.getShownEntries().size(), Seq::Arpeggio::Transform::getPatternNames().size());
    EXPECT_EQ (list.getX(), juce::roundToInt (popUp.getContentBounds().getX()) + 364);
    EXPECT_FALSE (list.showText);

    // Rows on screen hold exactly one preview clip each; previews leave no transforms behind.
    const auto preview = processor.getPreviewArrangement();
    const auto clips = [&] { return (int) preview->getMasterTrack()->getClipUids().size(); };
    // Fewer active rows than entries shows that previews are made only for part of the list, so
    // the clip count must follow the rows and not the entries.
    const int active = list.getNumActiveRows();
    EXPECT_GT (active, 0);
    EXPECT_LT (active, (int) list.getShownEntries().size());
    EXPECT_EQ (clips(), active);
    // Scrolling by 220 changes which rows are active. The equal count shows that rows going out of
    // view give up their clips as new ones get theirs.
    list.setViewPosition (0, 44 * 5);
    EXPECT_EQ (clips(), list.getNumActiveRows());
    EXPECT_FALSE (undo().canUndo());
    // Switching to another group replaces the rows while the list stays open; clips left over from
    // the arpeggio rows would make the count too high.
    popUp.getColumn (1).selectRow (Motions::strumming, true);
    EXPECT_EQ (clips(), list.getNumActiveRows());
    // No favourites are marked in this test, so the list has no rows and no preview clip may
    // remain.
    popUp.getColumn (0).selectRow (Motions::favourites, true);
    EXPECT_EQ (clips(), 0);
    EXPECT_EQ (project().getTransforms().size(), transformsBefore);
    selectRowNamed (0, "Articulations");

    // Bass Follow applies on selection, without opening the list.
    selectRowNamed (1, "Bass Follow");
    EXPECT_FALSE (popUp.isVisible());
    EXPECT_FALSE (project().getGlobalTransform<Seq::BassFollow>().expired());
}

// A preview holds and plays its own motion: its notes differ from motion to motion, and they are
// the notes a Cmaj7 of the main track gets when the same motion is chosen for it.
TEST_F (MotionPopUpComponentTest, EachPreviewPlaysItsMotionAsAChordClipGivenThatMotionDoes)
{
    /** The note-ons a clip plays, as (tick, key). */
    const auto played = [] (const Seq::NoteSequence& sequence)
    {
        juce::MidiMessageSequence midi;
        sequence.addToMidiSequence (midi, -1.0, true, 0.0, -1.0f);
        std::vector<std::pair<int, int>> notes;
        // Ticks are rounded to whole numbers so that tiny floating point differences do not count,
        // and the sort makes the order of notes struck together irrelevant.
        for (const auto* event : midi)
            if (event->message.isNoteOn())
                notes.emplace_back (juce::roundToInt (event->message.getTimeStamp()), event->message.getNoteNumber());
        std::sort (notes.begin(), notes.end());
        return notes;
    };

    open (Request {});
    const auto& all = popUp.getPreviewList().getAllEntries();
    const auto patterns = (size_t) Seq::Arpeggio::Transform::getPatternNames().size();
    const auto strumming = "Articulations" + Core::Data::ExpressionSets::pathSeparator + "Strumming";
    // One sample from different parts of the list: the first two arpeggio patterns, the first
    // passage at index patterns, and the last entry, which is a library set. The loop below adds
    // the first strumming.
    std::vector<PreviewListEntry> chosen {all[0], all[1], all[patterns], all.back()};
    for (const auto& entry : all)
        if (entry.label.startsWith (strumming))
        {
            chosen.push_back (entry);
            break;
        }
    // Fails if no strumming entry was found, which the loop above would pass over in silence.
    ASSERT_EQ (chosen.size(), 5u);

    const auto preview = processor.getPreviewArrangement();
    const auto scale = Core::MusicTheory::ScalesData::loadBuiltIn().getScaleByName ("C Major scale");
    auto& master = *main().getMasterTrack();
    std::set<std::vector<std::pair<int, int>>> distinct;

    for (const auto& entry : chosen)
    {
        SCOPED_TRACE (entry.label);
        // The returned uid belongs to the preview arrangement, not the main one, and 0 stands for
        // no clip.
        const auto previewUid = popUp.createPreviewClip (entry);
        ASSERT_NE (previewUid, 0u);
        const auto& shown = *preview->getClip (previewUid)->getNoteSequence();
        EXPECT_FALSE (motionsOf (shown).empty()) << "the preview keeps its motion";

        // The clip to compare is given the chord, octave, scale, start and length that the preview
        // is expected to use, so that a difference in the notes can come only from the motion.
        const auto chord = Core::MusicTheory::ChordsData::getInstance()->getChordByName ("C", "maj7");
        chord->setOctave (2);
        const auto clip = main().createNoteSequenceClip ("Chord", true, ActionContext::notifyOnly());
        auto& sequence = sequenceOf (clip);
        sequence.setFromChord (*chord, ActionContext::notifyOnly());
        sequence.setScale (scale->getScaleId(), false);
        const auto start = preview->getMasterTrack()->getClipStart (previewUid);
        master.attachClip (clip, start, preview->getMasterTrack()->getClipLength (previewUid),
                           ActionContext::notifyOnly());
        // Opening for this clip makes the choice below act on it alone, as the second flag tells
        // the pop-up that there are clips.
        open (clipRequest ({(int) clip}));
        choose (false, true, entry.label);

        EXPECT_EQ (played (shown), played (sequence));
        distinct.insert (played (shown));
        // Both clips go before the next pass, so that the next chord does not meet an old one at
        // the same place on the master track.
        popUp.deletePreviewClip (previewUid);
        main().deleteClip (clip, ActionContext::notifyOnly());
        // Puts back the request without a target, so that the next preview is made under the same
        // conditions as the first.
        open (Request {});
    }

    // Two motions with the same notes would fall together in the set and make it smaller than
    // five.
    EXPECT_EQ (distinct.size(), chosen.size()) << "every motion previews notes of its own";
}

TEST_F (MotionPopUpComponentTest, GlobalModeCreatesTheGlobalMotionOnceThenChangesItsPattern)
{
    auto& parameters = processor.getParameterManager();
    const auto* globals = processor.getGlobalParamSet();
    // These two parameters are set before the choice because the new global motion takes its start
    // state from them: power 0 shows up as bypass true, and timing 3 as step size 3.
    parameters.setValue (globals->getParam (Parameters::GlobalParamSet::motionPower).id, 0.0f, false);
    parameters.setValue (globals->getParam (Parameters::GlobalParamSet::motionArpTiming).id, 3.0f, false);
    int done = 0;
    Request keyboard;
    keyboard.onDone = [&done] { ++done; };
    open (keyboard);

    // Taken after the parameters are set, so that only the choice lies between the two documents.
    auto before = project().serialize();
    choose (false, false, arpeggioText (2));
    EXPECT_FALSE (popUp.isVisible());
    EXPECT_EQ (done, 1);
    const auto arpeggio = project().getGlobalTransform<Seq::Arpeggio::Transform>().lock();
    ASSERT_NE (arpeggio, nullptr);
    EXPECT_EQ (arpeggio->getProperties().get<int> ("pattern", -1), 2);
    EXPECT_TRUE (arpeggio->getProperties().get<bool> ("bypass", false));
    EXPECT_EQ (arpeggio->getProperties().get<int> ("stepSize", -1), 3);
    expectOneUndoStep (before);

    before = project().serialize();
    open (keyboard);
    choose (false, false, arpeggioText (4));
    // The same object is expected, not an equal one: the second choice changes the pattern from 2
    // to 4 in place, and the pointer must also have outlived the undo and redo of the first step.
    EXPECT_EQ (project().getGlobalTransform<Seq::Arpeggio::Transform>().lock(), arpeggio);
    EXPECT_EQ (arpeggio->getProperties().get<int> ("pattern", -1), 4);
    expectOneUndoStep (before);

    // Reopened, the pop-up marks the current motion.
    open (keyboard);
    EXPECT_EQ (popUp.getColumn (0).getListBox().getSelectedRow(), Motions::articulations);
    EXPECT_EQ (popUp.getColumn (1).getListBox().getSelectedRow(), Motions::arpeggio);
    // Under Arpeggio the row number is the pattern number, so pattern 4 is row 4 in the list and
    // item 4 in the path.
    EXPECT_EQ (popUp.getPreviewList().getListBox().getSelectedRow(), 4);
    EXPECT_EQ (popUp.getCurrentPath().item, 4);
}

TEST_F (MotionPopUpComponentTest, ClipModeReplacesTheClipsMotionButKeepsGlobalOnes)
{
    auto& master = *main().getMasterTrack();
    const auto clip = addChord (master, 0.0);
    auto& sequence = sequenceOf (clip);
    const auto arpeggio = project().createTransform<Seq::Arpeggio::Transform> (true, ActionContext::allClear());
    sequence.attachTransform (arpeggio, ActionContext::allClear());
    open (Request {});
    choose (false, false, arpeggioText (1)); // a global arpeggio, attached to the master track's clips
    const auto global = project().getGlobalTransform<Seq::Arpeggio::Transform>().lock();
    ASSERT_NE (global, nullptr);
    const auto& attached = sequence.getAttachedTransformUids();
    // The global motion may already have reached the clip; the search avoids attaching it a second
    // time.
    if (std::find (attached.begin(), attached.end(), global->getUid()) == attached.end())
        sequence.attachTransform (global->getUid(), ActionContext::allClear());
    // Chord clips of the main track carry an octave modifier of their own.
    const auto octaves =
        sequence.getAttachedTransformOfType (typeid (Seq::Transforms::Modifiers::Octaves), false).lock()->getUid();
    // Drops the steps of the setup, so that the history starts with the choice under test.
    undo().clearUndoHistory();

    // The second uid belongs to no clip made here. The choice must pass over it and still change
    // the real clip.
    open (clipRequest ({(int) clip, 987654}));
    // Passages follow the arpeggio patterns in the full list, so the index equal to the number of
    // patterns is the first passage.
    const auto passageText =
        popUp.getPreviewList().getAllEntries()[(size_t) Seq::Arpeggio::Transform::getPatternNames().size()].label;
    auto before = project().serialize();
    choose (false, true, passageText);
    auto motions = motionsOf (sequence);
    // Two remain of what would be three: the global arpeggio stays, the passage is new, and the
    // clip's own arpeggio has made way for it.
    EXPECT_EQ (motions.size(), 2u);
    EXPECT_TRUE (std::any_of (motions.begin(), motions.end(), [&] (auto& t) { return t == global; }));
    EXPECT_TRUE (std::any_of (motions.begin(), motions.end(),
                              [] (auto& t) { return dynamic_cast<Seq::Passages::Transform*> (t.get()) != nullptr; }));
    EXPECT_TRUE (std::none_of (motions.begin(), motions.end(), [&] (auto& t) { return t->getUid() == arpeggio; }));
    expectOneUndoStep (before);

    // The first Bass Follow lowers the octave modifier; choosing it again leaves it.
    const auto octave = [&]
    {
        // The default of 99 keeps an absent key from being taken for the expected -1.
        return project().getTransform (octaves).lock()->getProperties().get<int> (
            Seq::Transforms::Modifiers::Octaves::octaveKey, 99);
    };
    const juce::String bassText = "Articulations" + Core::Data::ExpressionSets::pathSeparator + "Bass Follow";
    open (clipRequest ({(int) clip}));
    choose (false, true, bassText);
    EXPECT_EQ (octave(), -1);
    // The second choice finds Bass Follow already on the clip. Lowering again would give -2, so -1
    // shows that the step is taken once.
    open (clipRequest ({(int) clip}));
    choose (false, true, bassText);
    EXPECT_EQ (octave(), -1);
}

TEST_F (MotionPopUpComponentTest, TrackModeReplacesEveryMotionOfTheTrack)
{
    const auto trackUid = main().createTrack ({false, "Keys", {}, false}, ActionContext::allClear());
    auto& track = *main().getTrack (trackUid);
    const auto first = addChord (track, 0.0), second = addChord (track, 960.0);
    // Only the first clip has a motion, so the choice has to replace one on it and add one to the
    // second clip.
    sequenceOf (first).attachTransform (
        project().createTransform<Seq::Arpeggio::Transform> (true, ActionContext::allClear()),
        ActionContext::allClear());
    undo().clearUndoHistory();

    Request request;
    request.arrangementUid = (int) main().getUid();
    request.trackUid = (int) trackUid;
    // Track mode goes with an empty clip list: the pop-up has to find the clips of the track by
    // itself.
    request.trackMode = true;
    open (request);
    const auto before = project().serialize();
    const juce::String strum = "Articulations" + Core::Data::ExpressionSets::pathSeparator + "Strumming"
                               + Core::Data::ExpressionSets::pathSeparator + "Fast";
    choose (false, false, strum);

    for (const auto clip : {first, second})
    {
        const auto motions = motionsOf (sequenceOf (clip));
        ASSERT_EQ (motions.size(), 1u);
        const auto* strumming = dynamic_cast<Seq::Strumming::Transform*> (motions[0].get());
        ASSERT_NE (strumming, nullptr);
        // The row named Fast is stored as profile 3; -1 would mean that the property was not
        // written.
        EXPECT_EQ (strumming->getProperties().get<int> ("profile", -1), 3);
    }
    ASSERT_TRUE (track.getDefaultTransformFactoryDocument().has_value());
    expectOneUndoStep (before);
    // The check above ended on a redo, so one more undo takes the choice back. The document kept
    // on the track must go with it, being part of the same step.
    undo().undo();
    EXPECT_FALSE (track.getDefaultTransformFactoryDocument().has_value());
}

TEST_F (MotionPopUpComponentTest, NewTrackModeMakesOneClipPerSceneSegment)
{
    auto& master = *main().getMasterTrack();
    // One chord from 0 to 3840 and a scene from 960 to 1920 give three segments: 0 to 960, 960 to
    // 1920 and 1920 to 3840. That is where the starts and the lengths 960, 960 and 1920 checked
    // below come from.
    addChord (master, 0.0, 3840.0);
    main().createScene (960.0, 960.0, "Verse", ActionContext::allClear());
    undo().clearUndoHistory();
    Request request;
    request.arrangementUid = (int) main().getUid();
    request.arrangeContext = true;

    struct Case
    {
        const char* trackName;
        // A function, because the cases take different routes: the first two act as soon as a row
        // is selected, while the arpeggio is chosen from the preview list's entries.
        std::function<void()> choose;
        bool detached, withMotion;
        juce::String clipName;
    };
    const Case cases[] = {
        {"Chord Follow",
         [this]
         {
             selectRowNamed (0, "Articulations");
             selectRowNamed (1, "Chord Follow");
         },
         false, false, ""},
        {"User Track", [this] { selectRowNamed (0, "Create User Track"); }, true, false, ""},
        {"Arpeggio", [this] { choose (true, false, arpeggioText (3)); }, false, true,
         Seq::Arpeggio::Transform::getPatternNames()[3]},
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.trackName);
        open (request);
        // Counted anew in each pass, since the tracks made by earlier cases stay in the
        // arrangement.
        const auto tracks = main().getTracks().size();
        const auto before = project().serialize();
        c.choose();

        EXPECT_FALSE (popUp.isVisible());
        ASSERT_EQ (main().getTracks().size(), tracks + 1);
        // Relies on a new track being added at the end of the list.
        const auto& track = *main().getTracks().back();
        EXPECT_EQ (track.getName(), c.trackName);
        EXPECT_EQ (track.isDetached(), c.detached);
        const auto clips = track.getClipUids();
        ASSERT_EQ (clips.size(), 3u);
        const double starts[] = {0.0, 960.0, 1920.0}, lengths[] = {960.0, 960.0, 1920.0};
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ (track.getClipStart (clips[i]), starts[i]);
            EXPECT_EQ (track.getClipLength (clips[i]), lengths[i]);
            const auto& clip = *main().getClip (clips[i]);
            // Only a clip with a motion is named, after its pattern; the clips of the other two
            // tracks have an empty name.
            EXPECT_EQ (juce::String (clip.getName()), c.clipName);
            EXPECT_EQ (motionsOf (*clip.getNoteSequence()).size(), c.withMotion ? 1u : 0u);
        }

        // The modifiers the new clips were given leave with them and come back with them.
        expectOneUndoStep (before);
        // The undo inside the check removed the track and the redo brought it back, so it is
        // fetched again here and not through the earlier reference.
        ASSERT_EQ (main().getTracks().size(), tracks + 1);
        EXPECT_EQ (main().getTracks().back()->getClipUids().size(), 3u);
    }
}

TEST_F (MotionPopUpComponentTest, StepsWalkTheFullListAcrossKinds)
{
    const auto patterns = Seq::Arpeggio::Transform::getPatternNames().size();
    ASSERT_FALSE (processor.getPatternLibrary().getPassages().empty());
    open (Request {});
    // Starts from the last arpeggio pattern, whose neighbour in the full list is the first
    // passage, so one step has to change the kind of motion as well as its number.
    choose (false, false, arpeggioText (patterns - 1));

    popUp.selectNextMotion (true, false, false);
    EXPECT_TRUE (project().getGlobalTransform<Seq::Passages::Transform>().lock() != nullptr);

    // From the first arpeggio pattern there is nothing before.
    undo().undo();
    open (Request {});
    choose (false, false, arpeggioText (0));
    const auto before = project().serialize();
    // With index 0 as the current motion, a wrap to the end of the list would change the document.
    popUp.selectPreviousMotion (true, false, false);
    EXPECT_EQ (project().serialize(), before);
}

// A request that names clips but no track (a clip deleted, or taken off its track, while a page
// still shows it) reads as a new-track request; a step of one has no current motion to start from,
// so it changes nothing, whichever way it comes in.
TEST_F (MotionPopUpComponentTest, AStepForAClipOnNoTrackChangesNothing)
{
    // The manager has a motion browser of its own, so the same request is tried both through it
    // and on the fixture's pop-up directly.
    PopUpManager manager {processor};
    auto& master = *main().getMasterTrack();

    // Both leave the request with a uid that is on no track: in the first case the clip itself is
    // gone, in the second it still exists.
    const std::pair<const char*, std::function<void (unsigned int)>> cases[] = {
        {"a deleted clip", [this] (unsigned int clip) { main().deleteClip (clip, ActionContext::allClear()); }},
        {"a clip taken off its track",
         [&master] (unsigned int clip) { master.detachClip (clip, ActionContext::allClear()); }},
    };

    for (const auto& [name, takeOff] : cases)
    {
        SCOPED_TRACE (name);
        const auto clip = addChord (master, 0.0);
        // Pattern 2 has neighbours on both sides, so a step that does nothing cannot be explained
        // by the end of the list.
        sequenceOf (clip).attachTransform (project().createTransform<Seq::Arpeggio::Transform> (
                                               true, ActionContext::allClear(), Seq::Arpeggio::PatternType (2)),
                                           ActionContext::allClear());
        takeOff (clip);
        // Cleared after the clip is taken off, because the last check wants a history without a
        // single step.
        undo().clearUndoHistory();
        const auto before = project().serialize();
        const auto tracks = main().getTracks().size();

        // The track uid is left unset on purpose; together with the arrangement and the arrange
        // context that makes it look like a request for a new track.
        Request request;
        request.arrangementUid = (int) main().getUid();
        request.clipUids = {(int) clip};
        request.arrangeContext = true;

        for (const bool forwards : {true, false})
        {
            manager.stepMotion (request, forwards);
            // The step must not open the browser either, in whichever direction it goes.
            EXPECT_FALSE (manager.getMotionBrowser().isVisible());
        }

        // The flags a page would give it for clips.
        popUp.setRequest (request);
        popUp.selectNextMotion (false, false, true);
        popUp.selectPreviousMotion (false, true, false);

        EXPECT_EQ (firstDifference (before, project().serialize()), "");
        // A new track would be the visible result of taking the request at its word.
        EXPECT_EQ (main().getTracks().size(), tracks);
        EXPECT_FALSE (undo().canUndo());
    }
}

TEST_F (MotionPopUpComponentTest, PreviewsSoundOnTheTargetTrackWhileShown)
{
    auto& live = processor.getLivePlaybackEngine();
    const auto trackUid = main().createTrack ({false, "Keys", {}, false}, ActionContext::allClear());
    const auto clip = addChord (*main().getTrack (trackUid), 0.0);

    Request own;
    own.arrangementUid = (int) main().getUid();
    own.trackUid = (int) trackUid;
    own.clipUids = {(int) clip};
    open (own);
    // The engine reports the requested track only while the pop-up is shown; 0 stands for none.
    EXPECT_EQ (live.getMotionPreviewTrackUid(), trackUid);
    popUp.setVisible (false);
    EXPECT_EQ (live.getMotionPreviewTrackUid(), 0u);

    // The same clip, but this request names the master track, and for that one no preview track is
    // set.
    open (clipRequest ({(int) clip}));
    EXPECT_EQ (live.getMotionPreviewTrackUid(), 0u);
}

} // namespace
} // namespace Quorel::UI::Layout
