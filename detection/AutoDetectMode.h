#pragma once

#include "sequencer/model/Track.h"
#include "sequencer/observers/ScopedObserver.h"
#include "theory/scales/AnalyseResult.h"
#include "theory/scales/ScaleAnalyser.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>
#include <vector>

namespace Quorel::Core::Sequencer
{
class Arrangement;
class UndoManager;
} // namespace Quorel::Core::Sequencer

namespace Quorel::Suggest
{

/** Finds the scales that fit the chord clips of one arrangement's master track and hands the ranked
    list to the Browse state, which selects the best one. Runs again whenever a clip is attached to the
    track (and, unless attach only is set, whenever a clip on it moves, is resized, changes or leaves).
    With attach only set, a change of a clip still runs it when the chords of the track are no longer
    those last ranked: a detected chord grows note by note after its clip was attached.

    Message thread, except setEnabled.
*/
class AutoDetectMode : public Core::Sequencer::Track::Observer, public juce::AsyncUpdater
{
public:
    using Arrangement = Core::Sequencer::Arrangement;
    using Track = Core::Sequencer::Track;
    using ResultList = std::vector<Core::MusicTheory::AnalyseResult>;
    using ChordPtr = Core::MusicTheory::AnalyseResult::ChordPtr;

    /** Where the ranked results go: the Browse state's setAnalyseResults. */
    class ResultsReceiver
    {
    public:
        virtual ~ResultsReceiver() = default;

        /** Best first; an empty list is to change nothing. With selectFirst the first result's scale
            becomes the selected one.
        */
        virtual void setAnalyseResults (std::shared_ptr<ResultList> results, bool selectFirst) = 0;
    };

    /** Watches the arrangement's master track when it has one. Starts disabled. */
    AutoDetectMode (std::shared_ptr<Arrangement> arrangement, ResultsReceiver* browse,
                    Core::Sequencer::UndoManager* undoManager);
    ~AutoDetectMode() override;

    /** Any thread; with true, one detection follows on the message thread. */
    void setEnabled (bool shouldBeEnabled);
    bool isEnabled() const noexcept { return enabled.load(); }

    /** When set, only attachments, and changes that alter the chords, trigger a detection; the
        processor sets it on both instances. */
    void setAttachOnly (bool shouldOnlyFollowAttachments) noexcept { attachOnly = shouldOnlyFollowAttachments; }
    bool isAttachOnly() const noexcept { return attachOnly; }

    /** Watches another arrangement instead, such as the one a state restore built in place of the old.
        The processor calls it for the main arrangement after every restore.
    */
    void rebind (std::shared_ptr<Arrangement> arrangement);

    /** Whether the master track is watched; false once it or its arrangement is gone. */
    bool isWatchingTrack() const noexcept;

    /** Ranks the scales of the master track's chords and hands them on, with undo recording suspended. */
    void detect();

    void onClipAttached (Track&, unsigned int clipUid) override;
    void onClipDetached (Track&, unsigned int clipUid) override;
    void onClipMoved (Track&, unsigned int clipUid) override;
    void onClipResized (Track&, unsigned int clipUid) override;
    void onClipChanged (Track&, unsigned int clipUid) override;

    void handleAsyncUpdate() override;

private:
    void onClipEdited();
    /** The chords of the master track's chord clips, by start; empty without arrangement or track. */
    std::vector<ChordPtr> collectChords() const;
    /** The MIDI notes of each chord, as detection last ranked them. */
    using ChordNotes = std::vector<std::vector<int>>;
    static ChordNotes notesOf (const std::vector<ChordPtr>& chords);

    using TrackRegistration = Core::Sequencer::ScopedObserver<AutoDetectMode, Track>;

    Core::Sequencer::UndoManager* undoManager;
    ResultsReceiver* browse;
    std::weak_ptr<Arrangement> arrangement;
    std::unique_ptr<TrackRegistration> trackRegistration;
    Core::MusicTheory::ScaleAnalyser scaleAnalyser;
    ChordNotes rankedChords;
    std::atomic<bool> enabled {false};
    bool attachOnly = false;

    JUCE_DECLARE_NON_COPYABLE (AutoDetectMode)
};

} // namespace Quorel::Suggest
