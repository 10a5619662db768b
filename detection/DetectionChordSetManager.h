#pragma once

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/observers/ISubject.h"
#include "sequencer/observers/ScopedObserver.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <functional>
#include <memory>
#include <unordered_map>

namespace Quorel::Core::Data
{
class DataLibrary;
}

namespace Quorel::Core::Sequencer
{
class UndoManager;
}

namespace Quorel::Plugin
{

/** Owns the content of the detection track, the master track of the analysis arrangement: loads a
    stored chord set into it, empties it before a new detection, and re-times its clips when the chord
    duration changes.

    Message thread; each public operation called from another thread is posted there and dropped when
    the manager is gone by then.
*/
class DetectionChordSetManager : public Core::Sequencer::Arrangement::Observer,
                                 public Core::Sequencer::Clip::Observer,
                                 public Core::Sequencer::ISubject
{
public:
    using Arrangement = Core::Sequencer::Arrangement;
    using Clip = Core::Sequencer::Clip;

    /** The chord-set list registers here; the manager sends nothing. */
    class Observer : public Core::Sequencer::IObserver
    {
    };

    /** Gives the current analysis arrangement; empty while the fixed arrangements do not exist. */
    using ArrangementSource = std::function<std::shared_ptr<Arrangement>()>;

    static constexpr float defaultChordDuration = 4.0f;
    static constexpr int chordSetOctave = 3;
    static constexpr double ticksPerQuarterNote = 960.0;
    static constexpr const char* loadedClipName = "Chord";

    DetectionChordSetManager (Core::Sequencer::UndoManager& undoManager, const Core::Data::DataLibrary& dataLibrary,
                              ArrangementSource analysisArrangement);
    ~DetectionChordSetManager() override;

    /** Replaces the detection track's clips with the chords of a stored set, unrecorded. A null or
        unknown uuid changes nothing.
    */
    void reloadDetectionChordSet (const juce::Uuid& chordSetUuid);

    /** Deletes every clip of the detection track, unrecorded, notifying once after the last one. */
    void resetDetection();

    /** Lays the detection track's clips back to back, each the given number of beats long, unrecorded. */
    void setChordDurationInPpq (double beats);
    float getChordDuration() const noexcept { return chordDuration; }

    /** Registers anew on the current analysis arrangement; the processor calls it whenever it binds
        the fixed arrangements.
    */
    void observeCurrentArrangement();

    /** Drops every registration; the processor calls it when it releases the fixed arrangements. */
    void unbindArrangement();

    /** The number of clips the manager watches. */
    size_t getNumObservedClips() const noexcept { return clipRegistrations.size(); }
    bool isObservingArrangement() const noexcept;

    void onClipAdded (Arrangement& source, unsigned int clipUid) override;
    void onClipRemoved (Arrangement& source, std::shared_ptr<Clip> clip) override;

private:
    template <typename Operation>
    bool postUnlessOnMessageThread (Operation&& operation);

    void dropClipRegistrations();

    using ArrangementRegistration = Core::Sequencer::ScopedObserver<DetectionChordSetManager, Arrangement>;
    using ClipRegistration = Core::Sequencer::ScopedObserver<DetectionChordSetManager, Clip>;

    Core::Sequencer::UndoManager& undoManager;
    const Core::Data::DataLibrary& dataLibrary;
    ArrangementSource getAnalysisArrangement;
    std::unique_ptr<ArrangementRegistration> arrangementRegistration;
    std::unordered_map<unsigned int, std::unique_ptr<ClipRegistration>> clipRegistrations;
    bool busy = false;
    float chordDuration = defaultChordDuration;

    JUCE_DECLARE_WEAK_REFERENCEABLE (DetectionChordSetManager)
    JUCE_DECLARE_NON_COPYABLE (DetectionChordSetManager)
};

} // namespace Quorel::Plugin
