#pragma once

#include "state/Browse.h"
#include "state/ColourSettings.h"

#include "sequencer/model/Track.h"
#include "sequencer/undo/UndoManager.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <functional>
#include <memory>

namespace Quorel::State
{

/**
    Keeps the master track of a Browse arrangement equal to its source: in chord-set mode the chords of the
    selected chord set, in scale mode the triads of the selected scale, one "Chord" clip each, laid end to end.
    Every trigger rebuilds the whole track.

    A new selection rebuilds at once (the Browse state announces it with undo suspended, so nothing is
    recorded); a change of the chord-set lock or of the chord length rebuilds from an asynchronous update,
    which coalesces and is recorded: the chord-set rebuild as one step, the scale rebuild as one step for the
    clearing and one per triad, unless a colour re-voices the scale track.

    Message thread only, except chordSetLockChanged. The asynchronous update runs scaleChanged, then
    chordSetChanged.
*/
class BrowseTrackManager : public Browse::Listener, public juce::AsyncUpdater
{
public:
    using ChordPtr = Core::MusicTheory::ChordPtr;

    static constexpr double ticksPerBeat = 960.0;
    static constexpr int chordSetOctave = 3;

    struct Services
    {
        Core::Sequencer::UndoManager& undoManager;
        Browse& browse;

        /** The chord-set lock is on: the chords are carried by scale degree into the Browse scale. */
        std::function<bool()> isChordSetLockOn;

        /** Re-voices the chords of the arrangement with the colour; empty when nobody does. */
        std::function<void (unsigned int arrangementUid, const ColourSettings& colour)> recolourArrangement;
    };

    /** Rebuilds the track from the Browse selection at once, and once more from the asynchronous update.
        Both keep a track that already holds exactly what they would build, as a restored track does, so
        that its clips keep their uids; whatever asks this track for a rebuild after construction rebuilds it. */
    BrowseTrackManager (const Services& services, std::weak_ptr<Core::Sequencer::Track> track, bool isChordSetTrack,
                        float chordLengthBeats);
    ~BrowseTrackManager() override;

    BrowseTrackManager (const BrowseTrackManager&) = delete;
    BrowseTrackManager& operator= (const BrowseTrackManager&) = delete;

    void selectedChordSetChanged (Browse::ChordSetPtr chordSet) override;
    void selectedScaleChanged (Browse::ScalePtr scale) override;

    /** Asks for an asynchronous rebuild; any thread. */
    void chordSetLockChanged()
    {
        keepMatchingTrack.store (false);
        triggerAsyncUpdate();
    }

    /** Stores a new clip length and asks for an asynchronous rebuild; the current length changes nothing. */
    void setChordLength (float beats);

    /** Detaches and deletes every clip of the track, as one edit. */
    void clearClips();

    /** A "Chord" clip of the chord at the position; its uid, 0 when the track is gone. */
    unsigned int createAndAttachClip (const ChordPtr& chord, int index);

    /** Chord-set mode: rebuilds the track from the chord set, as one edit. */
    void chordSetChanged();

    /** Scale mode: rebuilds the track from the triads of the scale, then hands the Browse colour on; a rebuild
        that is re-voiced by a colour is not recorded for undo.
    */
    void scaleChanged();

private:
    void handleAsyncUpdate() override;

    /** The track holds one "Chord" clip of each chord, in order, laid out as createAndAttachClip lays them. */
    bool holdsExactly (const std::vector<ChordPtr>& chords) const;

    Services services;
    std::weak_ptr<Core::Sequencer::Track> track;
    const bool isChordSetTrack;
    float chordLengthBeats = 4.0f;
    Browse::ChordSetPtr chordSet;
    Browse::ScalePtr scale;

    // Until the first rebuild asked for after construction.
    std::atomic<bool> keepMatchingTrack {true};
};

} // namespace Quorel::State
