#pragma once

#include "sequencer/observers/IObserver.h"
#include "sequencer/observers/ISubject.h"

#include <juce_data_structures/juce_data_structures.h>

namespace Quorel::State
{

/** The settings of the guitar fretboard panel: the tuning, what the fret positions show and
    whether the fretboard is drawn left-handed. Saved in the processor's state tree under
    "FretboardModel". Message thread.
*/
class FretboardModel : public Core::Sequencer::ISubject
{
public:
    enum FretboardDisplayMode
    {
        notes = 1,
        degrees = 2,
        intervals = 3
    };

    class Observer : public Core::Sequencer::IObserver
    {
    public:
        virtual void leftHandedChanged (bool) {}
        virtual void fretboardTuningChanged (juce::Uuid) {}
        virtual void fretboardViewIdChanged (FretboardDisplayMode) {}
    };

    static constexpr const char* defaultTuningUuid = "942e4e08-d172-482f-89f7-44c03267316d";

    /** Any identifier is taken, the null one included; the same one again changes nothing. */
    void setFretboardTuningUuid (const juce::Uuid& uuid);

    /** Values outside 1..3 are ignored. */
    void setFretboardViewId (int mode);

    void setLeftHanded (bool shouldBeLeftHanded);

    const juce::Uuid& getFretboardTuningUuid() const noexcept { return tuningUuid; }
    FretboardDisplayMode getFretboardViewId() const noexcept { return viewId; }
    bool isLeftHanded() const noexcept { return leftHanded; }

    /** Writes the "FretboardModel" child, creating it when missing. */
    void saveState (juce::ValueTree& state) const;

    /** Applies the "FretboardModel" child as the setters do; without it nothing changes. */
    void deserialize (const juce::ValueTree& state);

private:
    const juce::Identifier stateId {"FretboardModel"};
    juce::Uuid tuningUuid {defaultTuningUuid};
    FretboardDisplayMode viewId = notes;
    bool leftHanded = false;
};

} // namespace Quorel::State
