/*
 * Holds the selected chord set and scale, the latest analysis results and the colour settings, and
 * tells listeners when they change. Selecting a chord set can start an analysis of it, and setting
 * analysis results can select their first scale, so one call may lead to several announcements.
 * Members are stored before listeners hear of them. Selections run with undo recording suspended,
 * so edits that listeners make through the same manager stay out of its history. The state is
 * written to and restored from a child of the given value tree.
 */
#include "state/Browse.h"

#include "sequencer/document/UuidText.h"
#include "theory/content/ChordSet.h"

#include <algorithm>
#include <utility>

namespace Quorel::State
{
namespace
{

const juce::Identifier browseTreeType {"AdditionalBrowseParameters"};
const juce::Identifier selectedScaleKey {"SelectedScaleUuid"};
const juce::Identifier selectedChordSetKey {"SelectedChordSetUuid"};
const juce::Identifier mainScaleOctaveKey {"MainScaleOctave"};

constexpr int colourSuffix = 1;
constexpr int chordSetAnalysisOctave = 3;
constexpr size_t fullScaleSize = 7;
const ColourSettings smallScaleColour {1, ColourSettings::Voicing {0}};

// Both halves are needed; an id with either one null counts as no selection.
bool isComplete (const Browse::ScaleId& id) { return !id.rootNoteUuid.isNull() && !id.scaleTypeUuid.isNull(); }

} // namespace

Browse::Browse (const Core::MusicTheory::ScalesData& scalesToUse, const Core::Data::DataLibrary& libraryToUse,
                Core::Sequencer::UndoManager& undoManagerToUse, std::function<bool()> chordSetLockQuery) :
    scales (scalesToUse),
    library (libraryToUse), undoManager (undoManagerToUse), isChordSetLockOn (std::move (chordSetLockQuery))
{
}

void Browse::addListener (Listener* listener)
{
    if (listener != nullptr && std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
        listeners.push_back (listener);
}

void Browse::removeListener (Listener* listener)
{
    listeners.erase (std::remove (listeners.begin(), listeners.end(), listener), listeners.end());
}

template <typename Call>
void Browse::notify (Call call)
{
    // Walks a copy so that listeners may add or remove listeners; a removed one is skipped, an added one
    // hears the next notification.
    const auto snapshot = listeners;
    for (auto* listener : snapshot)
        if (std::find (listeners.begin(), listeners.end(), listener) != listeners.end())
            call (*listener);
}

// A null id is ignored. There is no comparison with the current id, so choosing the same chord set
// again announces it again.
void Browse::setSelectedChordSetUuid (const juce::Uuid& uuid)
{
    if (uuid.isNull())
        return;

    const Core::Sequencer::UndoManager::ScopedSuspend suspend (undoManager);
    selectedChordSetUuid = uuid;
    selectChordSet();
}

void Browse::selectChordSet()
{
    // Without a query the lock counts as off. With it on, new analysis results are announced
    // before the chord set itself.
    if (isChordSetLockOn && isChordSetLockOn())
        analyseChordSet (library.findChordSet (selectedChordSetUuid));

    notify ([this] (Listener& listener)
            { listener.selectedChordSetChanged (library.findChordSet (selectedChordSetUuid)); });
}

void Browse::analyseChordSet (const ChordSetPtr& chordSet)
{
    if (chordSet == nullptr)
        return;

    scaleAnalyser.clear();
    scaleAnalyser.setChords (chordSet->createChords (chordSetAnalysisOctave));
    scaleAnalyser.analyseAllScales();
    auto results = scaleAnalyser.getResults();
    // When the analysis finds nothing, the previous results stay and no listener is told.
    if (results == nullptr || results->empty())
        return;

    analyseResults = std::move (results);
    notify ([this] (Listener& listener) { listener.analyseResultsChanged (analyseResults); });
}

void Browse::setSelectedScale (const ScaleId& id)
{
    if (!isComplete (id))
        return;

    const auto scale = scales.findScale (id);
    if (scale == nullptr || id == selectedScaleId)
        return;

    const Core::Sequencer::UndoManager::ScopedSuspend suspend (undoManager);
    selectedScaleId = id;

    // A five-note scale is below seven, so it switches the colour settings first and listeners
    // have them by the time the scale is announced; a seven-note scale leaves them as they are.
    if (scale->getNotes().size() < fullScaleSize && colourSettings != smallScaleColour)
    {
        colourSettings = smallScaleColour;
        notify ([this] (Listener& listener) { listener.colourSettingsChanged (colourSettings); });
    }
    // The scale is looked up anew for each listener, so if one of them selects another scale,
    // those after it get the newer one.
    notify ([this] (Listener& listener) { listener.selectedScaleChanged (scales.findScale (selectedScaleId)); });
}

void Browse::setAnalyseResults (AnalyseResultsPtr results, bool selectFirstScale)
{
    if (results == nullptr || results->empty())
        return;

    // Copied, not moved: the parameter keeps the list alive for the reads below even if a listener
    // clears the member.
    analyseResults = results;
    notify ([this] (Listener& listener) { listener.analyseResultsChanged (analyseResults); });

    // Reads the list given, not the member: a listener may have replaced the member meanwhile.
    const auto& firstScale = results->front().getScale();
    if (selectFirstScale && firstScale != nullptr)
        setSelectedScale (firstScale->getScaleId());
}

void Browse::clearAnalyseResults()
{
    const Core::Sequencer::UndoManager::ScopedSuspend suspend (undoManager);
    // The member is emptied before listeners are told. When it was already empty, the scale
    // selection is still cleared below.
    if (std::exchange (analyseResults, nullptr) != nullptr)
        notify ([] (Listener& listener) { listener.analyseResultsChanged (nullptr); });

    if (!isComplete (selectedScaleId))
        return;
    selectedScaleId = {juce::Uuid::null(), juce::Uuid::null()};
    notify ([] (Listener& listener) { listener.selectedScaleChanged (nullptr); });
}

void Browse::setColourSettings (const ColourSettings& settings)
{
    if (settings == colourSettings)
        return;

    colourSettings = settings;
    notify ([this] (Listener& listener) { listener.colourSettingsChanged (colourSettings); });
}

Browse::ChordSetPtr Browse::getSelectedChordSet() const
{
    if (selectedChordSetUuid.isNull())
        return {};
    return library.findChordSet (selectedChordSetUuid);
}

Browse::ScalePtr Browse::getSelectedScale() const
{
    if (!isComplete (selectedScaleId))
        return {};
    return scales.findScale (selectedScaleId);
}

void Browse::serialize (juce::ValueTree& state) const
{
    // The nullptr arguments keep these writes out of any undo history.
    auto tree = state.getOrCreateChildWithName (browseTreeType, nullptr);
    if (isComplete (selectedScaleId))
        tree.setProperty (selectedScaleKey, scaleIdToText (selectedScaleId), nullptr);
    if (!selectedChordSetUuid.isNull())
        tree.setProperty (selectedChordSetKey, selectedChordSetUuid.toString(), nullptr);
    tree.setProperty (mainScaleOctaveKey, mainScaleOctave, nullptr);
    colourSettings.writeTo (tree, colourSuffix);
}

void Browse::deserialize (const juce::ValueTree& state)
{
    // Dropped without an announcement, even when the state has no browse child and everything else
    // stays as it was.
    analyseResults.reset();

    const auto tree = state.getChildWithName (browseTreeType);
    if (!tree.isValid())
        return;

    // A chord set or scale the libraries do not know leaves that item at its default, unannounced.
    selectedChordSetUuid = juce::Uuid::null();
    if (tree.hasProperty (selectedChordSetKey))
    {
        const auto uuid = Core::Sequencer::UuidText::fromText (tree[selectedChordSetKey].toString().toStdString());
        if (!uuid.isNull() && library.findChordSet (uuid) != nullptr)
        {
            const Core::Sequencer::UndoManager::ScopedSuspend suspend (undoManager);
            selectedChordSetUuid = uuid;
            // With the chord set lock on, this can fill the analysis results that were just
            // dropped.
            selectChordSet();
        }
    }

    const bool hadScale = isComplete (selectedScaleId);
    // Cleared first because setSelectedScale ignores the id already selected; restoring the same
    // scale would otherwise do nothing.
    selectedScaleId = {juce::Uuid::null(), juce::Uuid::null()};
    if (tree.hasProperty (selectedScaleKey))
        setSelectedScale (scaleIdFromText (tree[selectedScaleKey].toString()));

    // A state without a scale, such as a new session's, takes the previous one away: whoever shows it
    // (the keyboard's scale marks, the current-scale panel) follows.
    if (hadScale && !isComplete (selectedScaleId))
        notify ([] (Listener& listener) { listener.selectedScaleChanged (nullptr); });

    // A state without this key keeps the current octave.
    if (tree.hasProperty (mainScaleOctaveKey))
        mainScaleOctave = (int) tree[mainScaleOctaveKey];

    // Read after the scale, because selecting one with fewer than seven notes overwrites the
    // colour settings. The announcement goes out even when the settings are unchanged.
    colourSettings.readFrom (tree, colourSuffix);
    notify ([this] (Listener& listener) { listener.colourSettingsChanged (colourSettings); });
}

juce::String Browse::scaleIdToText (const ScaleId& id)
{
    return id.rootNoteUuid.toString() + "," + id.scaleTypeUuid.toString();
}

// Splits at the first comma. A text with no comma gives a root and a null scale type, which
// isComplete rejects, so setSelectedScale ignores it; a text that starts with the comma gives a
// null root and is ignored too.
Browse::ScaleId Browse::scaleIdFromText (const juce::String& text)
{
    const auto readPart = [] (const juce::String& part)
    { return part.isEmpty() ? juce::Uuid::null() : Core::Sequencer::UuidText::fromText (part.toStdString()); };

    if (!text.containsChar (','))
        return {readPart (text), juce::Uuid::null()};
    return {readPart (text.upToFirstOccurrenceOf (",", false, false)),
            readPart (text.fromFirstOccurrenceOf (",", false, false))};
}

} // namespace Quorel::State
