#pragma once

#include "sequencer/document/Serializable.h"
#include "sequencer/observers/ISubject.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <utility>

namespace Quorel::Playback
{

/** The musical clock of one processor instance.

    Follows the host's play head while the host plays and otherwise runs its own clock; counts in
    one bar before recording and describes every audio block as a BlockPosition. Setters belong to
    the message thread; processPendingCommands and processBlock to the audio thread (or the export
    thread while it holds the audio lock). Position, running state and tempo move only on the audio
    thread; the message thread reaches them through a preallocated single-producer queue.
    Notifications are delivered on the message thread and read the value current at delivery; those
    raised on another thread are picked up by a message-thread timer, so the audio thread posts
    nothing.
*/
class Transport : public Core::Sequencer::ISubject,
                  public Core::Sequencer::Serializable,
                  private juce::AsyncUpdater,
                  private juce::Timer
{
public:
    using PositionInfo = juce::AudioPlayHead::PositionInfo;
    using TimeSignature = juce::AudioPlayHead::TimeSignature;
    using LoopRange = std::pair<float, float>;

    static constexpr int ticksPerQuarterNote = 960;
    static constexpr int commandQueueSize = 1024;

    /** The offset callers pass to start just before the current position. */
    static constexpr double startOffset = -0.0001;

    enum class StopSource
    {
        User = 0,
        Host = 1
    };

    struct BeatCrossing
    {
        int sampleOffset = 0;
        double beatInBar = 0.0;
    };

    struct PositionJump
    {
        enum Kind
        {
            hostMoved = 0,
            hostLoop = 1,
            internalMove = 2,
            internalLoop = 3
        };

        double fromPpq = 0.0;
        double toPpq = 0.0;
        int sampleOffset = 0;
        int kind = hostMoved;
    };

    /** The stretch of musical time one audio block covers. */
    struct BlockPosition
    {
        bool isPlaying = false;
        bool hostStarted = false;
        double startPpq = 0.0;
        /** After a loop wrap, the wrapped end, which can lie below the start. */
        double endPpq = 0.0;
        double beatInBarAtStart = 0.0;
        double ppqPerSample = 0.0;
        double sampleRate = 0.0;
        bool countingIn = false;
        std::optional<int> countInEndSample;
        std::optional<BeatCrossing> beat;
        std::optional<PositionJump> jump;

        /** Whether the record describes a playable block of the given length. */
        bool isValid (int numSamples) const noexcept;
    };

    class Observer : public Core::Sequencer::IObserver
    {
    public:
        ~Observer() override = default;
        virtual void onRunningStateChanged (bool /*playing*/) {}
        virtual void onTimeSignatureChanged (int /*numerator*/, int /*denominator*/) {}
        virtual void onBpmChanged (double /*bpm*/) {}
        virtual void onRecordingStateChanged (bool /*recording*/) {}
        virtual void onLoopPointsChanged (LoopRange /*loop*/) {}
        virtual void onLoopingChanged (bool /*looping*/) {}
    };

    explicit Transport (bool standalone);
    ~Transport() override;

    //==============================================================================
    // Message thread.
    void start (double offset);
    void startWithCountIn();
    /** Queued on the message thread, applied at once on any other thread. */
    void stop (StopSource source);
    void rewindToStart();
    void setTransportPosition (double ppq);
    /** Standalone only; inside a host the host's tempo applies. Queued on the message thread,
        applied at once on any other thread. */
    void setBpm (float bpm);
    /** Standalone only; values below 1 become 1. */
    void setTimeSignature (int numerator, int denominator, bool notify);
    void setIsLooping (bool shouldLoop);
    void setLoopPointsInTicks (int startTicks, int endTicks);
    void setLoopPointInQuarterNotes (float start, float end);
    void setSampleRate (double rate) noexcept { sampleRate.store (rate); }

    /** Delivers the notifications still pending at once; message thread. */
    void dispatchPendingNotifications();

    /** How often notifications raised off the message thread are looked for. */
    static constexpr int notificationPollMs = 10;

    //==============================================================================
    // Any thread.
    double getBpm() const noexcept { return bpm.load(); }
    TimeSignature getTimeSignature() const noexcept { return timeSignature.load(); }
    LoopRange getLoopPointsInQuarterNotes() const noexcept;
    bool isLooping() const noexcept { return looping.load(); }
    bool isPlaying() const noexcept;
    bool isRecording() const noexcept { return recording; }
    bool isStandalone() const noexcept { return standalone; }
    /** For play cursors: extrapolated from the last block while playing. */
    double getCurrentPositionInQuarterNotes() const noexcept;

    /** The loop pair as the transport stores it: end = max (a, b, 0), start = a within [0, end]. */
    static LoopRange makeLoopRange (float a, float b) noexcept;

    //==============================================================================
    // Audio thread.
    void processPendingCommands() noexcept;
    BlockPosition processBlock (const std::optional<PositionInfo>& host, int numSamples, bool notify) noexcept;
    /** The record published for hosted plug-ins and engines by the last block; audio thread. */
    const PositionInfo& getPositionInfo() const noexcept { return published; }

    //==============================================================================
    Core::Sequencer::SerializedData serialize() const override;
    std::function<void()> deserialize (const Core::Sequencer::SerializedData& data) override;

private:
    struct Command
    {
        enum class Kind
        {
            start,
            stop,
            rewind,
            setPosition,
            setBpm
        };

        Kind kind = Kind::start;
        double value = 0.0;
    };

    enum Notification : uint32_t
    {
        runningChanged = 1u << 0,
        timeSignatureChanged = 1u << 1,
        bpmChanged = 1u << 2,
        recordingChanged = 1u << 3,
        loopPointsChanged = 1u << 4,
        loopingChanged = 1u << 5
    };

    void push (Command command) noexcept;
    void run (const Command& command) noexcept;
    void applyStart (double offset) noexcept;
    void applyStop (StopSource source) noexcept;
    void applyPosition (double ppq) noexcept;
    /** Message thread: delivered by the next message; elsewhere by the timer. */
    void post (Notification notification) noexcept;
    /** Audio thread: only marked, for the timer to deliver; no lock is taken and nothing posted. */
    void raise (Notification notification) noexcept;
    void handleAsyncUpdate() override;
    void timerCallback() override;

    double getPpqPerSample() const noexcept;
    double getBeatLength() const noexcept;
    double getBarLength() const noexcept;
    double beatInBarOf (double ppq) const noexcept;
    std::optional<BeatCrossing> firstBeatCrossing (double start, double end, double ppqPerSample) const noexcept;
    double wrapIntoLoop (double ppq) const noexcept;

    void updateBpmAndSignature (const std::optional<PositionInfo>& host, bool notify) noexcept;
    void updateRunningAndRecordingStates (bool notify) noexcept;
    BlockPosition processHostBlock (int numSamples) noexcept;
    /** The host's loop as floats, normalised like the transport's own; none when it is not looping. */
    std::optional<std::pair<double, double>> findHostLoop() const noexcept;
    /** Audio thread: the block's end within the transport's own loop; may move the start into it. */
    double advanceInOwnLoop (BlockPosition& block, double& start, bool jumped, bool wasPlaying, int numSamples,
                             double ppqPerSample) noexcept;
    /** Audio thread: the block's end following the host, wrapped at the host's loop. */
    double advanceWithHost (BlockPosition& block, double start, bool jumped,
                            const std::optional<std::pair<double, double>>& hostLoop, int numSamples,
                            double ppqPerSample) noexcept;
    BlockPosition processInternalBlock (int numSamples) noexcept;
    int processCountIn (BlockPosition& block, int previousSamples, int numSamples) noexcept;
    void advance (BlockPosition& block, int offset, int previousSamples, int numSamples) noexcept;

    static PositionInfo makeDefaultPositionInfo();

    static constexpr double unpreparedSampleRate = 12345.6;

    std::atomic<double> sampleRate {unpreparedSampleRate};
    PositionInfo hostPosition;
    PositionInfo published;
    const bool standalone;
    std::atomic<bool> hostPlaying {false};
    std::atomic<bool> userStopped {false};
    std::atomic<bool> running {false};
    std::atomic<bool> looping {false};
    // A pair is not trivially copyable, so the loop is held as a plain struct.
    struct LoopPoints
    {
        float start = 0.0f;
        float end = 16.0f;
    };
    std::atomic<LoopPoints> loop {LoopPoints {}};
    bool recording = false;
    std::atomic<double> position {0.0};
    std::atomic<double> bpm {0.0};
    std::atomic<TimeSignature> timeSignature {TimeSignature {4, 4}};
    bool lastNotifiedRunning = false;
    bool lastNotifiedRecording = false;
    bool positionChanged = false;
    std::atomic<bool> countingIn {false};
    std::atomic<bool> countInRequested {false};
    std::atomic<double> heldPosition {0.0};
    std::atomic<int64_t> lastBlockTimeNanoseconds {0};
    std::atomic<int> previousBlockSamples {0};
    double lastHostPosition = 0.0;
    double lastBlockEnd = 0.0;

    // The stopped host's cursor, handed from processBlock to the next processPendingCommands in
    // its own slot, so the command queue keeps a single producer.
    std::atomic<double> hostCursorTarget {0.0};
    std::atomic<bool> hostCursorPending {false};

    juce::AbstractFifo commandFifo {commandQueueSize};
    std::array<Command, commandQueueSize> commands {};
    std::atomic<uint32_t> pendingNotifications {0};

    JUCE_DECLARE_NON_COPYABLE (Transport)
};

} // namespace Quorel::Playback
