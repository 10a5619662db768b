/*
 * Turns a chord and a voicing mode into a list of MIDI pitches. makeVoicingContext gathers what
 * the rules read: the library chord of the same root and type, placed by the scale's tonic, the
 * chord's own notes, and a bass that differs from the root. voiceChord picks the rule for the
 * mode, hands it library or own notes, and then puts a differing bass under the result. No state
 * is kept between calls, so one context can serve several modes.
 */
#include "transforms/voicing/VoicingPitchRules.h"

#include "theory/core/ChordsData.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace Quorel::Core::Sequencer::Voicing
{
namespace
{
int degreeAt (const std::vector<int>& degrees, size_t index) { return index < degrees.size() ? degrees[index] : -1; }

// Plays a low note two octaves under the first chord note, then the chord folded towards the
// centre. For C major in C, 60 64 67 unshifted, the low note is 36 and 67 drops to 55, giving 36
// 55 60 64.
std::vector<int> dynamicVoicing (const VoicingContext& context, const std::vector<int>& degrees,
                                 const std::vector<int>& base, int shift)
{
    std::vector<int> pitches;
    pitches.reserve (base.size() + 1);

    for (size_t i = 0; i < base.size(); ++i)
    {
        const auto p = base[i];
        const auto degree = degreeAt (degrees, i);
        // The distance from the centre a note may have before it drops an octave. A degree outside
        // 0 to 13, or a missing one (-1), gets 0 and stays only when exactly on the centre.
        const auto limit = degree >= 0 && degree <= 6 ? 6 : (degree >= 7 && degree <= 13 ? 18 : 0);

        if (i == 0)
            pitches.push_back (shift + p - 24 + (context.bassIntervalValid ? context.bassInterval : 0));

        pitches.push_back (p + shift - (std::abs (p - context.centre) > limit ? 12 : 0));
    }

    // The loop below compares neighbours, so it needs ascending pitches. An entry more than 12
    // above its neighbour stays above it when lowered, so the order holds.
    std::sort (pitches.begin(), pitches.end());

    // The low note stays where it is; the voices above it are kept within an octave of each other.
    for (size_t k = 2; k < pitches.size(); ++k)
        if (pitches[k] - pitches[k - 1] > 12)
            pitches[k] -= 12;

    return pitches;
}

// Fits the voices, lowest first, into the window lo to hi, both included, moving by octaves where
// a pitch is outside or taken. The 24-semitone windows from voiceChord hold each pitch class
// twice, so a third voice of one class is left out and the result can be shorter than the chord.
std::vector<int> groupingVoicing (std::vector<int> base, int lo, int hi)
{
    std::sort (base.begin(), base.end());
    std::vector<int> pitches;
    pitches.reserve (base.size());

    const auto isFree = [&pitches, lo, hi] (int x)
    { return x >= lo && x <= hi && std::find (pitches.begin(), pitches.end(), x) == pitches.end(); };

    for (const auto p : base)
    {
        if (isFree (p))
        {
            pitches.push_back (p);
            continue;
        }

        bool found = false;

        // Upwards is tried before downwards. In the window 36 to 59 a 30 climbs to 42, while a
        // second 48 finds 60 outside and takes 36 in the next loop.
        for (auto x = p; x < hi && !found;)
        {
            x += 12;

            if (isFree (x))
            {
                pitches.push_back (x);
                found = true;
            }
        }

        for (auto x = p; x > lo && !found;)
        {
            x -= 12;

            if (isFree (x))
            {
                pitches.push_back (x);
                found = true;
            }
        }
    }

    std::sort (pitches.begin(), pitches.end());
    return pitches;
}

// Degrees listed in octaveOf keep their pitch, because its 12 cancels the general drop of 12; the
// others go down an octave. C major 60 64 67 becomes 48 55 64; open 2 adds 60 and open 3 adds 36.
std::vector<int> openVoicing (const std::vector<int>& degrees, const std::vector<int>& base, Mode mode)
{
    const auto octaveOf = [] (int degree)
    {
        switch (degree)
        {
            case 2:
            case 3:
            case 4:
            case 6:
            case 7:
            case 8:
            case 9:
            case 10:
            case 12:
                return 12;
            default:
                return 0;
        }
    };

    std::vector<int> pitches;
    pitches.reserve (base.size() + 1);

    for (size_t i = 0; i < base.size(); ++i)
    {
        const auto d = octaveOf (degreeAt (degrees, i)) + base[i] - 12;

        if (d >= 12 && d <= 127)
            pitches.push_back (d);
    }

    // A formula ending in 7 gets its seventh lowered too, so 70 in C7 becomes 58. Equal sizes show
    // that no voice was left out above, so the last pitch is still the seventh.
    if (!degrees.empty() && degrees.back() == 7 && pitches.size() == base.size() && pitches.back() >= 24)
        pitches.back() -= 12;

    // Both doublings must come before the sort, while the front is still the first voice added.
    // The limits 115 and 24 keep the added note within 12 to 127.
    if (mode == Mode::open2 && !pitches.empty() && pitches.front() <= 115)
        pitches.push_back (pitches.front() + 12);

    if (mode == Mode::open3 && !pitches.empty() && pitches.front() >= 24)
        pitches.push_back (pitches.front() - 12);

    std::sort (pitches.begin(), pitches.end());

    for (size_t k = 1; k < pitches.size(); ++k)
        if (pitches[k] - pitches[k - 1] > 12)
            pitches[k] -= 12;

    return pitches;
}

// Lowers the voices by an octave except degrees 2, 3 and 4. A ninth with a sixth, seventh or
// thirteenth keeps the fifth up and lowers the third instead: 60 64 67 70 74 becomes 48 52 58 62
// 67.
std::vector<int> guitarVoicing (const std::vector<int>& degrees, const std::vector<int>& base)
{
    std::array<int, 14> octaveOf {};
    octaveOf[2] = octaveOf[3] = octaveOf[4] = 12;

    const auto has = [&degrees] (int degree)
    { return std::find (degrees.begin(), degrees.end(), degree) != degrees.end(); };
    const auto has6or13 = has (6) || has (13);
    const auto has7 = has (7);

    if (has (9) && (has7 || has6or13))
    {
        octaveOf[5] = 12;
        octaveOf[3] = 0;
        octaveOf[9] = 0;
    }

    std::vector<int> pitches;
    pitches.reserve (base.size() + 1);

    for (size_t i = 0; i < base.size(); ++i)
    {
        const auto degree = degreeAt (degrees, i);
        pitches.push_back (base[i] + (degree >= 0 && degree < 14 ? octaveOf[(size_t) degree] : 0) - 12);
    }

    // Doubles the first voice an octave up, so C major plays 48 55 60 64; after the sort the front
    // could be another voice.
    if (!has7 && !has6or13 && !pitches.empty())
        pitches.push_back (pitches.front() + 12);

    std::sort (pitches.begin(), pitches.end());
    return pitches;
}

/** Lowers the entries counted from the top (1 is the highest) by an octave, then sorts. */
std::vector<int> dropVoicing (std::vector<int> pitches, std::initializer_list<size_t> fromTop)
{
    // Positions refer to the ascending input, so the drops come before the sort. Dropping 2 and 3
    // of 60 64 67 70 gives 52 55 60 70; position 4 on a triad is skipped.
    for (const auto position : fromTop)
        if (position <= pitches.size())
            pitches[pitches.size() - position] -= 12;

    std::sort (pitches.begin(), pitches.end());
    return pitches;
}

/** The library's chord of that root and type; found by the root's own table before the slower
    lookup by name, which also knows the interval types.
*/
MusicTheory::ChordPtr findLibraryChord (const MusicTheory::Chord::NotePtr& root, const MusicTheory::ChordTypePtr& type)
{
    const auto& library = *MusicTheory::ChordsData::getInstance();

    if (type->name == MusicTheory::ChordType::unknownName)
        return {};

    const auto& byRoot = library.getRootIndex();

    if (const auto found = byRoot.find (root); found != byRoot.end())
    {
        // The root's chords follow the type table, so a type's index is, as a rule, its position.
        const auto& chords = found->second;

        if (type->index >= 0 && (size_t) type->index < chords.size() && chords[(size_t) type->index]->getType() == type)
            return chords[(size_t) type->index];

        for (const auto& candidate : chords)
            if (candidate->getType() == type)
                return candidate;
    }

    return library.getChordByName (root->name, type->name);
}

/** The degree of each entry of the chord type's formula, accidentals left out ("b3" is 3). */
std::vector<int> formulaDegrees (const MusicTheory::Chord& chord)
{
    std::vector<int> degrees;

    if (const auto type = chord.getType())
    {
        degrees.reserve ((size_t) type->formula.size());

        for (const auto& entry : type->formula)
        {
            int degree = 0;

            // Digits are gathered in turn, so "#11" gives 1 and then 11. An entry without digits
            // still adds a 0, which keeps the degrees in step with the notes by index.
            for (auto p = entry.getCharPointer(); !p.isEmpty(); ++p)
                if (const auto c = *p; c >= '0' && c <= '9')
                    degree = degree * 10 + (int) (c - '0');

            degrees.push_back (degree);
        }
    }

    return degrees;
}

} // namespace

VoicingContext makeVoicingContext (const Chord& chord, const std::shared_ptr<MusicTheory::Scale>& scale)
{
    VoicingContext context;

    if (scale != nullptr && scale->getRootNote() != nullptr && scale->getRootNote()->pitchClass >= 0)
        context.tonic = scale->getRootNote()->pitchClass;

    context.centre = context.tonic + 60;

    const auto own = chord.getChord (true);

    if (own == nullptr)
        return context;

    const auto root = own->getRoot();
    const auto type = own->getType();
    const auto hasRoot = root != nullptr && root->pitchClass >= 0;

    if (hasRoot && type != nullptr)
        context.chord = findLibraryChord (root, type);

    context.ownNotes = own->getMidiNotes();
    context.rootPc = hasRoot ? root->pitchClass : 0;

    if (!context.ownNotes.empty() && hasRoot)
    {
        const auto bass = context.ownNotes.front() % 12;

        if (bass != root->pitchClass)
        {
            context.bassPc = bass;
            context.hasBass = true;
            // Counted upwards from the root: root G (7) with bass D (2) gives (2 - 7 + 12) % 12 =
            // 7.
            context.bassInterval = (bass - root->pitchClass + 12) % 12;
            context.bassIntervalValid = true;
        }
    }

    // The library chord is set only when there is a root, so root may be dereferenced from here
    // on. A root class below the tonic's goes an octave higher to stay above the centre: in A,
    // with centre 69, D becomes 74, not 62.
    if (context.chord == nullptr)
        return context;

    // Library chords are in root position, so another octave only moves every note.
    const auto octave = root->pitchClass < context.tonic ? 4 : 3;
    context.chordNotes = context.chord->getMidiNotes();

    for (auto& note : context.chordNotes)
        note += 12 * (octave - context.chord->getOctave());

    return context;
}

std::vector<int> voiceChord (const Chord& chord, const Data& voicing, const std::shared_ptr<MusicTheory::Scale>& scale,
                             int mode)
{
    return voiceChord (makeVoicingContext (chord, scale), voicing, mode);
}

std::vector<int> voiceChord (const VoicingContext& context, const Data& voicing, int mode)
{
    if (context.chord == nullptr)
        return {};

    // Relies on the grouping values being consecutive. The dynamic, open and guitar rules need the
    // library notes, as they match note i with entry i of the type's formula.
    const auto isGrouping = mode >= (int) Mode::groupingC1B2 && mode <= (int) Mode::groupingC3B4;
    const auto& base = isGrouping ? context.ownNotes : context.chordNotes;
    std::vector<int> pitches;

    switch ((Mode) mode)
    {
        case Mode::dynamic:
        case Mode::dynamicPlusOneOctave:
        case Mode::dynamicPlusTwoOctaves:
            pitches =
                dynamicVoicing (context, formulaDegrees (*context.chord), base, 12 * (mode - (int) Mode::dynamic));
            break;
        case Mode::groupingC1B2:
        case Mode::groupingC2B3:
        case Mode::groupingC3B4:
        {
            const auto lo = 36 + 12 * (mode - (int) Mode::groupingC1B2);
            pitches = groupingVoicing (base, lo, lo + 23);
            break;
        }
        case Mode::open1:
        case Mode::open2:
        case Mode::open3:
            pitches = openVoicing (formulaDegrees (*context.chord), base, (Mode) mode);
            break;
        case Mode::guitar:
            pitches = guitarVoicing (formulaDegrees (*context.chord), base);
            break;
        case Mode::drop2:
            pitches = dropVoicing (base, {2});
            break;
        case Mode::drop3:
            pitches = dropVoicing (base, {3});
            break;
        case Mode::drop4:
            pitches = dropVoicing (base, {4});
            break;
        case Mode::drop2And3:
            pitches = dropVoicing (base, {2, 3});
            break;
        case Mode::extracted:
            pitches = applyExtractedVoicing (context.rootPc, context.ownNotes, voicing);
            break;
        case Mode::none:
        default:
            pitches = base;
            break;
    }

    // Adds the nearest pitch of the bass class below the lowest note: 55 with bass class 4 gives
    // 52. The double modulo keeps the distance within 0 to 11 for negative pitches too. The sort
    // is needed because extracted voicings arrive unsorted.
    if (context.hasBass && !pitches.empty())
    {
        std::sort (pitches.begin(), pitches.end());
        const auto lowest = pitches.front();

        if (((lowest % 12) + 12) % 12 != context.bassPc)
        {
            const auto bass = lowest - (((lowest - context.bassPc) % 12) + 12) % 12;

            if (bass >= 12 && bass < 128)
                pitches.insert (pitches.begin(), bass);
        }
    }

    return pitches;
}

std::vector<int> applyExtractedVoicing (const Chord& chord, const Data& voicing)
{
    const auto own = chord.getChord (true);
    const auto root = own != nullptr ? own->getRoot() : nullptr;
    const auto notes = own != nullptr ? own->getMidiNotes() : std::vector<int>();
    return applyExtractedVoicing (root != nullptr ? std::max (root->pitchClass, 0) : 0, notes, voicing);
}

std::vector<int> applyExtractedVoicing (int r, const std::vector<int>& notes, const Data& voicing)
{
    // Re-keyed on the chord's root; octaves stay signed, so no pitch wraps around.
    std::map<int, std::vector<int>> byPitchClass;

    for (const auto& [interval, octaves] : voicing.pitchToOctaves)
    {
        if (octaves.empty())
            continue;

        // With root 7 and interval 7 the sum 14 becomes class 2, one octave up.
        const auto absolute = r + (int) interval;
        auto& shifted = byPitchClass[absolute % 12];
        shifted.clear();

        for (const auto octave : octaves)
            shifted.push_back (octave + absolute / 12);
    }

    std::array<bool, 12> chordClasses {};

    for (const auto note : notes)
        chordClasses[(size_t) (note % 12)] = true;

    std::vector<int> pitches;
    std::vector<int> usedClasses;
    static constexpr std::array<int, 12> offsets {0, 0, -1, 1, -2, 2, -3, 3, -4, 4, -5, 5};

    // Each captured class takes the nearest class the chord has, the lower one first at equal
    // distance. Captured C, E and G at octave 3 on the chord 60 63 67 70 give 60, 63 and 67, as E
    // moves down to class 3.
    for (const auto& [pitchClass, octaves] : byPitchClass)
    {
        for (const auto offset : offsets)
        {
            const auto f = pitchClass + offset;
            // Crossing the octave border changes the octave too: class 0 moved by -1 is class 11
            // with carry -1, so octave 3 gives 59 instead of 60.
            const auto carry = f < 0 ? -1 : (f > 11 ? 1 : 0);
            const auto g = (f + 12) % 12;

            if (!chordClasses[(size_t) g])
                continue;

            bool clash = false;

            for (const auto octave : octaves)
            {
                const auto h = 12 * (octave + carry + 2) + g;

                // Outside the MIDI range a pitch is dropped, not wrapped.
                if (h < 0 || h > 127)
                    continue;

                if (std::find (pitches.begin(), pitches.end(), h) != pitches.end())
                {
                    clash = true;
                    continue;
                }

                pitches.push_back (h);
                usedClasses.push_back (g);
            }

            // A clash in one octave sends the whole class on to the next offset; pitches it has
            // already placed stay.
            if (!clash)
                break;
        }
    }

    // The remaining chord notes join at their own pitch, one per class, such as the 70 in the
    // example above.
    for (const auto note : notes)
    {
        const auto pitchClass = note % 12;

        if (byPitchClass.count (pitchClass) != 0
            || std::find (usedClasses.begin(), usedClasses.end(), pitchClass) != usedClasses.end())
            continue;

        pitches.push_back (note);
        usedClasses.push_back (pitchClass);
    }

    return pitches;
}

} // namespace Quorel::Core::Sequencer::Voicing
