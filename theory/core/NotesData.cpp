/*
 * Turns JSON rows into shared Note objects and serves them from three maps that point at the same
 * objects. Parsing and indexing happen under loadLock, and the loaded flag is set last, so a
 * reader that has seen isLoaded return true can use the maps without a lock. A lookup that finds
 * nothing returns a null pointer, not the empty note.
 */
#include "theory/core/NotesData.h"

#include "QuorelData.h"
#include "theory/core/TableUuid.h"

namespace Quorel::Core::MusicTheory
{
JUCE_IMPLEMENT_SINGLETON (NotesData)

namespace
{
bool isInteger (const juce::var& value) noexcept { return value.isInt() || value.isInt64(); }

NotesData::NotePtr readNote (const juce::var& row)
{
    const auto* object = row.getDynamicObject();
    if (object == nullptr)
        return {};

    const auto& pitch = object->getProperty ("pitch");
    const auto& isAccidental = object->getProperty ("isAccidental");
    const auto& name = object->getProperty ("name");
    const auto& flatName = object->getProperty ("flatName");
    const auto& sharpName = object->getProperty ("sharpName");
    const auto& uuidText = object->getProperty ("uuid");

    // A missing property reads as a void var, so these type checks also reject incomplete rows.
    if (!isInteger (pitch) || !isAccidental.isBool() || !name.isString() || !flatName.isString()
        || !sharpName.isString() || !uuidText.isString())
        return {};

    const auto pitchClass = static_cast<int> (pitch);
    if (pitchClass < 0 || pitchClass > 11)
        return {};

    const auto uuid = parseTableUuid (uuidText.toString());
    if (uuid.isNull())
        return {};

    return std::make_shared<Note> (uuid, pitchClass, static_cast<bool> (isAccidental), name.toString(),
                                   flatName.toString(), sharpName.toString());
}
} // namespace

NotesData::NotesData() :
    emptyNote (
        std::make_shared<Note> (juce::Uuid (emptyNoteUuid), -1, false, juce::String(), juce::String(), juce::String()))
{
}

// Resets the singleton's pointer so that it does not outlive the table.
NotesData::~NotesData() { clearSingletonInstance(); }

NotesData& NotesData::loadBuiltIn()
{
    auto& table = *getInstance();

    // Two threads may both pass this test; the second check, under the lock in loadFromStream,
    // then drops the later stream. The false argument makes the stream read the embedded bytes in
    // place.
    if (!table.isLoaded())
        table.loadFromStream (
            new juce::MemoryInputStream (QuorelData::notes_json, (size_t) QuorelData::notes_jsonSize, false));

    return table;
}

void NotesData::loadFromStream (juce::InputStream* stream)
{
    // Owning the stream before the early return deletes it on every path.
    const std::unique_ptr<juce::InputStream> owned (stream);
    const juce::ScopedLock sl (loadLock);

    if (isLoaded() || owned == nullptr)
        return;

    const auto parsed = juce::JSON::parse (*owned);

    if (const auto* rows = parsed.getArray())
    {
        notes.reserve (12);

        for (const auto& row : *rows)
            if (auto note = readNote (row))
                notes.push_back (std::move (note));
    }

    // Reached even when the JSON is not an array: the table then counts as loaded but stays empty,
    // and later calls do not retry.
    buildIndexes();
    loaded.store (true, std::memory_order_release);
}

void NotesData::buildIndexes()
{
    // When rows share a key, the later one replaces the earlier in that map, though both stay in
    // notes.
    for (const auto& note : notes)
    {
        // A white key's getFlatName and getSharpName are its plain name, so its enharmonic spellings
        // ("Dbb", "B#") never become keys.
        notesByName[note->name] = note;
        notesByName[note->getFlatName()] = note;
        notesByName[note->getSharpName()] = note;
        notesByUuid[note->uuid] = note;
        notesByPitchClass[note->pitchClass] = note;
    }
}

NotesData::NotePtr NotesData::getNoteByName (const juce::String& name) const
{
    const auto found = notesByName.find (name);
    return found != notesByName.end() ? found->second : NotePtr();
}

NotesData::NotePtr NotesData::getNoteByPitchClass (int pitchClass) const
{
    const auto found = notesByPitchClass.find (pitchClass);
    return found != notesByPitchClass.end() ? found->second : NotePtr();
}

NotesData::NotePtr NotesData::getNoteByUuid (const juce::Uuid& uuid) const
{
    const auto found = notesByUuid.find (uuid);
    return found != notesByUuid.end() ? found->second : NotePtr();
}

// Integer division truncates toward zero, hence the shift for negatives: -12 gives -11 / 12 - 1 =
// -1, and -13 gives -12 / 12 - 1 = -2.
int NotesData::getOctave (int midiNote) noexcept { return midiNote >= 0 ? midiNote / 12 : (midiNote + 1) / 12 - 1; }

} // namespace Quorel::Core::MusicTheory
