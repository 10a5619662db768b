#pragma once

#include "state/ColourSettings.h"

#include "sequencer/undo/UndoManager.h"
#include "theory/content/DataLibrary.h"
#include "theory/scales/ScaleAnalyser.h"
#include "theory/scales/ScaleId.h"
#include "theory/scales/ScalesData.h"

#include <functional>
#include <memory>
#include <vector>

namespace Quorel::State
{

/**
    The selection of the Browse page: the chord set, the main scale with its octave and colour, and the
    latest scale analysis of the chord set. With the chord-set lock on, selecting a chord set analyses
    which scales it fits.

    Message thread only. Listeners are told synchronously, in registration order, before a setter returns;
    the edits they make while reacting are not recorded for undo.
*/
class Browse
{
public:
    using ChordSetPtr = Core::Data::ChordSetPtr;
    using ScalePtr = Core::MusicTheory::ScalesData::ScalePtr;
    using ScaleId = Core::MusicTheory::ScaleId;
    using AnalyseResultsPtr = Core::MusicTheory::ScaleAnalyser::ResultListPtr;

    struct Listener
    {
        virtual ~Listener() = default;
        virtual void selectedChordSetChanged (ChordSetPtr) {}
        virtual void selectedScaleChanged (ScalePtr) {}
        virtual void analyseResultsChanged (AnalyseResultsPtr) {}
        virtual void colourSettingsChanged (ColourSettings) {}
    };

    /** isChordSetLockOn tells whether the chord-set lock is on at the moment a chord set is selected. */
    Browse (const Core::MusicTheory::ScalesData& scales, const Core::Data::DataLibrary& library,
            Core::Sequencer::UndoManager& undoManager, std::function<bool()> isChordSetLockOn);

    /** Null and already registered listeners are ignored. */
    void addListener (Listener* listener);

    /** Safe during a notification: a listener removed then is not called by it. */
    void removeListener (Listener* listener);

    /** Ignores a null uuid; selecting the same set again notifies again. */
    void setSelectedChordSetUuid (const juce::Uuid& uuid);

    /** Ignores ids of scales the library does not hold, and the scale selected already. A scale of fewer than
        seven notes moves the colour to the first voicing, announced before the scale.
    */
    void setSelectedScale (const ScaleId& id);

    /** Ignores an empty list; otherwise stores it and, when asked, selects the scale of its first result. */
    void setAnalyseResults (AnalyseResultsPtr results, bool selectFirstScale);

    /** Nothing is left to rank: drops the results and the selected scale, announcing each that was there
        (the results as an empty pointer, the scale as none), as a new session's state does. */
    void clearAnalyseResults();

    void setColourSettings (const ColourSettings& settings);
    void setMainScaleOctave (int octave) { mainScaleOctave = octave; }

    const juce::Uuid& getSelectedChordSetUuid() const noexcept { return selectedChordSetUuid; }
    const ScaleId& getSelectedScaleId() const noexcept { return selectedScaleId; }

    /** Empty when no set is selected or the library does not know it. */
    ChordSetPtr getSelectedChordSet() const;

    /** Empty when no scale is selected or the library does not hold it. */
    ScalePtr getSelectedScale() const;

    AnalyseResultsPtr getAnalyseResults() const { return analyseResults; }
    ColourSettings getColourSettings() const { return colourSettings; }
    int getMainScaleOctave() const noexcept { return mainScaleOctave; }

    /** Writes the selection into the state tree's "AdditionalBrowseParameters" child, keeping keys not
        written now.
    */
    void serialize (juce::ValueTree& state) const;

    /** Restores what serialize wrote and announces it; a chord set or scale the libraries do not know (or a
        half-null scale id) leaves that item unselected and unannounced. Without the child only the analysis
        results are cleared.
    */
    void deserialize (const juce::ValueTree& state);

    /** The text a scale id is saved as: both uuids as hex digits, joined by a comma. */
    static juce::String scaleIdToText (const ScaleId& id);

    /** Reads scaleIdToText's form; dashes are ignored and a missing part gives a null uuid. */
    static ScaleId scaleIdFromText (const juce::String& text);

private:
    void selectChordSet();
    void analyseChordSet (const ChordSetPtr& chordSet);
    void storeScaleAndAnnounce (const ScaleId& id);

    template <typename Call>
    void notify (Call call);

    const Core::MusicTheory::ScalesData& scales;
    const Core::Data::DataLibrary& library;
    Core::Sequencer::UndoManager& undoManager;
    std::function<bool()> isChordSetLockOn;

    AnalyseResultsPtr analyseResults;
    Core::MusicTheory::ScaleAnalyser scaleAnalyser;
    std::vector<Listener*> listeners;
    juce::Uuid selectedChordSetUuid = juce::Uuid::null();
    ScaleId selectedScaleId {juce::Uuid::null(), juce::Uuid::null()};
    int mainScaleOctave = 2;
    ColourSettings colourSettings {0, ColourSettings::Extension {0}};
};

} // namespace Quorel::State
