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
    list to the Browse state, which selects the best one.

    Edits of the track are not ranked one by one: each asks for one ranking on the next turn of the
    message loop, which runs when the chords are no longer those last ranked. A file of chords written
    in one go, or a chord whose notes arrive together, is ranked once; a chord still growing in a later
    turn is ranked again. With attach only set (as the processor leaves both instances) moves and
    resizes ask for nothing; otherwise every edit ranks again. Once the chords ranked are all gone the
    results are cleared and no scale stays selected.

    The first ranking after construction or rebind, of the chords found there, hands the results on
    without selecting: they were restored together with the selected scale, which stays theirs.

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

        /** No chord is left to rank: no results and no selected scale. */
        virtual void clearAnalyseResults() = 0;
    };

    /** Watches the arrangement's master track when it has one. Starts disabled; enabled before the next
        turn of the message loop, its ranking of the chords it found keeps the selected scale. */
    AutoDetectMode (std::shared_ptr<Arrangement> arrangement, ResultsReceiver* browse,
                    Core::Sequencer::UndoManager* undoManager);
    ~AutoDetectMode() override;

    /** Any thread. Switched on, one ranking follows on the message thread, whatever the chords. */
    void setEnabled (bool shouldBeEnabled);
    bool isEnabled() const noexcept { return enabled.load(); }

    /** When set, moves and resizes of clips trigger nothing and other edits rank only when they alter
        the chords; the processor sets it on both instances. */
    void setAttachOnly (bool shouldOnlyFollowAttachments) noexcept { attachOnly = shouldOnlyFollowAttachments; }
    bool isAttachOnly() const noexcept { return attachOnly; }

    /** Watches another arrangement instead, such as the one a state restore built in place of the old.
        The processor calls it for the main arrangement after every restore.
    */
    void rebind (std::shared_ptr<Arrangement> arrangement);

    /** Whether the master track is watched; false once it or its arrangement is gone. */
    bool isWatchingTrack() const noexcept;

    /** Ranks the scales of the master track's chords now and hands them on, selecting the best, with undo
        recording suspended; without chords it clears what an earlier ranking handed on. */
    void detect();

    void onClipAttached (Track&, unsigned int clipUid) override;
    void onClipDetached (Track&, unsigned int clipUid) override;
    void onClipMoved (Track&, unsigned int clipUid) override;
    void onClipResized (Track&, unsigned int clipUid) override;
    void onClipChanged (Track&, unsigned int clipUid) override;

    void handleAsyncUpdate() override;

private:
    enum class Selection
    {
        keep,
        best
    };

    /** Asks for one ranking on the next turn of the message loop, even of unchanged chords when forced. */
    void requestRanking (bool force);
    void rankIfChanged (bool force, Selection selection);
    void rank (const std::vector<ChordPtr>& chords, Selection selection);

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
    std::atomic<bool> forceRanking {false};
    bool attachOnly = false;
    // Until the first update after construction or rebind.
    bool restoredSelection = true;

    JUCE_DECLARE_NON_COPYABLE (AutoDetectMode)
};

} // namespace Quorel::Suggest
