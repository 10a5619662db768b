/*
 * Lets the user pick a motion through narrowing columns, a search field or a favourites list, and
 * hands the choice to the applier. The pickable motions are built into one flat list; the columns
 * filter it, and currentPath records the place reached so far. Selecting a preview row or an
 * action row leads to performSelectionAction, which applies the motion, hides the pop-up and runs
 * the request's callback. Preview rows use temporary clips in the preview arrangement, whose
 * transforms are tracked so that they go with the clip. Opening the pop-up selects the motion
 * already in use, and stepping to the next or previous one starts from that selection.
 */
#include "ui/popups/motion/MotionPopUpComponent.h"

#include "ui/popups/motion/MotionPreviewComponent.h"

#include "playback/live/LivePlaybackEngine.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "theory/core/ChordsData.h"
#include "theory/core/NotesData.h"
#include "theory/patterns/ExpressionSets.h"
#include "theory/scales/ScalesData.h"
#include "transforms/expression/ExpressionTransform.h"
#include "transforms/expression/MelodicTransform.h"
#include "transforms/expression/Performances.h"
#include "transforms/expression/Rhythms.h"
#include "transforms/expression/StrummedSequences.h"
#include "transforms/motion/Arpeggio.h"
#include "transforms/motion/BassFollow.h"
#include "transforms/motion/Divisi.h"
#include "transforms/motion/MotionTransform.h"
#include "transforms/motion/Passages.h"
#include "transforms/motion/Strumming.h"
#include "ui/create/highlight/TransformHighlightCombo.h"

#include <typeinfo>

namespace Quorel::UI::Layout
{
namespace
{
namespace Seq = Core::Sequencer;
using Components::TextListEntry;
using Data = Core::Data::ExpressionSets;

// Property in which a transform keeps the path it was picked by. findCurrentMotionRow needs it
// because a set's uuid alone does not tell which tree it was picked from; without a stored path
// the Expressions tree is assumed.
constexpr auto selectionPathKey = "expressionSelectionPath";
// In the order of the menus expressions, moods and genres, which must stay consecutive:
// rebuildFullList pairs treeNames[t] with menu expressions + t. The names also begin the entry
// texts and are compared with the first part of stored paths, so renaming one stops existing paths
// from matching.
const juce::String treeNames[] = {"Expressions", "Moods", "Genres"};

const juce::String& separator() { return Data::pathSeparator; }

/** The parts joined with the path separator, a separator only after a non-empty part. */
juce::String joinPath (std::initializer_list<juce::String> parts)
{
    juce::String text;
    for (const auto& part : parts)
    {
        // Skipping empty parts avoids doubled separators: "Moods", "" and "Calm" give two parts
        // with one separator between them, which matters when a set has no folder text.
        if (part.isEmpty())
            continue;
        if (text.isNotEmpty())
            text << separator();
        text << part;
    }
    return text;
}

// Gives a pointer into the entry itself, valid only while that entry lives and keeps its data;
// null when the data holds another type.
const PreviewEntry* previewEntryOf (const Components::MotionPopUpMenu::PreviewListEntry& entry)
{
    return std::any_cast<PreviewEntry> (&entry.data);
}

// The cast needs exactly an int, so an enum value stored directly would read as -1, the value for
// "nothing chosen". Rows made by row() are fine because its parameter converts enum values to int
// first.
int intOf (const TextListEntry& entry)
{
    const auto* value = std::any_cast<int> (&entry.data);
    return value != nullptr ? *value : -1;
}

// The data is a menu, kind or folder index and not the row's position, so a row can be left out
// without shifting the meaning of those after it. An action row ends the choice when selected
// instead of opening another column.
TextListEntry row (const juce::String& text, int data, bool action)
{
    TextListEntry entry;
    entry.label = text;
    entry.data = data;
    entry.isLeaf = action;
    return entry;
}

/** The articulation kinds of the current motion, then the expression kinds, in lookup order. */
const std::type_info* const articulationTypes[] = {
    &typeid (Seq::Arpeggio::Transform), &typeid (Seq::Passages::Transform), &typeid (Seq::Strumming::Transform)};
const std::type_info* const expressionTypes[] = {
    &typeid (Seq::Expression::Performances::Transform), &typeid (Seq::Expression::StrummedSequences::Transform),
    &typeid (Seq::Expression::Rhythms::Transform), &typeid (Seq::Expression::MelodicTransform)};
} // namespace

// Wires the columns so that each selection fills the next one, then builds the menu rows and the
// full list. The preview list calls back into this object to create and delete clips, so its rows
// must be deactivated before the object goes away, as the destructor does.
MotionPopUpComponent::MotionPopUpComponent (Plugin::PluginAudioProcessor& processorToUse) :
    PopUpComponent (processorToUse), processorObservation (this, &processorToUse), baseMenuList (processorToUse),
    level1List (processorToUse), level2List (processorToUse), level3List (processorToUse),
    previewList (
        processorToUse, [this] (const PreviewListEntry& entry) { return createPreviewClip (entry); },
        [this] (unsigned int uid) { return deletePreviewClip (uid); }),
    applier (processorToUse)
{
    // The favourites store can be null, so it is checked here and again in the destructor, where
    // this registration is undone.
    if (auto* favourites = processor.getFavoritesMotions())
        favourites->addListener (this);

    // Each visible row previews its clip: it plays while held and sweeps its progress.
    previewList.previewFactory =
        [] (Plugin::PluginAudioProcessor& owner, const unsigned int& clipUid, std::function<bool()> highlighted)
    {
        auto preview = std::make_unique<Components::MotionPreviewComponent> (owner, clipUid);
        preview->isHighlighted = std::move (highlighted);
        return std::unique_ptr<juce::Component> (std::move (preview));
    };

    setPanelSize (1114, 538);
    setTitle ("Motions");

    addAndMakeVisible (searchField);
    searchField.addListener (this);
    addAndMakeVisible (baseMenuList);

    // An empty selection becomes menu -1, which hides the first folder column and makes
    // searchChanged do nothing.
    baseMenuList.onSelectionChanged = [this] (std::optional<TextListEntry> entry)
    { selectBaseMenu (entry.has_value() ? intOf (*entry) : -1); };
    // Clicking the row already selected enters its menu afresh, which clears the search and the
    // deeper columns. The user track row is excluded because it acts at once, and a click would
    // otherwise run the action a second time.
    baseMenuList.onSelectedRowClicked = [this] (std::optional<TextListEntry> entry)
    {
        if (entry.has_value() && intOf (*entry) != Motions::createUserTrack)
            selectBaseMenu (intOf (*entry));
    };
    // The folder columns ignore an empty selection, so clearing one leaves currentPath as it was.
    // The whole entry is passed on because selectLevel1 needs isLeaf as well as the index.
    level1List.onSelectionChanged = [this] (std::optional<TextListEntry> entry)
    {
        if (entry.has_value())
            selectLevel1 (*entry);
    };
    level2List.onSelectionChanged = [this] (std::optional<TextListEntry> entry)
    {
        if (entry.has_value())
            selectLevel2 (intOf (*entry));
    };
    level3List.onSelectionChanged = [this] (std::optional<TextListEntry> entry)
    {
        if (entry.has_value())
            selectLevel3 (intOf (*entry));
    };

    for (auto* column : {&baseMenuList, &level1List, &level2List, &level3List})
    {
        column->onRowClicked = [this] (std::optional<TextListEntry>) { deselectPreviewList(); };
        column->setShowScrollbarsOnHover (false);
    }

    fillBaseMenuList();

    for (auto* column : {&level1List, &level2List, &level3List})
        addChildComponent (*column);

    addChildComponent (previewList);
    // A selected preview row is applied immediately, and the pop-up hides if that finishes. Code
    // that just wants to mark a row must therefore select it without triggering this callback.
    previewList.onSelectionChanged = [this] (std::optional<PreviewListEntry> entry)
    {
        if (entry.has_value())
            applyPreviewSelection (*entry);
    };

    resetPreviewList();
    rebuildFullList();
}

MotionPopUpComponent::~MotionPopUpComponent()
{
    // The rows hand their preview clips back while the clip bookkeeping still exists.
    previewList.forEachRow ([] (Components::MotionPopUpMenu::PreviewListRow& row, int) { row.setActive (false); });
    searchField.removeListener (this);

    if (auto* favourites = processor.getFavoritesMotions())
        favourites->removeListener (this);
}

const Core::Data::ExpressionSets& MotionPopUpComponent::library() const { return processor.getPatternLibrary(); }

// Uses the column numbers of selectCurrentMotion: 0 is the base menu and 1 to 3 are the folder
// columns. The preview list, which findCurrentMotionRow counts as 4, is not reachable here; other
// numbers give the base menu.
Components::TextList& MotionPopUpComponent::getColumn (int index) noexcept
{
    switch (index)
    {
        case 1:
            return level1List;
        case 2:
            return level2List;
        case 3:
            return level3List;
        default:
            return baseMenuList;
    }
}

// Gives the folder tree behind a menu, or an invalid tree for menus without folder columns, which
// makes fillLevel1List leave its rows alone.
juce::ValueTree MotionPopUpComponent::getLevelTree (int menu) const
{
    switch (menu)
    {
        case Motions::articulations:
            // A valid tree with no children. It serves to pass the validity check in
            // fillLevel1List, which takes the rows from the articulation names instead of from the
            // tree.
            return juce::ValueTree ("Articulations");
        case Motions::expressions:
            return library().getExpressionsTree();
        case Motions::moods:
            return library().getMoodsTree();
        case Motions::genres:
            return library().getGenresTree();
        default:
            return {};
    }
}

// An arrangement without a track means a track has to be made: arrangement 5 with track 0 is such
// a request, arrangement 5 with track 9 is not. Clip uids are not looked at, which is why
// stepMotion tests them separately.
bool MotionPopUpComponent::isNewTrackRequest() const
{
    return getRequest().arrangementUid != 0 && getRequest().trackUid == 0;
}

// Needs an arrangement, a track and at least one clip. A request from a highlight combo does not
// count even if it carries clips, since the combo, not the clips, is what it serves.
bool MotionPopUpComponent::isClipRequest() const
{
    const auto& openRequest = getRequest();
    return openRequest.arrangementUid != 0 && openRequest.trackUid != 0 && !openRequest.clipUids.empty()
           && openRequest.highlightCombo == nullptr;
}

// True in two cases: the request names the master track of the main arrangement, or it names no
// arrangement, no track and no combo at all. In both, the current motion is looked up among the
// project's global transforms and not on a clip.
bool MotionPopUpComponent::isMasterTarget() const
{
    const auto& openRequest = getRequest();
    auto* main = processor.getMainArrangement();

    if (main != nullptr && openRequest.arrangementUid == (int) main->getUid())
        if (const auto master = main->getMasterTrack();
            master != nullptr && openRequest.trackUid == (int) master->getUid())
            return true;

    return openRequest.arrangementUid == 0 && openRequest.trackUid == 0 && openRequest.highlightCombo == nullptr;
}

//==============================================================================
void MotionPopUpComponent::rebuildFullList()
{
    std::vector<PreviewListEntry> entries;

    // The same text goes into the preview entry and the row label. stepMotion relies on this: it
    // takes the label of a shown row and finds the row's place in the full list through textIndex.
    const auto add = [&entries] (const juce::String& text, const juce::String& name, const juce::String& favouriteId,
                                 bool inFavourites, PreviewEntry entry)
    {
        entry.text = text;
        PreviewListEntry listEntry;
        listEntry.label = text;
        listEntry.name = name;
        listEntry.favouriteId = favouriteId;
        listEntry.inFavourites = inFavourites;
        listEntry.data = std::move (entry);
        entries.push_back (std::move (listEntry));
    };

    const auto& kinds = Motions::getArticulationNames();
    const juce::String articulations = Motions::getBaseMenuNames()[Motions::articulations];
    const auto& patterns = Seq::Arpeggio::Transform::getPatternNames();

    // For an articulation the id is the index within its own kind, and createPreviewArticulation
    // turns it back into the pattern, passage or profile. The path holds the same index as its
    // item, while the two unused folder levels are -1.
    for (int i = 0; i < patterns.size(); ++i)
        add (joinPath ({articulations, kinds[Motions::arpeggio], patterns[i]}), patterns[i],
             "motion_arpeggioTransform_" + juce::String (i), true,
             {i, {Motions::articulations, Motions::arpeggio, -1, -1, i}, {}, {}});

    const auto& passages = library().getPassages();
    // Null passages are skipped but i still counts them, so the id remains a true index into the
    // library's list. The favourite id uses the uuid, which does not depend on the passage's
    // position.
    for (int i = 0; i < (int) passages.size(); ++i)
        if (const auto& passage = passages[(size_t) i])
            add (joinPath ({articulations, kinds[Motions::passages], passage->name}), passage->name,
                 "motion_passageTransform_" + passage->uuid.toString(), true,
                 {i, {Motions::articulations, Motions::passages, -1, -1, i}, {}, {}});

    const auto& profiles = Motions::getStrummingProfileNames();
    for (int i = 0; i < profiles.size(); ++i)
        add (joinPath ({articulations, kinds[Motions::strumming], profiles[i]}), profiles[i],
             "motion_strummingTransform_" + juce::String (i), true,
             {i, {Motions::articulations, Motions::strumming, -1, -1, i}, {}, {}});

    // Bass follow and divisi have no variants, so each contributes a single entry with index 0.
    add (joinPath ({articulations, kinds[Motions::bassFollow]}), kinds[Motions::bassFollow],
         "motion_bassFollowTransform", true, {0, {Motions::articulations, Motions::bassFollow, -1, -1, 0}, {}, {}});
    add (joinPath ({articulations, kinds[Motions::divisi]}), kinds[Motions::divisi], "motion_divisiTransform", true,
         {0, {Motions::articulations, Motions::divisi, -1, -1, 0}, {}, {}});

    // Walks expressions, moods and genres in turn; t = 1 gives the moods menu and "Moods" as the
    // first part of each text.
    for (int t = 0; t < 3; ++t)
    {
        const int menu = Motions::expressions + t;
        library().walkExpressionsTree (
            getLevelTree (menu),
            [&, menu, t] (const Data::ExpressionWalkPath& where, const juce::String& folders, Data::SetPointer set)
            {
                if (set == nullptr)
                    return;

                // The favourite id is built from the type name and uuid, so a set reached through
                // several trees has the same id each time. Marking only the Expressions entries
                // for favourites keeps such a set from being listed again for its mood or genre.
                const auto typeName =
                    Motions::getExpressionTypeName (Seq::Expression::ExpressionTransform::getExpressionTypeIndex (set));
                PreviewEntry entry;
                // Here the id is the entry's position in the full list, since add has not yet
                // appended it. createPreviewClip uses it to place the clip; the set itself is
                // found by its uuid.
                entry.id = (int) entries.size();
                entry.path = {menu, where.category, where.subcategory, where.folder, -1};
                entry.patternUuid = set->uuid;
                add (joinPath ({treeNames[t], folders, set->name}), set->name,
                     Motions::getMotionFavoriteId (typeName, set->uuid), menu == Motions::expressions,
                     std::move (entry));
            });
    }

    // The index is rebuilt from the list's own entries after they are set, so its positions always
    // refer to getAllEntries. If two entries share a text, the later one takes the key. The
    // selection is dropped first because its row number would mean another motion in the new list.
    textIndex.clear();
    previewList.getListBox().deselectAllRows();
    previewList.setEntries (std::move (entries));

    const auto& all = previewList.getAllEntries();
    for (int i = 0; i < (int) all.size(); ++i)
    {
        const auto* entry = previewEntryOf (all[(size_t) i]);
        if (entry == nullptr)
            break;
        textIndex[entry->text] = i;
    }
}

// The context decides which rows exist, so the base menu is refilled at once. The request is read
// at the same moment, so it should already be in place when this is called.
void MotionPopUpComponent::setArrangeContext (bool isArrangeContext)
{
    arrangeContext = isArrangeContext;
    fillBaseMenuList();
}

void MotionPopUpComponent::fillBaseMenuList()
{
    std::vector<TextListEntry> rows;
    const auto& names = Motions::getBaseMenuNames();

    for (int menu = Motions::all; menu <= Motions::createUserTrack; ++menu)
        if (menu != Motions::createUserTrack || (arrangeContext && !isClipRequest()))
            rows.push_back (row (names[menu], menu, menu == Motions::createUserTrack));

    baseMenuList.setEntries (std::move (rows));
}

// Fills the first folder column for currentPath.menu, which must be set before the call. It also
// sets the column flags that resized uses to place the preview list.
void MotionPopUpComponent::fillLevel1List()
{
    const auto tree = getLevelTree (currentPath.menu);

    if (!tree.isValid())
        return;

    std::vector<TextListEntry> rows;

    if (currentPath.menu == Motions::articulations)
    {
        const auto& names = Motions::getArticulationNames();
        const bool chordFollow = arrangeContext && !isClipRequest();

        // Chord follow needs the arrange context and no clip request; divisi needs just the
        // arrange context. Kinds from chord follow onwards are action rows, applied on selection,
        // while those before it lead to a list of variants.
        for (int kind = Motions::arpeggio; kind <= Motions::divisi; ++kind)
            if ((kind != Motions::chordFollow || chordFollow) && (kind != Motions::divisi || arrangeContext))
                rows.push_back (row (names[kind], kind, kind >= Motions::chordFollow));

        level2Shown = false;
        level3Shown = false;
    }
    else
    {
        const auto names = Data::getCategoryNames (tree);
        for (int i = 0; i < names.size(); ++i)
            rows.push_back (row (names[i], i, false));
        // level3Shown is not set here, because it depends on the subcategory; selectLevel2 decides
        // it before a final list is shown.
        level2Shown = true;
    }

    level1List.setEntries (std::move (rows));
}

//==============================================================================
void MotionPopUpComponent::deselectPreviewList() { previewList.selectRow (-1, false); }

// Starts a menu from the top: the path, the search and the deeper columns are reset before the
// switch, since fillLevel1List and showSearchList read currentPath. Menu -1 ends in the default
// case and leaves just the base menu.
void MotionPopUpComponent::selectBaseMenu (int menu)
{
    currentPath = {menu, -1, -1, -1, -1};
    deselectPreviewList();
    resetPreviewList();

    searchField.clear();
    previewList.setSearchText ({});
    level2List.setVisible (false);
    level3List.setVisible (false);

    switch (menu)
    {
        case Motions::createUserTrack:
            // The user track is passed to the applier as an articulation kind with no preview
            // entry. Clips are reported only when no new track is wanted, so the two flags are
            // never both true.
            performSelectionAction (isNewTrackRequest(), !isNewTrackRequest() && !getRequest().clipUids.empty(),
                                    {Motions::articulations, Motions::userTrack, -1, -1, -1}, std::nullopt);
            break;
        case Motions::articulations:
        case Motions::expressions:
        case Motions::moods:
        case Motions::genres:
            level1List.setVisible (true);
            fillLevel1List();
            break;
        case Motions::favourites:
            showFavoritesList();
            break;
        case Motions::all:
            showSearchList();
            break;
        default:
            level1List.setVisible (false);
            break;
    }

    resized();
}

// Selects an articulation kind or a category. An action row is applied here; other kinds go
// straight to the variants, and a category opens the subcategory column.
void MotionPopUpComponent::selectLevel1 (const TextListEntry& entry)
{
    const int index = intOf (entry);
    currentPath = {currentPath.menu, index, -1, -1, -1};
    level3List.setVisible (false);

    if (entry.isLeaf)
    {
        performSelectionAction (isNewTrackRequest(), !isNewTrackRequest() && !getRequest().clipUids.empty(),
                                currentPath, std::nullopt);
    }
    else if (currentPath.menu == Motions::articulations)
    {
        level2List.setVisible (false);
        showFinalSelectionList();
    }
    else
    {
        level2List.setVisible (true);
        std::vector<TextListEntry> rows;
        const auto names = Data::getSubcategoryNames (getLevelTree (currentPath.menu), index);
        for (int i = 0; i < names.size(); ++i)
            rows.push_back (row (names[i], i, false));
        level2List.setEntries (std::move (rows));
        // The preview list is hidden until a subcategory is chosen, so that it does not go on
        // showing motions of the previous category.
        resetPreviewList();
        resized();
    }
}

// Whether a third column is needed differs between subcategories, so it is decided anew each time.
// Without subfolders level3 stays -1, which the final list's filter takes as "any".
void MotionPopUpComponent::selectLevel2 (int index)
{
    currentPath = {currentPath.menu, currentPath.level1, index, -1, -1};

    if (currentPath.menu == Motions::articulations)
    {
        resized();
        return;
    }

    const auto tree = getLevelTree (currentPath.menu);
    level3Shown = Data::hasSubfolders (tree, currentPath.level1, index);

    if (level3Shown)
    {
        level3List.setVisible (true);
        std::vector<TextListEntry> rows;
        const auto names = Data::getSetNames (tree, currentPath.level1, index);
        for (int i = 0; i < names.size(); ++i)
            rows.push_back (row (names[i], i, false));
        level3List.setEntries (std::move (rows));
        resetPreviewList();
        resized();
    }
    else
    {
        level3List.setVisible (false);
        showFinalSelectionList();
    }
}

void MotionPopUpComponent::selectLevel3 (int index)
{
    currentPath = {currentPath.menu, currentPath.level1, currentPath.level2, index, -1};
    showFinalSelectionList();
}

//==============================================================================
void MotionPopUpComponent::resetPreviewList()
{
    previewList.setVisible (false);
    previewList.setFilter ({});
    previewList.refresh();
}

void MotionPopUpComponent::showFinalSelectionList()
{
    previewList.showText = false;
    searchField.setEnabled (true);
    previewList.setSearchText ({});

    // The path is copied into the filter, which therefore keeps showing this place even after
    // currentPath moves on.
    const auto place = currentPath;
    previewList.setFilter (
        [place] (const PreviewListEntry& listEntry)
        {
            const auto* entry = previewEntryOf (listEntry);
            if (entry == nullptr)
                return false;
            // A wanted level of -1 matches any value. Articulations with kind arpeggio and -1 for
            // the deeper levels show all arpeggio patterns; moods with 2, 1, -1 shows the sets
            // under category 2, subcategory 1, whatever their level3. The menu itself has to be
            // equal.
            const auto matches = [] (int value, int wanted) { return wanted == -1 || value == wanted; };
            return entry->path.menu == place.menu && matches (entry->path.level1, place.level1)
                   && matches (entry->path.level2, place.level2) && matches (entry->path.level3, place.level3);
        });

    previewMode = finalSelection;
    previewList.setVisible (true);
    previewList.refresh();
    resized();
}

// Shows full paths instead of names, as the rows can come from different folders. The chosen
// folders are forgotten but the menu is kept, so a search begun under genres stays within genres
// while the all menu covers everything.
void MotionPopUpComponent::showSearchList()
{
    previewList.showText = true;
    searchField.setEnabled (true);
    currentPath.level1 = currentPath.level2 = currentPath.level3 = currentPath.item = -1;

    const int menu = currentPath.menu;
    previewList.setFilter (
        [menu] (const PreviewListEntry& listEntry)
        {
            const auto* entry = previewEntryOf (listEntry);
            return entry != nullptr && (menu == Motions::all || entry->path.menu == menu);
        });

    previewMode = searchList;
    previewList.setVisible (true);
    level1List.setVisible (false);
    level2List.setVisible (false);
    level3List.setVisible (false);
    previewList.refresh();
    resized();
}

void MotionPopUpComponent::showFavoritesList()
{
    previewList.showText = true;
    previewList.repaint();
    searchField.clear();
    previewList.setSearchText ({});

    auto* favourites = processor.getFavoritesMotions();
    // The filter asks the store each time it runs, so a refresh picks up changed favourites. It
    // holds a plain pointer, which means the store must outlive the filter.
    previewList.setFilter (
        [favourites] (const PreviewListEntry& entry)
        {
            return previewEntryOf (entry) != nullptr && entry.inFavourites && favourites != nullptr
                   && favourites->isFavorite (entry.favouriteId);
        });

    previewMode = favouritesList;
    previewList.setVisible (true);
    level1List.setVisible (false);
    level2List.setVisible (false);
    level3List.setVisible (false);
    previewList.refresh();
    resized();
}

// Passes the text to the preview list, then for menus from articulations upwards switches between
// the columns and the flat list. Typing replaces the columns, and emptying the field enters the
// menu again from the top.
void MotionPopUpComponent::searchChanged()
{
    if (currentPath.menu == -1)
        return;

    const auto text = searchField.getText();
    previewList.setSearchText (text);

    if (currentPath.menu >= Motions::articulations)
    {
        if (text.isNotEmpty())
        {
            // Later keystrokes find the list already in search mode and need just the new text,
            // without resetting path and columns again.
            if (previewMode != searchList)
                showSearchList();
        }
        else
        {
            selectBaseMenu (currentPath.menu);
        }
    }
}

//==============================================================================
void MotionPopUpComponent::applyPreviewSelection (const PreviewListEntry& listEntry)
{
    const auto* entry = previewEntryOf (listEntry);

    if (entry == nullptr)
        return;

    const bool newTrack = isNewTrackRequest();
    const bool hasClips = !newTrack && !getRequest().clipUids.empty();
    performSelectionAction (newTrack, hasClips, entry->path, *entry);
}

// The point where choices from rows and from stepping meet. An unfinished result leaves the pop-up
// open and does not run the callback; a finished one updates the combo, hides the pop-up and runs
// the callback last.
void MotionPopUpComponent::performSelectionAction (bool newTrack, bool hasClips, const SelectionPath& path,
                                                   const std::optional<PreviewEntry>& entry)
{
    // selectLevel1 passes currentPath itself as path, so the two can be the same object. Changing
    // currentPath further down would also change the path.item tested below.
    currentPath = path;
    const auto result = applier.apply (getRequest(), newTrack, hasClips, path, entry);

    if (!result.finished)
        return;

    // A combo shows the motion it stands for, so it receives both the name and the new transform's
    // uid, which is 0 when none was made.
    if (result.mode == MotionApplier::Mode::track)
        if (auto* combo = getRequest().highlightCombo)
        {
            combo->setText (result.motionName);
            combo->setTransformUid (result.lastCreatedTransform);
        }

    // The item is -1 for action rows and for entries of the expression trees; articulation entries
    // from the preview list carry an index, and their list is kept as it is.
    if (path.item == -1)
        resetPreviewList();

    // Copied before hiding, so the callback survives even if the request changes while the pop-up
    // hides or while the callback runs.
    const auto onDone = getRequest().onDone;
    setVisible (false);

    if (onDone)
        onDone();
}

void MotionPopUpComponent::selectNextMotion (bool master, bool newTrack, bool hasClips)
{
    stepMotion (master, newTrack, hasClips, 1);
}

void MotionPopUpComponent::selectPreviousMotion (bool master, bool newTrack, bool hasClips)
{
    stepMotion (master, newTrack, hasClips, -1);
}

// Moves by one place in the full list and applies what it finds there. Because the full list is
// used and not the filtered one, stepping forward from the last arpeggio pattern reaches the next
// kind's first entry.
void MotionPopUpComponent::stepMotion (bool master, bool newTrack, bool hasClips, int direction)
{
    // Clips on no track (deleted, or taken off, while a page showed them) are no target to step,
    // whatever flags the caller read from the request.
    if (isNewTrackRequest() && !getRequest().clipUids.empty())
        return;

    // Puts the selection on the motion in use, which is the starting point for the step. For a new
    // track nothing gets selected, so the method ends at the row check below.
    selectCurrentMotion (master, newTrack);

    const auto selectedRow = previewList.getListBox().getSelectedRow();
    const auto& shown = previewList.getShownEntries();

    if (!juce::isPositiveAndBelow (selectedRow, (int) shown.size()))
        return;

    const auto found = textIndex.find (shown[(size_t) selectedRow].label);

    if (found == textIndex.end())
        return;

    const auto& all = previewList.getAllEntries();
    // There is no wrap-around: from place 0 a step of -1 gives -1, which the range check rejects,
    // and a step past the last entry is rejected likewise.
    const int next = found->second + direction;

    if (!juce::isPositiveAndBelow (next, (int) all.size()))
        return;

    if (const auto* entry = previewEntryOf (all[(size_t) next]))
        performSelectionAction (newTrack, hasClips, entry->path, *entry);
}

//==============================================================================
std::shared_ptr<Seq::Transform> MotionPopUpComponent::findCurrentTransform (bool master, bool articulation) const
{
    auto& project = *processor.getProject();
    const Seq::NoteSequence* sequence = nullptr;

    if (!master)
    {
        const auto& openRequest = getRequest();
        const auto arrangement = project.getArrangement ((unsigned int) openRequest.arrangementUid);

        if (arrangement == nullptr)
            return nullptr;

        std::shared_ptr<Seq::Clip> clip;

        // A combo request names no clip of its own here, so the first clip on the arrangement's
        // master track is taken to represent it.
        if (openRequest.highlightCombo != nullptr)
        {
            if (const auto masterTrack = arrangement->getMasterTrack())
                if (const auto uids = masterTrack->getClipUids(); !uids.empty())
                    clip = arrangement->getClip (uids.front());
        }
        else if (!openRequest.clipUids.empty())
        {
            clip = arrangement->getClip ((unsigned int) openRequest.clipUids.front());
        }

        sequence = clip != nullptr ? clip->getNoteSequence() : nullptr;

        if (sequence == nullptr)
            return nullptr;
    }

    // A null sequence can mean just the master target at this point, as the other cases have
    // already returned. For global transforms typeid compares the exact type, so a derived class
    // does not pass for its base.
    const auto find = [&] (const std::type_info& type) -> std::shared_ptr<Seq::Transform>
    {
        if (sequence != nullptr)
            return sequence->getAttachedTransformOfType (type, true).lock();

        for (const auto uid : project.getGlobalTransformUids())
            if (const auto transform = project.getTransform (uid).lock();
                transform != nullptr && typeid (*transform) == type)
                return transform;

        return nullptr;
    };

    if (articulation)
    {
        for (const auto* type : articulationTypes)
            if (auto transform = find (*type))
                return transform;
    }
    else
    {
        // The order of the types decides which transform wins if several are attached:
        // performances are found before rhythms, and the melodic transform comes last.
        for (const auto* type : expressionTypes)
            if (auto transform = find (*type))
                return transform;
    }

    return nullptr;
}

// Gives the row to select in a column, or -1 for none. An articulation takes precedence over an
// expression. Menu and kind values are returned as rows, so the enum order has to agree with the
// row order. Higher columns read currentPath, so lower columns must be selected first.
int MotionPopUpComponent::findCurrentMotionRow (bool master, int column) const
{
    if (const auto transform = findCurrentTransform (master, true))
    {
        const auto& type = typeid (*transform);
        // The lookup covers just three articulation types, so whatever is neither arpeggio nor
        // passage must be strumming. Extending articulationTypes means extending this choice too.
        const int kind = type == typeid (Seq::Arpeggio::Transform)   ? Motions::arpeggio
                         : type == typeid (Seq::Passages::Transform) ? Motions::passages
                                                                     : Motions::strumming;
        switch (column)
        {
            case 0:
                return Motions::articulations;
            case 1:
                return kind;
            case 4:
            {
                // rebuildFullList adds patterns and profiles in index order, so the stored number
                // can serve as the row once the list is filtered to that kind. Passages store a
                // uuid instead and have to be searched for.
                const auto& settings = transform->getProperties();
                if (kind == Motions::arpeggio)
                    return settings.get<int> (Seq::Arpeggio::Transform::patternKey, 0);
                if (kind == Motions::strumming)
                    return settings.get<int> (Seq::Strumming::Transform::profileKey, 0);

                const auto uuid = settings.get<juce::Uuid> (Seq::Passages::Transform::patternKey, juce::Uuid::null());
                const auto& passages = library().getPassages();
                for (int i = 0; i < (int) passages.size(); ++i)
                    if (passages[(size_t) i] != nullptr && passages[(size_t) i]->uuid == uuid)
                        return i;
                // A uuid that matches no passage selects the first row, and an empty library
                // selects nothing.
                return passages.empty() ? -1 : 0;
            }
            default:
                return -1;
        }
    }

    const auto transform = findCurrentTransform (master, false);

    if (transform == nullptr)
        return -1;

    const auto& settings = transform->getProperties();
    const auto uuid = settings.get<juce::Uuid> (Seq::Expression::ExpressionTransform::patternKey, juce::Uuid::null());
    const auto set = library().getExpressionSet (uuid);
    const auto parts = juce::StringArray::fromTokens (juce::String (settings.get<std::string> (selectionPathKey, {})),
                                                      separator(), {});

    // Expressions is the fallback when the stored path is empty or begins with another name. At
    // least two parts are required, so a lone tree name does not count as a path.
    int menu = Motions::expressions;
    if (parts.size() >= 2 && parts[0] == treeNames[1])
        menu = Motions::moods;
    else if (parts.size() >= 2 && parts[0] == treeNames[2])
        menu = Motions::genres;

    const auto tree = getLevelTree (menu);
    // Prefers the folder from the stored path and falls back to the set's own folder. The last
    // part is never taken as a folder: with four parts, indexes 1 and 2 are used since 4 > 2 and 4
    // > 3, while index 3 falls back because 4 > 4 is false.
    const auto partOr = [&] (int index, const juce::String& fallback)
    { return parts.size() > index + 1 && parts[index].isNotEmpty() ? parts[index] : fallback; };

    switch (column)
    {
        case 0:
            return menu;
        case 1:
            return Data::getCategoryNames (tree).indexOf (
                partOr (1, set != nullptr ? set->level1Folder : juce::String()));
        case 2:
            return Data::getSubcategoryNames (tree, currentPath.level1)
                .indexOf (partOr (2, set != nullptr ? set->level2Folder : juce::String()));
        case 3:
            // A subcategory without subfolders has no third column, and -1 makes
            // selectCurrentMotion leave that column untouched.
            if (!Data::hasSubfolders (tree, currentPath.level1, currentPath.level2))
                return -1;
            return Data::getSetNames (tree, currentPath.level1, currentPath.level2)
                .indexOf (partOr (3, set != nullptr ? set->level3Folder : juce::String()));
        case 4:
        {
            // Searches the rows now shown, so the filter must already be on the right folder. The
            // result is a row of the filtered list, not a place in the full one.
            const auto& shown = previewList.getShownEntries();
            for (int i = 0; i < (int) shown.size(); ++i)
                if (const auto* entry = previewEntryOf (shown[(size_t) i]);
                    entry != nullptr && entry->patternUuid == uuid)
                    return i;
            return -1;
        }
        default:
            return -1;
    }
}

// Selects the current motion column by column, from left to right, because each lookup depends on
// the path set by the columns before it. A new track has no motion yet, so just the preview
// selection is cleared.
void MotionPopUpComponent::selectCurrentMotion (bool master, bool newTrack)
{
    deselectPreviewList();

    if (newTrack)
        return;

    for (int column = 0; column < 4; ++column)
    {
        const int found = findCurrentMotionRow (master, column);

        // The first two columns are set even to -1, which clears a row left from an earlier
        // target. The deeper ones are selected only when a row was found.
        if (column < 2 || found != -1)
            getColumn (column).selectRow (found, true);
    }

    if (const int found = findCurrentMotionRow (master, 4); found != -1)
    {
        // This must not run the selection callback, which would apply the motion again and hide
        // the pop-up that is being opened.
        previewList.selectRow (found, false);
        currentPath.item = found;
    }
    else
    {
        currentPath.item = -1;
    }
}

//==============================================================================
unsigned int MotionPopUpComponent::createPreviewClip (const PreviewListEntry& listEntry)
{
    const auto arrangement = processor.getPreviewArrangement();
    const auto* entry = previewEntryOf (listEntry);
    const auto master = arrangement != nullptr ? arrangement->getMasterTrack() : nullptr;

    if (master == nullptr || entry == nullptr)
        return 0;

    const auto length = processor.getChordPreviewDurationBeats() * 960.0;
    const auto note = Core::MusicTheory::NotesData::loadBuiltIn().getNoteByPitchClass (0);
    const auto scale = note != nullptr
                           ? Core::MusicTheory::ScalesData::loadBuiltIn().getScaleByName (note->name + " Major scale")
                           : nullptr;
    const auto chord =
        note != nullptr ? Core::MusicTheory::ChordsData::getInstance()->getChordByName (note->name, "maj7") : nullptr;

    if (scale == nullptr || chord == nullptr)
        return 0;

    // The octave is set on each call, so the result does not depend on the octave the looked-up
    // chord arrives with.
    chord->setOctave (2);

    // Bass folders play an octave lower.
    if (isBassFolder (entry->path))
        chord->setOctave (1);

    const auto quiet = Seq::ActionContext::notifyOnly();
    unsigned int transformUid = 0;

    if (entry->path.menu == Motions::articulations)
    {
        const auto made = createPreviewArticulation (*entry, arrangement->shouldSerialize());

        // No value means the entry cannot be previewed at all. A value of 0 is different: it means
        // there is no transform, and the clip is still made and plays the plain chord.
        if (!made.has_value())
            return 0;

        transformUid = *made;
    }
    else
    {
        transformUid = createPreviewExpression (*entry, arrangement->shouldSerialize());
    }

    const auto clipUid = arrangement->createNoteSequenceClip ("Chord", true, quiet);
    const auto clip = arrangement->getClip (clipUid);

    if (clip == nullptr || clip->getNoteSequence() == nullptr)
        return 0;

    auto& sequence = *clip->getNoteSequence();
    sequence.setFromChord (*chord, quiet);
    sequence.setScale (scale->getScaleId(), false);

    // Placed first: a clip placed on a master track loses its own motion, so the motion is
    // attached to the clip where it lies, as the motion of a placed clip is chosen, and applied.
    master->attachClip (clipUid, entry->id * length, length, quiet);

    if (transformUid != 0)
    {
        // Not undoable and no transaction of its own, because previews come and go with the rows
        // and must not add steps to the user's undo history.
        sequence.attachTransform (transformUid, {.undoable = false, .newTransaction = false});
        // Records which transform belongs to the clip; deletePreviewClip looks it up here to
        // delete both.
        previewMotions[clipUid] = transformUid;
    }

    return clipUid;
}

// The folder called "Bass" sits at different depths: among the categories in the Expressions tree,
// but among the subcategories under moods and genres. Articulations and unset levels leave the
// name empty, so they give false.
bool MotionPopUpComponent::isBassFolder (const SelectionPath& path) const
{
    juce::String folder;
    if (path.menu == Motions::expressions && path.level1 >= 0)
        folder = Data::getCategoryNames (getLevelTree (path.menu))[path.level1];
    else if ((path.menu == Motions::moods || path.menu == Motions::genres) && path.level2 >= 0)
        folder = Data::getSubcategoryNames (getLevelTree (path.menu), path.level1)[path.level2];
    return folder == "Bass";
}

std::optional<unsigned int> MotionPopUpComponent::createPreviewArticulation (const PreviewEntry& entry, bool serialize)
{
    auto& project = *processor.getProject();
    const auto quiet = Seq::ActionContext::notifyOnly();

    switch (entry.path.level1)
    {
        case Motions::arpeggio:
            return project.createTransform<Seq::Arpeggio::Transform> (serialize, quiet,
                                                                      (Seq::Arpeggio::PatternType) entry.id);
        case Motions::passages:
        {
            const auto& passages = library().getPassages();
            // The id indexes the library as it is now, so it is checked again in case the list has
            // become shorter since the entries were built.
            if (!juce::isPositiveAndBelow (entry.id, (int) passages.size()))
                return std::nullopt;
            return project.createTransform<Seq::Passages::Transform> (serialize, quiet,
                                                                      passages[(size_t) entry.id]->uuid);
        }
        case Motions::strumming:
            return project.createTransform<Seq::Strumming::Transform> (serialize, quiet,
                                                                       (Seq::Strumming::ProfileType) entry.id);
        case Motions::bassFollow:
            return project.createTransform<Seq::BassFollow> (serialize, quiet);
        case Motions::divisi:
            return project.createTransform<Seq::Divisi> (serialize, quiet);
        default:
            return 0;
    }
}

// Chooses the transform class by the set's type index: 0, 2 and 6 have their own classes, and
// other types share the melodic transform. A uuid the library does not know gives 0, and the
// preview then plays without a motion.
unsigned int MotionPopUpComponent::createPreviewExpression (const PreviewEntry& entry, bool serialize)
{
    const auto set = library().getExpressionSet (entry.patternUuid);

    if (!set)
        return 0;

    auto& project = *processor.getProject();
    const auto quiet = Seq::ActionContext::notifyOnly();

    switch (Seq::Expression::ExpressionTransform::getExpressionTypeIndex (set))
    {
        case 0:
            return project.createTransform<Seq::Expression::Performances::Transform> (serialize, quiet, set->uuid);
        case 2:
            return project.createTransform<Seq::Expression::Rhythms::Transform> (serialize, quiet, set->uuid);
        case 6:
            return project.createTransform<Seq::Expression::StrummedSequences::Transform> (serialize, quiet, set->uuid);
        default:
            return project.createTransform<Seq::Expression::MelodicTransform> (serialize, quiet, set->uuid);
    }
}

// Undoes createPreviewClip in reverse: off the track, then the clip, then its transform, so the
// transform is not deleted while the clip still uses it. Without a preview arrangement nothing is
// changed and false is returned.
bool MotionPopUpComponent::deletePreviewClip (unsigned int clipUid)
{
    const auto arrangement = processor.getPreviewArrangement();

    if (arrangement == nullptr)
        return false;

    const auto quiet = Seq::ActionContext::notifyOnly();

    if (const auto master = arrangement->getMasterTrack())
        master->detachClip (clipUid, quiet);

    arrangement->deleteClip (clipUid, quiet);

    // The motion made for the preview goes with its clip, so previews leave no transforms behind.
    if (const auto made = previewMotions.find (clipUid); made != previewMotions.end())
    {
        processor.getProject()->deleteTransform (made->second, quiet);
        previewMotions.erase (made);
    }

    return true;
}

//==============================================================================
void MotionPopUpComponent::visibilityChanged()
{
    auto& live = processor.getLivePlaybackEngine();

    if (!isVisible())
    {
        live.setMotionPreviewTrackUid (0);
        return;
    }

    const auto& openRequest = getRequest();
    const bool master = isMasterTarget();
    // Just a request for an ordinary existing track previews on that track. New tracks, combos and
    // the master target use 0.
    const bool previewOwnTrack = openRequest.arrangementUid != 0 && openRequest.trackUid != 0
                                 && openRequest.highlightCombo == nullptr && !master;
    live.setMotionPreviewTrackUid (previewOwnTrack ? (std::uint32_t) openRequest.trackUid : 0u);

    searchField.setEnabled (true);
    searchField.setVisible (true);
    baseMenuList.setEnabled (true);
    level1List.setEnabled (true);

    // selectCurrentMotion returns early for a new track and would leave the menu row of the
    // previous opening selected, so it is cleared here first.
    if (isNewTrackRequest() || openRequest.highlightCombo != nullptr)
        baseMenuList.selectRow (-1, false);

    selectCurrentMotion (master, isNewTrackRequest());
    repaint();
}

void MotionPopUpComponent::resized()
{
    PopUpComponent::resized();
    const auto panel = getPanelBounds().toNearestInt();
    const auto content = getContentBounds().toNearestInt();

    searchField.setBounds (panel.getX() + 16, panel.getY() + 19, columnWidth, 28);

    int column = 0;
    for (auto* list : {&baseMenuList, &level1List, &level2List, &level3List})
        list->setBounds (content.getX() + columnWidth * column++, content.getY(), columnWidth, content.getHeight());

    // A hidden preview list keeps its old bounds, so the methods that show it make it visible
    // before they call resized.
    if (!previewList.isVisible())
        return;

    int offset = columnWidth;
    // Counts the columns to the left of the list: two for an articulation kind, three for a
    // subcategory, four with subfolders. level2Shown is tested first, so level3Shown has no effect
    // on its own. Search and favourites need room for just the base menu.
    if (previewMode == finalSelection)
        offset = level2Shown && level3Shown ? 4 * columnWidth : level2Shown ? 3 * columnWidth : 2 * columnWidth;

    previewList.setBounds (content.getX() + offset, content.getY(), juce::jmax (0, content.getWidth() - offset),
                           content.getHeight());
}

// Draws a thin line at the right edge of each visible column that has rows. It is painted over the
// children because the lists fill their bounds and would cover it otherwise.
void MotionPopUpComponent::paintOverChildren (juce::Graphics& g)
{
    PopUpComponent::paintOverChildren (g);
    g.setColour (juce::Colours::black.withAlpha (0.15f));

    for (auto* list : {&baseMenuList, &level1List, &level2List, &level3List})
        if (list->isVisible() && list->getNumRows() > 0)
            g.fillRect (list->getRight() - 1, list->getY(), 1, list->getHeight());
}

// A click on the pop-up's own area takes the keyboard focus away from whichever component has it,
// such as the search field, so typing stops going there.
void MotionPopUpComponent::mouseDown (const juce::MouseEvent&)
{
    if (auto* focused = juce::Component::getCurrentlyFocusedComponent())
        focused->giveAwayKeyboardFocus();
}

} // namespace Quorel::UI::Layout
