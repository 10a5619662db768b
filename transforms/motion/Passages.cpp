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
    if (const auto pattern = getProperties().get<juce::Uuid> (patternKey, juce::Uuid::null()); !pattern.isNull())
        initWithUuid (pattern);
}

void Transform::initWithUuid (const juce::Uuid& pattern)
{
    using Expression::ExpressionTransform;

    addParameter (
        ExpressionTransform::makePatternChoice (patternKey, "Pattern", getProject().getExpressionSets().getPassages()))
        ->setValue (ExpressionTransform::uuidToBigValue (pattern), false, false);

    const auto resolution = getProperties().get<int> (resolutionKey, defaultResolution);
    addParameter (TransformParameter::makeChoice (resolutionKey, "Resolution",
                                                  ExpressionTransform::getResolutionNames(), defaultResolution))
        ->setValue (TransformParameter::indexToBigValue (resolution), false, false);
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

    // The reference is the lowest pitch of the first hit of three or more events, else the first voice.
    auto reference = passage.voicePitches.front();

    for (const auto& hit : hits)
    {
        if (hit.size() >= 3)
        {
            reference = hit.front().pitch;
            break;
        }
    }

    // The classes of the voices above the reference, and the voices up to the first repeated class.
    std::vector<int> classes;
    std::vector<int> chordVoices;
    bool repeated = false;

    for (const auto pitch : passage.voicePitches)
    {
        if (pitch < reference)
            continue;

        const auto interval = (pitch - reference) % 12;

        if (std::find (classes.begin(), classes.end(), interval) == classes.end())
        {
            classes.push_back (interval);

            if (!repeated)
                chordVoices.push_back (pitch);
        }
        else
        {
            repeated = true;
        }
    }

    if (classes.empty() || chordVoices.empty())
        return false;

    std::sort (classes.begin(), classes.end());

    for (auto& value : classes)
        value = (reference + value) % 12;

    const auto lastClass = classes.back();

    if (findNoteOfPitchClass (notes, root.pitchClass) == nullptr)
        return false;

    int velocitySum = 0;
    int top = notes.front().key;
    int bottom = notes.front().key;

    for (const auto& note : notes)
    {
        velocitySum += note.velocity;
        top = std::max (top, (int) note.key);
        bottom = std::min (bottom, (int) note.key);
    }

    const auto average = velocitySum / (int) notes.size();
    const auto& table = MusicTheory::NotesData::loadBuiltIn();
    const auto topNote = table.getNoteByPitchClass (top % 12);
    const auto bottomNote = table.getNoteByPitchClass (bottom % 12);
    std::vector<NotePtr> chordNotes;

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

    if (passage.spanTicks < 1 || passage.ticksPerQuarter <= 0 || topNote == nullptr || bottomNote == nullptr)
        return false;

    std::vector<TransformedNote> output;
    const auto voiceCount = chordVoices.size();

    // Hits whose lowest events are the chord voices sound the whole chord.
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
            addPassageNote (output, notes[i], notes[i].velocity, hit->front().start,
                            i < voiceCount ? (*hit)[i].length : longest, 0, std::nullopt, passage, speed);

        hit = hits.erase (hit);
    }

    // Single events on a chord voice play the chord note of that voice.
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
            addPassageNote (output, source, source.velocity, event->start, event->length, 0, std::nullopt, passage,
                            speed);
            event = hit.erase (event);
        }
    }

    // Runs walk the chord's tones upwards from its top note (above the voices) or its bottom note
    // (below them), shifted by the octaves the run lies away from the voices.
    const auto playRun =
        [&] (const std::vector<Event>& hit, int start, const NotePtr& startNote, int octaveShift, bool above)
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

            if (const auto* source = findNoteOfPitchClass (notes, running % 12))
                addPassageNote (output, *source, average, event.start, event.length, octaveShift, running, passage,
                                speed);
        }
    };

    for (const auto& hit : hits)
        if (!hit.empty() && hit.front().pitch > chordVoices.back())
            playRun (hit, top, topNote, (hit.front().pitch - chordVoices.back()) / 12, true);

    for (const auto& hit : hits)
        if (!hit.empty() && hit.front().pitch < chordVoices.front())
            playRun (hit, bottom, bottomNote, (int) std::floor ((hit.front().pitch - chordVoices.front()) / 12.0),
                     false);

    notes = std::move (output);
    return true;
}

} // namespace Quorel::Core::Sequencer::Passages
