/*
 * Turns a colour, a category plus a value, into chords and lays them out in the master track of
 * one row. The setting is stored first, then a builder for its category reads the Browse scale and
 * the row's octave, gets chords from the scale helpers or from a stored set, and hands them to
 * replaceChords. Triads go in before any colour, so a colour that builds nothing leaves them
 * standing. The octave change takes another path: it moves the chords already placed instead of
 * building them again.
 */
#include "state/create/ColourSections.h"

#include "state/Utils.h"
#include "state/create/CreateArrangementManager.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/notes/Chord.h"
#include "sequencer/notes/NoteSequence.h"
#include "theory/core/ChordsData.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace Quorel::State
{
namespace
{
// Octave at which extension chords are built before they are shifted to the row's own octave.
constexpr int baseOctave = 2;

// These values are compared with the stored colour category, so renumbering them would change what
// saved settings mean.
enum Category
{
    extension = 0,
    voicing = 1,
    variation = 2,
    substitution = 3,
    inversion = 4
};

/** The stored voicing chord set behind a colour, if it has one. */
std::optional<int> chordSetKey (int category, int value)
{
    // Voicings 0 to 6 are their own key; the other stored sets need the table, where for example
    // inversion 5 maps to key 11.
    if (category == voicing && value >= 0 && value <= 6)
        return value;
    const std::pair<std::pair<int, int>, int> keys[] = {{{voicing, 7}, 10},   {{inversion, 4}, 8}, {{inversion, 5}, 11},
                                                        {{inversion, 6}, 13}, {{extension, 6}, 7}, {{extension, 7}, 9},
                                                        {{extension, 8}, 12}};
    for (const auto& [colour, key] : keys)
        if (colour == std::pair {category, value})
            return key;
    // No key means the chords are computed from the scale or the colour is unknown; the caller
    // decides which.
    return std::nullopt;
}

/** The value of the subcategory, whatever its kind; none for no subcategory. */
std::optional<int> subcategoryValue (const ColourSettings::Subcategory& subcategory)
{
    return std::visit (
        [] (const auto& alternative) -> std::optional<int>
        {
            // The branch must be chosen at compile time, because std::monostate has no value
            // member to read.
            if constexpr (std::is_same_v<std::decay_t<decltype (alternative)>, std::monostate>)
                return std::nullopt;
            else
                return alternative.value;
        },
        subcategory);
}
} // namespace

ColourSections::ColourSections (CreateArrangementManager& managerToUse, Core::Sequencer::Project& projectToUse,
                                Browse& browseToUse, Create& createToUse, const Core::Data::DataLibrary* libraryToUse) :
    manager (managerToUse),
    project (projectToUse), browse (browseToUse), create (createToUse), library (libraryToUse)
{
}

void ColourSections::fillTriads (const ScalePtr& scale)
{
    // Clearing comes before the scale check, so a null scale empties the rows rather than leaving
    // old triads in them.
    for (int row = 0; row < CreateArrangementManager::numColourRows; ++row)
    {
        const auto section = manager.getColorsArrangement (row);
        manager.clearMasterTrackClips (section);
        if (scale == nullptr)
            continue;

        const auto triads = scale->getTriads (create.getColoursOctave (row));
        // The edit context gets true for the last triad alone; with seven triads, indexes 0 to 5
        // pass false and 6 passes true.
        for (size_t i = 0; i < triads.size(); ++i)
            manager.addChordClip (section, triads[i], nullptr, (int) i,
                                  CreateArrangementManager::sectionEditContext (i + 1 == triads.size()));
    }

    // Runs once all rows hold triads. The builders read the scale selected in Browse, not the
    // scale passed in here.
    for (int row = 0; row < CreateArrangementManager::numColourRows; ++row)
    {
        const auto colour = create.getColourSettings (row);
        if (const auto section = manager.getColorsArrangement (row).lock();
            section != nullptr && colour.category != ColourSettings::noCategory)
            setColourSettingsForArrangement (section->getUid(), colour);
    }
}

bool ColourSections::isScaleTrack (unsigned int arrangementUid) const
{
    // Looked up by identifier on each call, so no pointer to the scale track is kept that could go
    // stale.
    const auto scaleTrack = project.findArrangementByIdentifier (scaleTrackIdentifier);
    return scaleTrack != nullptr && scaleTrack->getUid() == arrangementUid;
}

int ColourSections::getColoursRowIndex (unsigned int arrangementUid) const
{
    for (int row = 0; row < CreateArrangementManager::numColourRows; ++row)
        if (const auto section = manager.getColorsArrangement (row).lock();
            section != nullptr && section->getUid() == arrangementUid)
            return row;
    return -1;
}

int ColourSections::getArrangementOctave (unsigned int arrangementUid) const
{
    if (isScaleTrack (arrangementUid))
        return browse.getMainScaleOctave();
    return create.getColoursOctave (getColoursRowIndex (arrangementUid));
}

void ColourSections::setColourSettingsForArrangement (unsigned int arrangementUid, const ColourSettings& colour)
{
    // The setting is stored before the checks further down, so a colour without a subcategory is
    // remembered although no chords are rebuilt. A uid that is neither the scale track nor a
    // colour row stores nothing.
    if (isScaleTrack (arrangementUid))
    {
        browse.setColourSettings (colour);
    }
    else
    {
        const int row = getColoursRowIndex (arrangementUid);
        if (row < 0)
            return;
        create.setColourSettings (row, colour);
    }

    const auto arrangement = project.getArrangement (arrangementUid);
    const auto value = subcategoryValue (colour.subcategory);
    if (arrangement == nullptr || !value.has_value())
        return;

    switch (colour.category)
    {
        case extension:
            buildExtensions (arrangement, *value);
            break;
        case voicing:
            buildVoicings (arrangement, *value);
            break;
        case variation:
            buildVariations (arrangement, *value);
            break;
        case substitution:
            buildSubstitutions (arrangement, *value);
            break;
        case inversion:
            buildInversions (arrangement, *value);
            break;
        default:
            break;
    }
}

ColourSections::ChordList ColourSections::chordSet (int key, int octave) const
{
    // An empty result acts differently by caller: the extension builder stops and keeps the row,
    // while inversions and voicings pass it on and the row is cleared.
    if (library == nullptr)
        return {};
    return Utils::getChordSetForScale (*library, browse.getSelectedScale(), key, octave).chords;
}

void ColourSections::replaceChords (const ArrangementPtr& row, const ChordList& chords)
{
    const CreateArrangementManager::Section section = row;
    manager.clearMasterTrackClips (section);
    // The index is the time slot. A null chord adds no clip but still uses its slot, so later
    // chords keep their positions.
    for (size_t i = 0; i < chords.size(); ++i)
        manager.addChordClip (section, chords[i], nullptr, (int) i,
                              CreateArrangementManager::sectionEditContext (true));
}

void ColourSections::buildExtensions (const ArrangementPtr& row, int value)
{
    const auto scale = browse.getSelectedScale();
    if (scale == nullptr)
        return;

    // Triads up to thirteenths, suspended seconds, then three stored sets.
    constexpr int noteCounts[] = {3, 4, 5, 6, 7, 3, 3, 4, 5};
    // Value 5 starts from three-note chords like value 0 and then swaps each one for its sus2
    // chord.
    constexpr int suspended = 5;
    if (value < 0 || value >= (int) std::size (noteCounts))
        return;

    // This also runs for values 6 to 8, which take a stored set, so they too need the scale to
    // yield mode chords.
    const auto rows = Utils::getModeChords (scale, noteCounts[value], baseOctave);
    if (rows.empty())
        return;

    const int octave = getArrangementOctave (row->getUid());
    const auto key = chordSetKey (extension, value);
    auto chords = key.has_value() ? chordSet (*key, octave) : rows.front();
    if (chords.empty())
        return;

    // Stored sets are requested at the row's octave and need no shift. Mode chords are built at
    // octave 2: for a row at octave 4 the shift is 2, and a chord at octave 3 ends at 5.
    const int shift = key.has_value() ? 0 : octave - baseOctave;
    const auto& chordLibrary = *Core::MusicTheory::ChordsData::getInstance();
    for (auto& chord : chords)
    {
        if (chord == nullptr)
            continue;
        if (shift != 0)
            chord->setOctave (chord->getOctave() + shift);
        if (value == suspended)
        {
            // Read after the shift and before the chord is replaced, because the sus2 chord found
            // by symbol does not carry this octave over.
            const int chordOctave = chord->getOctave();
            // A root named C looks up "C sus2". Without a match the entry stays null and its slot
            // in the row remains empty.
            chord = chordLibrary.getChordBySymbol (chord->getRoot()->name + " sus2");
            if (chord != nullptr)
                chord->setOctave (chordOctave);
        }
    }
    replaceChords (row, chords);
}

void ColourSections::buildInversions (const ArrangementPtr& row, int value)
{
    const auto scale = browse.getSelectedScale();
    if (scale == nullptr)
        return;

    const int octave = getArrangementOctave (row->getUid());
    // Values 4, 5 and 6 use stored sets 8, 11 and 13; other values are passed on as the inversion
    // number.
    const auto key = chordSetKey (inversion, value);
    replaceChords (row, key.has_value() ? chordSet (*key, octave)
                                        : Utils::getInvertedChords (scale, static_cast<unsigned int> (value), octave));
}

void ColourSections::buildVariations (const ArrangementPtr& row, int degree)
{
    const auto scale = browse.getSelectedScale();
    if (scale == nullptr)
        return;
    replaceChords (row, Utils::getDegreeChords (scale, degree, getArrangementOctave (row->getUid())));
}

void ColourSections::buildSubstitutions (const ArrangementPtr& row, int value)
{
    const auto scale = browse.getSelectedScale();
    if (scale == nullptr)
        return;

    const int octave = getArrangementOctave (row->getUid());
    // The mode rows count in own-mode-first order, so Lydian sits at index 4 of a major scale's modes.
    constexpr int modeIndexes[] = {1, 2, 4, 5, 6};
    // Stays empty for an unknown value, which then clears the row.
    ChordList chords;
    switch (value)
    {
        case 0:
            chords = Utils::getParallelChords (scale, octave);
            break;
        case 1:
            chords = Utils::getNegativeHarmonyChords (scale, octave);
            break;
        case 2:
            chords = Utils::getDominantSubstitutes (scale, octave);
            break;
        case 3:
            chords = Utils::getSubdominantSubstitutes (scale, octave);
            break;
        case 4:
        case 5:
        case 6:
        case 7:
        case 8:
            // Values 4 to 8 index the table from zero: value 6 reads entry 2 and asks for mode
            // index 4.
            chords = Utils::getModeChordsAt (scale, octave, modeIndexes[value - 4]);
            break;
        default:
            break;
    }
    replaceChords (row, chords);
}

void ColourSections::buildVoicings (const ArrangementPtr& row, int value)
{
    const int octave = getArrangementOctave (row->getUid());
    // Voicings 8 to 10 have no stored set, so they must be caught before the key lookup, which
    // would give up on them.
    if (value >= 8 && value <= 10)
    {
        replaceChords (row, Utils::getOpenVoicedChords (browse.getSelectedScale(), value, octave));
        return;
    }

    const auto key = chordSetKey (voicing, value);
    if (!key.has_value())
        return;
    replaceChords (row, chordSet (*key, octave));
}

void ColourSections::setArrangementOctave (unsigned int arrangementUid, int octave)
{
    const auto arrangement = project.getArrangement (arrangementUid);
    if (arrangement == nullptr)
        return;

    struct Placed
    {
        Core::Sequencer::NoteSequence* sequence;
        Core::MusicTheory::ChordPtr chord;
    };
    // Chords are collected first, since the lowest octave has to be known before any of them
    // moves.
    std::vector<Placed> placed;
    int lowest = std::numeric_limits<int>::max();
    for (const auto& [uid, clip] : arrangement->getClips())
    {
        auto* sequence = clip != nullptr ? clip->getNoteSequence() : nullptr;
        if (sequence == nullptr || !sequence->getTransformedChord().has_value()
            || *sequence->getTransformedChord() == nullptr)
            continue;
        const auto chord = (*sequence->getTransformedChord())->getChord (true);
        if (chord == nullptr)
            continue;
        lowest = std::min (lowest, chord->getOctave());
        placed.push_back ({sequence, chord});
    }
    // With nothing to move, the new octave is not stored either.
    if (placed.empty())
        return;

    for (const auto& [sequence, chord] : placed)
    {
        // Works on a copy, so the chord read from the sequence keeps its octave.
        Core::MusicTheory::Chord moved (*chord);
        // Chords at octaves 2, 3 and 2 moved to octave 4 end at 4, 5 and 4.
        moved.setOctave (octave + chord->getOctave() - lowest);
        sequence->setFromChord (moved, CreateArrangementManager::sectionEditContext (true));
    }

    // For an arrangement that is neither the scale track nor a colour row, the chords move but no
    // octave is stored.
    if (isScaleTrack (arrangementUid))
        browse.setMainScaleOctave (octave);
    else if (const int row = getColoursRowIndex (arrangementUid); row >= 0)
        create.setColoursOctave (row, octave);
}

} // namespace Quorel::State
