/*
 * Decodes MP3 data from a JUCE stream into 32-bit float samples through libmpg123. createReaderFor
 * wraps the stream in a reader, and open() must succeed before that reader is handed out, because
 * it creates the decoder handle, fixes the output format and fills in the base class fields. After
 * that, readSamples pulls interleaved blocks and splits them into the caller's channels, while
 * libmpg123 fetches compressed bytes through two callbacks on the same stream. The reader
 * remembers where the decoder stands, so consecutive requests continue without a seek.
 */
#include "detection/audio/Mpg123AudioFormat.h"

#include <mpg123.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <vector>

namespace Quorel::Core::Analysis
{
namespace
{

constexpr const char* mp3FormatName = "MP3 file";

/** Samples per channel decoded at a time. */
constexpr int chunkFrames = 4096;

class Mpg123Reader : public juce::AudioFormatReader
{
public:
    explicit Mpg123Reader (juce::InputStream* stream) : juce::AudioFormatReader (stream, mp3FormatName) {}

    ~Mpg123Reader() override
    {
        // The handle is null if open() never ran or could not create one. Closing it leaves the
        // stream alone, since open() registers no cleanup callback; the base class destructor
        // deletes the stream afterwards.
        if (handle != nullptr)
        {
            mpg123_close (handle);
            mpg123_delete (handle);
        }
    }

    bool open()
    {
        int error = MPG123_OK;
        handle = mpg123_new (nullptr, &error);

        if (handle == nullptr)
            return false;

        mpg123_param (handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        // Empties the list of accepted output formats, so only the float entries added below
        // remain. readSamples counts bytes in units of sizeof (float) and would misread any other
        // encoding.
        mpg123_format_none (handle);

        const long* rates = nullptr;
        size_t numRates = 0;
        mpg123_rates (&rates, &numRates);

        for (size_t i = 0; i < numRates; ++i)
            mpg123_format (handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

        // The callbacks must be in place before the handle is opened, as opening already reads
        // from the stream. The input pointer comes back to them as their void pointer.
        if (mpg123_replace_reader_handle (handle, readFromStream, seekInStream, nullptr) != MPG123_OK
            || mpg123_open_handle (handle, input) != MPG123_OK)
            return false;

        // The frames are counted, so the length is what the file holds, whatever its header says.
        long rate = 0;
        int channels = 0, encoding = 0;

        if (mpg123_scan (handle) != MPG123_OK || mpg123_getformat (handle, &rate, &channels, &encoding) != MPG123_OK
            || rate <= 0 || channels < 1 || channels > 2 || encoding != MPG123_ENC_FLOAT_32)
            return false;

        // The format may not change in the middle of the file.
        mpg123_format_none (handle);
        mpg123_format (handle, rate, channels, encoding);

        // Counted in samples per channel, the unit lengthInSamples uses; a negative value is an
        // error.
        const auto length = mpg123_length (handle);
        if (length < 0)
            return false;

        sampleRate = (double) rate;
        numChannels = (unsigned int) channels;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        lengthInSamples = (juce::int64) length;
        // Holds one full chunk, 4096 * 2 = 8192 floats for stereo, so readSamples never has to
        // resize it.
        interleaved.resize ((size_t) chunkFrames * numChannels);
        return true;
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        // After a read of samples 0 to 4095 the position is 4096, and a request starting there
        // goes straight to decoding.
        if (startSampleInFile != decodedPosition)
        {
            const auto position = mpg123_seek (handle, (off_t) startSampleInFile, SEEK_SET);
            if (position < 0)
                return clearFrom (destChannels, numDestChannels, startOffsetInDestBuffer, numSamples, false);

            decodedPosition = (juce::int64) position;
        }

        const auto channels = (int) numChannels;
        int done = 0;

        while (done < numSamples)
        {
            const auto wanted = std::min (numSamples - done, chunkFrames);
            size_t bytes = 0;
            const auto result =
                mpg123_read (handle, interleaved.data(), (size_t) wanted * (size_t) channels * sizeof (float), &bytes);
            const auto frames = (int) (bytes / (sizeof (float) * (size_t) channels));

            for (int channel = 0; channel < numDestChannels; ++channel)
            {
                // The base class passes int pointers, but usesFloatingPointData makes their
                // contents floats. A null pointer marks a channel the caller does not want.
                auto* dest = reinterpret_cast<float*> (destChannels[channel]);
                if (dest == nullptr)
                    continue;

                dest += startOffsetInDestBuffer + done;
                // Sample 3 of the right channel in stereo is at 3 * 2 + 1 = 7. Destination
                // channels beyond the file's own are zeroed.
                for (int frame = 0; frame < frames; ++frame)
                    dest[frame] = channel < channels ? interleaved[(size_t) (frame * channels + channel)] : 0.0f;
            }

            // Counted before the result is checked, because a call that reports the end or an
            // error may still have delivered samples.
            done += frames;
            decodedPosition += frames;

            // The end, a damaged frame or no progress: the rest of the request is silence.
            if (result != MPG123_OK || frames == 0)
                return clearFrom (destChannels, numDestChannels, startOffsetInDestBuffer + done, numSamples - done,
                                  result == MPG123_OK || result == MPG123_DONE);
        }

        return true;
    }

private:
    static bool clearFrom (int* const* destChannels, int numDestChannels, int offset, int count, bool result)
    {
        for (int channel = 0; channel < numDestChannels; ++channel)
            if (destChannels[channel] != nullptr && count > 0)
                std::fill_n (reinterpret_cast<float*> (destChannels[channel]) + offset, count, 0.0f);

        return result;
    }

    static ssize_t readFromStream (void* stream, void* buffer, size_t bytes)
    {
        return (ssize_t) static_cast<juce::InputStream*> (stream)->read (buffer,
                                                                         (int) std::min<size_t> (bytes, INT_MAX));
    }

    // Returns the new absolute position, or -1 on failure. With SEEK_END, offset -128 in a
    // 1000-byte stream gives 872; a stream of unknown length reports a negative total and is
    // refused.
    static off_t seekInStream (void* stream, off_t offset, int whence)
    {
        auto* in = static_cast<juce::InputStream*> (stream);
        juce::int64 base = 0;

        if (whence == SEEK_CUR)
            base = in->getPosition();
        else if (whence == SEEK_END)
            base = in->getTotalLength();
        else if (whence != SEEK_SET)
            return -1;

        const auto target = base + (juce::int64) offset;
        if (base < 0 || target < 0 || !in->setPosition (target))
            return -1;

        return (off_t) target;
    }

    mpg123_handle* handle = nullptr;
    juce::int64 decodedPosition = 0;
    std::vector<float> interleaved;
};

} // namespace

Mpg123AudioFormat::Mpg123AudioFormat() : juce::AudioFormat (mp3FormatName, ".mp3") {}

Mpg123AudioFormat::~Mpg123AudioFormat() = default;

juce::Array<int> Mpg123AudioFormat::getPossibleSampleRates()
{
    const long* rates = nullptr;
    size_t numRates = 0;
    mpg123_rates (&rates, &numRates);

    juce::Array<int> result;
    for (size_t i = 0; i < numRates; ++i)
        result.add ((int) rates[i]);
    return result;
}

juce::Array<int> Mpg123AudioFormat::getPossibleBitDepths() { return {32}; }

// On success the caller owns the reader and, through it, the stream.
juce::AudioFormatReader* Mpg123AudioFormat::createReaderFor (juce::InputStream* sourceStream,
                                                             bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    auto reader = std::make_unique<Mpg123Reader> (sourceStream);
    if (reader->open())
        return reader.release();

    // The reader owns the stream from its construction; handing it back means taking it away first.
    if (!deleteStreamIfOpeningFails)
        reader->input = nullptr;

    return nullptr;
}

} // namespace Quorel::Core::Analysis
