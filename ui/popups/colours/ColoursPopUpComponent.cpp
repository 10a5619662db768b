/*
 * Lets the user pick a colour setting in two steps, a category on the left and one of its entries
 * on the right. Choosing a category refills the entry list; choosing an entry writes the setting
 * to the arrangement whose uid is in the request and hides the pop-up. Each time the pop-up is
 * shown, the way is reversed: the target's present setting is looked up and selected in both
 * lists. It listens to the browse state because the labels of the variations are built from the
 * selected scale.
 */
#include "ui/popups/colours/ColoursPopUpComponent.h"

#include "sequencer/model/Arrangement.h"
#include "state/Create.h"
#include "state/create/CreateArrangementManager.h"
#include "theory/scales/Scale.h"

#include <algorithm>
#include <array>
#include <optional>

namespace Quorel::UI::Layout
{
namespace
{
// The variant alternative that belongs to each category, in the order of categoryNames: category
// 1, the voicings, uses alternative 4. chooseEntry writes an entry only if its alternative agrees
// with this table.
constexpr std::array<int, 5> entryTypes {0, 4, 2, 3, 1};

// Indexed by degree from 0 to 6. shownPart cuts at the first colon only, so "VAR: Tonic: " keeps
// its second colon and shows as " Tonic: " before the note name.
constexpr std::array<const char*, 7> degreePrefixes {
    "VAR: Tonic: ",    "VAR: Supertonic: ", "VAR: Mediant: ",     "VAR: Subdominant: ",
    "VAR: Dominant: ", "VAR: Submediant: ", "VAR: Leading Tone: "};

// Positions in categoryNames. For variations the same number is also the index of the variant
// alternative, and entryLabels uses it in both senses.
constexpr int variations = 2;
constexpr int substitutions = 3;

/** The part of a label after its first colon, with the space that follows it. */
juce::String shownPart (const juce::String& label) { return label.fromFirstOccurrenceOf (":", false, false); }

// The number held by an entry, or -1 for the empty alternative. The test has to be made at compile
// time, because std::monostate has no value member.
int valueOf (const State::ColourSettings::Subcategory& subcategory)
{
    return std::visit (
        [] (const auto& alternative)
        {
            if constexpr (std::is_same_v<std::decay_t<decltype (alternative)>, std::monostate>)
                return -1;
            else
                return alternative.value;
        },
        subcategory);
}
} // namespace

ColoursPopUpComponent::ColoursPopUpComponent (Plugin::PluginAudioProcessor& processorToUse) :
    PopUpComponent (processorToUse), categoryMenu (std::make_unique<Components::PopUpMenuComponent> (processor)),
    entryMenu (std::make_unique<Components::PopUpMenuComponent> (processor))
{
    processor.getBrowse().addListener (this);
    setPanelSize (800, 538);
    setTitle ("Colors");

    categoryViewport.setShowScrollbarsOnHover (false);
    categoryViewport.setViewedComponent (categoryMenu.get(), false);
    addAndMakeVisible (categoryViewport);
    categoryMenu->itemsProvider = [] { return categoryNames(); };
    categoryMenu->onItemSelected = [this] (int index) { setCategory (index); };

    entryViewport.setShowScrollbarsOnHover (false);
    entryViewport.setViewedComponent (entryMenu.get(), false);
    addAndMakeVisible (entryViewport);
    entryMenu->setShowChevron (false);
    entryMenu->itemsProvider = [this] { return entryLabels(); };
    entryMenu->onItemSelected = [this] (int position) { chooseEntry (position); };

    // Only the categories are filled here; the entries follow once a category is set.
    categoryMenu->refreshItems();
}

ColoursPopUpComponent::~ColoursPopUpComponent()
{
    // The listener goes first, so that no scale change can reach the entry menu after it is gone.
    // The viewports then let go of the menus before these are destroyed.
    processor.getBrowse().removeListener (this);
    categoryViewport.setViewedComponent (nullptr, false);
    entryViewport.setViewedComponent (nullptr, false);
    categoryMenu.reset();
    entryMenu.reset();
}

const juce::StringArray& ColoursPopUpComponent::categoryNames()
{
    static const juce::StringArray names {"Extensions", "Voicings", "Variations", "Substitutions", "Inversions"};
    return names;
}

// Gives -1 for a category outside the table, which matches no entry.
int ColoursPopUpComponent::entryTypeOf (int categoryIndex)
{
    return categoryIndex >= 0 && categoryIndex < (int) entryTypes.size() ? entryTypes[(size_t) categoryIndex] : -1;
}

// An index out of range is stored all the same, and entryLabels then returns an empty list. The
// new layout is needed because the height of the entry menu follows from the number of its items.
void ColoursPopUpComponent::setCategory (int index)
{
    if (index >= 0 && index < categoryNames().size())
        chosenCategoryName = categoryNames()[index];

    category = index;
    entryMenu->refreshItems();
    resized();
}

juce::StringArray ColoursPopUpComponent::entryLabels() const
{
    juce::StringArray labels;

    // This check comes before getSubcategories, so that call is made here only with a category
    // from 0 to 4.
    if (chosenCategoryName.isEmpty() || category < 0 || category >= categoryNames().size())
        return labels;

    const auto& entries = State::ColourSettings::getSubcategories (category);

    if (category == variations)
    {
        const auto scale = processor.getBrowse().getSelectedScale();
        if (scale == nullptr)
            return labels;

        const auto notes = scale->getNotes();
        // Entries and scale notes are paired by position and the shorter list ends the loop, so a
        // scale of five notes gives five labels at most. An entry with the value 4 reads "
        // Dominant: " and the name of its note.
        for (size_t i = 0; i < entries.size() && i < notes.size(); ++i)
        {
            if ((int) entries[i].index() != variations)
                continue;

            const auto degree = valueOf (entries[i]);
            // A degree outside the table yields an empty label that is still added, so the rows
            // after it keep their places.
            const auto label = degree >= 0 && degree < (int) degreePrefixes.size()
                                   ? juce::String (degreePrefixes[(size_t) degree]) + scale->getNoteName (*notes[i])
                                   : juce::String();
            labels.add (shownPart (label));
        }
        return labels;
    }

    // No substitutions are offered while the target is the chord set of the browse scale.
    if (category == substitutions && editingBrowseScale)
        return labels;

    for (const auto& entry : entries)
        labels.add (shownPart (State::ColourSettings::getName (entry)));

    return labels;
}

// Writes nothing when the position is out of range, the entry is of another kind than its
// category, the request names no target (uid 0) or there is no manager. The pop-up closes in each
// of these cases too.
void ColoursPopUpComponent::chooseEntry (int position)
{
    entryIndex = position;
    const auto& entries = State::ColourSettings::getSubcategories (category);
    const auto target = (unsigned int) getRequest().arrangementUid;
    const auto manager = processor.getCreateArrangementManager();

    if (position >= 0 && position < (int) entries.size()
        && (int) entries[(size_t) position].index() == entryTypeOf (category) && target != 0 && manager != nullptr)
        manager->setColourSettingsForArrangement (target, {category, entries[(size_t) position]});

    setVisible (false);
}

// The target is either the chord set of the browse scale, whose setting is kept in the browse
// state, or one of the colour rows of the create state. If neither matches, both menus stay as
// they were.
void ColoursPopUpComponent::loadTargetSetting()
{
    const auto target = (unsigned int) getRequest().arrangementUid;
    std::optional<State::ColourSettings> setting;
    // Cleared on each load, so that an earlier target leaves no trace, and settled before the
    // category is selected, because entryLabels reads it while the list is refilled.
    editingBrowseScale = false;

    if (const auto* scaleChordSet = processor.getScaleChordSetArrangement();
        scaleChordSet != nullptr && target != 0 && scaleChordSet->getUid() == target)
    {
        setting = processor.getBrowse().getColourSettings();
        editingBrowseScale = true;
    }
    else if (const auto manager = processor.getCreateArrangementManager(); manager != nullptr && target != 0)
    {
        // The search ends at the first row that yields a setting. A row whose arrangement no
        // longer exists locks to null and is passed over.
        for (int row = 0; row < numColourRows && !setting.has_value(); ++row)
            if (const auto arrangement = manager->getColorsArrangement (row).lock();
                arrangement != nullptr && arrangement->getUid() == target)
                setting = processor.getCreate().getColourSettings (row);
    }

    if (setting.has_value())
    {
        // The category is selected with notification so that setCategory fills the entry list. The
        // entry has to come second, as refilling clears its selection, and without notification,
        // since chooseEntry would write the setting back and close the pop-up.
        categoryMenu->setSelectedIndex (setting->category, true);

        const auto& entries = State::ColourSettings::getSubcategories (setting->category);
        const auto found = std::find (entries.begin(), entries.end(), setting->subcategory);
        // An entry that is not in the list gives -1, which selects none.
        const auto position = found == entries.end() ? -1 : (int) (found - entries.begin());
        entryMenu->setSelectedIndex (position, false);
        entryIndex = position;
    }
}

// Hiding needs no work. On showing, the layout comes after the load, which may have changed the
// number of entries.
void ColoursPopUpComponent::visibilityChanged()
{
    if (!isVisible())
        return;

    loadTargetSetting();
    repaint();
    resized();
}

// The labels of the variations contain note names of the scale, so they are built again.
void ColoursPopUpComponent::selectedScaleChanged (State::Browse::ScalePtr) { entryMenu->refreshItems(); }

void ColoursPopUpComponent::resized()
{
    PopUpComponent::resized();
    const auto area = getContentBounds().toNearestInt();

    // Places one column. The menu is at least as high as its viewport and grows with its items: 12
    // items need 528, so in an area of 400 the column scrolls. Setting the bounds would lose the
    // scroll position, hence the saving and restoring.
    const auto place =
        [&area] (Components::ViewportWithScrollbar& viewport, Components::PopUpMenuComponent& menu, int x, int width)
    {
        const auto position = viewport.getViewPosition();
        viewport.setBounds (x, area.getY(), width, area.getHeight());
        menu.setBounds (
            x, area.getY(), width,
            juce::jmax ((int) Components::PopUpMenuComponent::itemHeight * menu.getNumItems(), area.getHeight()));
        viewport.setViewPosition (position);
    };

    place (categoryViewport, *categoryMenu, area.getX(), columnWidth);
    // The entries take the width that is left, or none when the area is narrower than the first
    // column.
    place (entryViewport, *entryMenu, area.getX() + columnWidth, juce::jmax (0, area.getWidth() - columnWidth));
}

} // namespace Quorel::UI::Layout
