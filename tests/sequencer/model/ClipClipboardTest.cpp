/*
 * Drives copying and pasting of clips within one arrangement and across two arrangements of the
 * same project. A test lays clips out on tracks, copies some of them to the project's clipboard,
 * pastes at a given time, then compares the track layouts as strings or the whole project as a
 * document. The clipboard keeps its content between calls, so a paste depends on the copy before
 * it, and a later copy, even a refused one, discards what was held.
 */
#include "tests/sequencer/ModelFixture.h"
#include "tests/sequencer/model/ModelDocument.h"

#include <sstream>

namespace Quorel::Core::Sequencer::ModelTesting
{
namespace
{

class ClipClipboardTest : public ModelFixture
{
protected:
    /** "start+length:key" of every clip of a track, in start order; the key is the clip's first note. */
    static std::vector<std::string> clipsOf (const Track& track)
    {
        std::vector<std::string> result;

        for (auto uid : track.getClipUids())
        {
            std::ostringstream text;
            // Default stream formatting prints whole numbers without a decimal point, which lets
            // the tests expect plain text such as "960+960:60".
            text << track.getClipStart (uid) << "+" << track.getClipLength (uid);

            // The note sequence is dereferenced unchecked, so a clip on the track must hold one,
            // even if that sequence has no notes.
            const auto clip = track.getArrangement().getClip (uid);
            const auto keys = keysOf (*clip->getNoteSequence());

            if (!keys.empty())
                text << ":" << keys.front();

            result.push_back (text.str());
        }

        return result;
    }

    std::shared_ptr<Clip> place (Track& track, double start, double length, int key, bool detached = true)
    {
        // The clip is made in the track's own arrangement because attachClip gets just the uid,
        // and clipsOf later looks that uid up in the same arrangement.
        auto clip = makeClip (track.getArrangement(), {{0, 240, key}}, false, detached);
        track.attachClip (clip->getUid(), start, length, quiet);
        return clip;
    }

    using Strings = std::vector<std::string>;

    ClipClipboard& clipboard = project.getClipClipboard();
    std::shared_ptr<Track> master = makeTrack (*arrangement, "Main Track", true);
    std::shared_ptr<Track> bass = makeTrack (*arrangement, "Bass");

    std::shared_ptr<Arrangement> other = project.createArrangement ({"", "other", true, true}, quiet);
};

TEST_F (ClipClipboardTest, CopyingRefusesClipsThatSpanNothingOrComeFromSeveralArrangements)
{
    const auto held = place (*master, 0, 960, 60);
    ASSERT_TRUE (clipboard.copy ({held}));
    EXPECT_TRUE (clipboard.isValid());
    EXPECT_EQ (clipboard.getSpan(), 960);

    auto otherTrack = makeTrack (*other, "Lane");
    const auto foreign = place (*otherTrack, 0, 960, 62);

    // The held clip was accepted alone above, so it is the clip from the second arrangement that
    // makes this copy fail.
    EXPECT_FALSE (clipboard.copy ({held, foreign}));
    EXPECT_FALSE (clipboard.isValid()) << "what it held before is gone too";
    EXPECT_TRUE (clipboard.getContent().empty());

    EXPECT_FALSE (clipboard.copy ({makeClip (*arrangement, {{0, 240, 60}})})) << "on no track";
    EXPECT_FALSE (clipboard.copy ({}));
    // After a refused copy even the track the first clip came from offers no paste.
    EXPECT_EQ (clipboard.getPasteMode (arrangement->getUid(), master->getUid()), ClipClipboard::cannotPaste);
}

TEST_F (ClipClipboardTest, PasteModesFollowTheSourceArrangementAndTheMasterTracks)
{
    auto otherLane = makeTrack (*other, "Lane");
    auto otherMaster = makeTrack (*other, "Main Track", true);

    ASSERT_TRUE (clipboard.copy ({place (*master, 0, 960, 60)}));

    // The clip was copied from the master track, yet bass is accepted: inside the source
    // arrangement the track pasted on does not decide where clips go.
    EXPECT_EQ (clipboard.getPasteMode (arrangement->getUid(), bass->getUid()), ClipClipboard::pasteOntoSourceTracks);
    EXPECT_EQ (clipboard.getPasteMode (other->getUid(), otherMaster->getUid()), ClipClipboard::pasteOntoTrack);
    EXPECT_EQ (clipboard.getPasteMode (other->getUid(), otherLane->getUid()), ClipClipboard::cannotPaste);
    // The uid 999 must belong to no track and no arrangement here; an unknown uid on either side
    // yields cannotPaste.
    EXPECT_EQ (clipboard.getPasteMode (other->getUid(), 999), ClipClipboard::cannotPaste);
    EXPECT_EQ (clipboard.getPasteMode (999, master->getUid()), ClipClipboard::cannotPaste);
    EXPECT_TRUE (clipboard.canPaste (other->getUid(), otherMaster->getUid()));
    EXPECT_FALSE (clipboard.canPaste (other->getUid(), otherLane->getUid()));

    // One clip from each of two tracks. The target below accepted the single master clip, so the
    // second source track is what rules it out.
    ASSERT_TRUE (clipboard.copy ({place (*master, 960, 960, 62), place (*bass, 0, 960, 48)}));
    EXPECT_EQ (clipboard.getPasteMode (other->getUid(), otherMaster->getUid()), ClipClipboard::cannotPaste)
        << "clips of several tracks go back only to their own";
    EXPECT_FALSE (clipboard.paste (*otherMaster, 0, userEdit));
    EXPECT_TRUE (clipsOf (*otherMaster).empty());
}

TEST_F (ClipClipboardTest, PastingPutsEachClipBackOnItsTrackAtTheNewTimeOverWhatLayThere)
{
    const auto chords = place (*master, 960, 960, 60);
    const auto line = place (*bass, 1440, 480, 48);
    // The span runs from the earliest start, 960, to the latest end, 1920 for both clips, hence
    // 960.
    ASSERT_TRUE (clipboard.copy ({chords, line}));
    EXPECT_EQ (clipboard.getSpan(), 960);

    // This clip covers 3600 to 4560, so a paste at 3840 overlaps all but its first 240.
    place (*master, 3600, 960, 64);

    ASSERT_TRUE (clipboard.paste (*bass, 3840, userEdit));

    // Both clips move by 3840 - 960 = 2880: 960 becomes 3840 and 1440 becomes 4320, which keeps
    // their distance. The clip at 3600 is cut to the 240 before the paste, and the originals stay.
    EXPECT_EQ (clipsOf (*master), (Strings {"960+960:60", "3600+240:64", "3840+960:60"}));
    EXPECT_EQ (clipsOf (*bass), (Strings {"1440+480:48", "4320+480:48"}));
    EXPECT_EQ (lastTransactionName(), "Paste Clips");

    // A negative time pastes at 0; every paste makes copies of its own.
    ASSERT_TRUE (clipboard.paste (*master, -500, userEdit));
    EXPECT_EQ (clipsOf (*master), (Strings {"0+960:60", "960+960:60", "3600+240:64", "3840+960:60"}));

    const auto first = master->getClipUidAtTime (0);
    const auto second = master->getClipUidAtTime (3840);
    EXPECT_NE (first, second);
    auto& edited = *arrangement->getClip (first)->getNoteSequence();
    // Raising the key by 12 turns 60 into 72. If the two pastes shared one note sequence, the clip
    // at 3840 would read 72 as well.
    edited.changeDelta (NoteSequence::NoteList {edited.getSortedNotes().front()}, 12, 0, 0, 0, userEdit);
    EXPECT_EQ (clipsOf (*master).front(), "0+960:72");
    EXPECT_EQ (clipsOf (*master).back(), "3840+960:60");
    EXPECT_FALSE (clipboard.contains (arrangement->getUid(), first))
        << "a paste does not hand out the clipboard's copy";
}

// The target arrangement's tracks have uids of their own: clips from a master track go onto the
// master track pasted on, whatever its uid.
TEST_F (ClipClipboardTest, ClipsFromAMasterTrackArePastedOntoAnotherArrangementsMasterTrack)
{
    auto otherLane = makeTrack (*other, "Lane");
    auto otherMaster = makeTrack (*other, "Main Track", true);
    // With equal uids a plain lookup by uid would also find the right track, and the test would
    // prove nothing.
    ASSERT_NE (otherMaster->getUid(), master->getUid());

    place (*otherMaster, 480, 960, 67);
    ASSERT_TRUE (clipboard.copy ({place (*master, 0, 960, 60), place (*master, 1920, 960, 62)}));

    ASSERT_TRUE (clipboard.paste (*otherMaster, 960, userEdit));

    // Pasting at 960 moves the starts 0 and 1920 to 960 and 2880, and cuts the clip that ran from
    // 480 to 1440 down to 480.
    EXPECT_EQ (clipsOf (*otherMaster), (Strings {"480+480:67", "960+960:60", "2880+960:62"}));
    EXPECT_TRUE (clipsOf (*otherLane).empty());

    for (auto uid : otherMaster->getClipUids())
        EXPECT_EQ (&other->getClip (uid)->getArrangement(), other.get()) << "the copies belong to the target";
}

TEST_F (ClipClipboardTest, APasteWhoseTracksAreGoneReportsThatNothingWasPasted)
{
    ASSERT_TRUE (clipboard.copy ({place (*bass, 0, 960, 48)}));
    arrangement->deleteTrack (bass->getUid(), quiet);
    const auto before = documentOf (project);
    undoManager.clearUndoHistory();

    // The mode still reports the source tracks although bass is deleted, so a caller learns from
    // the result of paste, not from the mode, that nothing was placed.
    EXPECT_EQ (clipboard.getPasteMode (*arrangement, master->getUid()), ClipClipboard::pasteOntoSourceTracks);
    EXPECT_FALSE (clipboard.paste (*master, 0, userEdit));

    EXPECT_EQ (documentOf (project), before);
    EXPECT_FALSE (undoManager.canUndo());
}

TEST_F (ClipClipboardTest, APasteIsOneUndoStepThatRedoesToTheSameDocument)
{
    // The paste at 960 covers the second half of this clip, so undo has to restore its length as
    // well as remove the pasted clips.
    place (*master, 0, 1920, 64);
    ASSERT_TRUE (clipboard.copy ({place (*master, 1920, 960, 60), place (*bass, 2400, 480, 48)}));
    undoManager.clearUndoHistory();

    const auto before = documentOf (project);
    ASSERT_TRUE (clipboard.paste (*master, 960, userEdit));
    const auto after = documentOf (project);

    ASSERT_TRUE (undoManager.undo());
    EXPECT_EQ (documentOf (project), before);
    // The history was cleared before the paste, so an empty one after a single undo shows that
    // both tracks' changes formed one step.
    EXPECT_FALSE (undoManager.canUndo());

    ASSERT_TRUE (undoManager.redo());
    EXPECT_EQ (documentOf (project), after);
}

TEST_F (ClipClipboardTest, RemovingTheSourceArrangementEmptiesTheClipboard)
{
    auto otherLane = makeTrack (*other, "Lane");
    ASSERT_TRUE (clipboard.copy ({place (*otherLane, 0, 960, 60)}));

    // Removing an arrangement the clips did not come from must leave the clipboard alone.
    clipboard.onArrangementRemoved (arrangement->getUid());
    EXPECT_TRUE (clipboard.isValid());

    clipboard.onArrangementRemoved (other->getUid());
    EXPECT_FALSE (clipboard.isValid());
    EXPECT_EQ (clipboard.getSourceArrangementUid(), 0u);
}

} // namespace
} // namespace Quorel::Core::Sequencer::ModelTesting
