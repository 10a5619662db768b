/*
 * Replaces the notes of a chord with a phrase taken from an expression set. The chord's notes
 * select a phrase scale, the set's voice pitches are mapped from their own scale into it and moved
 * to the register of the chord, and each event then plays one of these voices. The source notes
 * still matter afterwards, as they supply the velocity to blend with and the remaining fields of
 * each output note. The steps build on each other, since the octave is measured on the mapped
 * voices before the tritone correction changes them.
 */
#include "transforms/expression/MelodicTransform.h"

#include "sequencer/notes/Chord.h"
#include "sequencer/notes/TransformParameter.h"
#include "theory/scales/ScalesData.h"
#include "transforms/core/NoteListHelpers.h"
#include "transforms/expression/PhraseScale.h"

#include <cmath>

namespace Quorel::Core::Sequencer::Expression
{
namespace
{
// 120 plus a fifth of 7 is 127, the highest MIDI key.
constexpr int highestKeyGainingAFifth = 120;
constexpr int fifth = 7;
constexpr int tritone = 6;
constexpr int firstHighBassRoot = 5;
constexpr int scaleAnchorKey = 48;

/** A single note is heard with its fifth, which also takes part in choosing the scale. */
void addFifthToSingleNote (std::vector<TransformedNote>& notes)
{
    if (notes.size() == 1 && notes.front().key <= highestKeyGainingAFifth)
    {
        // A lone key 60 gains 67 with the same start, length, velocity and chord.
        auto fifthAbove = notes.front();
        fifthAbove.key = (std::uint8_t) (fifthAbove.key + fifth);
        notes.push_back (fifthAbove);
    }
}

/** The tritone of the chord's key leaves the phrase unless the chord stands on it: such a pitch
    moves into the key, or is dropped when the key has no place for it.
*/
std::vector<int> moveKeyTritone (std::vector<int> mapped, int rootPitchClass, const PhraseScale::ScalePtr& phraseScale,
                                 const PhraseScale::ScalePtr& keyScale)
{
    // For a key on pitch class 0 this is 6; for one on 9 it is 15 % 12 = 3.
    const auto tritonePitchClass = (keyScale->getRootNote()->pitchClass + tritone) % 12;

    // A chord without a root passes -1, which never matches, so its pitches are corrected as well.
    if (rootPitchClass == tritonePitchClass)
        return mapped;

    std::vector<int> corrected;

    for (const auto value : mapped)
    {
        if (value % 12 != tritonePitchClass)
        {
            corrected.push_back (value);
            continue;
        }

        // Pitches are mapped one at a time, so an empty result concerns this pitch alone.
        if (const auto moved = PhraseScale::mapPitchesToScale ({value}, phraseScale, keyScale, true); !moved.empty())
            corrected.push_back (moved.front());
    }

    return corrected;
}

int findOctaveShift (const juce::String& category, int melodyOctave, const PhraseScale::ScalePtr& keyScale)
{
    if (category == "Melody")
        return melodyOctave + 1;

    // A bass in a key on pitch class 7 drops one octave, while one on 4 stays. Roots from 5
    // upwards would otherwise put the bass line in the upper half of the octave.
    if (category == "Bass" && keyScale->getRootNote()->pitchClass >= firstHighBassRoot)
        return melodyOctave - 1;

    return melodyOctave;
}

/** With one or two pitch classes only the events of the reference classes play. */
struct PlayingClasses
{
    size_t count = 0;
    int first = 0;
    int second = 0;

    bool plays (int pitchClass) const
    {
        // Three or more classes let every event through, and a count of zero lets none through.
        return count >= 3 || (count == 1 && pitchClass == first)
               || (count == 2 && (pitchClass == first || pitchClass == second));
    }
};

PlayingClasses findPlayingClasses (const juce::String& category, const std::vector<int>& mapped,
                                   const std::vector<int>& voices)
{
    const auto classes = PhraseScale::distinctPitchClasses (mapped);
    PlayingClasses playing;
    playing.count = classes.size();

    if (category == "Sequences")
    {
        // Sequences take their references from the list of distinct classes, while the other
        // categories use the first two voices as they stand. Voices 48 and 55 give 0 and 7.
        if (playing.count >= 1 && !voices.empty())
            playing.first = classes[0];

        if (playing.count >= 2 && voices.size() >= 2)
            playing.second = classes[1];
    }
    else
    {
        if (playing.count >= 1 && !voices.empty())
            playing.first = voices[0] % 12;

        if (playing.count >= 2 && voices.size() >= 2)
            playing.second = voices[1] % 12;
    }

    return playing;
}
} // namespace

// Style 1 is "Chord + Melody" in the list that initImpl sets up; an absent property counts as 0,
// "Melody".
bool MelodicTransform::keepsSourceNotes() const { return getProperties().get<int> (phraseStyleKey, 0) == 1; }

bool MelodicTransform::extendsToClipEnd() const
{
    return getProperties().get<int> (expressionTypeKey, noExpressionType) == melodyType;
}

void MelodicTransform::initImpl()
{
    // The base has to run first, because it writes the expression type that decides below whether
    // the style choice is added.
    ExpressionTransform::initImpl();

    static const auto mode =
        TransformParameter::shared (TransformParameter::makeChoice (phraseModeKey, "Play Mode", {"Chord", "Scale"}, 0));
    static const auto style = TransformParameter::shared (
        TransformParameter::makeChoice (phraseStyleKey, "Play Style", {"Melody", "Chord + Melody"}, 0));
    addParameter (mode);

    if (getProperties().get<int> (expressionTypeKey, noExpressionType) != bassType)
        addParameter (style);
}

bool MelodicTransform::renderEvents (std::vector<TransformedNote>& notes, const SetPointer& set,
                                     const std::shared_ptr<Chord>& chord, double factor)
{
    // The set can be dereferenced because renderPattern has already turned away a missing one.
    // Mode and octave are read on each run, so a changed property takes effect at the next one.
    return renderPhrase (notes, *set, chord, getProperties().get<int> (phraseModeKey, 0),
                         getProperties().get<int> (melodyOctaveKey, 0), factor);
}

bool MelodicTransform::renderPhrase (std::vector<TransformedNote>& notes, const Data::ExpressionSet& patternSet,
                                     const std::shared_ptr<Chord>& chord, int playMode, int melodyOctave, double factor)
{
    if (notes.empty())
        return false;

    // This must precede the collection of pitches, or the added fifth would not count in the
    // search for the scale.
    addFifthToSingleNote (notes);

    const auto root = chord != nullptr ? chord->getRoot() : nullptr;
    const auto chordType = chord != nullptr ? chord->getChordType() : nullptr;
    const auto rootPitchClass = root != nullptr ? root->pitchClass : -1;
    const auto chordScale = chord != nullptr ? chord->getScale() : nullptr;

    std::vector<int> pitches;

    for (const auto& note : notes)
        pitches.push_back (note.key);

    const auto& category = patternSet.category;
    const auto linear = category == "Melody" || category == "Bass" || category == "Sequences";
    auto phraseScale = PhraseScale::findPhraseScale (pitches, root, chordType, chordScale, playMode, linear);

    // The minor variant can only be chosen once the phrase scale is known. From here on events,
    // voices, octave and tick rate come from the chosen set, while the category remains that of
    // the set passed in.
    const auto& set = phraseScale != nullptr && phraseScale->isMinor() && patternSet.minorVariant != nullptr
                          ? *patternSet.minorVariant
                          : patternSet;

    const auto& library = MusicTheory::ScalesData::loadBuiltIn();
    const auto patternScale = library.findScale (set.scaleId);

    if (patternScale == nullptr)
        return false;

    // Without a phrase scale the set is mapped within its own scale.
    if (phraseScale == nullptr)
        phraseScale = patternScale;

    auto mapped = PhraseScale::mapPitchesToScale (std::vector<int> (set.voicePitches.begin(), set.voicePitches.end()),
                                                  patternScale, phraseScale, true);

    if (mapped.empty())
        return false;

    // Scale mode anchors the phrase on the scale's root between 48 and 59, regardless of where the
    // chord lies; chord mode uses the first note of the group.
    const auto anchor =
        playMode == 1 ? phraseScale->getRootNote()->pitchClass + scaleAnchorKey : (int) notes.front().key;
    // With an anchor of 60, a first pitch of 0 gives 5 octaves, and one of 4 gives floor(4.67) =
    // 4, so the first voice lands at 52. Rounding down keeps that voice at or below the anchor,
    // also when the difference is negative.
    const auto octaves = (int) std::floor ((anchor - mapped.front()) / 12.0);
    const auto keyScale = chordScale != nullptr ? chordScale : phraseScale;
    // The correction follows the octave calculation, which needs a first element and should not
    // depend on a pitch that is moved or dropped.
    mapped = moveKeyTritone (std::move (mapped), rootPitchClass, phraseScale, keyScale);

    std::vector<int> voices;

    for (const auto value : mapped)
        voices.push_back (value + 12 * octaves);

    const auto octaveShift = findOctaveShift (category, melodyOctave, keyScale);
    const auto playing = findPlayingClasses (category, mapped, voices);
    std::vector<TransformedNote> output;

    for (const auto& event : set.events)
    {
        // Written as a negation so that a length that is not a number is skipped too. The voice is
        // checked against the corrected list, which can be shorter than the set's own.
        if (!(event.length > 0.0) || event.voice < 0 || event.voice >= (int) voices.size())
            continue;

        const auto pitch = voices[(size_t) event.voice];

        if (!playing.plays (pitch % 12))
            continue;

        // Both values are divisors in toSequencerTicks.
        if (set.ticksPerQuarter < 1 || !(factor > 0.0))
            return false;

        // Pitch 55 with a shift of 1 and a set octave of -2 gives 55 - 12 = 43.
        const auto key = pitch + 12 * (octaveShift + set.octave);

        // A key outside the MIDI range is not played rather than wrapped into it.
        if (key < 0 || key > 127)
            continue;

        // Voices beyond the chord wrap around: with three notes, voice 4 takes its velocity and
        // other fields from note 1.
        const auto& source = notes[(size_t) event.voice % notes.size()];
        auto note = source;
        note.key = (std::uint8_t) key;
        note.velocity = (std::uint8_t) blendVelocity (event.velocity, source.velocity);
        note.start = toSequencerTicks (event.start, set, factor);
        note.length = toSequencerTicks (event.length, set, factor);
        output.push_back (note);
    }

    // Different voices can land on the same key at the same start. The sort is stable, so the
    // event that comes first in the set is the one that stays.
    sortAndDedupeNotes (output);
    notes = std::move (output);
    return true;
}

} // namespace Quorel::Core::Sequencer::Expression
