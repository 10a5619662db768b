#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <map>
#include <memory>

namespace Quorel::Plugin
{

/** The user presets: files holding the processor's state blob, found below a root folder and
    grouped in categories (the top folder below the root; "User" for the user's own and for any
    file outside the root).

    The catalogue follows the folder on the file watcher thread (every second) under a read-write
    lock; everything else runs on the message thread. The current preset travels in the state tree
    as the child "Curr_Preset", so it is saved with the project and with every preset file.

    An empty root stands for "no preset folder": nothing is scanned, created or written then.
*/
class PresetManager : private juce::ValueTree::Listener, private juce::TimeSliceClient
{
public:
    static constexpr const char* userCategory = "User";
    static constexpr const char* noPresetName = "No Preset";
    static constexpr const char* currentPresetType = "Curr_Preset";
    static constexpr const char* currentFileProperty = "Curr_File";
    static constexpr const char* currentCategoryProperty = "Curr_Cat";
    static constexpr int rescanIntervalMs = 1000;
    static constexpr const char* saveFailedTitle = "Failed to save the preset";

    /** One preset file with its name (the file name without extension) and its category; the
        no-preset record has no file, and "No Preset" as name and category. */
    class Preset
    {
    public:
        Preset() = default;
        Preset (const juce::File& file, const juce::String& category);

        const juce::File& getFile() const noexcept { return file; }
        const juce::String& getName() const noexcept { return name; }
        const juce::String& getCategory() const noexcept { return category; }

        bool operator== (const Preset& other) const;
        bool operator!= (const Preset& other) const { return !operator== (other); }

    private:
        juce::File file;
        juce::String name {noPresetName};
        juce::String category {noPresetName};
    };

    /** Told on the message thread. Listeners remove themselves before they are destroyed. */
    class PresetManagerListener
    {
    public:
        virtual void presetChanged (const Preset& preset) = 0;
        virtual void presetListChanged() = 0;

    protected:
        ~PresetManagerListener() = default;
    };

    /** Observes the state tree of the value-tree state; the thread (not owned) runs the rescans,
        the first one second from now. extension may list several, separated by ";". */
    PresetManager (juce::AudioProcessor& processor, juce::AudioProcessorValueTreeState& valueTreeState,
                   const juce::File& root, const juce::String& extension, juce::TimeSliceThread& thread);
    ~PresetManager() override;

    /** Receives the load operation instead of running it; it decides whether and when to run it. */
    std::function<void (std::function<void()> load)> loadHook;

    /** What a save dialog asks for: its title, the file it starts at and the pattern of the files. */
    struct SaveDialogRequest
    {
        juce::String title;
        juce::File startFile;
        juce::String patterns;
    };

    /** Opens a save-file dialog and later hands the chosen file (none for a cancel) to done. The
        plug-in's entry supplies it; without it, as in tests and tools, no dialog opens. */
    std::function<void (const SaveDialogRequest& request, std::function<void (const juce::File& chosen)> done)>
        openSaveDialog;

    const Preset& getCurrentPreset() const noexcept { return currentPreset; }

    /** The category names in catalogue order ("User" is always one). */
    juce::StringArray getCategories() const;

    /** The presets of a category by name; for an empty category, those of every category. */
    juce::Array<Preset> getPresetsOfCategory (const juce::String& category) const;

    /** The record of a file, with the category of its place below the root. */
    Preset presetForFile (const juce::File& file) const;
    juce::String getCategoryOf (const juce::File& file) const;

    /** Whether the path ends with the first extension, in any case. */
    bool isPresetFile (const juce::File& file) const;

    const juce::File& getRootFolder() const noexcept { return root; }

    /** The folder "User" below the root, created when missing; no folder with an empty root. */
    juce::File getUserPresetFolder() const;

    /** Hands the preset's state to the processor, which restores it asynchronously, and makes it
        the current preset. With a load hook the load is left to the hook and true is returned. */
    bool loadPreset (const Preset& preset);

    /** Loads the next or previous preset of the catalogue, wrapping round. */
    void loadAdjacentPreset (bool next);

    /** Writes the processor's state to the file, which becomes the current preset; an existing
        file is replaced only once the new one is completely written. A write that fails leaves the
        current preset as it was and tells the user through the processor's alert. An empty file
        asks for a location with a save dialog and returns false. */
    bool savePreset (const juce::File& file);

    /** Copies a preset into the user folder. mode 0 keeps both files on a name clash ("name 2",
        "name 3", ...), 1 replaces the existing file, 2 imports nothing. */
    bool importPreset (juce::InputStream& source, const juce::String& sourceName, int mode, juce::File& importedFile);

    /** Scans and prunes the catalogue now; listeners hear of changes on the message thread. */
    void rescanAndUpdate();

    /** Forgets the current preset, without touching the state tree. */
    void resetCurrentPreset();

    void addListener (PresetManagerListener* listener);
    void removeListener (PresetManagerListener* listener);

private:
    struct Category
    {
        juce::String name;
        std::map<juce::String, Preset> presets;
    };

    void valueTreePropertyChanged (juce::ValueTree& tree, const juce::Identifier& property) override;
    void valueTreeRedirected (juce::ValueTree& tree) override;
    int useTimeSlice() override;

    bool scan();
    bool prune();
    Preset findPreset (const Preset& preset) const;
    void setCurrentPreset (const juce::File& file, const juce::String& category);
    bool performLoad (const Preset& preset);
    juce::MemoryBlock withPresetRecord (const juce::MemoryBlock& blob, const Preset& preset) const;
    void requestSaveLocation();
    juce::String getWildcard() const;
    juce::String getFirstExtension() const;
    void notifyListeners (const std::function<void (PresetManagerListener&)>& call);

    juce::TimeSliceThread& thread;
    juce::AudioProcessor& processor;
    juce::AudioProcessorValueTreeState& valueTreeState;
    // Notified from a copy; a listener removed meanwhile is skipped.
    juce::Array<PresetManagerListener*> listeners;
    juce::ReadWriteLock catalogueLock;
    std::map<juce::String, Category> catalogue;
    Preset currentPreset;
    bool takeAsGiven = false;
    const juce::File root;
    const juce::String extension;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetManager)
    const juce::WeakReference<PresetManager> weakThis {this};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PresetManager)
};

} // namespace Quorel::Plugin
