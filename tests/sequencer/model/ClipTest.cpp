/*
 * Checks a single clip: what it announces to observers, which notes it renders to MIDI, when its
 * content may be delayed, and how it survives being written and read back. Edits to a note
 * sequence travel up to the clip and on to the track that holds it, and recorders write these
 * calls to a log whose entries the tests compare or count. Reading a document takes two steps,
 * deserialize and then the link function it returns.
 */
#include "tests/sequencer/ModelFixture.h"

#include "sequencer/model/ModelKeys.h"

namespace Quorel::Core::Sequencer::ModelTesting
{
namespace
{

class ClipTest : public ModelFixture
{
protected:
    std::shared_ptr<Track> lane = makeTrack (*arrangement, "Lane");
};

// Muting counts as a content change (the track stops playing the clip); other keys do not.
TEST_F (ClipTest, MuteIsAPropertyAndAContentChangeOtherKeysOnlyAProperty)
{
    auto clip = makeClip (*arrangement, {});
    Log log;
    ClipRecorder recorder (log);
    // Declared last and therefore destroyed first, while the recorder and the clip it points to
    // still exist.
    ScopedObserver<ClipRecorder, Clip> registration (&recorder, clip.get());

    clip->getProperties().set (ModelKeys::clipMute, true, userEdit);
    // Comparing the whole list fixes the order too: the property is announced before the content
    // change.
    EXPECT_EQ (log.events, (std::vector<std::string> {"clipProperty:clipMute", "content"}));

    log.clear();
    clip->getProperties().set (ModelKeys::name, std::string ("Verse"), userEdit);
    EXPECT_EQ (log.events, (std::vector<std::string> {"clipProperty:name"}));
}

TEST_F (ClipTest, ANoteEditReachesTheClipAndItsTrack)
{
    auto clip = makeClip (*arrangement, {{0, 480, 60}});
    // Attached before the recorders are registered, so the log holds nothing from the attachment
    // itself.
    lane->attachClip (clip->getUid(), 0, 960, quiet);

    Log log;
    ClipRecorder clipRecorder (log);
    TrackRecorder trackRecorder (log);
    ScopedObserver<ClipRecorder, Clip> onClip (&clipRecorder, clip.get());
    ScopedObserver<TrackRecorder, Track> onTrack (&trackRecorder, lane.get());

    clip->getNoteSequence()->createNote ({64, 100, 480, 240}, userEdit);

    const auto id = std::to_string (clip->getUid());
    // Exactly one entry each: an edit forwarded twice would give 2. The track's entry carries the
    // clip's uid, so an observer can tell which clip changed.
    EXPECT_EQ (log.count ("content"), 1);
    EXPECT_EQ (log.count ("changed:" + id), 1);
}

// The clip plays the content window [offset + offsetInClip, offset + length) of its placement.
TEST_F (ClipTest, RendersTheContentWindowOfItsPlacement)
{
    auto clip = makeClip (*arrangement, {{0, 240, 60}, {480, 240, 64}, {1500, 240, 67}});
    // Placed at 3840 for 960 with a content offset of 480, so the window is 480 to 1440. Rendered
    // times count from the window's start: the note at 480 comes out at 0, and the placement's
    // 3840 does not appear.
    lane->attachClip (clip->getUid(), {3840, 960, 480}, quiet);

    struct Case
    {
        double offsetInClip;
        // A value of -1 sets no limit; 120 ends the note that would last until 240 at 120.
        double maxLength;
        std::vector<MidiEvent> expected;
    };

    const Case cases[] = {
        {0, -1, {{0, 64, true}, {240, 64, false}}},
        {0, 120, {{0, 64, true}, {120, 64, false}}},
        {240, -1, {}}, // [720, 1440): the note at 480 began earlier, the one at 1500 is beyond
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << "offsetInClip " << c.offsetInClip << ", maxLength " << c.maxLength);
        // A new sequence for each case, because rendering adds to what is passed in and earlier
        // events would spoil the comparison.
        juce::MidiMessageSequence midi;
        clip->addToMidiSequence (midi, -1.0f, c.offsetInClip, c.maxLength);
        EXPECT_EQ (eventsOf (midi), c.expected);
    }
}

TEST_F (ClipTest, RendersNothingOffTrackOrWithoutNotes)
{
    // Never attached, so it has no placement to take a window from, although it has a note.
    auto offTrack = makeClip (*arrangement, {{0, 240, 60}});
    auto empty = makeClip (*arrangement, {});
    lane->attachClip (empty->getUid(), 0, 960, quiet);

    juce::MidiMessageSequence midi;
    offTrack->addToMidiSequence (midi, -1.0f, 0, -1);
    empty->addToMidiSequence (midi, -1.0f, 0, -1);
    EXPECT_EQ (midi.getNumEvents(), 0);
}

TEST_F (ClipTest, DelayMovesOnlyTheNotesOfADetachedSequence)
{
    auto attached = makeClip (*arrangement, {{0, 240, 60}});
    auto detached = makeClip (*arrangement, {{0, 240, 60}, {480, 240, 62}}, false, true);

    // A refused delay returns false and leaves the note at 0.
    EXPECT_FALSE (attached->delayContent (120, userEdit));
    EXPECT_EQ (attached->getNoteSequence()->getSortedNotes()[0]->start, 0.0);

    EXPECT_FALSE (detached->delayContent (0, userEdit));
    EXPECT_FALSE (detached->delayContent (-10, userEdit));
    EXPECT_TRUE (detached->delayContent (120, userEdit));

    std::vector<double> starts;
    for (const auto& note : detached->getNoteSequence()->getSortedNotes())
        starts.push_back (note->start);

    // One shift of 120 turns 0 and 480 into 120 and 600; had the refused delays of 0 and -10 moved
    // anything, these starts would differ.
    EXPECT_EQ (starts, (std::vector<double> {120, 600}));
}

TEST_F (ClipTest, DocumentRoundTripsContentAndProperties)
{
    auto source = makeClip (*arrangement, {{0, 240, 60, 90}, {480, 240, 64, 80}}, false, false, "Riff");
    source->getProperties().set (ModelKeys::clipMute, true, quiet);

    // Starts with uid 0 and default settings, so the values checked below must come from the
    // document.
    Clip copy (0, *arrangement, &undoManager, {});
    Log log;
    ClipRecorder recorder (log);
    // Registered before reading, so that an announcement made too early, during deserialize, would
    // show in the log.
    ScopedObserver<ClipRecorder, Clip> registration (&recorder, &copy);

    auto link = copy.deserialize (source->serialize());
    EXPECT_TRUE (log.events.empty()) << "nothing is announced before the link step";
    link();

    EXPECT_EQ (copy.getUid(), source->getUid());
    EXPECT_EQ (copy.getContentType(), Clip::noteSequenceContent);
    EXPECT_EQ (copy.getName(), "Riff");
    EXPECT_TRUE (copy.isMuted());
    ASSERT_NE (copy.getNoteSequence(), nullptr);
    EXPECT_EQ (keysOf (*copy.getNoteSequence()), (std::vector<int> {60, 64}));
    EXPECT_EQ (log.count ("clipProperty:name"), 1) << "loaded properties reach the clip's observers";

    // The clip follows the sequence it read.
    log.clear();
    // The sequence was created while reading, so this entry appears just if the clip also began
    // observing it then.
    copy.getNoteSequence()->createNote ({67, 100, 960, 240}, userEdit);
    EXPECT_EQ (log.count ("content"), 1);
}

TEST_F (ClipTest, DocumentsWithoutUidOrContentTypeReadAsLittleAsTheyHold)
{
    Clip clip (7, *arrangement, &undoManager, {Clip::noContent, "kept"});

    SerializedData noUid;
    noUid.set (ModelKeys::clipContentType, std::string (ModelKeys::noteSequenceContent));
    // The trailing call runs the returned link step at once. Without a uid in the document the
    // clip keeps its own 7, and naming a content type does not create a sequence.
    clip.deserialize (noUid)();
    EXPECT_EQ (clip.getUid(), 7u);
    EXPECT_EQ (clip.getNoteSequence(), nullptr);

    SerializedData noType;
    noType.set (ModelKeys::uid, 12u);
    // A uid alone is enough to be taken over, while the missing type leaves the clip at noContent.
    clip.deserialize (noType)();
    EXPECT_EQ (clip.getUid(), 12u);
    EXPECT_EQ (clip.getContentType(), Clip::noContent);

    const auto written = clip.serialize();
    // A clip without content still writes the note sequence type, so a reader must go by the
    // absent clipContent entry to see that it holds no notes.
    EXPECT_EQ (written.get<std::string> (ModelKeys::clipContentType), ModelKeys::noteSequenceContent);
    EXPECT_FALSE (written.contains (ModelKeys::clipContent));
}

} // namespace
} // namespace Quorel::Core::Sequencer::ModelTesting
