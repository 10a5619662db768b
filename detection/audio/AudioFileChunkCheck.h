#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

namespace Quorel::Core::Analysis
{

/** Looks at the chunk headers of a RIFF (WAV, RF64) or AIFF file before the framework's reader does.

    Those readers allocate a metadata chunk (bext, cue, smpl, INST, a label in a LIST...) at the size its
    header claims, so a file of a few bytes can ask for gigabytes; the AIFF reader also reads as many
    markers and comments as their chunks count, which in a few bytes can take seconds. A file passes
    when every chunk, and every item of a LIST chunk, claims no more than the bytes left after its
    header, and the items an AIFF marker or comment chunk counts fit in it. The sound data chunk alone
    may claim more: a recording cut short is still read, up to the bytes it holds. Files of other
    formats always pass.

    The readers also turn the text of metadata chunks (axml, iXML, bext, LIST INFO and labels, AIFF
    markers, comments and categories) into strings without checking that it is UTF-8, and their XML
    parser then reads a cut sequence past the end of its block. None of that is needed to read the
    sound, so openForReaders keeps every such chunk from them: only the chunks that describe and hold
    the sound keep their ids.
*/
class AudioFileChunkCheck
{
public:
    static bool isAcceptable (juce::InputStream& input);
    static bool isAcceptable (const juce::File& file);

    /** The file as the framework's readers are to see it, or null when it cannot be opened or is not
        acceptable. In a RIFF or AIFF file every chunk but the format, version and sound data chunks
        reads as "JUNK", a chunk every reader skips; an empty chunk in a RIFF file keeps its id, since
        the WAV reader stops at an empty chunk it does not know and reads nothing from one it does. */
    static std::unique_ptr<juce::InputStream> openForReaders (const juce::File& file);

    /** A reader of the stream openForReaders gives, from the first of the formats that takes the file
        by its name; null when there is no such stream or no format reads it. */
    static std::unique_ptr<juce::AudioFormatReader> createReaderFor (juce::AudioFormatManager& formats,
                                                                     const juce::File& file);
};

} // namespace Quorel::Core::Analysis
