#pragma once

#include "state/Browse.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/observers/ISubject.h"
#include "sequencer/observers/ScopedObserver.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_data_structures/juce_data_structures.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

namespace Quorel::State
{
class CreateArrangementManager;
}

namespace Quorel::Bind
{

/** The arrangement whose chords are bound to keys: the index of the "bind_zone" choice. */
enum Zone : int
{
    noZone = 0,
    chordSelectionZone = 1,
    chordSetZone = 2,
    scaleSetZone = 3,
    mainTrackZone = 4,
    firstProgressionZone = 5,
    firstSecondaryScaleZone = 8,
    firstModalInterchangeZone = 10,
    firstMediantsZone = 17,
    firstNeoRiemannianZone = 21,
    exploreZone = 25,
    firstColoursZone = 26,
    firstSketchZone = 31,
    lastZone = 37
};

/** Which keys take the bound chords: the index of the "bind_mode" choice. */
enum Mode : int
{
    whiteKeys = 0,
    blackKeys = 1,
    allKeys = 2,
    trueScaleKeys = 3
};

/** The notes of one bound child track that lie under one chord, times in ticks from the chord's start. */
struct ChildPart
{
    std::uint32_t trackUid = 0;
    std::shared_ptr<const juce::MidiMessageSequence> sequence;

    /** Played as a timed pattern rather than held. */
    bool loops = false;
};

/** The child-track side of one bound chord. */
struct ChildParts
{
    std::unordered_map<std::uint32_t, ChildPart> parts;

    /** 0 nothing to follow, 1 the parts are held, 2 at least one part loops. */
    int progressMode = 0;

    /** The chord's length on the master track when any part exists, else -1. */
    double progressLength = -1.0;

    /** The first child track whose part loops. */
    std::uint32_t progressTrackUid = 0;

    std::set<std::uint32_t> childTrackUids;
};

/** One bound chord; the first seven fields are what a chord preview is started with. */
struct BoundChordEntry
{
    std::uint32_t arrangementUid = 0;
    std::uint32_t trackUid = 0;
    std::uint32_t clipUid = 0;

    /** Ticks; -1 for none. */
    double loopGrid = -1.0;
    bool raw = false;
    std::shared_ptr<const juce::MidiMessageSequence> sequence;

    /** The sequence has events and none is a note-off: it sounds while the key is held. */
    bool openEnded = false;

    /** Never null once the entry is published. */
    std::shared_ptr<const ChildParts> childParts;
};

/**
    Binds the chords of one arrangement (the zone) to a run of MIDI keys and prepares, per chord, the MIDI the
    audio thread plays when the key arrives; in the main-track zone also the notes of bound child tracks under
    each chord, and, while the suggestions are bound, up to eight suggested chords after the zone's.

    Everything is built on the message thread whenever the watched model changes (changes are coalesced into
    one rebuild) and published as an immutable Snapshot. The audio thread only takes the current snapshot with
    a try-lock and gives up when it is busy. The setters of the parameters may be called on any thread: they
    store the value and the work follows on the message thread.
*/
class Model : public Core::Sequencer::ISubject,
              public Core::Sequencer::Track::Observer,
              public Core::Sequencer::Arrangement::Observer,
              public Core::Sequencer::NoteSequence::Observer,
              public State::Browse::Listener,
              private juce::AsyncUpdater
{
public:
    using Arrangement = Core::Sequencer::Arrangement;
    using ArrangementPtr = std::shared_ptr<Arrangement>;
    using Keys = std::vector<std::uint8_t>;
    using TrackUids = std::set<std::uint32_t>;

    static constexpr int maxSuggestions = 8;
    static constexpr int highestKey = 127;

    class Observer : public Core::Sequencer::IObserver
    {
    public:
        virtual void onBoundKeysChanged (const Keys& keys) = 0;
        virtual void onBoundChildTracksChanged (const TrackUids&) {}
    };

    /** Where the zones' arrangements come from. Asked on the message thread only. */
    class Host
    {
    public:
        virtual ~Host() = default;
        virtual ArrangementPtr getMainArrangement() const = 0;

        /** The chord-set arrangement, or the analysis arrangement when the page shows that one instead. */
        virtual ArrangementPtr getChordSetZoneArrangement() const = 0;
        virtual ArrangementPtr getScaleSetArrangement() const = 0;

        /** The arrangement of the chord suggestions; empty while there is none. */
        virtual ArrangementPtr getSuggestArrangement() const = 0;

        /** Empty until the Create-page sections exist. */
        virtual std::shared_ptr<State::CreateArrangementManager> getCreateSections() const = 0;

        /** Sets the zone parameter (with host notification), which comes back through setBoundZone. */
        virtual void requestBindZone (int zone) = 0;
    };

    /** What the audio thread reads: the entries and their keys, entry i on key i. */
    struct Snapshot
    {
        std::vector<BoundChordEntry> entries;
        Keys keys;
    };

    Model (Core::Sequencer::Project& project, State::Browse& browse, Host& host);
    ~Model() override;

    /** Watches the master track of the arrangement for changes that move the child parts. */
    void observeMasterTrack (const ArrangementPtr& mainArrangement);

    //==============================================================================
    // Parameter values; any thread.
    void setBoundZone (int zone);
    void setBindMode (int mode);
    void setOctave (int octave);
    void setSemitoneTranspose (int semitones);
    void setKeysLockOn (bool on);

    /** The keys lock's type: the chord-based types put the chords on the black keys. */
    void setKeysLockType (int type);

    /** The shown page changed: the observers are told the keys again. */
    void pageChanged();

    /** The page switched between the chord set and the analysis: the chord-set zone binds again. */
    void refreshChordSetZone();

    //==============================================================================
    // Message thread.
    void bindChildTrack (std::uint32_t trackUid);
    void unbindChildTrack (std::uint32_t trackUid);
    bool isTrackBound (std::uint32_t trackUid) const { return boundChildTrackUids.count (trackUid) > 0; }
    const TrackUids& getBoundChildTrackUids() const noexcept { return boundChildTrackUids; }

    void setSuggestionsBound (bool bound);

    const Keys& getBoundKeys() const noexcept { return boundKeys; }
    int getZoneEntryCount() const noexcept { return zoneEntryCount; }
    std::uint32_t getBoundArrangementUid() const noexcept { return boundArrangementUid; }
    std::uint32_t getBoundTrackUid() const noexcept { return boundTrackUid; }

    /** Runs a pending rebuild or settings change at once. */
    void applyPendingChanges() { handleUpdateNowIfNeeded(); }

    /** Writes the child "BindModel" with the bound child track uids. */
    void saveState (juce::ValueTree& state) const;

    /** Reads the bound child tracks that still exist on the main arrangement; the returned step, run once the
        whole state is restored, binds the zone of the parameter's current value and announces the tracks.
    */
    std::function<void()> deserialize (const juce::ValueTree& state, std::function<int()> currentZone);

    //==============================================================================
    // Audio thread: never waits; empty or default results while a snapshot is being published.

    std::shared_ptr<const Snapshot> getSnapshot() const;
    std::optional<BoundChordEntry> getEntry (int index) const;
    std::shared_ptr<const ChildParts> getEntryChildParts (int index) const;

    //==============================================================================
    void onClipAttached (Core::Sequencer::Track&, unsigned int) override { markDirty(); }
    void onClipDetached (Core::Sequencer::Track&, unsigned int) override { markDirty(); }
    void onClipMoved (Core::Sequencer::Track&, unsigned int) override { markDirty(); }
    void onClipResized (Core::Sequencer::Track&, unsigned int) override { markDirty(); }
    void onTrackDeleted (Arrangement& arrangement, std::shared_ptr<Core::Sequencer::Track> track) override;
    void onBoundSceneChanged (Arrangement&, unsigned int) override { markDirty(); }
    void onSceneChanged (Arrangement&, unsigned int) override { markDirty(); }
    void onNoteSequenceChanged (Core::Sequencer::NoteSequence&) override { markDirty(); }
    void selectedScaleChanged (State::Browse::ScalePtr scale) override;

private:
    using TrackObserver = Core::Sequencer::ScopedObserver<Model, Core::Sequencer::Track>;
    using ArrangementObserver = Core::Sequencer::ScopedObserver<Model, Arrangement>;
    using SequenceObserver = Core::Sequencer::ScopedObserver<Model, Core::Sequencer::NoteSequence>;

    void handleAsyncUpdate() override;
    void markDirty();
    void keySettingsChanged();
    void applyZone (int zone);
    void resolveZone (int zone);
    ArrangementPtr findZoneArrangement (int zone, bool& keepCurrent) const;
    void observeBoundTrack();
    void rebuild();
    void appendEntries (const Arrangement& arrangement, const Core::Sequencer::Track& track,
                        const std::vector<unsigned int>& clipUids, bool observeSequences);
    void renderEntry (BoundChordEntry& entry) const;
    void observeChildTracks();
    void mapChildTracks();
    int effectiveMode() const;
    void updateKeys();
    void publish();
    void announceKeys();
    void announceChildTracks();

    Core::Sequencer::Project& project;
    State::Browse& browse;
    Host& host;

    std::atomic<int> requestedZone {noZone};
    std::atomic<int> semitoneTranspose {0};
    std::atomic<int> octave {2};
    std::atomic<int> mode {whiteKeys};
    std::atomic<int> keysLockType {0};
    std::atomic<bool> keysLockOn {false};
    std::atomic<bool> zoneChangePending {false};
    std::atomic<bool> keysChangePending {false};
    std::atomic<bool> announcePending {false};
    std::atomic<bool> chordSetRefreshPending {false};
    std::atomic<bool> dirty {true};
    std::atomic<bool> suggestionsBound {false};

    // Message thread only from here on.
    int zone = noZone;
    Keys boundKeys;
    int zoneEntryCount = -1;
    State::Browse::ScalePtr scale;
    std::uint32_t boundArrangementUid = 0;
    std::uint32_t boundTrackUid = 0;
    TrackUids boundChildTrackUids;
    std::vector<BoundChordEntry> entries;

    std::unique_ptr<ArrangementObserver> arrangementObserver;
    std::unique_ptr<TrackObserver> boundTrackObserver;
    std::unique_ptr<TrackObserver> mainMasterTrackObserver;
    std::vector<std::unique_ptr<TrackObserver>> childTrackObservers;
    std::vector<std::unique_ptr<SequenceObserver>> zoneSequenceObservers;
    std::vector<std::unique_ptr<SequenceObserver>> childSequenceObservers;

    // The published snapshot, and those replaced while the audio thread may still hold them; they are
    // released here, on the message thread, once nobody else does.
    mutable juce::SpinLock snapshotLock;
    std::shared_ptr<const Snapshot> snapshot;
    std::vector<std::shared_ptr<const Snapshot>> retiredSnapshots;
    const std::shared_ptr<const ChildParts> noChildParts = std::make_shared<const ChildParts>();
};

} // namespace Quorel::Bind
