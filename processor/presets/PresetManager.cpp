/*
 * Keeps a catalogue of preset files, grouped by category and indexed by name, and tracks which
 * preset is current. The catalogue is filled by walking the root folder, thinned when files
 * vanish, and shared with the watcher thread under catalogueLock. The current preset is also
 * stored as a child record of the plug-in's state tree: loading and saving write that record, and
 * the tree's callback then updates currentPreset and tells the listeners. Loading hands a file's
 * bytes to the processor with the record rewritten first, while saving sets the record before
 * asking the processor for its state and puts it back when the write fails.
 */
#include "processor/presets/PresetManager.h"

#include "processor/PluginAudioProcessor.h"

#include "processor/presets/ReplacingFileWriter.h"
#include "theory/content/ChildFile.h"
#include "theory/content/UntrustedValueTree.h"

#include <algorithm>
#include <limits>

namespace Quorel::Plugin
{

namespace
{
constexpr const char* importedPresetName = "Imported Preset";
constexpr const char* newPresetName = "New Preset";
constexpr const char* saveDialogTitle = "Choose output file location...";

// The fixed header that starts every state blob.
constexpr size_t stateHeaderSize = 16;
} // namespace

//==============================================================================
PresetManager::Preset::Preset (const juce::File& presetFile, const juce::String& presetCategory) :
    file (presetFile),
    name (presetFile == juce::File() ? juce::String (noPresetName) : presetFile.getFileNameWithoutExtension()),
    category (presetCategory)
{
}

// The name alone does not identify a preset, since two categories can each hold one of the same
// name.
bool PresetManager::Preset::operator== (const Preset& other) const
{
    return category == other.category && file == other.file && name == other.name;
}

//==============================================================================
PresetManager::PresetManager (juce::AudioProcessor& processorToUse,
                              juce::AudioProcessorValueTreeState& valueTreeStateToUse, const juce::File& rootFolder,
                              const juce::String& extensions, juce::TimeSliceThread& watcherThread) :
    thread (watcherThread),
    processor (processorToUse), valueTreeState (valueTreeStateToUse), root (rootFolder), extension (extensions)
{
    // Listens on the state member itself, not on a copy of the tree: JUCE reports a redirect only
    // to listeners of the object that is assigned a new tree.
    valueTreeState.state.addListener (this);

    if (root != juce::File())
        root.getChildFile (userCategory).createDirectory();

    // The first scan runs here, before the watcher thread is given this client, so the catalogue
    // is already filled when the constructor returns. Its result is ignored because no listener
    // can be registered yet.
    scan();
    thread.addTimeSliceClient (this, rescanIntervalMs);
}

PresetManager::~PresetManager()
{
    valueTreeState.state.removeListener (this);
    // Removing the client waits for a slice that is running, so the watcher thread is out of the
    // catalogue before the members are destroyed.
    thread.removeTimeSliceClient (this);
}

//==============================================================================
juce::StringArray PresetManager::getCategories() const
{
    const juce::ScopedReadLock lock (catalogueLock);
    juce::StringArray names;
    for (const auto& [name, category] : catalogue)
        names.add (name);
    return names;
}

// An empty category asks for the presets of all categories, sorted by name; an unknown category
// gives an empty array.
juce::Array<PresetManager::Preset> PresetManager::getPresetsOfCategory (const juce::String& category) const
{
    const juce::ScopedReadLock lock (catalogueLock);
    juce::Array<Preset> presets;

    if (category.isNotEmpty())
    {
        if (const auto found = catalogue.find (category); found != catalogue.end())
            for (const auto& [name, preset] : found->second.presets)
                presets.add (preset);
        return presets;
    }

    for (const auto& [categoryName, entry] : catalogue)
        for (const auto& [name, preset] : entry.presets)
            presets.add (preset);

    // A stable sort keeps presets of equal name in the catalogue's category order, so the list
    // does not shuffle between calls.
    std::stable_sort (presets.begin(), presets.end(),
                      [] (const Preset& a, const Preset& b) { return a.getName() < b.getName(); });
    return presets;
}

PresetManager::Preset PresetManager::presetForFile (const juce::File& file) const
{
    return Preset (file, getCategoryOf (file));
}

// The category is the name of the folder directly below the root that holds the file, however deep
// the file lies. Files outside the root, and every file when there is no root, count as user
// presets.
juce::String PresetManager::getCategoryOf (const juce::File& file) const
{
    const juce::String user (userCategory);

    // Without a root nothing lies below it.
    if (root == juce::File() || file == juce::File())
        return user;

    if (file.getParentDirectory().getParentDirectory() == root)
        return file.getParentDirectory().getFileName();

    // A relative path that has to climb out of the root means the file lies elsewhere.
    if (file.getRelativePathFrom (root).startsWith (".."))
        return user;

    // Climbs until the item sits directly below the root: root/Bass/Deep/x gives "Bass". The loop
    // ends at the top of the file system, where a folder is its own parent.
    for (auto item = file; item.getParentDirectory() != item; item = item.getParentDirectory())
        if (item.getParentDirectory() == root)
            return item.getFileName();

    return user;
}

// Only the first extension of the list counts here, whereas scan() accepts all of them through
// getWildcard().
bool PresetManager::isPresetFile (const juce::File& file) const
{
    return file.getFullPathName().endsWithIgnoreCase (getFirstExtension());
}

// Creates the folder on demand, since it may have been deleted while running. Creation can fail,
// so a caller that writes there must still check that the folder exists, as importPreset() does.
// Without a root the result is an empty path.
juce::File PresetManager::getUserPresetFolder() const
{
    if (root == juce::File())
        return {};

    const auto folder = root.getChildFile (userCategory);
    folder.createDirectory();
    return folder;
}

juce::String PresetManager::getFirstExtension() const
{
    return extension.upToFirstOccurrenceOf (";", false, false).trim();
}

// Turns the extension list into a search pattern: ".abc; .xyz" becomes "*.abc;*.xyz". Empty
// entries are dropped, because a bare "*" would match every file.
juce::String PresetManager::getWildcard() const
{
    juce::StringArray patterns;
    patterns.addTokens (extension, ";", {});
    patterns.trim();
    patterns.removeEmptyStrings();
    for (auto& pattern : patterns)
        pattern = "*" + pattern;
    return patterns.joinIntoString (";");
}

//==============================================================================
bool PresetManager::scan()
{
    // Only adds: entries whose file is gone are left to prune(). The result tells whether a
    // category or preset was added; the user category, which is present even when empty, does not
    // count as a change.
    bool changed = false;

    {
        const juce::ScopedWriteLock lock (catalogueLock);
        if (catalogue.find (userCategory) == catalogue.end())
            catalogue[userCategory] = Category {userCategory, {}};
    }

    if (root == juce::File() || !root.isDirectory())
        return changed;

    // Links are followed, but a link back to a folder already walked is not.
    for (const auto& entry : juce::RangedDirectoryIterator (root, true, getWildcard(), juce::File::findFiles,
                                                            juce::File::FollowSymlinks::noCycles))
    {
        const auto preset = presetForFile (entry.getFile());

        // Locked per file rather than around the whole walk, so readers of the catalogue do not
        // wait for the disk.
        const juce::ScopedWriteLock lock (catalogueLock);
        auto found = catalogue.find (preset.getCategory());
        if (found == catalogue.end())
        {
            found = catalogue.emplace (preset.getCategory(), Category {preset.getCategory(), {}}).first;
            changed = true;
        }

        // An existing entry is not replaced: when two files of one category share a name, for
        // instance in different sub-folders, the first one found is kept.
        if (found->second.presets.emplace (preset.getName(), preset).second)
            changed = true;
    }

    return changed;
}

// Works in two passes, collecting the missing names under the read lock and erasing them under the
// write lock, so other readers are not shut out during the file checks.
bool PresetManager::prune()
{
    std::vector<std::pair<juce::String, juce::StringArray>> gone;
    {
        const juce::ScopedReadLock lock (catalogueLock);
        for (const auto& [name, category] : catalogue)
        {
            juce::StringArray missing;
            for (const auto& [presetName, preset] : category.presets)
                if (!preset.getFile().existsAsFile())
                    missing.add (presetName);
            if (!missing.isEmpty())
                gone.emplace_back (name, missing);
        }
    }

    if (gone.empty())
        return false;

    const juce::ScopedWriteLock lock (catalogueLock);
    for (const auto& [name, missing] : gone)
    {
        // The lock was released between the passes, so the category is looked up again instead of
        // relying on an earlier iterator.
        const auto found = catalogue.find (name);
        if (found == catalogue.end())
            continue;

        for (const auto& presetName : missing)
            found->second.presets.erase (presetName);

        if (found->second.presets.empty() && name != userCategory)
            catalogue.erase (found);
    }

    return true;
}

// Runs on the watcher thread and also from the state tree callback, so listeners are not called
// directly: the notices are posted to the message thread. They hold a weak reference because the
// manager may be gone by the time they arrive.
void PresetManager::rescanAndUpdate()
{
    // Both calls must run, so their results are stored first; joining them directly with || would
    // skip prune() whenever something was added.
    const bool added = scan();
    const bool removed = prune();

    if (added || removed)
        juce::MessageManager::callAsync (
            [weak = weakThis]
            {
                if (auto* manager = weak.get())
                    manager->notifyListeners ([] (PresetManagerListener& l) { l.presetListChanged(); });
            });

    if (removed)
        juce::MessageManager::callAsync (
            [weak = weakThis]
            {
                if (auto* manager = weak.get())
                {
                    // When the current preset's file has gone but another category holds a preset
                    // of that name, for example after a move between folders, the record follows
                    // it there. If the category is unchanged, nothing is written.
                    const auto found = manager->findPreset (manager->currentPreset);
                    if (found.getCategory() != manager->currentPreset.getCategory())
                        manager->setCurrentPreset (found.getFile(), found.getCategory());
                }
            });
}

int PresetManager::useTimeSlice()
{
    rescanAndUpdate();
    return rescanIntervalMs;
}

// Matches by category and name, then by name alone in the first category that has it; the file
// path plays no part. A preset known nowhere gives a default-constructed one.
PresetManager::Preset PresetManager::findPreset (const Preset& preset) const
{
    const juce::ScopedReadLock lock (catalogueLock);

    if (const auto category = catalogue.find (preset.getCategory()); category != catalogue.end())
        if (const auto found = category->second.presets.find (preset.getName());
            found != category->second.presets.end())
            return found->second;

    for (const auto& [name, category] : catalogue)
        if (const auto found = category.presets.find (preset.getName()); found != category.presets.end())
            return found->second;

    return {};
}

//==============================================================================
void PresetManager::setCurrentPreset (const juce::File& file, const juce::String& category)
{
    juce::ValueTree record (currentPresetType);
    record.setProperty (currentFileProperty, file.getFullPathName(), nullptr);
    record.setProperty (currentCategoryProperty, category, nullptr);

    auto child = valueTreeState.state.getOrCreateChildWithName (currentPresetType, nullptr);
    // Copying triggers the callback only for properties whose value changes.
    child.copyPropertiesFrom (record, nullptr);
    // Sent explicitly so that selecting the preset that is already current, such as reloading it,
    // still reaches valueTreePropertyChanged() and the listeners. One call here can therefore
    // notify them more than once.
    child.sendPropertyChangeMessage (currentFileProperty);
    child.sendPropertyChangeMessage (currentCategoryProperty);
}

void PresetManager::valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier&)
{
    // The listener on the state tree hears changes in all of its children, parameters included;
    // only the preset record matters here.
    if (!tree.hasType (currentPresetType))
        return;

    const auto category = tree.getProperty (currentCategoryProperty).toString();
    const auto path = tree.getProperty (currentFileProperty).toString();
    // A record that is new or being filled may hold just one of its two values; until both are
    // there, the current preset stays as it is.
    if (category.isEmpty() || path.isEmpty() || !juce::File::isAbsolutePath (path))
        return;

    const Preset record (juce::File (path), category);
    // Normally the record is resolved to the catalogue's entry, which follows a moved preset.
    // During savePreset() it is taken literally, because a new file is not in the catalogue yet
    // and the lookup could pick a namesake from another category.
    currentPreset = takeAsGiven ? record : findPreset (record);

    rescanAndUpdate();
    notifyListeners ([this] (PresetManagerListener& l) { l.presetChanged (currentPreset); });
}

// Called when the whole state tree is swapped, as on a restore. No property change is sent for the
// incoming record, so it is read here as if its file had just changed.
void PresetManager::valueTreeRedirected (juce::ValueTree& tree)
{
    auto child = tree.getChildWithName (currentPresetType);
    if (child.isValid())
        valueTreePropertyChanged (child, currentFileProperty);
}

//==============================================================================
bool PresetManager::loadPreset (const Preset& preset)
{
    if (loadHook)
    {
        // The hook receives the load as a callback that it may run later, so the preset is
        // captured by value; loadAdjacentPreset() passes a reference into a local vector.
        loadHook (
            [weak = weakThis, preset]
            {
                if (auto* manager = weak.get())
                    manager->performLoad (preset);
            });
        // True here means only that the load was handed over, not that it succeeded.
        return true;
    }

    return performLoad (preset);
}

bool PresetManager::performLoad (const Preset& preset)
{
    const auto& file = preset.getFile();
    // The processor takes the size as an int, so a larger file is refused before it is read.
    if (!file.existsAsFile() || file.getSize() > std::numeric_limits<int>::max())
        return false;

    juce::MemoryBlock blob;
    if (!file.loadFileAsData (blob) || blob.isEmpty())
        return false;

    const auto state = withPresetRecord (blob, preset);
    // The product's own processor posts the restore, so the control that asked for the load is
    // not rebuilt under its own callback.
    if (auto* own = dynamic_cast<PluginAudioProcessor*> (&processor))
        own->postStateRestore (state.getData(), static_cast<int> (state.getSize()));
    else
        processor.setStateInformation (state.getData(), static_cast<int> (state.getSize()));
    // Needed besides the record inside the state: a posted restore has not run yet, and a blob
    // that withPresetRecord() returned unchanged names another preset or none.
    setCurrentPreset (file, preset.getCategory());
    return true;
}

// A blob that is too short, unreadable or of another tree type is returned as it came, leaving the
// processor to deal with it.
juce::MemoryBlock PresetManager::withPresetRecord (const juce::MemoryBlock& blob, const Preset& preset) const
{
    // The restored tree names the preset that was loaded, not the file it was first saved as: a
    // copy ("name 2") or a moved file would otherwise be shown as the preset it came from.
    if (blob.getSize() <= stateHeaderSize)
        return blob;

    auto tree = Core::Data::UntrustedValueTree::read (static_cast<const char*> (blob.getData()) + stateHeaderSize,
                                                      blob.getSize() - stateHeaderSize,
                                                      "Preset " + preset.getFile().getFileName());
    if (!tree.isValid() || !tree.hasType (valueTreeState.state.getType()))
        return blob;

    auto record = tree.getOrCreateChildWithName (currentPresetType, nullptr);
    record.setProperty (currentFileProperty, preset.getFile().getFullPathName(), nullptr);
    record.setProperty (currentCategoryProperty, preset.getCategory(), nullptr);

    // The header bytes are kept as they are and the stream appends the tree after them.
    juce::MemoryBlock rewritten (blob.getData(), stateHeaderSize);
    juce::MemoryOutputStream stream (rewritten, true);
    tree.writeToStream (stream);
    // The stream grows the block ahead of need; flushing trims it to the bytes written, so the
    // returned size is exact.
    stream.flush();
    return rewritten;
}

// Steps through the presets category by category, wrapping at both ends. The catalogue is copied
// first so that no lock is held during the load, which itself rescans and takes the write lock.
void PresetManager::loadAdjacentPreset (bool next)
{
    std::vector<std::vector<Preset>> categories;
    int current = -1;
    int position = -1;
    {
        const juce::ScopedReadLock lock (catalogueLock);
        for (const auto& [name, category] : catalogue)
        {
            if (name == currentPreset.getCategory())
                current = static_cast<int> (categories.size());

            auto& presets = categories.emplace_back();
            for (const auto& [presetName, preset] : category.presets)
            {
                // The category being copied is the last in the vector, so this test is true only
                // inside the current one; a namesake in another category does not set the
                // position.
                if (current == static_cast<int> (categories.size()) - 1 && presetName == currentPreset.getName())
                    position = static_cast<int> (presets.size());
                presets.push_back (preset);
            }
        }
    }

    if (categories.empty())
        return;

    const int count = static_cast<int> (categories.size());
    const Preset* chosen = nullptr;

    // When the current category is unknown, the first preset of the first non-empty category is
    // chosen, whichever direction was asked for.
    if (current < 0)
    {
        for (const auto& presets : categories)
            if (!presets.empty())
            {
                chosen = &presets.front();
                break;
            }
    }
    else if (position < 0)
    {
        if (!categories[(size_t) current].empty())
            chosen = &categories[(size_t) current].front();
    }
    else
    {
        const auto& own = categories[(size_t) current];
        const int step = next ? 1 : -1;

        if (next && position + 1 < static_cast<int> (own.size()))
            chosen = &own[(size_t) position + 1];
        else if (!next && position > 0)
            chosen = &own[(size_t) position - 1];
        else
            for (int i = 1; i <= count; ++i)
            {
                // Adding count before the second modulo keeps the index from going negative: with
                // 3 categories, current 0 and step -1, i = 1 gives -1, then 2. At i = count the
                // search is back at the own category, so a lone category wraps around within
                // itself.
                const auto& presets = categories[(size_t) (((current + step * i) % count + count) % count)];
                if (!presets.empty())
                {
                    // Going back enters the other category at its last preset, so next and
                    // previous undo each other.
                    chosen = next ? &presets.front() : &presets.back();
                    break;
                }
            }
    }

    if (chosen != nullptr)
        loadPreset (*chosen);
}

//==============================================================================
bool PresetManager::savePreset (const juce::File& file)
{
    if (file == juce::File())
    {
        // Without a file the user is asked for one, and a choice calls savePreset() again. The
        // false returned here therefore means not saved yet, not failed.
        requestSaveLocation();
        return false;
    }

    const auto category = getCategoryOf (file);
    const auto previousPreset = currentPreset;
    // A ValueTree is a reference to shared data; without createCopy() this would change along with
    // the record and there would be nothing to restore. It is invalid when no record existed.
    const auto previousRecord = valueTreeState.state.getChildWithName (currentPresetType).createCopy();

    // The saved preset is current, and its record is in the state tree before the state is taken.
    takeAsGiven = true;
    setCurrentPreset (file, category);
    takeAsGiven = false;

    juce::MemoryBlock state;
    processor.getStateInformation (state);

    // An empty state counts as a failure, so an existing preset is not replaced by an empty file.
    const bool written = !state.isEmpty()
                         && ReplacingFileWriter::write (file, [&state] (juce::OutputStream& out)
                                                        { return out.write (state.getData(), state.getSize()); });

    if (written)
        return true;

    // The session and the preset shown go on naming what was current before: this file was not written.
    auto record = valueTreeState.state.getChildWithName (currentPresetType);
    if (previousRecord.isValid())
        record.copyPropertiesFrom (previousRecord, nullptr);
    else
        valueTreeState.state.removeChild (record, nullptr);
    // Set after the record is restored, because restoring it runs the tree callback, which looks
    // the preset up in the catalogue and may settle on a different one.
    currentPreset = previousPreset;
    notifyListeners ([this] (PresetManagerListener& l) { l.presetChanged (currentPreset); });

    if (auto* own = dynamic_cast<PluginAudioProcessor*> (&processor); own != nullptr && own->showAlert)
        own->showAlert (saveFailedTitle, "\"" + file.getFileName() + "\" could not be written in \""
                                             + file.getParentDirectory().getFullPathName()
                                             + "\". The preset was not saved.");
    return false;
}

void PresetManager::requestSaveLocation()
{
    if (!openSaveDialog)
        return;

    // The dialog starts at the current preset if that is an existing user preset, otherwise at an
    // unused name in the user folder. A preset of another category is thus not offered for
    // overwriting.
    juce::File start;
    if (currentPreset.getCategory() == userCategory && currentPreset.getFile().existsAsFile())
        start = currentPreset.getFile();
    else if (root != juce::File())
        start = root.getChildFile (userCategory).getNonexistentChildFile (newPresetName, getFirstExtension(), true);

    openSaveDialog ({saveDialogTitle, start, "*" + getFirstExtension()},
                    [weak = weakThis] (const juce::File& chosen)
                    {
                        // An empty choice means the dialog was cancelled. Passing it on would make
                        // savePreset() open the dialog again.
                        if (auto* manager = weak.get(); manager != nullptr && chosen != juce::File())
                            manager->savePreset (chosen);
                    });
}

// When the name is taken, mode 1 replaces the existing file and other modes add a number; mode 2
// imports nothing at all.
bool PresetManager::importPreset (juce::InputStream& source, const juce::String& sourceName, int mode,
                                  juce::File& importedFile)
{
    // Cleared first, so it stays empty on every path that returns false.
    importedFile = juce::File();
    const auto presetExtension = getFirstExtension();

    if (mode == 2 || !sourceName.endsWithIgnoreCase (presetExtension))
        return false;

    const auto userFolder = getUserPresetFolder();
    if (!userFolder.isDirectory())
        return false;

    // A source name that could lead out of the folder ("~x") is replaced like an empty one.
    using Core::Data::ChildFile;
    auto name = ChildFile::legalName (sourceName);
    if (name.isEmpty() || name.equalsIgnoreCase (presetExtension))
        name = importedPresetName + presetExtension;
    // Making the name legal may have altered its end, so the extension is checked again.
    if (!name.endsWithIgnoreCase (presetExtension))
        name += presetExtension;

    auto target = ChildFile::of (userFolder, name);

    if (target.exists() && mode != 1)
    {
        const auto base = target.getFileNameWithoutExtension();
        const auto suffix = target.getFileExtension();
        // Counts from 2 until a name is free: with "Lead" and "Lead 2" taken, the import becomes
        // "Lead 3". An empty path from ChildFile does not exist either, so it ends the loop and is
        // rejected below.
        for (int number = 2; target.exists(); ++number)
        {
            // The number is kept whole: a long name is shortened before it instead, or the cut
            // would bring back a name already taken, again and again.
            const auto numbered = " " + juce::String (number);
            auto stem = base;
            while (stem.isNotEmpty() && !ChildFile::legalName (stem + numbered).endsWith (numbered))
                stem = stem.dropLastCharacters (1);
            target = ChildFile::of (userFolder, stem + numbered, suffix);
        }
    }

    // A directory of that name is never replaced by a file.
    if (target == juce::File() || target.isDirectory() || !ReplacingFileWriter::copy (source, target))
        return false;

    importedFile = target;
    return true;
}

//==============================================================================
void PresetManager::resetCurrentPreset()
{
    // Only the member and the listeners are reset; the record in the state tree keeps its values.
    currentPreset = {};
    notifyListeners ([this] (PresetManagerListener& l) { l.presetChanged (currentPreset); });
}

void PresetManager::addListener (PresetManagerListener* listener)
{
    if (listener == nullptr)
        return;

    listeners.addIfNotAlreadyThere (listener);
    // A new listener is told the current preset at once, so it need not query it after
    // registering.
    listener->presetChanged (currentPreset);
}

void PresetManager::removeListener (PresetManagerListener* listener) { listeners.removeAllInstancesOf (listener); }

// Iterates over a copy because a listener may add or remove listeners during its call. The
// contains() check skips those removed meanwhile, which may already be destroyed; those added
// meanwhile are not part of this round.
void PresetManager::notifyListeners (const std::function<void (PresetManagerListener&)>& call)
{
    const auto snapshot = listeners;
    for (auto* listener : snapshot)
        if (listeners.contains (listener))
            call (*listener);
}

} // namespace Quorel::Plugin
