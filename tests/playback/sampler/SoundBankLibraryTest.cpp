/*
 * Checks the sound bank library in layers: what the built-in JSON list says with no bank on disk,
 * then rendering, reading, caching and damaged files with a bank on disk, and last the worker that
 * serves requests. The list tests use a library with an empty folder, while the disk tests take a
 * rendered bank, assert that its render succeeded and build libraries on it. A library keeps what
 * it has read, so tests that change files on disk make a fresh one afterwards. Log lines are
 * caught by a scoped logger, which must exist before the read it watches.
 */
#include "playback/sampler/SoundBankLibrary.h"

#include "playback/sampler/InternalInstrumentId.h"
#include "tests/playback/sampler/RenderedBank.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <thread>

#include <QuorelData.h>

#include <cmath>
#include <set>

namespace Quorel::Core::Sampler
{
namespace
{

// The empty File stands where the sounds folder goes, so no bank counts as installed, while names,
// groups, layouts and settings still come from the list alone.
std::unique_ptr<SoundBankLibrary> makeUninstalledLibrary()
{
    return std::make_unique<SoundBankLibrary> (QuorelData::sound_banks_json, QuorelData::sound_banks_jsonSize,
                                               juce::File());
}

/** Collects the framework log lines written while it lives. */
struct ScopedLogCapture : juce::Logger
{
    // The logger in place before is remembered and put back on destruction, so nested captures
    // have to end in the reverse order of their creation.
    ScopedLogCapture() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (this); }
    ~ScopedLogCapture() override { juce::Logger::setCurrentLogger (previous); }
    void logMessage (const juce::String& message) override
    {
        // Log calls may come from any thread and a StringArray is not thread-safe. The tests read
        // the lines without this lock, so they do it only once the read that logs has returned.
        const std::lock_guard<std::mutex> lock (mutex);
        lines.add (message);
    }
    juce::Logger* previous;
    std::mutex mutex;
    juce::StringArray lines;
};

TEST (SoundBankLibraryTest, TheListHoldsFiftyBanksInSixSortedGroups)
{
    const auto library = makeUninstalledLibrary();

    EXPECT_EQ (library->getGroupNames(),
               (std::vector<juce::String> {"Bass", "Guitar", "Hybrid", "Orchestra", "Piano", "Synth"}));
    EXPECT_EQ (library->getAllSounds().size(), 50u);
    // The highest id is above the number of banks, so an id is not a position in the list and some
    // numbers in the range name no bank; 15 is one the other tests use.
    EXPECT_EQ (library->getHighestId(), 66);
    EXPECT_TRUE (library->getInstalledSounds().empty());

    std::set<int> ids;
    for (size_t group = 0; group < library->getGroupNames().size(); ++group)
    {
        const auto sounds = library->getSoundsInGroup ((int) group);
        for (size_t i = 0; i < sounds.size(); ++i)
        {
            SCOPED_TRACE (sounds[i].name);
            // The set is shared by all the groups, so a bank listed in two groups fails here as
            // well as two banks with one id.
            EXPECT_TRUE (ids.insert (sounds[i].id).second) << "ids are unique";
            EXPECT_EQ (library->getGroupForSound (sounds[i].id), (int) group);
            EXPECT_EQ (library->getSoundName (sounds[i].id), sounds[i].name);
            // The comparison is strict, so it demands both sorted names and no repeated name
            // within a group.
            if (i > 0)
            {
                EXPECT_LT (sounds[i - 1].name.compare (sounds[i].name), 0);
            }

            // Every bank's settings lie within the list's ranges, and its triples cover its samples.
            const auto bank = library->getBankParameters (sounds[i].id);
            EXPECT_GE (bank.attack, 0.0f);
            EXPECT_LE (bank.attack, 0.3f);
            EXPECT_GE (bank.release, 0.2f);
            EXPECT_LE (bank.release, 1.7f);
            EXPECT_GE (bank.maxSampleLength, 4.0);
            EXPECT_LE (bank.maxSampleLength, 29.0);
            EXPECT_GE (bank.gain, 0.35f);
            EXPECT_LE (bank.gain, 3.2f);
            for (const auto& sample : library->getSampleLayout (sounds[i].id))
            {
                EXPECT_GT (sample.loopEnd, sample.loopStart) << sample.key;
                // The fade may be no longer than the stretch before the loop, so a fade reaching
                // back from loopStart stays at frame 0 or later.
                EXPECT_LE (sample.crossfadeLength, sample.loopStart) << sample.key;
            }
        }
    }
    // Index 4 is "Piano" in the sorted group list. The entries follow their names, not their ids:
    // 25, 35, 41, 33, 32, 61.
    EXPECT_EQ (library->getSoundsInGroup (4), (std::vector<SoundBankLibrary::SoundEntry> {{"Digital Piano", 25},
                                                                                          {"Electric Piano", 35},
                                                                                          {"Felt Piano", 41},
                                                                                          {"Grand Piano", 33},
                                                                                          {"Soft Piano", 32},
                                                                                          {"Vintage Keys", 61}}));

    // An unknown id gives group 0, which is also the real group "Bass", so the group alone cannot
    // tell a caller that a bank is missing; the empty name can.
    EXPECT_EQ (library->getGroupForSound (999), 0);
    EXPECT_EQ (library->getSoundName (999), juce::String());
    // Six groups have the indices 0 to 5, so 6 is the first one past the end.
    EXPECT_TRUE (library->getSoundsInGroup (6).empty());
    EXPECT_TRUE (library->getSoundsInGroup (-1).empty());
}

TEST (SoundBankLibraryTest, BankSettingsAndTheirDefaults)
{
    const auto library = makeUninstalledLibrary();

    const auto felt = library->getEnvelopeParameters (41);
    EXPECT_FLOAT_EQ (felt.attack, 0.03f);
    EXPECT_FLOAT_EQ (felt.decay, 0.1f);
    EXPECT_FLOAT_EQ (felt.sustain, 1.0f);
    EXPECT_FLOAT_EQ (felt.release, 0.75f);
    // Bank 15 is not in the list, so this is the default attack, not a setting of some bank.
    EXPECT_FLOAT_EQ (library->getEnvelopeParameters (15).attack, 0.1f);

    const auto grand = library->getReverbParameters (33);
    EXPECT_FLOAT_EQ (grand.roomSize, 0.2f);
    EXPECT_FLOAT_EQ (grand.damping, 0.73f);
    EXPECT_FLOAT_EQ (grand.wetLevel, 0.12f);
    EXPECT_FLOAT_EQ (grand.dryLevel, 0.65f);

    // An empty reverb object and an unknown bank keep the defaults.
    for (const int id : {20, 15})
    {
        // The defaults differ from the 0.12 and 0.65 of bank 33 above, so values carried over from
        // another bank would show.
        const auto reverb = library->getReverbParameters (id);
        EXPECT_FLOAT_EQ (reverb.wetLevel, 0.33f);
        EXPECT_FLOAT_EQ (reverb.dryLevel, 0.4f);
    }

    // Ids below 1 and above the highest id, 66, fall back to bank 41, the Felt Piano; 66 itself is
    // still accepted.
    EXPECT_EQ (library->resolveId (0), 41);
    EXPECT_EQ (library->resolveId (-3), 41);
    EXPECT_EQ (library->resolveId (67), 41);
    EXPECT_EQ (library->resolveId (66), 66);
}

TEST (SoundBankLibraryTest, SamplesCoverTheKeyboardWithOneKeyEitherSide)
{
    const auto library = makeUninstalledLibrary();

    // The roots lie three semitones apart: 24 + 23 * 3 = 93 for the last of 24 samples, and 24 +
    // 12 * 3 = 60 for index 12. Each sample reaches one key either side, so note 61 belongs to
    // root 60 and note 62 to root 63, with no gap or overlap.
    const auto felt = library->getSampleLayout (41);
    ASSERT_EQ (felt.size(), 24u);
    EXPECT_EQ (felt.front().key, "C0");
    EXPECT_EQ (felt.front().rootKey, 24);
    EXPECT_EQ (felt.front().lowestNote, 0);
    EXPECT_EQ (felt.front().highestNote, 25);
    // The two end samples are left out because they stretch further, down to note 0 and up to note
    // 127.
    for (size_t i = 1; i + 1 < felt.size(); ++i)
    {
        EXPECT_EQ (felt[i].lowestNote, felt[i].rootKey - 1);
        EXPECT_EQ (felt[i].highestNote, felt[i].rootKey + 1);
    }
    EXPECT_EQ (felt.back().key, "A5");
    EXPECT_EQ (felt.back().rootKey, 93);
    EXPECT_EQ (felt.back().lowestNote, 92);
    EXPECT_EQ (felt.back().highestNote, 127);
    EXPECT_EQ (felt[12].key, "C3");
    EXPECT_EQ (felt[12].rootKey, 60);

    const auto electric = library->getSampleLayout (59);
    ASSERT_EQ (electric.size(), 28u);
    EXPECT_EQ (electric.front().key, "C-1");
    EXPECT_EQ (electric.front().rootKey, 12);
    EXPECT_EQ (electric.front().highestNote, 13);
    // The second dash belongs to the key: octave numbers start at -1, where C-1 is note 12, so a
    // file name cannot be split at its last dash.
    EXPECT_EQ (library->getSampleFile (59, "C-1").getFileName(), "ElectricGuitar-C-1.flac");

    EXPECT_TRUE (library->getSampleLayout (15).empty());
    EXPECT_EQ (library->getSampleFile (15, "C3"), juce::File());
}

TEST (SoundBankLibraryTest, InstrumentIds)
{
    // The index is appended as it is, so a negative one yields two dashes in a row.
    EXPECT_EQ (makeInternalInstrumentId (41), "QUOREL3-INTERNAL-41");
    EXPECT_EQ (makeInternalInstrumentId (-2), "QUOREL3-INTERNAL--2");

    struct Case
    {
        const char* identifier;
        bool internal;
        int index;
    };
    // Parsing takes the leading digits and ignores what follows, so "41x" is 41. No digits, or a
    // number too large for an int, gives 0. Foreign identifiers give 0 too, so only
    // isInternalInstrumentId tells the two apart.
    constexpr Case cases[] = {{"QUOREL3-INTERNAL-41", true, 41},
                              {"QUOREL3-INTERNAL-41x", true, 41},
                              {"QUOREL3-INTERNAL-", true, 0},
                              {"QUOREL3-INTERNAL-abc", true, 0},
                              {"QUOREL3-INTERNAL-99999999999999", true, 0},
                              {"VST3-Some Synth-1234abcd", false, 0},
                              {"", false, 0}};
    for (const auto& row : cases)
    {
        SCOPED_TRACE (row.identifier);
        EXPECT_EQ (isInternalInstrumentId (row.identifier), row.internal);
        EXPECT_EQ (getInternalSoundIndex (row.identifier), row.index);
    }
}

TEST (SoundBankLibraryTest, UnknownBanksLoadNothingAndLogNothing)
{
    const auto library = makeUninstalledLibrary();
    const ScopedLogCapture log;

    // An id outside the list is an ordinary miss: null comes back, no empty bank is cached and
    // nothing is logged, unlike a damaged file of a listed bank.
    EXPECT_EQ (library->readSoundBank (15), nullptr);
    EXPECT_EQ (library->getNumCachedBanks(), 0u);
    EXPECT_TRUE (log.lines.isEmpty());
}

TEST (SoundBankLibraryTest, ARenderedBankIsInstalledLoadedAndCached)
{
    const Testing::RenderedBank rendered;
    ASSERT_TRUE (rendered.rendered);
    const auto library = rendered.makeLibrary();

    EXPECT_TRUE (library->isSoundInstalled (30));
    // Bank 41 is in the list but was not rendered, so being installed depends on the disk and not
    // on the list.
    EXPECT_FALSE (library->isSoundInstalled (41));
    EXPECT_EQ (library->getInstalledSounds(), (std::vector<SoundBankLibrary::SoundEntry> {{"Alternative Guitar", 30}}));

    const auto bank = library->readSoundBank (30);
    ASSERT_NE (bank, nullptr);
    const auto layout = library->getSampleLayout (30);
    // Equal counts here and a successful lookup for every layout key below together mean that the
    // bank holds exactly the listed samples.
    ASSERT_EQ (bank->samples.size(), layout.size());

    for (const auto& sample : layout)
    {
        SCOPED_TRACE (sample.key);
        const auto* data = bank->find (sample.key);
        ASSERT_NE (data, nullptr);
        EXPECT_EQ (data->sampleRate, 48000.0);
        EXPECT_GE (data->length, sample.loopEnd);
        // The buffer is four frames longer than the sample, so code that walks the sample must
        // stop at length and not at the size of the buffer.
        EXPECT_EQ (data->buffer.getNumSamples(), data->length + 4);

        // The loop is whole periods of a sustained note: its two ends carry the same waveform.
        const auto* x = data->buffer.getReadPointer (0);
        // The ratio of the two sums measures the mismatch regardless of loudness: identical
        // stretches give 0, unrelated ones of equal energy about 2 and inverted ones 4, so the
        // limit of 0.5 demands a clear likeness.
        double difference = 0.0, energy = 0.0;
        for (int i = 0; i < 256; ++i)
        {
            const double d = x[sample.loopStart + i] - x[sample.loopEnd + i];
            difference += d * d;
            energy += (double) x[sample.loopStart + i] * x[sample.loopStart + i];
        }
        // Two silent stretches would match perfectly and make the ratio 0 / 0, so the level is
        // checked first.
        EXPECT_GT (energy, 1.0e-6) << "the note still sounds at the loop";
        // What is left of the seam, the sampler's crossfade smooths.
        EXPECT_LT (difference / energy, 0.5);
    }

    // Comparing shared pointers compares addresses, so a second bank with equal contents would not
    // pass.
    EXPECT_EQ (library->readSoundBank (30), bank) << "a cache hit returns the same bank";
    EXPECT_GT (library->getCacheSizeBytes(), 0);
    // The lookup is by exact key and does not fall back to the nearest sample.
    EXPECT_EQ (bank->find ("C9"), nullptr);
}

TEST (SoundBankLibraryTest, RendersOfOneBankRunningTogetherLeaveOneWholeBank)
{
    // Several processes may render the same missing bank at once (instances starting together).
    const Testing::RenderedBank first;
    ASSERT_TRUE (first.rendered);
    // The three renderers share this one library, which they take as const, so its list is read
    // from several threads at once.
    const SoundBankLibrary lister (QuorelData::sound_banks_json, QuorelData::sound_banks_jsonSize, first.soundsFolder);

    std::array<std::atomic<bool>, 3> done {};
    {
        std::vector<std::thread> renders;
        for (auto& flag : done)
            renders.emplace_back (
                [&]
                {
                    // Each thread writes an array element of its own. The captured flag refers to
                    // that element and not to the loop variable, so it stays valid after the loop
                    // moves on.
                    flag = Core::Sampler::SoundBankRenderer (lister, Testing::RenderedBank::soundFont())
                               .renderBank (Testing::RenderedBank::bankId);
                });
        // Destroying a thread that is still joinable ends the program, so all are joined before
        // the vector goes; the joins also make the flags final.
        for (auto& render : renders)
            render.join();
    }
    for (const auto& flag : done)
        EXPECT_TRUE (flag.load());

    const auto library = first.makeLibrary();
    const auto bank = library->readSoundBank (Testing::RenderedBank::bankId);
    ASSERT_NE (bank, nullptr);
    // A bank mixed from competing renders, or cut short by one of them, would lack samples that
    // the layout names.
    EXPECT_EQ (bank->samples.size(), library->getSampleLayout (Testing::RenderedBank::bankId).size());

    // Nothing but the bank's own folder is left beside it.
    EXPECT_EQ (first.soundsFolder.findChildFiles (juce::File::findFilesAndDirectories, false).size(), 1);
}

TEST (SoundBankLibraryTest, TheSynthesiserRunsWithARuntimeFolderOfItsOwnThatIsRemoved)
{
    // A stand-in synthesiser writes where its runtime folder is and makes something in it, as the
    // sound-server client of the real one does; it writes no sound, so the render fails.
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());
    const auto sounds = folder.getFile().getChildFile ("Sounds");
    ASSERT_TRUE (sounds.createDirectory());
    // The note is written outside the sounds folder, which has to be found empty at the end.
    const auto told = folder.getFile().getChildFile ("runtime.txt");
    const auto synth = folder.getFile().getChildFile ("synth");
    // printf adds no newline, so the file holds exactly the path. The line ending is given because
    // the default is CR LF, with which the system would look for an interpreter whose name ends in
    // a carriage return.
    ASSERT_TRUE (synth.replaceWithText ("#!/bin/sh\nprintf %s \"$XDG_RUNTIME_DIR\" > '" + told.getFullPathName()
                                            + "'\nmkdir \"$XDG_RUNTIME_DIR/pulse\"\nexit 1\n",
                                        false, false, "\n"));
    ASSERT_TRUE (synth.setExecutePermission (true));
    const auto soundFont = folder.getFile().getChildFile ("font.sf2");
    // The script never opens the font, so any content will do.
    ASSERT_TRUE (soundFont.replaceWithText ("a sound font"));

    const SoundBankLibrary lister (QuorelData::sound_banks_json, QuorelData::sound_banks_jsonSize, sounds);
    EXPECT_FALSE (Core::Sampler::SoundBankRenderer (lister, soundFont, synth.getFullPathName())
                      .renderBank (Testing::RenderedBank::bankId));

    // If the script never ran, the text is empty and so is the path. The assertion below catches
    // that; otherwise the check that the folder is gone would pass for the wrong reason.
    const juce::File runtime (told.loadFileAsString());
    ASSERT_TRUE (juce::File::isAbsolutePath (runtime.getFullPathName()))
        << "the synthesiser was given a runtime folder";
    EXPECT_TRUE (runtime.isAChildOf (sounds)) << "inside the render's own scratch folder, not the temporary folder";
    EXPECT_FALSE (runtime.exists()) << "and removed with what the synthesiser left in it";
    // A failed render leaves nothing behind, neither its scratch folder nor a partial bank that
    // could pass for an installed one.
    EXPECT_TRUE (sounds.findChildFiles (juce::File::findFilesAndDirectories, false).isEmpty());
}

TEST (SoundBankLibraryTest, BanksInUseStayCachedOverBudgetAndUnusedOnesGo)
{
    const Testing::RenderedBank rendered;
    ASSERT_TRUE (rendered.rendered);
    // A loaded bank is larger than a budget of 1, so only its being in use decides whether
    // trimCache keeps it.
    const auto library = rendered.makeLibrary (1);

    auto bank = library->readSoundBank (30);
    ASSERT_NE (bank, nullptr);
    library->trimCache();
    EXPECT_EQ (library->getNumCachedBanks(), 1u) << "a bank in use is never evicted";

    // This drops the test's own reference, after which the cache is the last holder and may evict
    // the bank.
    bank.reset();
    library->trimCache();
    EXPECT_EQ (library->getNumCachedBanks(), 0u);
    EXPECT_EQ (library->getCacheSizeBytes(), 0);
}

TEST (SoundBankLibraryTest, ADamagedSampleIsLoggedAndLeftOut)
{
    const Testing::RenderedBank rendered;
    ASSERT_TRUE (rendered.rendered);
    {
        // This library only supplies the file paths. The bank is read by a new one below, which
        // has nothing cached from before the damage.
        const auto lister = rendered.makeLibrary();
        ASSERT_TRUE (lister->getSampleFile (30, "D#3").replaceWithText ("not a flac file"));
        ASSERT_TRUE (lister->getSampleFile (30, "A4").deleteFile());
    }
    const auto library = rendered.makeLibrary();
    const ScopedLogCapture log;

    const auto bank = library->readSoundBank (30);
    ASSERT_NE (bank, nullptr);
    // The rendered bank has 12 samples; one is unreadable and one is missing, which leaves 10.
    EXPECT_EQ (bank->samples.size(), 10u);
    EXPECT_EQ (bank->find ("D#3"), nullptr);
    EXPECT_NE (bank->find ("C3"), nullptr);
    // Both failures are logged, one line each, in layout order: D#3 is note 63 and A4 is note 81,
    // so the unreadable file comes first.
    ASSERT_EQ (log.lines.size(), 2);
    EXPECT_TRUE (log.lines[0].startsWith ("SoundManager::Reader Creation Failed: "));
    EXPECT_TRUE (log.lines[0].endsWith ("AlternativeGuitar-D#3.flac"));
}

/** The 42 bytes of a FLAC file that is a stream-info block and nothing else: 16-bit samples, blocks
    of 4096 frames, no frames. */
juce::MemoryBlock flacHeaderOnly (unsigned int rate, unsigned int channels, std::uint64_t frames)
{
    // The pieces add up to 4 + 14 + 8 + 16 = 42 bytes. The rate must stay below 2^20 = 1048576, or
    // its top bits are shifted out, and there may be at most 8 channels, or they spill into the
    // rate.
    juce::MemoryOutputStream out;
    out.write ("fLaC", 4);
    for (const int byte : {0x80, 0, 0, 34, 0x10, 0, 0x10, 0, 0, 0, 0, 0, 0, 0})
        out.writeByte ((char) byte);

    // Rate (20 bits), channels - 1 (3), bits per sample - 1 (5), frames (36), then the MD5 sum.
    const auto packed = ((std::uint64_t) rate << 44) | ((std::uint64_t) (channels - 1) << 41)
                        | ((std::uint64_t) 15 << 36) | (frames & 0xfffffffffull);
    // The highest byte goes first, as FLAC is big-endian. For 44100 Hz and two channels the first
    // bytes are 0x0a, 0xc4 and 0x42, the last holding the final rate bits and the channel field.
    for (int shift = 56; shift >= 0; shift -= 8)
        out.writeByte ((char) (packed >> shift));
    for (int i = 0; i < 16; ++i)
        out.writeByte (0);
    return out.getMemoryBlock();
}

/** An AIFF file whose common chunk names one channel, `frames` frames at 44.1 kHz and a sample size
    of 0 bits, then a chunk of 64 zeros: the framework's reader divides by its frame of no bytes. */
juce::MemoryBlock aiffWithoutSampleSize (std::uint32_t frames)
{
    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    // The form size leaves out its own 8-byte header: 4 for the type, 8 + 18 for the common chunk
    // and 8 + 64 for the last one make 102.
    out.writeIntBigEndian (4 + 8 + 18 + 8 + 64);
    out.write ("AIFF", 4);
    out.write ("COMM", 4);
    // The 18 bytes are 2 for channels, 4 for frames, 2 for the sample size and 10 for the rate.
    out.writeIntBigEndian (18);
    out.writeShortBigEndian (1);
    out.writeIntBigEndian ((int) frames);
    out.writeShortBigEndian (0);
    // 44100 as an 80-bit extended number.
    for (const int byte : {0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0})
        out.writeByte ((char) byte);
    out.write ("APPL", 4);
    out.writeIntBigEndian (64);
    for (int i = 0; i < 64; ++i)
        out.writeByte (0);
    return out.getMemoryBlock();
}

TEST (SoundBankLibraryTest, ASampleFileClaimingMoreThanItHoldsIsRefusedAndTheBankIsNotInstalled)
{
    const Testing::RenderedBank rendered;
    ASSERT_TRUE (rendered.rendered);
    // Only the path is kept, so each row can overwrite the same file while the libraries come and
    // go.
    const auto sample = rendered.makeLibrary()->getSampleFile (30, "D#3");
    juce::MemoryBlock original;
    ASSERT_TRUE (sample.loadFileAsData (original));
    // The cache size with the intact bank is the upper limit for each row below.
    int64_t cleanBytes = 0;
    {
        const auto library = rendered.makeLibrary();
        ASSERT_NE (library->readSoundBank (30), nullptr);
        cleanBytes = library->getCacheSizeBytes();
    }

    struct Row
    {
        const char* name;
        juce::MemoryBlock bytes;
        bool damaged;
    };

    const Row rows[] {
        {"the rendered file", original, false},
        {"a header claiming 1 MHz", flacHeaderOnly (1000000, 2, 23000000), true},
        {"a header claiming an hour in 42 bytes", flacHeaderOnly (44100, 2, 3600 * 44100), true},
        {"a header claiming no frames", flacHeaderOnly (44100, 2, 0), true},
        {"not audio", juce::MemoryBlock ("not a flac file", 15), true},
        {"a header naming no sample size", aiffWithoutSampleSize (16), true},
        {"a header naming no sample size and claiming an hour", aiffWithoutSampleSize (3600 * 44100), true},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        ASSERT_TRUE (sample.replaceWithData (row.bytes.getData(), row.bytes.getSize()));
        // A library from an earlier row would answer from its cache, so every row starts with a
        // new one.
        const auto library = rendered.makeLibrary();
        ASSERT_TRUE (library->isSoundInstalled (30)) << "the folder is there";
        const ScopedLogCapture log;

        const auto bank = library->readSoundBank (30);
        ASSERT_NE (bank, nullptr);
        EXPECT_EQ (bank->find ("D#3") == nullptr, row.damaged);
        EXPECT_NE (bank->find ("C3"), nullptr) << "the rest of the bank loads";
        // Sized from its header, the hour of stereo alone would take 158760000 frames * 2 channels
        // * 4 bytes, about 1.27 GB.
        EXPECT_LE (library->getCacheSizeBytes(), cleanBytes) << "no buffer is sized from a claim";
        // The same call gave true before the read, when just the folder counted; reading the bank
        // is what reveals the damage and withdraws it.
        EXPECT_EQ (library->isSoundInstalled (30), !row.damaged);
        EXPECT_EQ (library->getInstalledSounds().size(), row.damaged ? 0u : 1u);
        EXPECT_EQ (log.lines.size(), row.damaged ? 1 : 0);
    }
}

TEST (SoundBankLibraryTest, RequestsRunOnTheWorkerAndCancelledOnesNeverCallBack)
{
    const Testing::RenderedBank rendered;
    ASSERT_TRUE (rendered.rendered);
    const auto library = rendered.makeLibrary();

    auto cancelMutex = std::make_shared<std::mutex>();
    auto cancelled = std::make_shared<bool> (false);
    std::atomic<int> calls {0};
    juce::WaitableEvent done;
    std::shared_ptr<SoundBankData> received;

    library->requestSoundBank (
        30,
        [&] (std::shared_ptr<SoundBankData> bank)
        {
            received = std::move (bank);
            ++calls;
            // The signal comes last, so the waiting thread finds the bank and the count already
            // written.
            done.signal();
        },
        cancelMutex, cancelled);
    ASSERT_TRUE (done.wait (20000));
    EXPECT_NE (received, nullptr);

    // A cancelled request never calls back, even with a bank to give.
    auto otherMutex = std::make_shared<std::mutex>();
    // This request has a flag of its own, set from the start, so the one queued after it is not
    // cancelled as well.
    auto otherCancelled = std::make_shared<bool> (true);
    library->requestSoundBank (
        30, [&] (std::shared_ptr<SoundBankData>) { ++calls; }, otherMutex, otherCancelled);
    // This request marks the end of the queue: once it has called back with null, the cancelled
    // one ahead of it has been passed over. It leaves calls alone, so the count stays at 1.
    library->requestSoundBank (
        15,
        [&] (std::shared_ptr<SoundBankData> bank)
        {
            EXPECT_EQ (bank, nullptr);
            done.signal();
        },
        cancelMutex, cancelled);
    ASSERT_TRUE (done.wait (20000));
    EXPECT_EQ (calls.load(), 1);
}

TEST (SoundBankLibraryTest, QueuedRequestsAreDroppedWhenTheLibraryGoes)
{
    const Testing::RenderedBank rendered;
    ASSERT_TRUE (rendered.rendered);
    auto library = rendered.makeLibrary();

    auto cancelMutex = std::make_shared<std::mutex>();
    auto cancelled = std::make_shared<bool> (false);
    std::atomic<int> calls {0};
    juce::WaitableEvent inFirstCallback;

    // The first callback holds the worker until the library tells it to stop; the other 19
    // requests are still queued then.
    library->requestSoundBank (
        30,
        [&] (std::shared_ptr<SoundBankData>)
        {
            // The count rises before the signal, and the wait that follows works only because
            // callbacks run on a juce::Thread; stopping that thread wakes it long before the 20
            // seconds are over.
            ++calls;
            inFirstCallback.signal();
            juce::Thread::getCurrentThread()->wait (20000);
        },
        cancelMutex, cancelled);
    for (int i = 0; i < 19; ++i)
        library->requestSoundBank (
            30, [&] (std::shared_ptr<SoundBankData>) { ++calls; }, cancelMutex, cancelled);

    // Without this wait the library could go before the worker had started the first request, and
    // the count would be 0.
    ASSERT_TRUE (inFirstCallback.wait (20000));
    // Destruction has to stop the worker before it returns, since the callbacks refer to locals of
    // this test; that also makes the count below final.
    library.reset();
    EXPECT_EQ (calls.load(), 1);
}

} // namespace
} // namespace Quorel::Core::Sampler
