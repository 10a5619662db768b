/*
 * Stores a prototype chord for every root and chord type, and recognises chords by trying each
 * sounding pitch class as the root. The constructor fills three indexes, by symbol, by root note
 * and by pitch class with type index; the lookups afterwards only read them. Recognition reduces
 * the notes to distinct pitch classes, collects the roots that fit a known type, picks one and
 * copies its prototype. MIDI input goes further: the copy is revoiced on the played notes, and
 * notes that fit no type are named as an interval, as a triad with tensions, or as unknown.
 */
#include "theory/core/ChordsData.h"

#include "theory/core/ChordTypeData.h"
#include "theory/core/MusicTheoryConstants.h"
#include "theory/core/NotesData.h"
#include "theory/scales/Scale.h"
#include "theory/scales/ScalesData.h"

#include <algorithm>

namespace Quorel::Core::MusicTheory
{
JUCE_IMPLEMENT_SINGLETON (ChordsData)

namespace
{
// In C++ the remainder takes the sign of the dividend: -5 % 12 is -5, and adding 12 before the
// second remainder turns it into 7.
int floorMod12 (int value) noexcept { return ((value % 12) + 12) % 12; }

// Keeps first-seen order, which later sets the order of the candidates and so decides which root
// wins a tie.
void appendUnique (std::vector<int>& pitchClasses, int pitchClass)
{
    if (std::find (pitchClasses.begin(), pitchClasses.end(), pitchClass) == pitchClasses.end())
        pitchClasses.push_back (pitchClass);
}

std::vector<int> pitchClassesOf (const std::vector<std::shared_ptr<Note>>& notes)
{
    std::vector<int> result;
    for (const auto& note : notes)
        if (note != nullptr && note->pitchClass >= 0)
            appendUnique (result, note->pitchClass);

    return result;
}

// Needs a third as well as a fifth, so suspended types fail although they too have three degrees.
bool isPlainTriadFormula (const juce::StringArray& formula)
{
    return formula.size() == 3 && formula[0] == "1" && (formula[1] == "b3" || formula[1] == "3")
           && (formula[2] == "b5" || formula[2] == "5" || formula[2] == "#5");
}

/** The degree that names a note added to a triad, by its interval above the bass; empty for 4 and 7. */
juce::String tensionName (int semitonesAboveBass)
{
    // Expects 1 to 11, as the notes passed in differ in pitch class from the bass. An empty name
    // makes findTriadWithTensions reject that split.
    switch (semitonesAboveBass)
    {
        case 1:
            return "b9";
        case 2:
            return "9";
        case 3:
            return "#9";
        case 5:
            return "11";
        case 6:
            return "#11";
        case 8:
            return "b13";
        case 9:
            return "13";
        case 10:
            return "b7";
        case 11:
            return "7";
        default:
            return {};
    }
}
} // namespace

ChordsData::ChordsData() : notesData (NotesData::loadBuiltIn()), chordTypeData (ChordTypeData::loadBuiltIn())
{
    buildLibrary();
}

// JUCE deletes this object at shutdown, so the singleton's stored pointer is cleared here;
// otherwise it would dangle.
ChordsData::~ChordsData() { clearSingletonInstance(); }

void ChordsData::buildLibrary()
{
    // Every spelling of every root is stored now rather than on first use, so that nothing here changes once
    // recognition may be running on another thread.
    chordsByRoot.clear();

    // Starting at -1 gives tables of size 0 when there are no types, and getPrototype then returns
    // null.
    int maxIndex = -1;
    for (const auto& type : chordTypeData.getChordTypes())
        maxIndex = std::max (maxIndex, type->index);

    for (const auto& note : notesData.getNotes())
    {
        // The pitch class indexes an array of twelve without a check, so each note in the table
        // must have one from 0 to 11.
        auto& byIndex = prototypesByIndex[(size_t) note->pitchClass];
        byIndex.assign ((size_t) (maxIndex + 1), nullptr);

        // A note named "C#/Db" is stored under that name, "Db" and "C#"; equal spellings collapse
        // into one.
        juce::StringArray spellings {note->name};
        spellings.addIfNotAlreadyThere (note->getFlatName());
        spellings.addIfNotAlreadyThere (note->getSharpName());

        auto& rootChords = chordsByRoot[note];
        std::map<juce::String, ChordPtr> prototypeByName;

        for (const auto& type : chordTypeData.getChordTypes())
        {
            // A repeated type name resolves to its first row, as the name lookup does.
            auto& prototype = prototypeByName[type->name];
            if (prototype == nullptr)
            {
                prototype = std::make_shared<Chord> (note, chordTypeData.getChordTypeByName (type->name));

                for (const auto& spelling : spellings)
                    chordsBySymbol.emplace (spelling + " " + type->name, prototype);
            }

            // Set for repeated rows too: recognition may match a later row, and its index must
            // still lead to a chord.
            byIndex[(size_t) type->index] = prototype;
            // The root index gets its own copy because the typed chord search sets the octave on
            // these chords; a shared prototype would carry that octave into later lookups and
            // recognition.
            rootChords.push_back (std::make_shared<Chord> (*prototype));
        }

        // Interval chords go into the symbol map alone, so neither the root index nor recognition
        // by type index returns them.
        for (int semitones = 0; semitones < (int) intervalNames.size(); ++semitones)
        {
            const auto name = intervalNames[(size_t) semitones].toLowerCase();
            // Notes are counted from MIDI 60: root G (7) with 4 semitones gives 67 and 71.
            const auto type = std::make_shared<ChordType> (
                name, std::vector<int> {note->pitchClass + 60, note->pitchClass + semitones + 60}, note->pitchClass);
            const auto prototype = std::make_shared<Chord> (note, type);

            // emplace leaves an existing entry alone, so a chord type stored above under the same
            // name wins over the interval.
            for (const auto& spelling : spellings)
                chordsBySymbol.emplace (spelling + " " + name, prototype);
        }
    }

    restChord = std::make_shared<Chord> (notesData.getEmptyNote(), chordTypeData.getRestChordType(),
                                         std::vector<NotePtr>(), std::vector<NotePtr>(),
                                         std::make_shared<Voicing> (std::vector<int>(), Voicing::restName, 0, 0),
                                         std::vector<int>(), Chord::defaultOctave, 0);
}

ChordPtr ChordsData::getChordByName (const juce::String& rootName, const juce::String& typeName) const
{
    if (typeName == ChordType::unknownName)
        return {};

    if (const auto found = chordsBySymbol.find (rootName + " " + typeName); found != chordsBySymbol.end())
        return std::make_shared<Chord> (*found->second);

    // Interval names are accepted in any letter case and stored in lower case.
    for (const auto& intervalName : intervalNames)
        if (intervalName.equalsIgnoreCase (typeName))
            if (const auto found = chordsBySymbol.find (rootName + " " + intervalName.toLowerCase());
                found != chordsBySymbol.end())
                return std::make_shared<Chord> (*found->second);

    return {};
}

ChordPtr ChordsData::getChordBySymbol (const juce::String& symbol) const
{
    if (const auto found = chordsBySymbol.find (symbol); found != chordsBySymbol.end())
        return std::make_shared<Chord> (*found->second);

    // Splitting at the first blank lets the type name contain blanks itself: "C Maj Third" gives
    // "C" and "Maj Third".
    const auto blank = symbol.indexOfChar (' ');
    if (blank < 0)
        return getChordByName (symbol, {});

    return getChordByName (symbol.substring (0, blank), symbol.substring (blank + 1));
}

std::vector<ChordPtr> ChordsData::getChordsByRootNote (const NotePtr& rootNote) const
{
    // The map compares note pointers, so another Note object with the same pitch class finds
    // nothing.
    const auto found = chordsByRoot.find (rootNote);
    return found != chordsByRoot.end() ? found->second : std::vector<ChordPtr>();
}

// The library keeps ownership of the returned chord. Null means an invalid root, an index outside
// the table or a gap in the type indexes.
const Chord* ChordsData::getPrototype (int rootPitchClass, const ChordType& type) const
{
    if (rootPitchClass < 0 || rootPitchClass > 11)
        return nullptr;

    const auto& byIndex = prototypesByIndex[(size_t) rootPitchClass];
    return type.index >= 0 && type.index < (int) byIndex.size() ? byIndex[(size_t) type.index].get() : nullptr;
}

// Appends at most one candidate per root, in the order of the pitch classes, which must be
// distinct. For C, E, G the intervals tried are 0 4 7 on C, 0 3 8 on E and 0 5 9 on G.
void ChordsData::findCandidates (const PitchClasses& pitchClasses, std::vector<Candidate>& candidates) const
{
    // Twelve is the limit because the buffer below holds thirteen values: twelve intervals and one
    // added fifth.
    const auto count = pitchClasses.size();
    if (count == 0 || count > 12)
        return;

    // Small fixed buffers: recognition runs for every change of the held notes.
    std::array<int, 13> intervals {};

    // One step of an insertion sort: the first size entries must already be ascending, and larger
    // ones move up a place. Starting again from size 0 for the next root overwrites the old
    // values.
    const auto insertSorted = [&intervals] (std::size_t size, int value)
    {
        auto i = size;
        for (; i > 0 && intervals[i - 1] > value; --i)
            intervals[i] = intervals[i - 1];

        intervals[i] = value;
    };

    for (const auto root : pitchClasses)
    {
        for (std::size_t i = 0; i < count; ++i)
            insertSorted (i, floorMod12 (pitchClasses[i] - root));

        auto type = chordTypeData.getChordTypeForIntervals (intervals.data(), count);

        // A chord played without its fifth is looked up again with a perfect fifth added (C, E, Bb is C7).
        if (type == nullptr && count >= 3)
        {
            // A flat or sharp fifth (6 or 8) counts as well, so a chord with an altered fifth is
            // not given a perfect one. The minimum of three notes keeps a bare third from being
            // read as a triad.
            auto hasFifth = false;
            for (std::size_t i = 0; i < count; ++i)
                hasFifth = hasFifth || (intervals[i] >= 6 && intervals[i] <= 8);

            if (!hasFifth)
            {
                // The 7 slides into its sorted place: 0 4 10 becomes 0 4 7 10.
                insertSorted (count, 7);
                type = chordTypeData.getChordTypeForIntervals (intervals.data(), count + 1);
            }
        }

        // Dropping types without a prototype here is what lets getChordForMidiNotes use its copy
        // without a null check.
        if (type != nullptr && getPrototype (root, *type) != nullptr)
            candidates.push_back ({root, std::move (type)});
    }
}

// Tries each note as the root, so inversions pass: for C, E, A (0, 4, 9) the root A finds C at 3
// and E at 7. Diminished and augmented triads fail.
bool ChordsData::isMajorOrMinorTriad (const PitchClasses& pitchClasses) noexcept
{
    if (pitchClasses.size() != 3)
        return false;

    for (size_t r = 0; r < 3; ++r)
    {
        const auto third = floorMod12 (pitchClasses[(r + 1) % 3] - pitchClasses[r]);
        const auto fifth = floorMod12 (pitchClasses[(r + 2) % 3] - pitchClasses[r]);

        const auto isThird = [] (int interval) { return interval == 3 || interval == 4; };
        // The other two notes may come in either order, so both assignments of third and fifth are
        // tested.
        if ((isThird (third) && fifth == 7) || (isThird (fifth) && third == 7))
            return true;
    }

    return false;
}

// The size is tested before duplicates are removed, so C, E, G, C fails, as do three notes with a
// repeated pitch class.
bool ChordsData::isMajorOrMinorTriad (const std::vector<NotePtr>& notes)
{
    return notes.size() == 3 && isMajorOrMinorTriad (pitchClassesOf (notes));
}

// Returns false and leaves chosen untouched when no root fits. Otherwise filters the readings,
// then takes the root closest to the preferred one.
bool ChordsData::selectCandidate (const PitchClasses& pitchClasses, int preferredPitchClass, Selection selection,
                                  Candidate& chosen) const
{
    std::vector<Candidate> candidates;
    candidates.reserve (pitchClasses.size());
    findCandidates (pitchClasses, candidates);

    if (candidates.empty())
        return false;

    if (candidates.size() > 1)
    {
        // A plain major or minor triad prefers three-degree types over readings such as "6(sus4)".
        const auto preferTriads =
            selection == Selection::playedNotes ? isMajorOrMinorTriad (pitchClasses) : pitchClasses.size() == 3;
        // C, F, G is three pitch classes but no major or minor triad, so played notes keep all
        // their readings while a voicing is filtered.
        if (preferTriads)
        {
            const auto isKept = [selection] (const Candidate& candidate)
            {
                return candidate.type->formula.size() == 3
                       || (selection == Selection::playedNotes && candidate.type->name == "maj add 11");
            };

            // Filtering only when something survives keeps the list from becoming empty, which the
            // dereference of min_element below relies on.
            if (std::any_of (candidates.begin(), candidates.end(), isKept))
                candidates.erase (std::remove_if (candidates.begin(), candidates.end(),
                                                  [&isKept] (const Candidate& c) { return !isKept (c); }),
                                  candidates.end());
        }
    }

    // The root nearest the preferred one (not circularly: C and B are 11 apart); the earlier on a tie.
    const auto distance = [preferredPitchClass] (const Candidate& c)
    { return std::abs (c.rootPitchClass - preferredPitchClass); };
    // min_element returns the first of equal elements, so note order settles a tie: with 4
    // preferred, roots 2 and 6 are both 2 away and the one listed first wins.
    chosen = *std::min_element (candidates.begin(), candidates.end(),
                                [&distance] (const Candidate& a, const Candidate& b)
                                { return distance (a) < distance (b); });
    return true;
}

ChordPtr ChordsData::copyOfCandidate (const Candidate& candidate) const
{
    const auto* prototype = getPrototype (candidate.rootPitchClass, *candidate.type);
    return prototype != nullptr ? std::make_shared<Chord> (*prototype) : ChordPtr();
}

// Skips the filter and ranking of selectCandidate, so the caller sees competing readings of the
// same notes.
std::vector<ChordPtr> ChordsData::getCandidateChords (const std::vector<NotePtr>& notes) const
{
    std::vector<Candidate> candidates;
    findCandidates (pitchClassesOf (notes), candidates);

    std::vector<ChordPtr> result;
    for (const auto& candidate : candidates)
        if (auto chord = copyOfCandidate (candidate))
            result.push_back (std::move (chord));

    return result;
}

ChordPtr ChordsData::getChordForMidiNotes (const std::vector<int>& midiNotes) const
{
    if (midiNotes.empty())
        return restChord;

    // Has to come before the remainders below, since a negative note would give a negative pitch
    // class.
    if (std::any_of (midiNotes.begin(), midiNotes.end(), [] (int note) { return note < 0 || note > 127; }))
        return {};

    auto sorted = midiNotes;
    if (!std::is_sorted (sorted.begin(), sorted.end()))
        std::sort (sorted.begin(), sorted.end());

    // Taken from the list as given, before sorting: 64, 60, 67 prefers E although C is lowest.
    const auto preferredPitchClass = midiNotes.front() % 12;

    PitchClasses pitchClasses;
    pitchClasses.reserve (12);
    // Walking the sorted notes orders the pitch classes by their lowest occurrence, so the lower
    // note's root wins a tie.
    for (const auto note : sorted)
        appendUnique (pitchClasses, note % 12);

    Candidate chosen;
    if (!selectCandidate (pitchClasses, preferredPitchClass, Selection::playedNotes, chosen))
        return recogniseUnmatched (sorted, preferredPitchClass);

    auto chord = copyOfCandidate (chosen);

    // Voice it on exactly the played notes, above the C at or below the lowest of them.
    chord->octave = sorted.front() / 12 - 2;
    // For a lowest note of 64 the octave is 64 / 12 - 2 = 3 and c is 60; notes 64, 67, 72 then get
    // offsets 4, 7, 12.
    const auto c = chord->octave * 12 + 24;

    std::vector<int> offsets;
    offsets.reserve (sorted.size());
    for (const auto note : sorted)
        offsets.push_back (note - c);

    // The voicing is made before the offsets are moved away on the next line; in the other order
    // it would get an empty list.
    chord->voicing = std::make_shared<Voicing> (offsets, Voicing::namedName, c, 0);
    chord->intervals = std::move (offsets);
    // Comes last, once octave, voicing and intervals all describe the played notes.
    chord->updateMidiNotes();
    return chord;
}

// Builds a chord with its own type for notes that fit none in the library. The list must be
// ascending and not empty, as the first note becomes the root whatever root was preferred.
ChordPtr ChordsData::recogniseUnmatched (const std::vector<int>& sorted, int preferredPitchClass) const
{
    std::vector<int> offsets;
    std::vector<NotePtr> notes, voicedNotes;

    for (const auto midiNote : sorted)
    {
        // Offsets count from 60 here, not from the C below the bass, so they can be negative: 57
        // gives -3.
        offsets.push_back (midiNote - 60);
        auto note = notesData.getNoteByPitchClass (midiNote % 12);
        // Distinct notes go into one list, while the voiced list keeps one entry per MIDI note,
        // repeats included.
        if (std::find (notes.begin(), notes.end(), note) == notes.end())
            notes.push_back (note);
        voicedNotes.push_back (std::move (note));
    }

    juce::String name (ChordType::unknownName);

    if (sorted.size() == 1)
    {
        name = intervalNames.front().toLowerCase();
    }
    else if (sorted.size() == 2)
    {
        name = Chord::getIntervalName (sorted[0], sorted[1]);
    }
    else
    {
        // The lowest MIDI note of each pitch class, ascending.
        std::vector<int> lowest;
        // As the input ascends, the first note met of a pitch class is its lowest.
        for (const auto midiNote : sorted)
            if (std::none_of (lowest.begin(), lowest.end(), [midiNote] (int n) { return n % 12 == midiNote % 12; }))
                lowest.push_back (midiNote);

        // Three or more notes on one pitch class, such as 48, 60, 72, take the last interval name;
        // 48, 60, 67 is named from 48 and 67.
        if (lowest.size() == 1)
            name = intervalNames.back().toLowerCase();
        else if (lowest.size() == 2)
            name = Chord::getIntervalName (lowest[0], lowest[1]);
        else if (const auto withTensions = findTriadWithTensions (lowest, preferredPitchClass);
                 withTensions.isNotEmpty())
            name = withTensions;
    }

    // Copies the pointer, so the root survives the move of voicedNotes below.
    const auto root = voicedNotes.front();
    if (root == nullptr)
        return {}; // only without a note table

    auto type = std::make_shared<ChordType> (name, sorted, root->pitchClass);

    return std::make_shared<Chord> (root, std::move (type), std::move (notes), std::move (voicedNotes),
                                    std::make_shared<Voicing> (offsets, Voicing::namedName, 0, 0), offsets,
                                    Chord::defaultOctave, 0);
}

// For C, E, F#, G with C preferred, removing E leaves no triad; removing F# leaves C, E, G, and F#
// lies 6 above the bass, giving "maj #11". Twelve pitch classes at most keep the search below 2048
// splits.
juce::String ChordsData::findTriadWithTensions (const std::vector<int>& lowest, int preferredPitchClass) const
{
    // Removes ever more notes above the bass (fewest first, positions in lexicographic order) until what is
    // left is a triad on the preferred root; the removed notes become its added tensions.
    const auto count = (int) lowest.size();

    for (int removeCount = 1; count - removeCount >= 2; ++removeCount)
    {
        std::vector<int> removed ((size_t) removeCount);
        // Positions start at 1, so the bass is never removed.
        for (int i = 0; i < removeCount; ++i)
            removed[(size_t) i] = i + 1;

        for (;;)
        {
            PitchClasses kept;
            for (int position = 0; position < count; ++position)
                if (std::find (removed.begin(), removed.end(), position) == removed.end())
                    kept.push_back (lowest[(size_t) position] % 12);

            Candidate triad;
            // The bass only guides the choice among readings; the root found must still be the
            // preferred one, which lets an inverted triad match.
            if (selectCandidate (kept, kept.front(), Selection::playedNotes, triad)
                && triad.rootPitchClass == preferredPitchClass && isPlainTriadFormula (triad.type->formula))
            {
                juce::StringArray tensions;
                for (const auto position : removed)
                    tensions.add (tensionName (floorMod12 (lowest[(size_t) position] - lowest.front())));

                // One unnamed tension rejects this split, and the search goes on with the next
                // combination.
                if (!tensions.contains ({}))
                {
                    // at() throws for a missing key, so each name that tensionName can return
                    // needs an entry in semitonesByDegree.
                    std::sort (tensions.begin(), tensions.end(),
                               [] (const juce::String& a, const juce::String& b)
                               { return semitonesByDegree.at (a) < semitonesByDegree.at (b); });

                    return triad.type->name + " " + tensions.joinIntoString (" ");
                }
            }

            // Next combination of positions 1 .. count - 1.
            int i = removeCount - 1;
            // Slot i can reach count - removeCount + i at most. With count 5 and two removed, {1,
            // 4} has its last slot at the limit, so the first rises to 2 and the second restarts
            // at 3.
            while (i >= 0 && removed[(size_t) i] == count - removeCount + i)
                --i;

            if (i < 0)
                break;

            ++removed[(size_t) i];
            for (int j = i + 1; j < removeCount; ++j)
                removed[(size_t) j] = removed[(size_t) j - 1] + 1;
        }
    }

    return {};
}

// Prefers the first note's pitch class as root. Unlike the MIDI path it has no fallback naming and
// leaves the prototype's own voicing on the copy.
ChordPtr ChordsData::chordForVoicingNotes (const std::vector<NotePtr>& notes) const
{
    const auto pitchClasses = pitchClassesOf (notes);
    if (pitchClasses.empty())
        return {};

    Candidate chosen;
    if (!selectCandidate (pitchClasses, pitchClasses.front(), Selection::voicing, chosen))
        return {};

    return copyOfCandidate (chosen);
}

ChordPtr ChordsData::getChordForVoicing (const VoicingPtr& voicing) const
{
    if (voicing == nullptr)
        return {};

    return chordForVoicingNotes (
        ScalesData::getVoicingNotes (voicing->intervals, voicing->rootPitch, voicing->transposition, false));
}

ChordPtr ChordsData::getChordForVoicingInScale (const VoicingPtr& voicing, const Scale& scale) const
{
    if (voicing == nullptr)
        return {};

    return chordForVoicingNotes (ScalesData::getVoicingNotesInScale (voicing->intervals, scale, false));
}

} // namespace Quorel::Core::MusicTheory
