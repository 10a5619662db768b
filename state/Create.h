#pragma once

#include "state/Browse.h"
#include "state/ColourSettings.h"

#include "sequencer/observers/ISubject.h"
#include "theory/core/Note.h"

#include <array>
#include <string>

namespace Quorel::State
{

/**
    The selections of the Create page that are not arrangements: the circle-of-fifths and destination scales,
    the mediants rows, the modulation-pathway pages, the secondary-scale index, the modal voicing, the five
    colour rows, the sketch labels and the Explore chord set with its scale locks.

    Message thread only. Setters change the fields directly (nothing is recorded for undo) and most tell the
    observers, synchronously and in registration order.
*/
class Create : public Core::Sequencer::ISubject
{
public:
    using ScalePtr = Browse::ScalePtr;
    using ScaleId = Browse::ScaleId;
    using NotePtr = std::shared_ptr<Core::MusicTheory::Note>;

    static constexpr int numColourRows = 5;
    static constexpr int numMediantsColumns = 3;
    static constexpr int numSecondaryScales = 7;
    static constexpr const char* defaultExploreChordSetUuid = "6a08de79-aa6c-457d-ba55-066d66442555";

    struct Observer : Core::Sequencer::IObserver
    {
        virtual void selectedCO5ScaleChanged (ScalePtr /*selected*/, ScalePtr /*browse*/) {}
        virtual void selectedDestinationScaleChanged (ScalePtr /*destination*/, ScalePtr /*browse*/) {}
        virtual void selectedModalVoicingChanged (int) {}
        virtual void mediantsSelectedRowChanged (int /*column*/, int /*row*/) {}
        virtual void selectedSecScaleIndexChanged (ScalePtr /*destination*/, ScalePtr /*browse*/, int /*index*/) {}
        virtual void numModPathwayPagesChanged (int) {}
        virtual void selectedModPathwayPageChanged (int) {}
        virtual void colourSettingsChanged (int /*row*/, std::string /*label*/) {}
        virtual void exploreChordSetUuidChanged (juce::Uuid) {}
    };

    Create (const Core::MusicTheory::ScalesData& scales, const Browse& browse);

    /** Ignores an id with a null part. */
    void setSelectedScale (const ScaleId& id);

    /** Selects the major or minor scale of the root, named with its flat spelling when asked. Observers get the
        "C Major scale" in place of an empty Browse scale.
    */
    void setSelectedCO5Scale (const NotePtr& root, bool minor, bool flatSpelling);

    /** Ignores an id with a null part. */
    void setSelectedDestinationScale (const ScaleId& id);
    void setSelectedCO5DestinationScale (const ScaleId& id) { setSelectedDestinationScale (id); }

    /** Notifies only on a change. */
    void setSelectedModalVoicing (int voicing);

    /** Stores the row only for columns 0 to 2, but notifies for every column. */
    void setMediantsSelectedRow (int column, int row);

    /** Ignores indexes outside 0..6. */
    void setSelectedSecScaleIndex (int index);

    /** Ignore negative values. */
    void setNumModPathwayPages (int count);
    void setSelectedModPathwayPage (int page);

    /** Rows outside 0..4 are ignored; every other call notifies, changed or not. */
    void setColourSettings (int row, const ColourSettings& settings);
    void setColorsVoicingString (int row, const std::string& voicing);

    /** Rows outside 0..4 are ignored; not notified. */
    void setColoursOctave (int row, int octave);

    /** Ignores a null uuid; notifies also when unchanged. */
    void setExploreChordSetUuid (const juce::Uuid& uuid);

    void setExploreScaleLock (bool locked) { exploreScaleLock = locked; }
    void setExploreDynamicScaleLock (bool locked) { exploreDynamicScaleLock = locked; }

    /** Replaces an existing label; other indexes are ignored. Not notified. */
    void setSketchLabel (int index, const juce::String& label);

    /** Empty when no scale is selected or the library does not hold it. */
    ScalePtr getSelectedScale() const;
    ScalePtr getSelectedDestinationScale() const;

    /** Category 6 without subcategory for a row outside 0..4. */
    ColourSettings getColourSettings (int row) const;

    /** Empty for a row outside 0..4. */
    std::string getColourSettingsName (int row) const;

    /** 2 for a row outside 0..4. */
    int getColoursOctave (int row) const;

    /** Empty for a row outside 0..4. */
    std::string getColorsVoicingString (int row) const;

    /** -1 for a column outside 0..2. */
    int getMediantsSelectedRow (int column) const;

    int getSelectedSecScaleIndex() const noexcept { return selectedSecScaleIndex; }
    int getSelectedModalVoicing() const noexcept { return selectedModalVoicing; }
    int getSelectedModPathwayPage() const noexcept { return selectedModPathwayPage; }
    int getNumModPathwayPages() const noexcept { return numModPathwayPages; }
    const juce::Uuid& getExploreChordSetUuid() const noexcept { return exploreChordSetUuid; }
    bool getExploreScaleLock() const noexcept { return exploreScaleLock; }
    bool getExploreDynamicScaleLock() const noexcept { return exploreDynamicScaleLock; }
    const juce::StringArray& getSketchLabels() const noexcept { return sketchLabels; }

    /** Writes into the state tree's "AdditionalCreateParameters" child, keeping keys not written now. The
        mediants rows, the pathway pages, the modal voicing and the secondary-scale index are not saved.
    */
    void saveState (juce::ValueTree& state) const;

    /** Restores what saveState wrote and announces it; without the child nothing changes. */
    void deserialize (const juce::ValueTree& state);

private:
    static bool isColourRow (int row) noexcept { return row >= 0 && row < numColourRows; }
    ScalePtr findScale (const ScaleId& id) const;
    void announceSelectedScale (ScalePtr browseScale);

    const Core::MusicTheory::ScalesData& scales;
    const Browse& browse;

    std::array<int, numMediantsColumns> mediantsSelectedRows {0, -1, -1};
    ScaleId selectedScaleId {juce::Uuid::null(), juce::Uuid::null()};
    ScaleId destinationScaleId {juce::Uuid::null(), juce::Uuid::null()};
    std::array<int, numColourRows> coloursOctaves {2, 2, 2, 2, 2};
    std::array<std::string, numColourRows> coloursVoicings;
    std::array<ColourSettings, numColourRows> colourSettings;
    int selectedSecScaleIndex = 0;
    int selectedModalVoicing = 3;
    int selectedModPathwayPage = 0;
    int numModPathwayPages = 0;
    juce::Uuid exploreChordSetUuid = juce::Uuid::null();
    juce::StringArray sketchLabels;
    bool exploreScaleLock = false;
    bool exploreDynamicScaleLock = false;
};

} // namespace Quorel::State
