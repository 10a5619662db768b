#pragma once

#include <juce_core/juce_core.h>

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
*/
class AudioFileChunkCheck
{
public:
    static bool isAcceptable (juce::InputStream& input);
    static bool isAcceptable (const juce::File& file);
};

} // namespace Quorel::Core::Analysis
