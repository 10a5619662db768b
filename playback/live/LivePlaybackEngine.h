#pragma once

#include "playback/Transport.h"
#include "playback/live/LivePlayer.h"
#include "playback/live/PerformanceBuilder.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Project.h"
#include "sequencer/observers/ISubject.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Quorel::Playback
{

class PlaybackEngineManager;

/** Plays what is not part of the running arrangement, in time with the transport: clip and track
    previews the user interface asks for, chords bound to MIDI keys (with the parts of the bound
    child tracks, each played on its own track), performances of the played notes through the
    project's global motion transform, and every other incoming event passed through.

    Requests are built on the message thread and handed over under a spin lock that the audio thread
    only tries (a request it misses is taken at the next block); the child-track players reach the
    audio thread as a list the message thread publishes. What plays is published back through a
    second slot pair and a 20 Hz timer that tells the observers on the message thread. A performance's pattern is built
   on the message thread too (PerformanceBuilder) and starts at the first block after it is ready.
*/
class LivePlaybackEngine : public Core::Sequencer::ISubject,
                           public Core::Sequencer::Project::Observer,
                           public Core::Sequencer::Arrangement::Observer,
                           private juce::Timer
{
public:
    enum PlayKind
    {
        none = 0,
        performance = 1,
        boundChord = 2,
        preview = 3
    };

    using SequencePtr = std::shared_ptr<const juce::MidiMessageSequence>;

    struct PreviewRequest
    {
        std::uint32_t arrangementUid = 0;
        std::uint32_t trackUid = 0;
        std::uint32_t clipUid = 0;
        double loopGrid = -1.0;
        bool raw = false;
        SequencePtr sequence;
        bool openEnded = false;

        /** Plays through the engine of its own track rather than as live MIDI. */
        bool onOwnTrackEngine = false;

        /** Order of the request among requests and forced stops; a stop drops older requests. */
        std::uint64_t serial = 0;
    };

    struct PlayItem : PreviewRequest
    {
        int kind = none;
        int note = 255;
        float velocity = 1.0f;
        bool keepPosition = false;

        /** The bound chord's child-track parts, read through the host; null for other kinds. */
        std::shared_ptr<const void> childParts;
        /** 0 no child part to follow, 1 the parts are held, 2 at least one part loops. */
        int progressMode = 0;
        /** Ticks: the chord's length on its track when it has child parts; a looping part loops at it. */
        double progressLength = -1.0;
        std::uint32_t progressTrackUid = 0;
    };

    /** One child track's part of a bound chord. */
    struct ChildPart
    {
        SequencePtr sequence;
        bool loops = false;
    };

    struct PlayingState
    {
        int kind = none;
        std::uint32_t arrangementUid = 0, trackUid = 0, clipUid = 0;
        bool isTrackPreview = false;
        bool openEnded = false;
        int progressMode = 0;
        double progressLength = -1.0;
        std::uint32_t progressTrackUid = 0;

        bool operator== (const PlayingState&) const = default;
    };

    class Observer : public Core::Sequencer::IObserver
    {
    public:
        virtual void onLivePlaybackChanged (std::uint32_t /*arrangementUid*/, std::uint32_t /*trackUid*/,
                                            std::uint32_t /*clipUid*/, int /*kind*/)
        {
        }
    };

    /** Where live MIDI input is aimed: the main master track, a track being recorded or a chosen track. */
    struct LiveInputTarget
    {
        enum Mode
        {
            masterTrack = 0,
            recordedTrack = 1,
            chosenTrack = 2
        };

        int mode = masterTrack;
        std::uint32_t trackUid = 0;
    };

    /** What the engine needs of its owner. The audio functions must not allocate, lock or log. */
    class Host
    {
    public:
        virtual ~Host() = default;

        virtual Core::Sequencer::Project* getProject() = 0;
        virtual std::shared_ptr<Core::Sequencer::Arrangement> getMainArrangement() = 0;

        /** Audio: the key selects a bind zone; such keys are never heard. */
        virtual bool isZoneKey (int /*note*/) noexcept { return false; }

        /** Audio: a zone key was pressed; the zone is applied later on the message thread. */
        virtual void selectZoneKey (int /*note*/) noexcept {}

        /** Audio: whether the key is one of the bound keys. */
        virtual bool isBoundKey (int /*note*/) noexcept { return false; }

        /** Audio: fills the item with the chord bound to the key; false when none can be read now. */
        virtual bool getBoundChord (int /*note*/, PlayItem&) noexcept { return false; }

        /** Audio: whether any key is bound; empty when that cannot be read now. */
        virtual std::optional<bool> hasBoundKeys() noexcept { return std::nullopt; }

        /** Audio: the part of the item for the track; false when it has none. */
        virtual bool getChildPart (const PlayItem&, std::uint32_t /*trackUid*/, ChildPart&) noexcept { return false; }

        /** Audio: the item's child tracks in order, 0 past the last. */
        virtual std::uint32_t getChildTrackUid (const PlayItem&, int /*index*/) noexcept { return 0; }

        /** Audio: remaps played keys over samples [from, to); false when no keys lock is set. */
        virtual bool applyKeysLock (const juce::MidiBuffer&, juce::MidiBuffer&, std::uint32_t /*clipUid*/,
                                    std::uint32_t /*arrangementUid*/, int /*from*/, int /*to*/,
                                    const Transport::BlockPosition&) noexcept
        {
            return false;
        }

        virtual void setKeysLockPreviewClip (std::uint32_t /*clipUid*/, std::uint32_t /*arrangementUid*/) noexcept {}

        /** Audio: the track that takes live MIDI input now. */
        virtual LiveInputTarget getLiveInputTarget() noexcept { return {}; }

        /** Audio: the on-screen keyboard's light of a played note. */
        virtual void setPlayedKey (int /*note*/, bool /*on*/) noexcept {}
        virtual void clearPlayedKeys() noexcept {}
    };

    explicit LivePlaybackEngine (Host& host);
    ~LivePlaybackEngine() override;

    //==============================================================================
    // Message thread.
    void playClip (std::uint32_t arrangementUid, std::uint32_t clipUid, bool raw);
    void playTrack (std::uint32_t arrangementUid, std::uint32_t trackUid);
    void stopClip (std::uint32_t arrangementUid, std::uint32_t clipUid);

    PlayingState getPlayingState() const { return publishedState; }
    float getPlaybackProgress() const noexcept;

    /** Publishes at once what the timer would publish next. */
    void publishNow() { timerCallback(); }

    /** The locks the message thread takes to hand over a request and to read what plays; the
        audio thread only tries them. */
    juce::SpinLock& getRequestLock() noexcept { return requestLock; }
    juce::SpinLock& getPublishedStateLock() noexcept { return stateLock; }

    /** Takes the project's global motion transform and watches for a new one. */
    void observeProject (Core::Sequencer::Project& project);

    /** Watches the arrangement's tracks: each track that is not the master gets a player for the
        child-track parts of bound chords. */
    void observeArrangement (const std::shared_ptr<Core::Sequencer::Arrangement>& arrangement);

    /** Builds a pattern of played notes at once instead of waiting for the message loop. */
    void buildPerformanceNow() { performances.buildNow(); }

    void onGlobalTransformCreated (Core::Sequencer::Project& project, unsigned int transformUid) override;
    /** Undo and redo of a global motion's creation remove and add it again: the engine follows. */
    void onTransformAdded (Core::Sequencer::Project& project, unsigned int transformUid) override;
    void onTransformRemoved (Core::Sequencer::Project& project,
                             std::shared_ptr<Core::Sequencer::Transform> transform) override;
    void onTrackAdded (Core::Sequencer::Arrangement& arrangement, unsigned int trackUid) override;

    //==============================================================================
    // Any thread.
    /** Ends every item at the next block; unforced, a latched item keeps playing. */
    void requestStop (bool force) noexcept;
    void setChordDurationBeats (double beats) noexcept { chordDurationBeats.store (beats); }
    void setPlayQuantize (bool on) noexcept { playQuantize.store (on); }
    void setQuantizeToChordDuration (bool on) noexcept { quantizeToChordDuration.store (on); }
    void setRetrigger (bool on) noexcept { retrigger.store (on); }
    void setLatch (bool on) noexcept;
    void setChordsOnly (bool on) noexcept;
    void setMotionPreviewTrackUid (std::uint32_t uid) noexcept { motionPreviewTrackUid.store (uid); }
    std::uint32_t getMotionPreviewTrackUid() const noexcept { return motionPreviewTrackUid.load(); }

    /** The bound keys changed: the counts of held bound keys start again from zero at the next
        block, so a key let go while it was not bound cannot stay counted as held. */
    void boundKeysChanged() noexcept { boundKeysReplaced.store (true); }

    /** The chord-duration choice as a length in beats: choice 0 is half a beat, 9 is 16 beats. */
    static double chordDurationForChoice (int choice) noexcept;

    //==============================================================================
    // Audio thread.
    void prepareToPlay (double newSampleRate) noexcept { sampleRate = newSampleRate; }
    void setPlaybackPosition (const juce::AudioPlayHead::PositionInfo& info) noexcept { position = info; }

    /** Replaces midi by the block's live MIDI. engines, when given, must stay alive for the call. */
    void processBlock (int numSamples, juce::MidiBuffer& midi, const Transport::BlockPosition& block,
                       PlaybackEngineManager* engines) noexcept;

private:
    static constexpr size_t bufferBytes = 1 << 20;
    static constexpr int numNotes = 128;

    void timerCallback() override;
    void takeFirstGlobalMotion (Core::Sequencer::Project& project);
    static std::shared_ptr<Core::Sequencer::MotionTransform>
    asMotion (const std::shared_ptr<Core::Sequencer::Transform>& transform);
    void storeRequest (PreviewRequest request);
    static bool isOpenEnded (const juce::MidiMessageSequence& sequence) noexcept;

    void takeRequest() noexcept;
    void removeZeroLengthNotes (juce::MidiBuffer& midi) noexcept;
    void walkEvents (int numSamples, const juce::MidiBuffer& midi) noexcept;
    void handleBoundKey (const juce::MidiMessage& message, int sample) noexcept;
    void checkDeferredRelease (int sample) noexcept;
    void handleNoteGroup (int sample) noexcept;
    void handleInputNote (const juce::MidiMessage& message, int sample, bool last, bool noneHeldBefore) noexcept;
    void handlePerformanceNote (const juce::MidiMessage& message, bool last, bool noneHeldBefore) noexcept;
    void cancelPerformance() noexcept;
    void postPerformance() noexcept;
    void takePerformance() noexcept;
    void clearHeldNotes() noexcept;
    bool isBoundChordActive() const noexcept;
    void passThroughNote (const juce::MidiMessage& message, int sample) noexcept;
    void followMainArrangement();
    std::int64_t quantisedStart (int offset) const noexcept;
    void schedulePending (int offset) noexcept;
    void startIfDue (int sample) noexcept;
    void startPending() noexcept;
    void stopCurrent() noexcept;
    void stopAll() noexcept;
    void silenceEngines() noexcept;
    /** A bound chord of the main master track stays on that track's engine while live input is
        aimed at another track. */
    bool liveInputTargetsAnotherTrack (const PlayItem& item) noexcept;
    void updateTimings() noexcept;
    void renderUpTo (int sample) noexcept;
    void publish() noexcept;

    Host& host;
    LivePlayer mainPlayer;
    /** The player of one child track, with the buffer it renders into. */
    struct TrackPlayer
    {
        std::uint32_t uid = 0;
        LivePlayer player;
        juce::MidiBuffer buffer;
    };
    using TrackPlayerList = std::vector<TrackPlayer*>;

    /** Message thread: makes the audio thread play the list from its next block on. */
    void publishTrackPlayers (std::unique_ptr<TrackPlayerList> list);
    /** Audio thread, at the start of a block: the newest published list, the old one given back. */
    void takeTrackPlayers() noexcept;

    // Players are made on the message thread, only appended and freed with the engine, so each
    // stays where it is. The audio thread plays them through an immutable list the message thread
    // publishes, without a lock; a list is freed by the message thread once it was given back.
    std::vector<std::unique_ptr<TrackPlayer>> ownedTrackPlayers;
    std::atomic<TrackPlayerList*> pendingTrackPlayers {nullptr}, retiredTrackPlayers {nullptr};
    std::atomic<TrackPlayerList*> playingTrackPlayers {new TrackPlayerList()};
    std::unique_ptr<Core::Sequencer::ScopedObserver<LivePlaybackEngine, Core::Sequencer::Project>> projectRegistration;
    std::unique_ptr<Core::Sequencer::ScopedObserver<LivePlaybackEngine, Core::Sequencer::Arrangement>>
        arrangementRegistration;
    std::weak_ptr<Core::Sequencer::Arrangement> observedArrangement;
    std::atomic<std::uint32_t> mainArrangementUid {0}, mainMasterTrackUid {0};
    std::optional<PlayItem> pendingItem, currentItem;
    bool routeToTrackEngine = false;
    std::atomic<std::uint32_t> motionPreviewTrackUid {0};
    std::uint32_t activeMotionTrackUid = 0;

    juce::SpinLock requestLock;
    std::optional<PreviewRequest> pendingRequest;
    // Every handed-over sequence stays referenced here until nobody else holds it, so the audio
    // thread never drops the last reference. Message thread.
    std::vector<SequencePtr> retainedSequences;

    juce::MidiBuffer engineBuffer, outputBuffer, keysLockBuffer, scratchBuffer;

    std::atomic<double> chordDurationBeats {1.0};
    std::atomic<bool> retrigger {false}, latch {false}, chordsOnly {false}, playQuantize {false},
        quantizeToChordDuration {false};

    std::array<int, numNotes> boundKeyHolds {};

    // Played notes driving a performance. The pattern is built on the message thread; a chord
    // changes the serial, so that a pattern built for an older chord is dropped.
    PerformanceBuilder performances;
    PerformanceBuilder::NoteList heldNotes, latchedNotes;
    std::array<int, numNotes> heldNoteCounts {};
    std::uint32_t performanceSerial = 0;
    bool performanceUnsent = false;
    bool unsentKeepPosition = true;
    std::array<std::array<int, numNotes>, 16> passThroughCounts {};

    juce::AudioPlayHead::PositionInfo position;
    double sampleRate = -1.0, blockSampleRate = -1.0, bpm = -1.0;
    std::int64_t samplePosition = 0;
    bool wasFollowing = false;

    // Per block.
    PlaybackEngineManager* blockEngines = nullptr;
    const Transport::BlockPosition* currentBlock = nullptr;
    std::optional<std::int64_t> schedule;
    int renderedUpTo = 0;
    bool keysLockApplied = false;

    struct DeferredRelease
    {
        int note = 0;
        int sample = 0;
        bool active = false;
    } deferredRelease;

    PlayingState publishedState;
    std::array<PlayingState, 2> stateSlots;
    int frontSlot = 0;
    juce::SpinLock stateLock;
    std::atomic<bool> stopRequested {false};
    std::atomic<std::uint64_t> requestSerials {0};
    std::atomic<std::uint64_t> stopSerial {0};
    std::uint64_t handledStopSerial = 0;
    std::atomic<bool> boundKeysReplaced {false};

    JUCE_DECLARE_NON_COPYABLE (LivePlaybackEngine)
};

} // namespace Quorel::Playback
