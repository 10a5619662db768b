/*
 * Checks a project through its public operations: its defaults, uid counters, transforms, scale,
 * transport state, voicing and saved document. The tests share the fixture's project, arrangement
 * and undo manager, change them, and then read back state, the last transaction's name and the
 * events that recorders wrote into a log. Restoring takes two calls in a fixed order:
 * deserialize() reads the document and returns a link step, which then has to be called. Where a
 * whole project has to match another, both are turned into text by describe() and the texts are
 * compared. Observers are registered only after the preparation, so the logs hold just the events
 * under test.
 */
#include "tests/sequencer/ModelFixture.h"

#include "sequencer/model/ModelKeys.h"
#include "sequencer/undo/ScopedTransaction.h"

#include <sstream>

namespace Quorel::Core::Sequencer::ModelTesting
{
namespace
{

// Adds to the model fixture a table of arrangements, a routine that creates those a project lacks,
// a textual dump of a project and one scale id used by several tests.
class ProjectTest : public ModelFixture
{
protected:
    /** The processor's fixed arrangements: identifier, serialize, global motion, master-track name. */
    struct FixedArrangement
    {
        // The key by which an existing arrangement is found again, so it has to be unique within
        // the table.
        const char* identifier;
        // When false, the arrangement is left out of the saved document and is gone after a
        // restore.
        bool serialize;
        // Decides whether a newly created global motion transform is attached to the clips on the
        // arrangement's master track.
        bool applyMotionGlobalTransform;
        const char* masterTrackName;
    };

    // Four of the six rows are saved and two are not. The tests rely on these numbers: 6 after
    // creation, 4 after a restore, 6 again once the missing ones are made.
    static constexpr FixedArrangement fixedArrangements[] = {
        {"arrange", true, true, "Main Track"},
        {"chord_set", true, true, "Chord Set"},
        {"scale_chord_set", true, true, "Scale Track"},
        {"preview", false, false, "Preview Track"},
        {"c05preview", false, true, "CO5 Preview Track"},
        {"analyse", true, true, "Analyse Track"},
    };

    /** Creates the fixed arrangements the project lacks, as the processor does at start-up and
        after a restore.
    */
    static void createFixedArrangements (Project& target)
    {
        for (const auto& fixed : fixedArrangements)
        {
            // Makes a second call harmless: an arrangement that was restored keeps its tracks and
            // clips. It also gets no new master track here, so a caller that made the arrangement
            // itself has to add one.
            if (target.findArrangementByIdentifier (fixed.identifier) != nullptr)
                continue;

            // The all-clear context keeps this set-up out of the undo history, so a user could not
            // undo the creation of a fixed arrangement.
            auto created = target.createArrangement (
                {"", fixed.identifier, fixed.serialize, fixed.applyMotionGlobalTransform}, ActionContext::allClear());
            // The leading true makes this the master track, the one getMasterTrack() returns.
            created->createTrack ({true, fixed.masterTrackName, {}, false}, ActionContext::allClear());
        }
    }

    /** Everything a document carries of a project, as text; with savedOnly, only what is saved. */
    static std::string describe (const Project& p, bool savedOnly = false)
    {
        // Text makes one equality check cover the whole project, and a failing check prints both
        // sides so that the difference can be read.
        std::ostringstream out;
        out << "scale " << Project::scaleIdToText (p.getScaleId()) << " | transforms";

        // A transform reads as uid, type, a G if it is global, and its shift, with 0 standing in
        // when it has no such property. Uid 3 of type semitonesModifierTransform with shift 3
        // gives "3:semitonesModifierTransform/3".
        for (const auto& [uid, transform] : p.getTransforms())
            if (!savedOnly || transform->shouldSerialize())
                out << " " << uid << ":" << transform->getTypeName() << (transform->isGlobal() ? "G" : "") << "/"
                    << transform->getProperties().get<int> ("shift", 0);

        for (const auto& [uid, arrangement] : p.getArrangements())
        {
            if (savedOnly && !arrangement->shouldSerialize())
                continue;

            // The three next-uid counters are part of the text, so a restore that brings back the
            // contents but loses a counter still fails the comparison.
            out << " | arrangement " << uid << " " << arrangement->getIdentifier() << " next "
                << arrangement->getNextClipUid() << "/" << arrangement->getNextTrackUid() << "/"
                << arrangement->getNextSceneUid();

            // Tracks are written in the order the arrangement holds them, which makes a changed
            // track order visible as well.
            for (const auto& track : arrangement->getTracks())
            {
                out << " [track " << track->getUid() << " " << track->getName();

                // Each placement is written as clip uid, start, length and content offset. The
                // riff placed with {960, 960, 240} reads as its uid followed by "@960+960~240".
                for (auto clipUid : track->getClipUids())
                    out << " " << clipUid << "@" << track->getClipStart (clipUid) << "+"
                        << track->getClipLength (clipUid) << "~" << track->getClipContentOffset (clipUid);

                out << "]";
            }

            // Goes through the arrangement's own clips rather than those on tracks, so a clip that
            // is placed nowhere is compared too.
            for (const auto& [clipUid, clip] : arrangement->getClips())
            {
                out << " {clip " << clipUid << " " << clip->getName() << (clip->isMuted() ? " muted" : "");

                if (const auto* sequence = clip->getNoteSequence())
                {
                    out << (sequence->isChord() ? " chord" : "") << (sequence->isDetached() ? " detached" : "");

                    // The casts matter because an 8-bit unsigned value is streamed as a character:
                    // key 40 would come out as "(". With them, the riff's first note reads
                    // "40/90@0+480".
                    for (const auto& note : sequence->getSortedNotes())
                        out << " " << (int) note->key << "/" << (int) note->velocity << "@" << note->start << "+"
                            << note->length;

                    for (auto transformUid : sequence->getAttachedTransformUids())
                        out << " t" << transformUid;
                }

                out << "}";
            }

            for (const auto& [sceneUid, scene] : arrangement->getScenes())
                out << " (scene " << sceneUid << " " << scene->name << "@" << scene->start << "+" << scene->length
                    << ")";
        }

        return out.str();
    }

    // Root uuid first, scale type second. The two differ, so a text form or a restore that swapped
    // them would be noticed.
    MusicTheory::ScaleId cMajor {juce::Uuid ("0123456789abcdef0123456789abcdef"),
                                 juce::Uuid ("fedcba9876543210fedcba9876543210")};
};

TEST_F (ProjectTest, ANewProjectHoldsNothingAndHasTheDefaults)
{
    Project fresh (undoManager, expressionSets);

    EXPECT_TRUE (fresh.getArrangements().empty());
    EXPECT_TRUE (fresh.getTransforms().empty());
    // Uids start at 1, which leaves 0 free as the result of a creation that failed.
    EXPECT_EQ (fresh.getNextArrangementUid(), 1u);
    EXPECT_EQ (fresh.getNextTransformUid(), 1u);
    EXPECT_EQ (fresh.getTempo(), 120.0);
    EXPECT_EQ (fresh.getTimeSignatureNumerator(), 4u);
    EXPECT_EQ (fresh.getTimeSignatureDenominator(), 4u);
    EXPECT_FLOAT_EQ (fresh.getDefaultVelocity(), 110.0f / 127.0f);
    EXPECT_TRUE (fresh.getScaleId().rootNoteUuid.isNull());
    EXPECT_TRUE (fresh.getScaleId().scaleTypeUuid.isNull());
}

TEST_F (ProjectTest, TheSixFixedArrangementsAreCreatedAsTheProcessorDoes)
{
    Project fresh (undoManager, expressionSets);
    createFixedArrangements (fresh);

    ASSERT_EQ (fresh.getArrangements().size(), 6u);
    // Creating all six with the all-clear context must leave nothing to undo.
    EXPECT_FALSE (undoManager.canUndo());

    for (const auto& fixed : fixedArrangements)
    {
        SCOPED_TRACE (fixed.identifier);
        const auto found = fresh.findArrangementByIdentifier (fixed.identifier);
        ASSERT_NE (found, nullptr);
        EXPECT_EQ (found->getName(), "");
        EXPECT_EQ (found->shouldSerialize(), fixed.serialize);
        EXPECT_EQ (found->shouldApplyGlobalMotionTransform(), fixed.applyMotionGlobalTransform);
        ASSERT_NE (found->getMasterTrack(), nullptr);
        EXPECT_EQ (found->getMasterTrack()->getName(), fixed.masterTrackName);
        EXPECT_EQ (found->getTracks().size(), 1u);
    }

    // The two previews are never saved and are made again after every restore.
    Project restored (undoManager, expressionSets);
    // The second pair of parentheses runs the link step that deserialize() returns; the restore is
    // complete only after it.
    restored.deserialize (fresh.serialize())();
    EXPECT_EQ (restored.findArrangementByIdentifier ("preview"), nullptr);
    EXPECT_EQ (restored.findArrangementByIdentifier ("c05preview"), nullptr);
    EXPECT_EQ (restored.getArrangements().size(), 4u);

    // Only the two previews are missing at this point, so 4 becomes 6 and the restored
    // arrangements are passed over.
    createFixedArrangements (restored);
    EXPECT_EQ (restored.getArrangements().size(), 6u);
    EXPECT_EQ (restored.findArrangementByIdentifier ("analyse")->getMasterTrack()->getName(), "Analyse Track");
}

TEST_F (ProjectTest, CountersNeverGoBack)
{
    // Three creations take the uids first, first + 1 and first + 2, so the next one is first + 3
    // and has to stay so after the undo. A reused uid could make a stale reference point at a
    // different transform.
    const auto first =
        project.createTransform<NamedTransform> (true, userEdit, std::string ("octaveModifierTransform"));
    project.createTransform<NamedTransform> (true, userEdit, std::string ("octaveModifierTransform"));
    project.createTransform<NamedTransform> (true, userEdit, std::string ("octaveModifierTransform"));
    EXPECT_EQ (lastTransactionName(), "Project::createTransform");

    undoManager.undo();
    EXPECT_EQ (project.getNextTransformUid(), first + 3);
    EXPECT_EQ (project.createTransform<NamedTransform> (true, userEdit, std::string ("velocityTransform")), first + 3);

    const auto arrangementUid = project.createArrangement ({}, userEdit)->getUid();
    EXPECT_EQ (lastTransactionName(), "Project::createArrangement");
    undoManager.undo();
    EXPECT_EQ (project.getArrangement (arrangementUid), nullptr);
    // The undone arrangement's uid is not handed out again either: if it was 5, the next one is 6.
    EXPECT_EQ (project.createArrangement ({}, userEdit)->getUid(), arrangementUid + 1);
}

TEST_F (ProjectTest, ATransformIsMadeFromAnotherOnlyWhileTheSourceExists)
{
    const auto next = project.getNextTransformUid();
    // No transform has uid 99, so the call returns 0 and the counter stays where it was.
    EXPECT_EQ (project.createTransform (99u, userEdit), 0u);
    EXPECT_EQ (project.getNextTransformUid(), next) << "a missing source takes no uid";

    const auto unknown = project.createTransform<NamedTransform> (true, quiet, std::string ("unknownTransform"));
    EXPECT_EQ (project.createTransform (unknown, userEdit), 0u);
    // The source took the uid "unknown" and the failed copy took unknown + 1, which leaves the
    // counter at unknown + 2.
    EXPECT_EQ (project.getNextTransformUid(), unknown + 2) << "a kind that cannot be made still used its uid";

    const auto source = makeTransform ("semitonesModifierTransform", 3);
    // The false makes the copy an unsaved one, whatever the source is, while type and properties
    // are taken over.
    const auto duplicate = source->duplicate (false, userEdit);
    const auto copy = project.getTransformAs<NamedTransform> (duplicate).lock();
    ASSERT_NE (copy, nullptr);
    EXPECT_EQ (copy->getTypeName(), "semitonesModifierTransform");
    EXPECT_EQ (copy->getProperties().get<int> ("shift", 0), 3);
    EXPECT_FALSE (copy->shouldSerialize());
    // Guards against a copy being initialised twice, or not at all.
    EXPECT_EQ (copy->initialisations, 1);
}

TEST_F (ProjectTest, DeletingATransformDetachesItEverywhereAsOneStep)
{
    // A second arrangement with a clip using the same transform shows that the deletion reaches
    // beyond a single arrangement.
    auto other = project.createArrangement ({"", "other", true, true}, quiet);
    auto here = makeClip (*arrangement, {{0, 240, 60}});
    auto there = makeClip (*other, {{0, 240, 60}});
    const auto shared = makeTransform ("octaveModifierTransform", 12);
    here->getNoteSequence()->attachTransform (shared->getUid(), quiet);
    there->getNoteSequence()->attachTransform (shared->getUid(), quiet);
    // With the history empty, a single undo that leaves nothing more to undo proves that both
    // detachments and the removal form one step.
    undoManager.clearUndoHistory();

    Log log;
    ProjectRecorder recorder (log);
    ScopedObserver<ProjectRecorder, Project> registration (&recorder, &project);

    project.deleteTransform (shared->getUid(), userEdit);
    EXPECT_TRUE (project.getTransform (shared->getUid()).expired());
    EXPECT_FALSE (here->getNoteSequence()->isTransformAttached (shared->getUid()));
    EXPECT_FALSE (there->getNoteSequence()->isTransformAttached (shared->getUid()));
    EXPECT_EQ (log.count ("transformRemoved:" + std::to_string (shared->getUid())), 1);
    EXPECT_EQ (lastTransactionName(), "Project::deleteTransform");

    undoManager.undo();
    EXPECT_FALSE (undoManager.canUndo());
    // Compares pointers, not contents: undo has to bring back the very object, since other holders
    // may still refer to it.
    EXPECT_EQ (project.getTransform (shared->getUid()).lock(), shared) << "the same transform comes back";
    EXPECT_TRUE (here->getNoteSequence()->isTransformAttached (shared->getUid()));
    EXPECT_TRUE (there->getNoteSequence()->isTransformAttached (shared->getUid()));

    // Deleting a transform nobody uses is its own step too, not part of the edit before it.
    const auto unused = makeTransform ("velocityTransform");
    // The scene is an earlier edit that must survive. If the deletion had joined its transaction,
    // the undo below would take the scene away too.
    arrangement->createScene (0, 960, "S", userEdit);
    project.deleteTransform (unused->getUid(), userEdit);
    undoManager.undo();
    EXPECT_NE (project.getTransform (unused->getUid()).lock(), nullptr);
    EXPECT_NE (arrangement->getScene (1), nullptr);

    // Deleting a uid that does not exist records no transaction, so the scene's creation is still
    // the last one.
    project.deleteTransform (12345, userEdit);
    EXPECT_EQ (lastTransactionName(), "Arrangement::createScene");
}

TEST_F (ProjectTest, ANewGlobalMotionReplacesTheFormerOneAndReachesMasterTrackClips)
{
    // The three arrangements cover the cases: flag set with a master track, flag clear with a
    // master track, and flag set without a master track.
    auto applying = project.createArrangement ({"", "a", true, true}, quiet);
    auto notApplying = project.createArrangement ({"", "b", true, false}, quiet);
    auto withoutMaster = project.createArrangement ({"", "c", true, true}, quiet);

    std::vector<std::shared_ptr<Clip>> masterClips;

    for (const auto& target : {applying, notApplying})
    {
        auto masterTrack = makeTrack (*target, "Main Track", true);
        auto clip = makeClip (*target, {{0, -1, 60}}, true);
        masterTrack->attachClip (clip->getUid(), 0, 1920, quiet);
        masterClips.push_back (clip);
    }

    // A clip on an ordinary track of the applying arrangement, to show that only master-track
    // clips receive the transform.
    auto bass = makeTrack (*applying, "Bass");
    auto bassClip = makeClip (*applying, {});
    bass->attachClip (bassClip->getUid(), 0, 1920, quiet);
    makeClip (*withoutMaster, {{0, -1, 60}}, true);

    // Of these two global transforms, the strumming one is replaced by the arpeggio further down,
    // whereas the voice grouping one stays beside it.
    const auto strum = project.createGlobalTransform<NamedTransform> (quiet, std::string ("strummingTransform"));
    const auto voicing = project.createGlobalTransform<NamedTransform> (quiet, std::string ("voiceGroupingTransform"));
    undoManager.clearUndoHistory();

    Log log;
    ProjectRecorder recorder (log);
    ScopedObserver<ProjectRecorder, Project> registration (&recorder, &project);

    const auto scene = arrangement->createScene (0, 960, "Before", userEdit);
    const auto arpeggio = project.createGlobalTransform<NamedTransform> (userEdit, std::string ("arpeggioTransform"));
    EXPECT_EQ (lastTransactionName(), "Project::createGlobalTransform");

    EXPECT_TRUE (project.getTransform (strum).expired());
    EXPECT_NE (project.getTransform (voicing).lock(), nullptr);
    EXPECT_EQ (project.getGlobalTransformUids(), (Project::UidSet {voicing, arpeggio}));
    EXPECT_TRUE (project.getTransform (arpeggio).lock()->isGlobal());
    // With several matching global transforms, the one with the lowest uid is returned. Here that
    // is the voicing, which was created before the arpeggio.
    EXPECT_EQ (project.getGlobalTransform<NamedTransform>().lock()->getUid(), std::min (voicing, arpeggio));

    EXPECT_TRUE (masterClips[0]->getNoteSequence()->isTransformAttached (arpeggio));
    EXPECT_FALSE (masterClips[0]->getNoteSequence()->isTransformAttached (strum));
    EXPECT_FALSE (masterClips[1]->getNoteSequence()->isTransformAttached (arpeggio));
    EXPECT_FALSE (bassClip->getNoteSequence()->isTransformAttached (arpeggio));
    EXPECT_EQ (log.count ("transformAdded:" + std::to_string (arpeggio)), 1);
    EXPECT_EQ (log.count ("globalCreated:" + std::to_string (arpeggio)), 1);

    // Called alone, the whole replacement is one undo step, apart from the edit before it.
    undoManager.undo();
    EXPECT_EQ (lastTransactionName(), "Arrangement::createScene");
    EXPECT_NE (arrangement->getScene (scene), nullptr);
    EXPECT_TRUE (project.getTransform (arpeggio).expired());
    EXPECT_NE (project.getTransform (strum).lock(), nullptr);
    EXPECT_EQ (project.getGlobalTransformUids(), (Project::UidSet {strum, voicing}));
    // Undo also restores the attachment on the clip, not just the transform in the project.
    EXPECT_TRUE (masterClips[0]->getNoteSequence()->isTransformAttached (strum));

    log.clear();
    // Without notify, the project still reports the added transform, but the separate announcement
    // of a new global one is left out.
    const auto unannounced = project.createGlobalTransform<NamedTransform> (ActionContext {.notify = false},
                                                                            std::string ("passageTransform"));
    EXPECT_EQ (log.count ("transformAdded:" + std::to_string (unannounced)), 1);
    EXPECT_EQ (log.count ("globalCreated:" + std::to_string (unannounced)), 0);
}

TEST_F (ProjectTest, DefaultVelocityIsLimitedToTheUnitRange)
{
    // One value above the range, one below, one inside and the upper limit itself, which must pass
    // unchanged.
    const std::pair<float, float> cases[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}};

    for (const auto& [given, stored] : cases)
    {
        SCOPED_TRACE (given);
        project.setDefaultVelocity (given);
        EXPECT_EQ (project.getDefaultVelocity(), stored);
    }
}

TEST_F (ProjectTest, TheScaleIsRecordedAndAnnouncedOnce)
{
    Log log;
    ProjectRecorder recorder (log);
    ScopedObserver<ProjectRecorder, Project> registration (&recorder, &project);

    project.setScaleId (cMajor);
    EXPECT_EQ (project.getScaleId(), cMajor);
    EXPECT_EQ (project.getProperties().get<std::string> (ModelKeys::scaleId, {}),
               "0123456789abcdef0123456789abcdef,fedcba9876543210fedcba9876543210");
    EXPECT_EQ (log.events, (std::vector<std::string> {"scale"}));

    // Setting the same scale again is no change and sends no second event.
    project.setScaleId (cMajor);
    EXPECT_EQ (log.events.size(), 1u);

    // If the repeated call had recorded a step of its own, this undo would leave the scale in
    // place instead of returning to the null one.
    undoManager.undo();
    EXPECT_TRUE (project.getScaleId().rootNoteUuid.isNull());
}

TEST_F (ProjectTest, ScaleTextReadsDashedOneSidedAndEmptyForms)
{
    // Dashes are accepted, and text without a comma is taken as the root alone, leaving the scale
    // type null.
    const auto parsed = Project::scaleIdFromText ("01234567-89ab-cdef-0123-456789abcdef");
    EXPECT_EQ (parsed.rootNoteUuid, cMajor.rootNoteUuid);
    EXPECT_TRUE (parsed.scaleTypeUuid.isNull());

    EXPECT_EQ (Project::scaleIdFromText (Project::scaleIdToText (cMajor)), cMajor);
    EXPECT_TRUE (Project::scaleIdFromText ("").rootNoteUuid.isNull());
    EXPECT_TRUE (Project::scaleIdFromText (",").scaleTypeUuid.isNull());
}

TEST_F (ProjectTest, TransportStateIsStoredFieldByField)
{
    // Numerator and denominator differ so that storing one in place of the other would show.
    project.setTransportState (96.5, 7, 8);
    EXPECT_EQ (project.getTempo(), 96.5);
    EXPECT_EQ (project.getTimeSignatureNumerator(), 7u);
    EXPECT_EQ (project.getTimeSignatureDenominator(), 8u);
}

//==============================================================================
// A project built through the public operations only survives its binary document: same uids,
// counters, global set, tracks, placements, notes and scenes.
TEST_F (ProjectTest, AProjectRoundTripsThroughItsBinaryDocument)
{
    // The fixture's arrangement already holds the "arrange" identifier, so
    // createFixedArrangements() skips it. Its master track has to be made here, because the chord
    // clip is attached to it below.
    makeTrack (*arrangement, "Main Track", true);
    createFixedArrangements (project);
    project.setScaleId (cMajor);

    auto song = project.findArrangementByIdentifier ("arrange");
    auto mainTrack = song->getMasterTrack();
    const auto bass = song->getTrack (song->createTrack ({false, "Bass", {}, false}, userEdit));
    const auto detachedTrack = song->getTrack (song->createTrackAtBegin ({false, "Free", {}, true}, userEdit));

    const auto chordClip = song->createNoteSequenceClip ("I", true, userEdit);
    song->getClip (chordClip)->getNoteSequence()->setChord (std::vector<std::uint8_t> {60, 64, 67}, userEdit);
    mainTrack->attachClip (chordClip, 0, 3840, userEdit);

    const auto riff = song->createClip ({Clip::noteSequenceContent, "Riff"}, {true, false}, userEdit);
    auto& riffNotes = *song->getClip (riff)->getNoteSequence();
    riffNotes.createNote ({40, 90, 0, 480}, userEdit);
    riffNotes.createNote ({43, 80, 480, 240}, userEdit);
    riffNotes.attachTransform (
        project.createTransform<NamedTransform> (true, userEdit, std::string ("octaveModifierTransform")), userEdit);
    // Start 960, length 960, content offset 240. The offset is not zero, so a restore that dropped
    // it would be caught.
    detachedTrack->attachClip (riff, {960, 960, 240}, userEdit);
    song->getClip (riff)->getProperties().set (ModelKeys::clipMute, true, userEdit);

    bass->attachClip (song->copyClip (song->getClip (riff), userEdit), 3840, 960, userEdit);
    song->createScene (0, 3840, "Verse", userEdit);
    song->createScene (3840, 3840, "Chorus", userEdit);
    project.createGlobalTransform<NamedTransform> (userEdit, std::string ("arpeggioTransform"));
    project.createTransform<NamedTransform> (false, userEdit, std::string ("velocityTransform"));

    const auto binary = project.serialize().toBinary();

    UndoManager otherHistory (30000, 30);
    Project restored (otherHistory, expressionSets);
    restored.setTransformMaker (makeNamedTransform);
    // Uses up uids 1 to 20, so the counter stands at 21 before reading. This tests that a lower
    // saved counter cannot pull it back, and that the read replaces what the project held.
    for (int i = 0; i < 20; ++i)
        restored.createTransform<NamedTransform> (true, quiet, std::string ("velocityTransform"));

    Log log;
    ProjectRecorder projectRecorder (log);
    ScopedObserver<ProjectRecorder, Project> registration (&projectRecorder, &restored);

    // The arrangements exist once the document is read; the link step announces them, then the scale.
    auto link = restored.deserialize (SerializedData::fromBinary (binary));
    ArrangementRecorder arrangementRecorder (log);
    // Declared after the recorder, the log and the restored project, so the registrations are
    // released before any of these is destroyed.
    std::vector<std::unique_ptr<ScopedObserver<ArrangementRecorder, Arrangement>>> arrangementRegistrations;
    for (const auto& [uid, read] : restored.getArrangements())
        arrangementRegistrations.push_back (
            std::make_unique<ScopedObserver<ArrangementRecorder, Arrangement>> (&arrangementRecorder, read.get()));
    link();

    EXPECT_EQ (describe (restored), describe (project, true));
    // Shows that the filter really leaves something out; otherwise the check above could not tell
    // saved from unsaved.
    EXPECT_NE (describe (project), describe (project, true)) << "the previews and one transform are not saved";
    EXPECT_EQ (restored.getGlobalTransformUids(), project.getGlobalTransformUids());
    EXPECT_EQ (restored.getScaleId(), cMajor);
    EXPECT_EQ (restored.getNextArrangementUid(), 7u) << "raised past the saved arrangement uids";
    EXPECT_EQ (restored.getNextTransformUid(), 21u) << "a counter that is higher already stays";
    // Four saved arrangements with two events each, followed by one scale event, make nine events
    // in exactly this order.
    const std::vector<std::string> eachArrangement {"boundScene:0", "deserialized"};
    std::vector<std::string> expected;
    for (int i = 0; i < 4; ++i)
        expected.insert (expected.end(), eachArrangement.begin(), eachArrangement.end());
    expected.push_back ("scale");
    EXPECT_EQ (log.events, expected) << "reading announces every arrangement, then the loaded properties";

    const auto restoredSong = restored.findArrangementByIdentifier ("arrange");
    ASSERT_NE (restoredSong, nullptr);
    EXPECT_EQ (restoredSong->getTracks().front()->getName(), "Free");
    EXPECT_EQ (restoredSong->getTrack (detachedTrack->getUid())->getClipContentOffset (riff), 240.0);
    EXPECT_TRUE (restoredSong->getClip (riff)->isMuted());
}

TEST_F (ProjectTest, ReadingSkipsUnknownKindsAndSecondTransformsUnderOneUid)
{
    const auto kept = makeTransform ("octaveModifierTransform", 5);
    auto data = project.serialize();
    // This is a copy, so the changed list has to be written back into the document before it is
    // read.
    auto transforms = *data.getOptional<std::vector<SerializedData>> (ModelKeys::transforms);

    auto unknown = transforms.front();
    unknown.set (ModelKeys::transformType, std::string ("unknownTransform"));
    unknown.set (ModelKeys::uid, 40u);
    // Keeps the uid of the first entry but changes the type, which reveals which of the two
    // entries wins: the first one read.
    auto duplicate = transforms.front();
    duplicate.set (ModelKeys::transformType, std::string ("velocityTransform"));
    transforms.push_back (unknown);
    transforms.push_back (duplicate);
    data.set (ModelKeys::transforms, transforms);

    Project restored (undoManager, expressionSets);
    // The maker has to be set before reading, as it turns the saved type names into transforms.
    restored.setTransformMaker (makeNamedTransform);
    restored.deserialize (data)();

    ASSERT_EQ (restored.getTransforms().size(), 1u);
    const auto transform = restored.getTransformAs<NamedTransform> (kept->getUid()).lock();
    ASSERT_NE (transform, nullptr);
    EXPECT_EQ (transform->getTypeName(), "octaveModifierTransform");
    EXPECT_EQ (transform->getProperties().get<int> ("shift", 0), 5);
    EXPECT_EQ (transform->initialisations, 1);
    // The skipped entry with uid 40 does not raise the counter, which would otherwise be at least
    // 41.
    EXPECT_EQ (restored.getNextTransformUid(), kept->getUid() + 1);
}

TEST_F (ProjectTest, TheExtractedVoicingIsSavedAndADocumentWithoutOneKeepsTheCurrent)
{
    Voicing::Data voicing;
    voicing.pitchToOctaves = {{0, {2, 3}}, {4, {3}}, {10, {-1}}};
    voicing.lowestNote = 48;
    voicing.highestNote = 70;
    project.setExtractedVoicing (voicing);

    const auto binary = project.serialize().toBinary();
    Project restored (undoManager, expressionSets);
    restored.setTransformMaker (makeNamedTransform);
    restored.deserialize (SerializedData::fromBinary (binary))();
    EXPECT_TRUE (restored.getExtractedVoicing() == voicing);

    auto document = project.serialize();
    SerializedData withoutVoicing;

    // Copies every entry except the voicing, giving a document that lacks only that key.
    for (const auto& [key, value] : document)
        if (key != ModelKeys::extractedVoicing)
            withoutVoicing.set (key, value);

    Voicing::Data other;
    other.pitchToOctaves = {{7, {4}}};
    // A voicing unlike the saved one, so that keeping the current value can be told apart from
    // reading the old one again.
    restored.setExtractedVoicing (other);
    restored.deserialize (withoutVoicing)();
    EXPECT_TRUE (restored.getExtractedVoicing() == other);
}

} // namespace
} // namespace Quorel::Core::Sequencer::ModelTesting
