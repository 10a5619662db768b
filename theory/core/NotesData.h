#pragma once

#include "theory/core/Note.h"

#include <juce_core/juce_core.h>
#include <juce_events/juce_events.h>

#include <atomic>
#include <map>
#include <memory>
#include <vector>

namespace Quorel::Core::MusicTheory
{
/**
    The process-wide note table: the twelve pitch classes as unique shared Note objects, plus the empty note.

    Created empty by getInstance() under the singleton's lock and filled once from the embedded table
    (loadBuiltIn). After that it never changes, so any thread reads it without locking.
*/
class NotesData : public juce::DeletedAtShutdown
{
public:
    using NotePtr = std::shared_ptr<Note>;

    /** Identity of the empty note. */
    static constexpr const char* emptyNoteUuid = "cb717a24-bd0f-4c20-bbdd-aabf81e8be24";

    NotesData();
    ~NotesData() override;

    /** Returns the process-wide table, creating it and loading the embedded note table on the first call.
        Later calls (from any instance, any thread) return the same table without loading again. */
    static NotesData& loadBuiltIn();

    /** Reads a JSON note table and takes ownership of the stream. Rows that are not well-formed are skipped.
        Only the first call fills the table; later calls delete the stream and change nothing, because
        readers rely on the table never changing once loaded. */
    void loadFromStream (juce::InputStream* stream);

    /** True once loadFromStream has run. */
    bool isLoaded() const noexcept { return loaded.load (std::memory_order_acquire); }

    /** The note stored under exactly this text: a natural name, or a black key's plain, flat or sharp name. */
    NotePtr getNoteByName (const juce::String& name) const;

    /** The note of a pitch class 0 to 11; empty for anything else (reduce MIDI notes modulo 12 first). */
    NotePtr getNoteByPitchClass (int pitchClass) const;

    NotePtr getNoteByUuid (const juce::Uuid& uuid) const;

    /** 12 once loaded, 0 before. */
    int getNumNotes() const noexcept { return (int) notes.size(); }

    /** The notes in pitch-class order. */
    const std::vector<NotePtr>& getNotes() const noexcept { return notes; }

    /** The note that stands for "no note" (pitch class -1); it is in none of the lookups. */
    NotePtr getEmptyNote() const noexcept { return emptyNote; }

    /** The natural letters "C" to "B" in order. */
    const juce::StringArray& getNaturalNames() const noexcept { return naturalNames; }

    /** Octave of a MIDI note by floor division by 12: middle C (60) is octave 5, -1 is octave -1. */
    static int getOctave (int midiNote) noexcept;

    JUCE_DECLARE_SINGLETON (NotesData, false)

private:
    void buildIndexes();

    const juce::StringArray naturalNames {"C", "D", "E", "F", "G", "A", "B"};
    std::vector<NotePtr> notes;
    NotePtr emptyNote;
    std::map<juce::String, NotePtr> notesByName;
    std::map<int, NotePtr> notesByPitchClass;
    std::map<juce::Uuid, NotePtr> notesByUuid;

    juce::CriticalSection loadLock;
    std::atomic<bool> loaded {false};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotesData)
};

} // namespace Quorel::Core::MusicTheory
