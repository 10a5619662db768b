#include "transforms/motion/Passages.h"

#include "sequencer/model/Project.h"
#include "sequencer/notes/Chord.h"
#include "sequencer/notes/TransformParameter.h"
#include "theory/core/NotesData.h"
#include "theory/patterns/ExpressionSets.h"
#include "transforms/expression/ExpressionTransform.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace Quorel::Core::Sequencer::Passages
{
namespace
{
using NotePtr = std::shared_ptr<MusicTheory::Note>;

/** Places a passage event on a chord note: times scaled from the passage's span, the key moved by
    whole octaves. Earlier notes of the same key that still sound are cut where it starts.
*/
void addPassageNote (std::vector<TransformedNote>& output, const TransformedNote& source, int velocity, double start,
                     double length, int octaveShift, std::optional<int> keyOverride, const Transform::Passage& passage,
                     double speed)
{
    const auto scale = 960.0 / passage.ticksPerQuarter * (passage.ticksPerQuarter * speed / passage.spanTicks);
    const auto key = keyOverride.value_or (source.key) + 12 * octaveShift;

    // A key outside the MIDI range is not played rather than wrapped into it.
    if (key < 0 || key > 127)
        return;

    auto note = source;
    note.start = start * scale;
    note.length = length * scale;
    note.velocity = (std::uint8_t) std::clamp (velocity, 0, 127);
    note.key = (std::uint8_t) key;

    for (auto& earlier : output)
        if (earlier.key == note.key && earlier.start < note.start && earlier.start + earlier.length > note.start)
            earlier.length = note.start - earlier.start;

    output.push_back (note);
}

const TransformedNote* findNoteOfPitchClass (const std::vector<TransformedNote>& notes, int pitchClass)
{
    const auto found = std::find_if (
        notes.begin(), notes.end(), [pitchClass] (const TransformedNote& note) { return note.key % 12 == pitchClass; });
    return found != notes.end() ? &*found : nullptr;
}

/** The index in the class list of the smallest class at or above the pitch class, or of the
    smallest class of all when none is.
*/
size_t findClassIndex (const std::vector<int>& classes, int pitchClass)
{
    std::optional<size_t> atOrAbove, lowest;

    for (size_t i = 0; i < classes.size(); ++i)
    {
        if (classes[i] >= pitchClass && (!atOrAbove || classes[i] < classes[*atOrAbove]))
            atOrAbove = i;

        if (!lowest || classes[i] < classes[*lowest])
            lowest = i;
    }

    return atOrAbove.value_or (lowest.value_or (0));
}

/** The lowest pitch of the first hit of three or more events, else the first voice. */
int findReferencePitch (const std::vector<std::vector<Transform::Event>>& hits, const std::vector<int>& voicePitches)
{
    for (const auto& hit : hits)
        if (hit.size() >= 3)
            return hit.front().pitch;

    return voicePitches.front();
}

struct PassageVoices
{
    /** The pitch classes of the voices at or above the reference, ascending from the reference. */
    std::vector<int> classes;
    /** The voices up to the first repeated class. */
    std::vector<int> chordVoices;
};

PassageVoices findVoices (const std::vector<int>& voicePitches, int reference)
{
    PassageVoices voices;
    bool repeated = false;

    for (const auto pitch : voicePitches)
    {
        if (pitch < reference)
            continue;

        const auto interval = (pitch - reference) % 12;

        if (std::find (voices.classes.begin(), voices.classes.end(), interval) == voices.classes.end())
        {
            voices.classes.push_back (interval);

            if (!repeated)
                voices.chordVoices.push_back (pitch);
        }
        else
        {
            repeated = true;
        }
    }

    std::sort (voices.classes.begin(), voices.classes.end());

    for (auto& value : voices.classes)
        value = (reference + value) % 12;

    return voices;
}

/** What the runs need of the clip's chord: its extremes, average velocity and tones from the root. */
struct ChordShape
{
    int average = 0;
    int top = 0;
    int bottom = 0;
    NotePtr topNote;
    NotePtr bottomNote;
    /** The chord's distinct tones ordered by interval from the root; a lone tone twice. */
    std::vector<NotePtr> chordNotes;
};

ChordShape measureChord (const std::vector<TransformedNote>& notes, const MusicTheory::Note& root)
{
    ChordShape shape;
    int velocitySum = 0;
    shape.top = notes.front().key;
    shape.bottom = notes.front().key;

    for (const auto& note : notes)
    {
        velocitySum += note.velocity;
        shape.top = std::max (shape.top, (int) note.key);
        shape.bottom = std::min (shape.bottom, (int) note.key);
    }

    shape.average = velocitySum / (int) notes.size();
    const auto& table = MusicTheory::NotesData::loadBuiltIn();
    shape.topNote = table.getNoteByPitchClass (shape.top % 12);
    shape.bottomNote = table.getNoteByPitchClass (shape.bottom % 12);
    auto& chordNotes = shape.chordNotes;

    for (const auto& note : notes)
    {
        auto tone = table.getNoteByPitchClass (note.key % 12);

        if (std::find (chordNotes.begin(), chordNotes.end(), tone) == chordNotes.end())
            chordNotes.push_back (tone);
    }

    if (chordNotes.size() == 1)
        chordNotes.push_back (chordNotes.front());

    std::stable_sort (chordNotes.begin(), chordNotes.end(),
                      [&root] (const NotePtr& a, const NotePtr& b)
                      { return root.getIntervalTo (*a) < root.getIntervalTo (*b); });
    return shape;
}

/** The clip's notes, the passage played over them and the notes it places. */
struct PassageOutput
{
    const std::vector<TransformedNote>& source;
    const Transform::Passage& passage;
    double speed;
    std::vector<TransformedNote> notes;

    void add (const TransformedNote& note, int velocity, double start, double length, int octaveShift = 0,
              std::optional<int> keyOverride = std::nullopt)
    {
        addPassageNote (notes, note, velocity, start, length, octaveShift, keyOverride, passage, speed);
    }
};

/** Hits whose lowest events are the chord voices sound the whole chord; they are taken out of the hits. */
void playChordHits (PassageOutput& output, std::vector<std::vector<Transform::Event>>& hits,
                    const std::vector<int>& chordVoices)
{
    const auto& notes = output.source;
    const auto voiceCount = chordVoices.size();

    for (auto hit = hits.begin(); hit != hits.end();)
    {
        std::vector<int> pitches;

        if (hit->size() >= voiceCount)
            for (size_t i = 0; i < voiceCount; ++i)
                pitches.push_back ((*hit)[i].pitch);

        std::sort (pitches.begin(), pitches.end());

        if (pitches != chordVoices)
        {
            ++hit;
            continue;
        }

        double longest = 0.0;

        for (size_t i = 0; i < voiceCount; ++i)
            longest = std::max (longest, (*hit)[i].length);

        for (size_t i = 0; i < notes.size(); ++i)
            output.add (notes[i], notes[i].velocity, hit->front().start, i < voiceCount ? (*hit)[i].length : longest);

        hit = hits.erase (hit);
    }
}

/** Single events on a chord voice play the chord note of that voice; they are taken out of their hits. */
void playVoiceEvents (PassageOutput& output, std::vector<std::vector<Transform::Event>>& hits,
                      const std::vector<int>& chordVoices)
{
    const auto& notes = output.source;

    for (auto& hit : hits)
    {
        for (auto event = hit.begin(); event != hit.end();)
        {
            const auto voice = std::find (chordVoices.begin(), chordVoices.end(), event->pitch);

            if (voice == chordVoices.end())
            {
                ++event;
                continue;
            }

            const auto& source = notes[(size_t) std::distance (chordVoices.begin(), voice) % notes.size()];
            output.add (source, source.velocity, event->start, event->length);
            event = hit.erase (event);
        }
    }
}

/** Runs walk the chord's tones upwards from its top note (above the voices) or its bottom note
    (below them), shifted by the octaves the run lies away from the voices.
*/
void playRuns (PassageOutput& output, const std::vector<std::vector<Transform::Event>>& hits,
               const PassageVoices& voices, const ChordShape& shape)
{
    const auto& classes = voices.classes;
    const auto& chordNotes = shape.chordNotes;
    const auto lastClass = classes.back();

    const auto playRun =
        [&] (const std::vector<Transform::Event>& hit, int start, const NotePtr& startNote, int octaveShift, bool above)
    {
        auto running = start;
        auto previous = startNote;

        for (const auto& event : hit)
        {
            const auto index = findClassIndex (classes, event.pitch % 12);
            const auto& tone =
                above && classes[index] == lastClass ? chordNotes.back() : chordNotes[index % (chordNotes.size() - 1)];
            running += previous->getIntervalTo (*tone);
            previous = tone;

            if (const auto* source = findNoteOfPitchClass (output.source, running % 12))
                output.add (*source, shape.average, event.start, event.length, octaveShift, running);
        }
    };

    const auto& chordVoices = voices.chordVoices;

    for (const auto& hit : hits)
        if (!hit.empty() && hit.front().pitch > chordVoices.back())
            playRun (hit, shape.top, shape.topNote, (hit.front().pitch - chordVoices.back()) / 12, true);

    for (const auto& hit : hits)
        if (!hit.empty() && hit.front().pitch < chordVoices.front())
            playRun (hit, shape.bottom, shape.bottomNote,
                     (int) std::floor ((hit.front().pitch - chordVoices.front()) / 12.0), false);
}
} // namespace

Transform::Transform (unsigned int uid, Project& owner, UndoManager& undoManager, bool shouldSerialize,
                      const juce::Uuid& pattern) :
    MotionTransform (uid, owner, undoManager, shouldSerialize)
{
    if (!pattern.isNull())
        getProperties().set<juce::Uuid> (patternKey, pattern, ActionContext::allClear());
}

std::vector<std::vector<Transform::Event>> Transform::groupEventsByStart (const std::vector<Event>& events)
{
    std::vector<std::vector<Event>> hits;

    for (const auto& event : events)
    {
        if (hits.empty() || hits.back().front().start != event.start)
            hits.emplace_back();

        hits.back().push_back (event);
    }

    for (auto& hit : hits)
        std::stable_sort (hit.begin(), hit.end(), [] (const Event& a, const Event& b) { return a.pitch < b.pitch; });

    return hits;
}

std::shared_ptr<Transform::Passage> Transform::findPassage() const
{
    return getProject().getExpressionSets().getPassage (
        getProperties().get<juce::Uuid> (patternKey, juce::Uuid::null()));
}

double Transform::getResolution() const
{
    return 960.0
           / Expression::ExpressionTransform::getResolutionFactor (
               getProperties().get<int> (resolutionKey, defaultResolution));
}

std::string Transform::getPatternName() const
{
    const auto passage = findPassage();
    return passage != nullptr ? passage->name.toStdString() : "ERROR";
}

void Transform::initImpl()
{
    using Expression::ExpressionTransform;

    if (getProperties().get<juce::Uuid> (patternKey, juce::Uuid::null()).isNull())
        return;

    // The choice lists the project's passages, so each object has a record of its own.
    addParameter (
        ExpressionTransform::makePatternChoice (patternKey, "Pattern", getProject().getExpressionSets().getPassages()));

    static const auto resolution = TransformParameter::shared (TransformParameter::makeChoice (
        resolutionKey, "Resolution", ExpressionTransform::getResolutionNames(), defaultResolution));
    addParameter (resolution);
}

bool Transform::renderPattern (std::vector<TransformedNote>& notes)
{
    const auto passage = findPassage();

    if (passage == nullptr || notes.empty())
        return false;

    const auto chord = notes.front().chord.lock();

    if (chord == nullptr)
        return false;

    for (const auto& note : notes)
        if (note.chord.lock() != chord)
            return false;

    const auto root = chord->getRoot();

    if (root == nullptr)
        return false;

    const auto factor = Expression::ExpressionTransform::getResolutionFactor (
        getProperties().get<int> (resolutionKey, defaultResolution));
    return renderPassage (notes, *root, *passage, 4.0 / factor);
}

bool Transform::renderPassage (std::vector<TransformedNote>& notes, const MusicTheory::Note& root,
                               const Passage& passage, double speed)
{
    if (notes.size() < 3 || !(speed > 0.0) || passage.voicePitches.empty())
        return false;

    auto hits = groupEventsByStart (passage.events);
    const auto voices = findVoices (passage.voicePitches, findReferencePitch (hits, passage.voicePitches));

    if (voices.classes.empty() || voices.chordVoices.empty())
        return false;

    if (findNoteOfPitchClass (notes, root.pitchClass) == nullptr)
        return false;

    const auto shape = measureChord (notes, root);

    if (passage.spanTicks < 1 || passage.ticksPerQuarter <= 0 || shape.topNote == nullptr
        || shape.bottomNote == nullptr)
        return false;

    PassageOutput output {notes, passage, speed, {}};
    playChordHits (output, hits, voices.chordVoices);
    playVoiceEvents (output, hits, voices.chordVoices);
    playRuns (output, hits, voices, shape);

    notes = std::move (output.notes);
    return true;
}

} // namespace Quorel::Core::Sequencer::Passages
