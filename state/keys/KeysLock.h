#pragma once

#include "playback/Transport.h"
#include "playback/engine/MasterTrackChordIndex.h"
#include "sequencer/model/Project.h"
#include "sequencer/model/Track.h"
#include "sequencer/observers/ISubject.h"
#include "sequencer/observers/ScopedObserver.h"
#include "state/Browse.h"
#include "state/bind/Model.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <memory>
#include <optional>

namespace Quorel
{
class KeyboardStateManager;
}

namespace Quorel::Playback
{

/** Rewrites the keys played on a MIDI keyboard so that they land on the notes of the selected scale
    or of the chord current on the main track.

    process and setPreviewClip run on the audio thread; the setters may run on any thread; the rest
    belongs to the message thread. The audio thread only tries the scale lock, so a busy one
    postpones a table rebuild to a later block.
*/
class KeysLock : public Core::Sequencer::ISubject,
                 public State::Browse::Listener,
                 public Bind::Model::Observer,
                 public Core::Sequencer::Project::Observer,
                 public Core::Sequencer::Track::Observer,
                 private juce::Timer
{
public:
    enum Type
    {
        scaleNotesMapped = 0,
        scaleNotesOnly,
        scaleWhiteKeys,
        chordNotes,
        chordExtensions,
        chordScales
    };

    static constexpr unsigned char silent = 255;
    static constexpr int stackDepth = 10;

    class Observer : public Core::Sequencer::IObserver
    {
    public:
        virtual void onChordScaleChanged (std::shared_ptr<Core::MusicTheory::Scale>) {}
        virtual void onKeysLockStateChanged() {}
    };

    /** The arrangements the keys lock reads: the main one and the scale track's. */
    struct Arrangements
    {
        std::function<std::shared_ptr<Core::Sequencer::Arrangement>()> main, scaleTrack;
    };

    KeysLock (KeyboardStateManager& keyboard, State::Browse& browse, Bind::Model& bindModel, Arrangements arrangements);
    ~KeysLock() override;

    void bindToProject (Core::Sequencer::Project& project);

    // Any thread.
    void setType (int type);
    void setDisabled (bool disabled);
    void setSuspended (bool suspended);
    bool isChordScalesActive() const noexcept;
    void showBoundKeys (bool show);

    // Audio thread.
    void process (const juce::MidiBuffer& input, juce::MidiBuffer& output, unsigned int previewClipUid,
                  unsigned int previewArrangementUid, int startSample, int endSample,
                  const Transport::BlockPosition& block) noexcept;
    void setPreviewClip (unsigned int clipUid, unsigned int arrangementUid) noexcept;

    /** The output key of a key for the current tables, or silent. */
    unsigned char mapKey (int key) const noexcept;

    const MasterTrackChordIndex& getChordIndex() const noexcept { return chordIndex; }

    // Message thread.
    void selectedScaleChanged (State::Browse::ScalePtr scale) override;
    void onBoundKeysChanged (const Bind::Model::Keys& keys) override;
    void onArrangementAdded (Core::Sequencer::Project&, unsigned int) override;
    void onArrangementRemoved (Core::Sequencer::Project&, std::shared_ptr<Core::Sequencer::Arrangement>) override;
    void onClipAttached (Core::Sequencer::Track&, unsigned int clipUid) override;
    void onClipChanged (Core::Sequencer::Track&, unsigned int clipUid) override;
    void onClipDetached (Core::Sequencer::Track&, unsigned int clipUid) override;
    void onClipMoved (Core::Sequencer::Track&, unsigned int clipUid) override;
    void onClipResized (Core::Sequencer::Track&, unsigned int clipUid) override;

    /** The 20 Hz step: notifications, the shown scale and the key labels. */
    void timerCallback() override;

private:
    struct Stack
    {
        std::array<unsigned char, stackDepth> keys {};
        int size = 0;
    };

    void rebuildIndex();
    void updateTables() noexcept;
    void rebuildTables() noexcept;
    void updateHighlights() noexcept;
    void followPosition (double ppq) noexcept;
    /** Runs a copy of the index into the current chord under its lock; true when the chord changed. */
    template <typename Copy>
    bool takeChord (Copy&& copy) noexcept;
    void processEvents (const juce::MidiBuffer& input, juce::MidiBuffer& output, int startSample,
                        int endSample) noexcept;
    void release (int channel, int key, float velocity, juce::MidiBuffer& output, int samplePosition) noexcept;
    void buildDegreeTable (std::array<unsigned char, 128>& table, const Core::MusicTheory::Scale& scale) noexcept;
    void updateLabels();
    bool takePreviewChord (unsigned int clipUid, unsigned int arrangementUid) noexcept;
    unsigned int arrangementUidOf (const std::function<std::shared_ptr<Core::Sequencer::Arrangement>()>&) const;

    KeyboardStateManager& keyboard;
    State::Browse& browse;
    Arrangements arrangements;
    std::array<signed char, 12> scaleOffsets {};
    std::array<unsigned char, 128> whiteKeyTable {}, chordScaleTable {};
    std::array<std::array<Stack, 128>, 16> stacks {};
    std::array<std::array<int, 128>, 16> useCounts {};
    std::array<std::atomic<bool>, 128> boundKeys {};
    std::atomic<int> type {0};
    std::atomic<bool> disabled {false}, suspended {false};
    bool wasPlaying = false;
    juce::SpinLock scaleLock;
    State::Browse::ScalePtr scale;
    // The scale the tables were built from, held by the audio thread.
    State::Browse::ScalePtr tableScale;
    MasterTrackChordIndex chordIndex {*this};
    // Written by the audio thread under the lock (into storage reserved here), read by the timer.
    juce::SpinLock currentChordLock;
    KeyChordInfo currentChord;
    bool hasCurrentChord = false;
    std::atomic<bool> tablesDirty {false}, labelsPending {false}, highlightRequested {false}, highlightOn {false},
        stateChanged {false}, shownScalePending {false};
    // The chord scale the keyboard should show; written under the current-chord lock.
    State::Browse::ScalePtr shownChordScale;
    std::atomic<unsigned int> mainArrangementUid {0}, scaleTrackArrangementUid {0};
    const std::array<juce::String, 7> numerals {"I", "II", "III", "IV", "V", "VI", "VII"};
    Core::Sequencer::ScopedObserver<KeysLock, Bind::Model> modelRegistration;
    std::unique_ptr<Core::Sequencer::ScopedObserver<KeysLock, Core::Sequencer::Project>> projectRegistration;

    JUCE_DECLARE_NON_COPYABLE (KeysLock)
};

} // namespace Quorel::Playback
