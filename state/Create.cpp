/*
 * Holds the selections of one page, tells observers when they change, and saves and restores them.
 * A setter typically rejects unusable input, stores the value and then notifies, so an observer
 * that calls a getter from its callback sees the new value. Scales are kept as ids and looked up
 * when needed; scale callbacks also carry the scale selected in Browse, which this class only
 * reads. deserialize passes scales, voicing texts and the chord set through the setters so that
 * observers hear of them, and writes the remaining fields directly.
 */
#include "state/Create.h"

#include "sequencer/document/UuidText.h"

namespace Quorel::State
{
namespace
{

// These names and the two prefixes below are the saved format; changing one makes the value stored
// under it in existing states unreadable.
const juce::Identifier createTreeType {"AdditionalCreateParameters"};
const juce::Identifier selectedScaleKey {"SelectedScaleUuid"};
const juce::Identifier destinationScaleKey {"SelectedDestinationScaleUuid"};
const juce::Identifier sketchLabelsKey {"SketchLabels"};
const juce::Identifier exploreScaleLockKey {"ExploreScaleLock"};
const juce::Identifier exploreChordSetKey {"ExploreChordSetUuid"};
constexpr const char* octaveKeyPrefix = "ColorsOctaves";
constexpr const char* voicingKeyPrefix = "ColorsVoicings";
constexpr const char* restoredVoicingDefault = "Voicing";
constexpr const char* fallbackBrowseScale = "C Major scale";
constexpr int numSketchLabels = 7;
constexpr int defaultOctave = 2;

// Starting colours for rows 0 to 4. By their labels they are "EXT: 7ths", "VOI: Voicing 1", "VOI:
// Voicing 7", "INV: 7ths Inverted" and "VOI: Open 3".
const std::array<ColourSettings, Create::numColourRows>& defaultColours()
{
    static const std::array<ColourSettings, Create::numColourRows> colours {
        ColourSettings {0, ColourSettings::Extension {1}}, ColourSettings {1, ColourSettings::Voicing {0}},
        ColourSettings {1, ColourSettings::Voicing {6}}, ColourSettings {4, ColourSettings::Inversion {4}},
        ColourSettings {1, ColourSettings::Voicing {10}}};
    return colours;
}

// Both uuids are needed to name a scale, so an id with one null part counts as no selection.
bool isComplete (const Create::ScaleId& id) { return !id.rootNoteUuid.isNull() && !id.scaleTypeUuid.isNull(); }

// The row number is appended to the prefix, so row 3 saves its octave under "ColorsOctaves3".
juce::Identifier rowKey (const char* prefix, int row) { return juce::String (prefix) + juce::String (row); }

} // namespace

Create::Create (const Core::MusicTheory::ScalesData& scalesToUse, const Browse& browseToFollow) :
    scales (scalesToUse), browse (browseToFollow), colourSettings (defaultColours())
{
    // Labels run from "Progression 1" to "Progression 7" at indexes 0 to 6. They have to exist
    // from the start, because setSketchLabel replaces entries and never adds one.
    for (int label = 1; label <= numSketchLabels; ++label)
        sketchLabels.add ("Progression " + juce::String (label));
    setExploreChordSetUuid (juce::Uuid (defaultExploreChordSetUuid));
}

// The setters that take an id do not check that the library holds it, so the result can be empty
// even for a complete id.
Create::ScalePtr Create::findScale (const ScaleId& id) const
{
    return isComplete (id) ? scales.findScale (id) : nullptr;
}

// The selected scale is looked up from the current id as each observer is called, while the Browse
// scale is fixed by the caller. That lets setSelectedCO5Scale pass a substitute.
void Create::announceSelectedScale (ScalePtr browseScale)
{
    notifyObservers<Observer> ([&] (Observer* observer)
                               { observer->selectedCO5ScaleChanged (findScale (selectedScaleId), browseScale); });
}

void Create::setSelectedScale (const ScaleId& id)
{
    if (!isComplete (id))
        return;
    selectedScaleId = id;
    announceSelectedScale (browse.getSelectedScale());
}

// Finds the scale by its display name: a root named "C" with minor false looks up "C Major scale".
// An unknown name leaves the selection as it was and notifies nobody.
void Create::setSelectedCO5Scale (const NotePtr& root, bool minor, bool flatSpelling)
{
    if (root == nullptr)
        return;

    const auto name = (flatSpelling ? root->getFlatName() : root->name) + (minor ? " Minor scale" : " Major scale");
    const auto scale = scales.getScaleByName (name);
    if (scale == nullptr || !isComplete (scale->getScaleId()))
        return;

    selectedScaleId = scale->getScaleId();
    auto browseScale = browse.getSelectedScale();
    // The fallback goes only to the observers; the selection in Browse itself stays empty.
    if (browseScale == nullptr)
        browseScale = scales.getScaleByName (fallbackBrowseScale);
    announceSelectedScale (browseScale);
}

void Create::setSelectedDestinationScale (const ScaleId& id)
{
    if (!isComplete (id))
        return;
    destinationScaleId = id;
    notifyObservers<Observer> (
        [this] (Observer* observer)
        { observer->selectedDestinationScaleChanged (findScale (destinationScaleId), browse.getSelectedScale()); });
}

void Create::setSelectedModalVoicing (int voicing)
{
    // Also ends the exchange when an observer writes the same voicing back. The initial value is
    // 3, so selecting 3 first notifies nobody.
    if (voicing == selectedModalVoicing)
        return;
    selectedModalVoicing = voicing;
    notifyObservers<Observer> ([voicing] (Observer* observer) { observer->selectedModalVoicingChanged (voicing); });
}

void Create::setMediantsSelectedRow (int column, int row)
{
    // The check protects the array only. For column 3, say, nothing is stored, but observers still
    // receive the column and row.
    if (column >= 0 && column < numMediantsColumns)
        mediantsSelectedRows[(size_t) column] = row;
    notifyObservers<Observer> ([column, row] (Observer* observer)
                               { observer->mediantsSelectedRowChanged (column, row); });
}

void Create::setSelectedSecScaleIndex (int index)
{
    if (index < 0 || index >= numSecondaryScales)
        return;
    selectedSecScaleIndex = index;
    // Observers receive the destination scale here, not the selected one, together with the index.
    notifyObservers<Observer> (
        [this, index] (Observer* observer)
        { observer->selectedSecScaleIndexChanged (findScale (destinationScaleId), browse.getSelectedScale(), index); });
}

// The page count and the selected page are stored independently: changing the count does not move
// the selected page.
void Create::setNumModPathwayPages (int count)
{
    if (count < 0)
        return;
    numModPathwayPages = count;
    notifyObservers<Observer> ([count] (Observer* observer) { observer->numModPathwayPagesChanged (count); });
}

void Create::setSelectedModPathwayPage (int page)
{
    if (page < 0)
        return;
    selectedModPathwayPage = page;
    notifyObservers<Observer> ([page] (Observer* observer) { observer->selectedModPathwayPageChanged (page); });
}

void Create::setColourSettings (int row, const ColourSettings& settings)
{
    if (!isColourRow (row))
        return;
    colourSettings[(size_t) row] = settings;
    // The label depends on the subcategory alone, so Extension {1} is announced as "EXT: 7ths"
    // whatever the category. Capturing it by reference works because observers are called before
    // this method returns.
    const auto label = ColourSettings::getName (settings.subcategory);
    notifyObservers<Observer> ([row, &label] (Observer* observer) { observer->colourSettingsChanged (row, label); });
}

// Uses the same callback as setColourSettings, with the given text as the label. The row's stored
// ColourSettings is not touched, so getColourSettingsName keeps returning the name of the colour.
void Create::setColorsVoicingString (int row, const std::string& voicing)
{
    if (!isColourRow (row))
        return;
    coloursVoicings[(size_t) row] = voicing;
    notifyObservers<Observer> ([row, voicing] (Observer* observer) { observer->colourSettingsChanged (row, voicing); });
}

void Create::setColoursOctave (int row, int octave)
{
    if (isColourRow (row))
        coloursOctaves[(size_t) row] = octave;
}

void Create::setExploreChordSetUuid (const juce::Uuid& uuid)
{
    // A null uuid never gets in through this setter; deserialize relies on that and assigns the
    // field itself first.
    if (uuid.isNull())
        return;
    exploreChordSetUuid = uuid;
    notifyObservers<Observer> ([uuid] (Observer* observer) { observer->exploreChordSetUuidChanged (uuid); });
}

void Create::setSketchLabel (int index, const juce::String& label)
{
    if (index >= 0 && index < sketchLabels.size())
        sketchLabels.set (index, label);
}

Create::ScalePtr Create::getSelectedScale() const { return findScale (selectedScaleId); }

Create::ScalePtr Create::getSelectedDestinationScale() const { return findScale (destinationScaleId); }

ColourSettings Create::getColourSettings (int row) const
{
    // Unlike the rows' own starting colours, the result for an unknown row is category 6 with
    // None.
    return isColourRow (row) ? colourSettings[(size_t) row] : ColourSettings {};
}

std::string Create::getColourSettingsName (int row) const
{
    return isColourRow (row) ? ColourSettings::getName (colourSettings[(size_t) row].subcategory) : std::string();
}

int Create::getColoursOctave (int row) const
{
    return isColourRow (row) ? coloursOctaves[(size_t) row] : defaultOctave;
}

std::string Create::getColorsVoicingString (int row) const
{
    return isColourRow (row) ? coloursVoicings[(size_t) row] : std::string();
}

int Create::getMediantsSelectedRow (int column) const
{
    return column >= 0 && column < numMediantsColumns ? mediantsSelectedRows[(size_t) column] : -1;
}

void Create::saveState (juce::ValueTree& state) const
{
    // A ValueTree refers to shared data, so the properties set below land in the child of state
    // without adding it back. The null undo manager keeps saving out of the undo history.
    auto tree = state.getOrCreateChildWithName (createTreeType, nullptr);
    // An incomplete selection writes nothing, so a scale saved earlier in the same tree stays
    // there.
    if (isComplete (selectedScaleId))
        tree.setProperty (selectedScaleKey, Browse::scaleIdToText (selectedScaleId), nullptr);
    if (isComplete (destinationScaleId))
        tree.setProperty (destinationScaleKey, Browse::scaleIdToText (destinationScaleId), nullptr);
    tree.setProperty (sketchLabelsKey, sketchLabels.joinIntoString (","), nullptr);
    tree.setProperty (exploreScaleLockKey, exploreScaleLock, nullptr);
    // The Explore row comes back with the project; its chord set names what it was filled from.
    if (!exploreChordSetUuid.isNull())
        tree.setProperty (exploreChordSetKey, exploreChordSetUuid.toString(), nullptr);

    for (int row = 0; row < numColourRows; ++row)
    {
        tree.setProperty (rowKey (octaveKeyPrefix, row), coloursOctaves[(size_t) row], nullptr);
        tree.setProperty (rowKey (voicingKeyPrefix, row), juce::String (coloursVoicings[(size_t) row]), nullptr);
        // The row number serves as the key suffix, which keeps the five colours apart in one
        // child; deserialize must read with the same number.
        colourSettings[(size_t) row].writeTo (tree, row);
    }
}

void Create::deserialize (const juce::ValueTree& state)
{
    const auto tree = state.getChildWithName (createTreeType);
    if (!tree.isValid())
        return;

    // A scale the library does not know leaves that selection at its default, unannounced.
    if (tree.hasProperty (selectedScaleKey))
    {
        const auto id = Browse::scaleIdFromText (tree[selectedScaleKey].toString());
        selectedScaleId = {juce::Uuid::null(), juce::Uuid::null()};
        // The setter only tests that both uuids are set, so whether the library holds the scale
        // has to be checked here.
        if (findScale (id) != nullptr)
            setSelectedScale (id);
    }
    // Handled after the selected scale, so observers hear of the two in that order. Without the
    // key the current destination scale is kept.
    if (tree.hasProperty (destinationScaleKey))
    {
        const auto id = Browse::scaleIdFromText (tree[destinationScaleKey].toString());
        destinationScaleId = {juce::Uuid::null(), juce::Uuid::null()};
        if (findScale (id) != nullptr)
            setSelectedDestinationScale (id);
    }
    if (tree.hasProperty (sketchLabelsKey))
    {
        const auto text = tree[sketchLabelsKey].toString();
        // addTokens appends, so the current labels have to go first. Afterwards the list is as
        // long as the saved text makes it, which also sets the indexes setSketchLabel accepts.
        sketchLabels.clear();
        if (text.isNotEmpty())
            sketchLabels.addTokens (text, ",", {});
    }
    if (tree.hasProperty (exploreScaleLockKey))
        exploreScaleLock = (bool) tree[exploreScaleLockKey];

    if (tree.hasProperty (exploreChordSetKey))
    {
        // The setter ignores a null uuid, so the field is assigned directly first. Text that reads
        // as null then replaces the current chord set unannounced, and any other uuid is announced
        // by the call below.
        exploreChordSetUuid = Core::Sequencer::UuidText::fromText (tree[exploreChordSetKey].toString().toStdString());
        setExploreChordSetUuid (exploreChordSetUuid);
    }
    else
    {
        // A state without the key goes back to the default chord set instead of keeping the
        // current one, and this is announced.
        setExploreChordSetUuid (juce::Uuid (defaultExploreChordSetUuid));
    }

    // Missing keys act differently per field: the octave keeps its current value, the voicing text
    // becomes "Voicing", and the colour becomes category 6 with None.
    for (int row = 0; row < numColourRows; ++row)
    {
        const auto octaveKey = rowKey (octaveKeyPrefix, row);
        if (tree.hasProperty (octaveKey))
            coloursOctaves[(size_t) row] = (int) tree[octaveKey];
        setColorsVoicingString (
            row, tree.getProperty (rowKey (voicingKeyPrefix, row), restoredVoicingDefault).toString().toStdString());
        colourSettings[(size_t) row].readFrom (tree, row);
    }
}

} // namespace Quorel::State
