/*
 * Takes the place of the real receiver of detection results and records what reaches it. A
 * detector calls setAnalyseResults, which stores the list, tells the listeners and may go on to
 * setSelectedScale, which tells them again; clearAnalyseResults undoes the stored state. The
 * public fields let tests read the outcome and reset the two counters between steps.
 */
#pragma once

#include "detection/AutoDetectMode.h"
#include "sequencer/undo/UndoManager.h"
#include "theory/scales/Scale.h"
#include "theory/scales/ScaleId.h"
#include "theory/scales/ScalesData.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

namespace Quorel::Testing
{

/** The Browse state as key detection sees it: it keeps the latest non-empty result list, tells its
    listeners, and selects the first result's scale with undo recording suspended; cleared, it keeps
    neither results nor scale.
*/
class BrowseStandIn : public Suggest::AutoDetectMode::ResultsReceiver
{
public:
    using ResultList = Suggest::AutoDetectMode::ResultList;
    using ScalePtr = std::shared_ptr<Core::MusicTheory::Scale>;

    // The handlers have empty bodies, so a test overrides just the ones it needs.
    struct Listener
    {
        virtual ~Listener() = default;
        virtual void selectedChordSetChanged (const juce::Uuid&) {}
        virtual void selectedScaleChanged (ScalePtr) {}
        virtual void analyseResultsChanged (std::shared_ptr<ResultList>) {}
        virtual void colourSettingsChanged() {}
    };

    explicit BrowseStandIn (Core::Sequencer::UndoManager& manager) : undoManager (manager) {}

    void addListener (Listener* listener)
    {
        // Null and repeated registrations are ignored, so a listener is told once per change. The
        // pointers are not owned, and a listener has to stay alive as long as changes are
        // announced.
        if (listener != nullptr && std::find (listeners.begin(), listeners.end(), listener) == listeners.end())
            listeners.push_back (listener);
    }

    void setAnalyseResults (std::shared_ptr<ResultList> results, bool selectFirst) override
    {
        ++handedOver;

        // An empty or null list counts as a call but leaves the earlier results and scale in
        // place.
        if (results == nullptr || results->empty())
            return;

        analyseResults = results;

        for (auto* listener : listeners)
            listener->analyseResultsChanged (analyseResults);

        // Comes after the listeners have heard of the results, so they know the list before its
        // scale is selected.
        if (selectFirst && results->front().getScale() != nullptr)
            setSelectedScale (results->front().getScale()->getScaleId());
    }

    void clearAnalyseResults() override
    {
        ++cleared;
        analyseResults.reset();
        // Set directly, without selectedScaleChanged, so listeners keep the scale they last heard
        // of.
        selectedScaleId = {juce::Uuid::null(), juce::Uuid::null()};
    }

    void setSelectedScale (const Core::MusicTheory::ScaleId& scaleId)
    {
        // Lasts until the function returns and so covers the listeners too: whatever they write to
        // the project in response stays out of the undo history.
        const Core::Sequencer::UndoManager::ScopedSuspend suspend (undoManager);
        const auto scale = Core::MusicTheory::ScalesData::loadBuiltIn().findScale (scaleId);

        // An unknown id changes nothing and notifies nobody.
        if (scale == nullptr)
            return;

        selectedScaleId = scaleId;

        for (auto* listener : listeners)
            listener->selectedScaleChanged (scale);
    }

    void setSelectedChordSetUuid (const juce::Uuid& uuid)
    {
        if (uuid.isNull())
            return;

        selectedChordSetUuid = uuid;

        for (auto* listener : listeners)
            listener->selectedChordSetChanged (uuid);
    }

    ScalePtr getSelectedScale() const
    {
        // Looked up from the id on each call, so after clearing, when both ids are null, no scale
        // is found.
        return Core::MusicTheory::ScalesData::loadBuiltIn().findScale (selectedScaleId);
    }

    juce::String getSelectedScaleName() const
    {
        const auto scale = getSelectedScale();
        return scale != nullptr ? scale->getName() : juce::String();
    }

    std::shared_ptr<ResultList> analyseResults;
    Core::MusicTheory::ScaleId selectedScaleId;
    juce::Uuid selectedChordSetUuid;

    /** Every call of setAnalyseResults, empty lists included. */
    int handedOver = 0;
    int cleared = 0;

private:
    Core::Sequencer::UndoManager& undoManager;
    std::vector<Listener*> listeners;
};

} // namespace Quorel::Testing
