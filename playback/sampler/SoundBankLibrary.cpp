/*
 * Turns the JSON bank list into lookup tables and loads the sample files of a bank into a shared
 * cache on a worker thread. The constructor builds the tables, then starts the worker;
 * requestSoundBank queues a request, run() takes it up and readSoundBank answers it from the cache
 * or from disk. addSoundsToSynthesiser later spreads the loaded samples over the keys, using the
 * same layout as the read. One mutex guards the queue and the stop flag, another the cache, its
 * byte count, the load order and the damaged ids.
 */
#include "playback/sampler/SoundBankLibrary.h"

#include "detection/audio/AnalysisEngine.h"
#include "detection/audio/AudioFileChunkCheck.h"
#include "playback/sampler/QuorelSamplerSound.h"
#include "playback/sampler/QuorelSamplerVoice.h"
#include "theory/core/Note.h"
#include "theory/core/NotesData.h"

#include <algorithm>
#include <limits>
#include <optional>

namespace Quorel::Core::Sampler
{

namespace
{
constexpr const char* readerFailedMessage = "SoundManager::Reader Creation Failed: ";

int pitchClassOf (const juce::String& name)
{
    const auto& notes = MusicTheory::NotesData::loadBuiltIn();
    if (const auto note = notes.getNoteByName (name))
        return note->pitchClass;
    return -1;
}

/** The frames of a sample worth reading (at most maxSeconds), or nothing when the header is not that
    of a sample file: a rate or channel count outside the limits, or a length more than the file's
    bytes can hold. */
std::optional<int> checkedLength (const juce::AudioFormatReader& reader, double maxSeconds)
{
    // The rate test is a negated range so that NaN, which fails both comparisons, is refused too.
    if (!(reader.sampleRate >= SoundBankLibrary::minSampleRate && reader.sampleRate <= SoundBankLibrary::maxSampleRate)
        || reader.numChannels == 0 || reader.numChannels > SoundBankLibrary::maxChannels || reader.lengthInSamples <= 0
        || Analysis::AnalysisEngine::playableLength (reader) < reader.lengthInSamples)
        return std::nullopt;

    // Clamped as a double before the cast, and 4 below the largest int so that length + 4 still
    // fits one. Ten seconds at 44100 Hz give a limit of 441000 frames.
    const auto limit =
        juce::jlimit (0.0, (double) (std::numeric_limits<int>::max() - 4), maxSeconds * reader.sampleRate);
    return (int) std::min ((juce::int64) limit, reader.lengthInSamples);
}

bool entryOrder (const SoundBankLibrary::SoundEntry& a, const SoundBankLibrary::SoundEntry& b)
{
    const int byName = a.name.compare (b.name);
    return byName != 0 ? byName < 0 : a.id < b.id;
}
} // namespace

// Group names are collected and sorted before the second pass, because a group's number is its
// place in the sorted list. Null or empty data leaves the tables empty, but the worker still
// starts.
SoundBankLibrary::SoundBankLibrary (const void* listData, size_t listSize, const juce::File& folder,
                                    int64_t cacheBudget) :
    soundsFolder (folder),
    budgetBytes (cacheBudget)
{
    if (listData != nullptr && listSize > 0)
        bankList = juce::JSON::parse (juce::String::fromUTF8 (static_cast<const char*> (listData), (int) listSize));
    formatManager.registerBasicFormats();

    if (const auto* banks = bankList.getArray())
    {
        for (const auto& bank : *banks)
            highestId = std::max (highestId, (int) bank["id"]);

        for (const auto& bank : *banks)
        {
            const auto group = bank["group"].toString();
            if (std::find (groupNames.begin(), groupNames.end(), group) == groupNames.end())
                groupNames.push_back (group);
        }
        std::sort (groupNames.begin(), groupNames.end(),
                   [] (const juce::String& a, const juce::String& b) { return a.compare (b) < 0; });
        soundsByGroup.resize (groupNames.size());

        for (const auto& bank : *banks)
        {
            const int id = bank["id"];
            if (soundsFolder != juce::File() && soundsFolder.getChildFile (bank["folder"].toString()).exists())
                installedIds.insert (id);

            const auto groupIndex =
                (int) (std::find (groupNames.begin(), groupNames.end(), bank["group"].toString()) - groupNames.begin());
            groupOfId.emplace (id, groupIndex);
            soundsByGroup[(size_t) groupIndex].push_back ({bank["name"].toString(), id});
        }

        for (auto& sounds : soundsByGroup)
        {
            std::sort (sounds.begin(), sounds.end(), entryOrder);
            allSounds.insert (allSounds.end(), sounds.begin(), sounds.end());
        }
        for (const auto& entry : allSounds)
            if (installedIds.count (entry.id) > 0)
                installedSounds.push_back (entry);
    }

    // Started last, since the worker reads the tables and the format manager without a lock.
    worker.startThread();
}

// A bank being read is finished first, as stopThread (-1) waits without a time limit; its callback
// still runs unless cancelled.
SoundBankLibrary::~SoundBankLibrary()
{
    {
        const std::lock_guard<std::mutex> lock (queueMutex);
        // Set under the mutex: otherwise the worker could test the flag, miss both the change and
        // the notification, and then sleep for good.
        stopping = true;
    }
    worker.signalThreadShouldExit();
    queueChanged.notify_all();
    worker.stopThread (-1);

    // Requests still queued are dropped without their callbacks.
    queue.clear();
}

//==============================================================================
const juce::var* SoundBankLibrary::findBank (int id) const
{
    // The pointer leads into bankList, which does not change after construction, so it stays valid
    // for the library's life.
    if (const auto* banks = bankList.getArray())
        for (const auto& bank : *banks)
            if ((int) bank["id"] == id)
                return &bank;
    return nullptr;
}

juce::String SoundBankLibrary::getSoundName (int id) const
{
    for (const auto& entry : allSounds)
        if (entry.id == id)
            return entry.name;
    return {};
}

std::vector<SoundBankLibrary::SoundEntry> SoundBankLibrary::getSoundsInGroup (int group) const
{
    if (group < 0 || (size_t) group >= soundsByGroup.size())
        return {};
    return soundsByGroup[(size_t) group];
}

int SoundBankLibrary::getGroupForSound (int id) const
{
    const auto found = groupOfId.find (id);
    return found != groupOfId.end() ? found->second : 0;
}

bool SoundBankLibrary::isSoundInstalled (int id) const
{
    if (installedIds.count (id) == 0)
        return false;

    const std::lock_guard<std::mutex> lock (cacheMutex);
    return damagedIds.count (id) == 0;
}

std::vector<SoundBankLibrary::SoundEntry> SoundBankLibrary::getInstalledSounds() const
{
    const std::lock_guard<std::mutex> lock (cacheMutex);
    std::vector<SoundEntry> sounds;
    for (const auto& entry : installedSounds)
        if (damagedIds.count (entry.id) == 0)
            sounds.push_back (entry);
    return sounds;
}

juce::File SoundBankLibrary::getBankFolder (int id) const
{
    if (const auto* bank = findBank (id))
        return soundsFolder.getChildFile ((*bank)["folder"].toString());
    return {};
}

juce::File SoundBankLibrary::getSampleFile (int id, const juce::String& key) const
{
    // The parts are joined with nothing between them, so the list's filename must bring its own
    // separator: "FeltPiano-" + "D#3" + ".flac".
    if (const auto* bank = findBank (id))
        return getBankFolder (id).getChildFile ((*bank)["filename"].toString() + key + (*bank)["extension"].toString());
    return {};
}

// With a highest id of 66, both 0 and 67 give 41. An id within the range that no bank has passes
// unchanged, and findBank then returns null.
int SoundBankLibrary::resolveId (int id) const noexcept { return (id < 1 || id > highestId) ? defaultSoundId : id; }

SoundBankLibrary::EnvelopeParameters SoundBankLibrary::getEnvelopeParameters (int id) const
{
    EnvelopeParameters envelope;
    if (const auto* bank = findBank (id))
    {
        // Only attack and release come from the bank; decay and sustain keep the struct's
        // defaults. A property the bank lacks reads as 0, not as the default.
        const auto& params = (*bank)["params"];
        envelope.attack = (float) params["attack"];
        envelope.release = (float) params["release"];
    }
    return envelope;
}

juce::Reverb::Parameters SoundBankLibrary::getReverbParameters (int id) const
{
    juce::Reverb::Parameters parameters {0.5f, 0.5f, 0.33f, 0.4f, 1.0f, 0.0f};
    if (const auto* bank = findBank (id))
    {
        const auto& reverb = (*bank)["reverb"];
        // roomSize decides for the whole set: without it the defaults above remain, with it all
        // six values are taken and a missing one reads as 0.
        if (reverb.hasProperty ("roomSize"))
        {
            parameters.roomSize = (float) reverb["roomSize"];
            parameters.damping = (float) reverb["damping"];
            parameters.wetLevel = (float) reverb["wetLevel"];
            parameters.dryLevel = (float) reverb["dryLevel"];
            parameters.width = (float) reverb["width"];
            parameters.freezeMode = (float) reverb["freezeMode"];
        }
    }
    return parameters;
}

SoundBankLibrary::BankParameters SoundBankLibrary::getBankParameters (int id) const
{
    BankParameters parameters;
    if (const auto* bank = findBank (id))
    {
        const auto& params = (*bank)["params"];
        parameters.attack = (float) params["attack"];
        parameters.release = (float) params["release"];
        parameters.gain = (float) params["gain"];
        parameters.maxSampleLength = (double) params["maxSampleLength"];
        parameters.crossfadeMode = (int) params["crossfadeMode"];
    }
    return parameters;
}

// Lists the samples octave by octave, then splits the keyboard among them. Reading, playing and
// rendering a bank all walk this list, so its order and keys must stay the same between calls.
std::vector<SoundBankLibrary::SampleLayout> SoundBankLibrary::getSampleLayout (int id) const
{
    std::vector<SampleLayout> layout;
    const auto* bank = findBank (id);
    if (bank == nullptr)
        return layout;

    const auto* notes = (*bank)["notes"].getArray();
    const auto& octaves = (*bank)["octaveRange"];
    const auto* loops = (*bank)["loopPoints"].getArray();
    if (notes == nullptr || octaves.size() < 2)
        return layout;

    for (int octave = (int) octaves[0]; octave <= (int) octaves[1]; ++octave)
        for (const auto& note : *notes)
        {
            SampleLayout sample;
            sample.key = note.toString() + juce::String (octave);
            // Octave 3 with pitch class 3 gives 12 * 3 + 24 + 3 = 63; octave -1 with pitch class 0
            // gives 12.
            sample.rootKey = 12 * octave + 24 + pitchClassOf (note.toString());

            // A list shorter than the samples leaves the rest without loops.
            const auto index = (int) layout.size();
            if (loops != nullptr && index < loops->size())
            {
                // The index runs on across octaves: with four notes per octave, the third note of
                // the second octave takes triple 6.
                const auto& triple = (*loops)[index];
                if (triple.size() >= 3)
                {
                    sample.loopStart = triple[0];
                    sample.loopEnd = triple[1];
                    sample.crossfadeLength = triple[2];
                }
            }
            layout.push_back (sample);
        }

    // The ranges join without gaps and suit roots three semitones apart. Roots 24, 27 and 30 get 0
    // to 25 (width 24 + 2), 26 to 28 (width 3) and 29 to 127 (width 128 - 29 = 99), so the middle
    // sample is shifted by one semitone at most.
    int start = 0;
    for (size_t i = 0; i < layout.size(); ++i)
    {
        auto& sample = layout[i];
        const int width = i == 0 ? sample.rootKey + 2 : (i + 1 == layout.size() ? 128 - start : 3);
        sample.lowestNote = start;
        sample.highestNote = start + width - 1;
        start += width;
    }
    return layout;
}

//==============================================================================
void SoundBankLibrary::requestSoundBank (int id, LoadCallback callback, std::shared_ptr<std::mutex> cancelMutex,
                                         std::shared_ptr<bool> cancelFlag)
{
    {
        // run() dereferences the cancel mutex and flag and calls the callback unchecked, so none
        // of them may be null. Shared ownership keeps the mutex and flag alive while the request
        // waits.
        const std::lock_guard<std::mutex> lock (queueMutex);
        queue.push_back ({id, std::move (callback), std::move (cancelMutex), std::move (cancelFlag)});
    }
    queueChanged.notify_one();
}

void SoundBankLibrary::Worker::run()
{
    while (!threadShouldExit())
    {
        LoadRequest request;
        {
            std::unique_lock<std::mutex> lock (library.queueMutex);
            library.queueChanged.wait (lock, [this] { return library.stopping || !library.queue.empty(); });
            if (library.stopping)
                return;
            request = std::move (library.queue.front());
            library.queue.pop_front();
        }

        {
            // Spares the slow read when the request was cancelled while it waited. The mutex is
            // let go again before the read, so a requester can cancel without waiting for the
            // disk.
            const std::lock_guard<std::mutex> cancel (*request.cancelMutex);
            if (*request.cancelFlag)
                continue;
        }

        auto bank = library.readSoundBank (request.id);

        // Held until the callback returns: whoever sets the flag under this mutex knows that the
        // callback has ended or will not run. The callback must not lock it again, since
        // std::mutex is not recursive.
        const std::lock_guard<std::mutex> cancel (*request.cancelMutex);
        if (!*request.cancelFlag)
            request.callback (std::move (bank));
    }
}

// Looks in the cache, reads the files without the lock, then locks again to store the result.
// Other users of the cache therefore do not wait for the disk. Returns null only when no bank has
// the resolved id.
std::shared_ptr<SoundBankData> SoundBankLibrary::readSoundBank (int id)
{
    id = resolveId (id);
    {
        const std::lock_guard<std::mutex> lock (cacheMutex);
        if (const auto cached = cache.find (id); cached != cache.end())
            return cached->second.bank;
    }

    const auto* bank = findBank (id);
    if (bank == nullptr)
        return {};

    const auto folder = getBankFolder (id);
    const double maxLength = (*bank)["params"]["maxSampleLength"];

    const int crossfadeMode = (*bank)["params"]["crossfadeMode"];
    auto data = std::make_shared<SoundBankData>();
    int64_t bytes = 0;
    bool damaged = false;
    for (const auto& sample : getSampleLayout (id))
    {
        const auto file = getSampleFile (id, sample.key);
        // A missing file leaves a hole in the bank but does not mark it damaged, unlike a file
        // that cannot be read as a sample.
        if (!file.existsAsFile())
        {
            juce::Logger::writeToLog (readerFailedMessage + folder.getFullPathName() + " " + file.getFileName());
            continue;
        }

        // Every claim of the header is checked before a buffer is sized from it: the framework's
        // readers take the header's word, whatever the file holds. Metadata is kept from them.
        const auto reader = Analysis::AudioFileChunkCheck::createReaderFor (formatManager, file);
        const auto length = reader != nullptr ? checkedLength (*reader, maxLength) : std::nullopt;
        if (!length.has_value())
        {
            damaged = true;
            juce::Logger::writeToLog (readerFailedMessage + folder.getFullPathName() + " " + file.getFileName());
            continue;
        }

        auto record = std::make_unique<SampleData>();
        record->sampleRate = reader->sampleRate;
        record->fileChannels = (int) reader->numChannels;
        record->length = *length;
        const int channels = std::min (record->fileChannels, 2);
        record->buffer.setSize (channels, record->length + 4);
        record->buffer.clear();
        // Reads the 4 padding frames as well: they hold real audio when maxSampleLength cut the
        // sample short, and silence where the file ends.
        reader->read (&record->buffer, 0, record->length + 4, 0, true, channels > 1);

        // Blended once here, before any sampler reads the shared data.
        if (const auto loop = QuorelSamplerSound::validLoop (sample.loopStart, sample.loopEnd, sample.crossfadeLength,
                                                             record->length))
            QuorelSamplerSound::applyLoopCrossfade (record->buffer, *loop, crossfadeMode);

        bytes += (int64_t) channels * (record->length + 4) * (int64_t) sizeof (float);
        data->samples.emplace (sample.key, std::move (record));
    }

    const std::lock_guard<std::mutex> lock (cacheMutex);
    if (damaged)
        damagedIds.insert (id);

    // Another request may have loaded the bank meanwhile: keep one copy.
    if (const auto cached = cache.find (id); cached != cache.end())
        return cached->second.bank;

    // A bank of which no sample could be read is cached too, at 0 bytes, so its files are not
    // tried again on each request.
    loadOrder.push_back (id);
    cache.emplace (id, CacheEntry {data, bytes});
    cacheBytes += bytes;
    // The new bank cannot be dropped here, because data is a second owner beside the cache.
    trimCacheLocked();
    return data;
}

void SoundBankLibrary::addSoundsToSynthesiser (int id, const std::shared_ptr<SoundBankData>& bank,
                                               QuorelSynthesiser& synth) const
{
    synth.clearVoices();
    synth.clearSounds();
    for (int i = 0; i < numVoices; ++i)
        synth.addVoice (new QuorelSamplerVoice());

    // The voices are already in place, so without a bank the synthesiser runs but plays nothing.
    // The id does not go through resolveId here: the caller must give the one the bank was loaded
    // under.
    if (bank == nullptr || findBank (id) == nullptr)
        return;

    const auto parameters = getBankParameters (id);
    for (const auto& sample : getSampleLayout (id))
    {
        const auto* data = bank->find (sample.key);
        if (data == nullptr)
            continue;

        juce::BigInteger notes;
        notes.setRange (sample.lowestNote, sample.highestNote - sample.lowestNote + 1, true);
        synth.addSound (new QuorelSamplerSound (sample.key, *data, notes, sample.rootKey, parameters.attack,
                                                parameters.release, parameters.gain, sample.loopStart, sample.loopEnd,
                                                sample.crossfadeLength));
    }
}

void SoundBankLibrary::trimCache()
{
    const std::lock_guard<std::mutex> lock (cacheMutex);
    trimCacheLocked();
}

// Walks from the oldest load on; a cache hit does not move a bank back in that order. The caller
// must hold cacheMutex.
void SoundBankLibrary::trimCacheLocked()
{
    for (auto id = loadOrder.begin(); id != loadOrder.end() && cacheBytes >= budgetBytes;)
    {
        const auto entry = cache.find (*id);
        // A count of 1 means that only the cache owns the bank. It cannot rise meanwhile, since
        // the cache's pointer is copied only under this mutex.
        if (entry != cache.end() && entry->second.bank.use_count() == 1)
        {
            cacheBytes -= entry->second.bytes;
            cache.erase (entry);
            id = loadOrder.erase (id);
        }
        else
        {
            // A bank in use is passed over, so the cache can stay above its budget. With a budget
            // of 100 and banks of 40 (in use), 50 and 30, the second goes and the walk ends at 70.
            ++id;
        }
    }
}

int64_t SoundBankLibrary::getCacheSizeBytes() const
{
    const std::lock_guard<std::mutex> lock (cacheMutex);
    return cacheBytes;
}

size_t SoundBankLibrary::getNumCachedBanks() const
{
    const std::lock_guard<std::mutex> lock (cacheMutex);
    return cache.size();
}

} // namespace Quorel::Core::Sampler
