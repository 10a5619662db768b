#pragma once

#include "playback/sampler/QuorelSynthesiser.h"
#include "playback/sampler/SoundBankData.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

namespace Quorel::Core::Sampler
{

/** The built-in sound banks: the compiled-in list, which banks are installed in the Sounds folder,
    and the worker thread that reads a bank's samples into a cache shared by every sampler.

    The tables are built in the constructor and only read afterwards (any thread); only the set of
    banks found damaged grows later, under the cache mutex. Requests are
    served one at a time, in order, on the worker thread, which the library starts in its
    constructor and joins in its destructor.
*/
class SoundBankLibrary
{
public:
    static constexpr int defaultSoundId = 41;

    /** A sample file whose header claims a rate or channel count outside these is damaged. */
    static constexpr double minSampleRate = 8000.0;
    static constexpr double maxSampleRate = 192000.0;
    static constexpr unsigned int maxChannels = 8;
    static constexpr int64_t cacheBudgetBytes = int64_t (300) * 1024 * 1024;

    struct SoundEntry
    {
        juce::String name;
        int id = 0;
        bool operator== (const SoundEntry&) const = default;
    };

    struct EnvelopeParameters
    {
        float attack = 0.1f, decay = 0.1f, sustain = 1.0f, release = 0.1f;
    };

    /** Where one sample of a bank sits on the keyboard. */
    struct SampleLayout
    {
        juce::String key;
        int rootKey = 0;
        int lowestNote = 0, highestNote = 0;
        /** In frames of the file; all -1 when the bank has no triple for the sample. */
        int loopStart = -1, loopEnd = -1, crossfadeLength = -1;
    };

    /** A bank's playing settings. */
    struct BankParameters
    {
        float attack = 0.0f, release = 0.0f, gain = 1.0f;
        double maxSampleLength = 0.0;
        int crossfadeMode = 1;
    };

    using LoadCallback = std::function<void (std::shared_ptr<SoundBankData>)>;

    /** Parses the bank list and starts the worker; the budget bounds what only the cache holds. */
    SoundBankLibrary (const void* listData, size_t listSize, const juce::File& soundsFolder,
                      int64_t cacheBudget = cacheBudgetBytes);
    ~SoundBankLibrary();

    juce::String getSoundName (int id) const;
    std::vector<SoundEntry> getSoundsInGroup (int group) const;
    int getGroupForSound (int id) const;
    /** The bank's folder exists and no read of the bank found a damaged sample file. */
    bool isSoundInstalled (int id) const;
    const std::vector<juce::String>& getGroupNames() const noexcept { return groupNames; }
    const std::vector<SoundEntry>& getAllSounds() const noexcept { return allSounds; }
    std::vector<SoundEntry> getInstalledSounds() const;
    int getHighestId() const noexcept { return highestId; }
    const juce::File& getSoundsFolder() const noexcept { return soundsFolder; }

    EnvelopeParameters getEnvelopeParameters (int id) const;
    juce::Reverb::Parameters getReverbParameters (int id) const;
    BankParameters getBankParameters (int id) const;

    /** The bank's samples in order, with their keys, note ranges and loop triples; empty when no
        bank has the id. */
    std::vector<SampleLayout> getSampleLayout (int id) const;

    /** The file of one sample of a bank ("<Sounds>/FeltPiano/FeltPiano-D#3.flac"); none for an
        unknown bank. */
    juce::File getSampleFile (int id, const juce::String& key) const;

    /** The bank's folder below the Sounds folder; none for an unknown bank. */
    juce::File getBankFolder (int id) const;

    /** An id outside 1 to the highest id stands for the default sound. */
    int resolveId (int id) const noexcept;

    /** Queues a load; the callback runs on the worker thread under the cancel mutex, and not at all
        once the cancel flag is set. */
    void requestSoundBank (int id, LoadCallback callback, std::shared_ptr<std::mutex> cancelMutex,
                           std::shared_ptr<bool> cancelFlag);

    /** Reads the bank, or returns it from the cache; worker thread (tests call it directly). A
        sample file whose header claims more than the file can hold, or a rate or channel count
        outside the limits, is left out as an unreadable one is, and the bank counts as not
        installed from then on. */
    std::shared_ptr<SoundBankData> readSoundBank (int id);

    static constexpr int numVoices = 72;

    /** Gives the synthesiser 72 fresh voices and one sound per loaded sample of the bank; the
        caller holds its own lock over the synthesiser. */
    void addSoundsToSynthesiser (int id, const std::shared_ptr<SoundBankData>& bank, QuorelSynthesiser& synth) const;

    /** Drops the oldest banks that only the cache holds while the cache is over its budget. */
    void trimCache();

    /** Bytes of samples the cache holds. */
    int64_t getCacheSizeBytes() const;
    size_t getNumCachedBanks() const;

private:
    struct LoadRequest
    {
        int id = 0;
        LoadCallback callback;
        std::shared_ptr<std::mutex> cancelMutex;
        std::shared_ptr<bool> cancelFlag;
    };

    struct CacheEntry
    {
        std::shared_ptr<SoundBankData> bank;
        int64_t bytes = 0;
    };

    class Worker : public juce::Thread
    {
    public:
        explicit Worker (SoundBankLibrary& owner) : juce::Thread ("Bank Loader"), library (owner) {}
        void run() override;

    private:
        SoundBankLibrary& library;
    };

    const juce::var* findBank (int id) const;
    void trimCacheLocked();

    const juce::File soundsFolder;
    juce::var bankList;
    std::vector<juce::String> groupNames;
    std::vector<std::vector<SoundEntry>> soundsByGroup;
    std::vector<SoundEntry> allSounds;
    std::set<int> installedIds;
    std::vector<SoundEntry> installedSounds;
    std::map<int, int> groupOfId;
    int highestId = 0;

    mutable std::mutex cacheMutex;
    const int64_t budgetBytes;
    int64_t cacheBytes = 0;
    std::list<int> loadOrder;
    std::map<int, CacheEntry> cache;
    std::set<int> damagedIds;

    juce::AudioFormatManager formatManager;

    std::mutex queueMutex;
    std::condition_variable queueChanged;
    std::deque<LoadRequest> queue;
    bool stopping = false;
    Worker worker {*this};

    JUCE_DECLARE_NON_COPYABLE (SoundBankLibrary)
};

} // namespace Quorel::Core::Sampler
