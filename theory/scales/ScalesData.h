#pragma once

#include "theory/core/Note.h"
#include "theory/core/Voicing.h"
#include "theory/scales/Scale.h"
#include "theory/scales/ScaleId.h"
#include "theory/scales/ScaleType.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

namespace Quorel::Core::MusicTheory
{
/**
    The process-wide scale library: every scale type of the built-in table on each of the twelve roots.

    Created empty by getInstance() and filled once by loadScales (loadBuiltIn does both with the embedded table).
    After loading nothing changes it, so its lists and maps are read from any thread without locking.
*/
class ScalesData : public juce::DeletedAtShutdown
{
public:
    using NotePtr = std::shared_ptr<Note>;
    using ScalePtr = std::shared_ptr<Scale>;
    using ScaleTypePtr = std::shared_ptr<const ScaleType>;
    using ModeMap = std::map<int, ScaleTypePtr>;

    ScalesData() = default;
    ~ScalesData() override;

    /** Returns the library, creating it and loading the embedded scale table (and the note table it needs)
        the first time. */
    static ScalesData& loadBuiltIn();

    /** Reads a scale table and takes ownership of the stream; ends by building all scales. Only the first call
        fills the library, because readers rely on it never changing. A table that is not a JSON object leaves
        the library empty; rows that are not well-formed are skipped. */
    void loadScales (juce::InputStream* stream);

    /** True once loadScales has run. */
    bool isLoaded() const noexcept { return loaded.load (std::memory_order_acquire); }

    /** Rebuilds the scales and the two scale maps from the types. */
    void buildScales();

    /** The scale with this id. Throws std::out_of_range for an id the library does not hold, so pass only ids
        taken from the library itself; ids read from saved state go through findScale. */
    ScalePtr getScale (const ScaleId& id) const;

    /** The scale with this id, or an empty pointer: the lookup for ids that come from outside the library. */
    ScalePtr findScale (const ScaleId& id) const;

    /** The scale with this display name (root, blank, type name). Accidental roots are also found under their
        flat and sharp spellings ("Db Dorian mode", "C# Dorian mode"). */
    ScalePtr getScaleByName (const juce::String& name) const;

    /** A copy of a family's modes by degree; the family is given in its stored lower-case form. */
    ModeMap getModesOfParentScale (const juce::String& family) const;

    std::set<juce::String> getParentScaleNames() const { return familyNames; }

    ScaleTypePtr getScaleTypeByName (const juce::String& name) const;
    ScaleTypePtr getScaleTypeByUuid (const juce::Uuid& uuid) const;

    /** All scales, root-major in note-table order, then in table order. */
    const std::vector<ScalePtr>& getScales() const noexcept { return scales; }

    /** All types in table order. */
    const std::vector<ScaleTypePtr>& getTypes() const noexcept { return types; }

    /** Each family's types in table order. */
    const std::map<juce::String, std::vector<ScaleTypePtr>>& getTypesByFamily() const noexcept { return typesByFamily; }

    const std::set<juce::String>& getFamilyNames() const noexcept { return familyNames; }

    /** Every style word of every type. */
    const std::set<juce::String>& getStyles() const noexcept { return styles; }

    /** Scales filtered by root name and type name (either may be empty) and matched against a free text over
        names and style words; ordered for the scale lists. */
    std::vector<ScalePtr> findScales (const juce::String& rootName, const juce::String& typeName,
                                      const juce::String& search) const;

    /** Moves MIDI notes from one scale to another by degree: a note keeps its interval when the target has it
        under the same numeral, moves to the target's note of that numeral otherwise, and is dropped when the
        target lacks the numeral. The result is sorted, without repeats, built on the target's root; with
        keepNear the root moves by at most six semitones. */
    std::vector<int> transposeNotesToScale (const std::vector<int>& midiNotes, const Scale& source, const Scale& target,
                                            bool keepNear) const;

    /** The notes of a voicing's offsets above its rootPitch and transposition, as pitch classes; without
        keepDuplicates each note appears once. */
    static std::vector<NotePtr> getVoicingNotes (const Voicing& voicing, bool keepDuplicates)
    {
        return getVoicingNotes (voicing.intervals, voicing.rootPitch, voicing.transposition, keepDuplicates);
    }

    /** A voicing's offsets read as steps above the scale's root (see below). */
    static std::vector<NotePtr> getVoicingNotesInScale (const Voicing& voicing, const Scale& scale, bool keepDuplicates)
    {
        return getVoicingNotesInScale (voicing.intervals, scale, keepDuplicates);
    }

    /** The notes of voicing offsets above (rootPitch + transposition) as pitch classes. */
    static std::vector<NotePtr> getVoicingNotes (const std::vector<int>& intervals, int rootPitch, int transposition,
                                                 bool keepDuplicates);

    /** The notes of voicing offsets read as steps above the scale's root: each offset takes the scale's note of
        its degree; offsets whose degree the scale lacks give nothing. */
    static std::vector<NotePtr> getVoicingNotesInScale (const std::vector<int>& intervals, const Scale& scale,
                                                        bool keepDuplicates);

    /** Octave (floor) and diatonic degree number (1 to 7) of an interval in semitones. */
    static std::pair<int, int> getDegreeOfInterval (int semitones) noexcept;

    JUCE_DECLARE_SINGLETON (ScalesData, false)

private:
    ScaleTypePtr readScaleType (int index, const juce::var& row);

    std::map<juce::String, ScaleTypePtr> typesByName;
    std::map<juce::String, ModeMap> modesByFamily;
    std::map<juce::String, std::vector<ScaleTypePtr>> typesByFamily;
    std::vector<ScaleTypePtr> types;
    std::set<juce::String> familyNames;
    std::vector<ScalePtr> scales;
    std::map<juce::Uuid, ScaleTypePtr> typesByUuid;
    std::map<ScaleId, ScalePtr> scalesById;
    std::map<juce::String, ScalePtr> scalesByName;
    std::set<juce::String> styles;

    juce::CriticalSection loadLock;
    std::atomic<bool> loaded {false};

    JUCE_DECLARE_NON_COPYABLE (ScalesData)
};

} // namespace Quorel::Core::MusicTheory
