#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace Quorel::Core::Analysis
{

/** Reads MPEG audio (".mp3") with the system's libmpg123, in place of the framework's own MP3 decoder,
    which writes past its arrays on some damaged files. Read only: it makes no writers.

    The reader decodes to 32-bit floats at the file's rate, in its one or two channels. The length is
    found by scanning the frames, so it never exceeds what the file holds.
*/
class Mpg123AudioFormat : public juce::AudioFormat
{
public:
    Mpg123AudioFormat();
    ~Mpg123AudioFormat() override;

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override { return true; }
    bool canDoMono() override { return true; }
    bool isCompressed() override { return true; }

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream,
                                              bool deleteStreamIfOpeningFails) override;

    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override
    {
        return nullptr;
    }

    using juce::AudioFormat::createWriterFor;
};

} // namespace Quorel::Core::Analysis
