#pragma once

#include "transforms/motion/MotionTransform.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace Quorel::Core::Sequencer
{
class Chord;
}

namespace Quorel::Playback
{

/** Turns the notes played on the MIDI input into a pattern of the project's global motion
    transform.

    The transform belongs to the message thread, which edits it, so the pattern is built there: the
    audio thread leaves the chord it holds (fixed storage, try-lock), a message-thread timer finds
    it, and the audio thread later takes the finished sequence back the same way; it posts nothing. A newer chord
   replaces one the message thread has not built yet. Every sequence handed over stays referenced here until nobody else
   holds it, so the audio thread never drops the last reference.
*/
class PerformanceBuilder : private juce::Timer
{
public:
    using SequencePtr = std::shared_ptr<const juce::MidiMessageSequence>;
    using MotionPtr = std::shared_ptr<Core::Sequencer::MotionTransform>;

    static constexpr int maxNotes = 128;

    /** Played notes in the order they were first pressed, at most one per key. */
    struct NoteList
    {
        std::array<std::uint8_t, maxNotes> keys {};
        std::array<std::uint8_t, maxNotes> velocities {};
        int size = 0;

        bool empty() const noexcept { return size == 0; }
        void clear() noexcept { size = 0; }
        /** Replaces the velocity of the key, or appends the key. */
        void set (int key, int velocity) noexcept;
        void remove (int key) noexcept;
    };

    struct Pattern
    {
        SequencePtr sequence;
        double loopGrid = -1.0;
        bool openEnded = false;
        bool keepPosition = false;
        std::uint32_t serial = 0;
    };

    PerformanceBuilder();
    ~PerformanceBuilder() override;

    //==============================================================================
    // Message thread.
    /** Takes the transform (or none) as the one the patterns come from. */
    void setMotionTransform (const MotionPtr& transform);
    MotionPtr getMotionTransform() const;

    /** Reads again whether the transform is effective; drops sequences nobody plays any more. */
    void refresh();

    /** Builds a posted chord at once instead of waiting for the timer. */
    void buildNow() { build(); }

    /** How often the message thread looks for a posted chord. */
    static constexpr int buildPollMs = 5;

    /** The pattern of the notes through the transform, or null when the transform leaves them
        unchanged or there are no notes. */
    static std::shared_ptr<juce::MidiMessageSequence> makeSequence (Core::Sequencer::MotionTransform& transform,
                                                                    const NoteList& notes,
                                                                    std::shared_ptr<Core::Sequencer::Chord>& chord);

    //==============================================================================
    // Audio thread.
    bool isMotionEffective() const noexcept { return motionEffective.load(); }

    /** Posts the chord; false when the hand-over is busy, so the caller tries again later. A
        restart asked for by a chord the message thread has not taken yet is kept. */
    bool post (const NoteList& notes, bool keepPosition, std::uint32_t serial) noexcept;

    /** The pattern built last, once. */
    std::optional<Pattern> take() noexcept;

private:
    struct Request
    {
        NoteList notes;
        bool keepPosition = false;
        std::uint32_t serial = 0;
    };

    void build();
    void timerCallback() override;

    mutable juce::SpinLock motionLock;
    std::weak_ptr<Core::Sequencer::MotionTransform> motion;
    std::atomic<bool> motionEffective {false};

    juce::SpinLock requestLock;
    Request request;
    bool requestPending = false;
    std::atomic<bool> requestWaiting {false};

    juce::SpinLock patternLock;
    std::optional<Pattern> pattern;

    // Message thread only.
    std::shared_ptr<Core::Sequencer::Chord> performanceChord;
    std::vector<SequencePtr> retained;

    JUCE_DECLARE_NON_COPYABLE (PerformanceBuilder)
};

} // namespace Quorel::Playback
