#pragma once

#include <juce_core/juce_core.h>

#include <functional>

namespace Quorel::Plugin
{

/** Writes user files (presets, chord sets) so that a failed write never costs the old file.

    The content goes to a temporary sibling of the target first; only once it is completely written
    does it replace the target. The temporary file carries an extra extension, so scans of the
    folder for the target's own extension never see it, and is named after the start of the target's
    name that leaves it a legal name (see Core::Data::ChildFile), so any target the file system takes
    can be written.
*/
class ReplacingFileWriter
{
public:
    /** Writes the target's content through writeContent, which returns false when it could not
        write everything. Creates the target's folder when missing. */
    static bool write (const juce::File& target, const std::function<bool (juce::OutputStream&)>& writeContent);

    /** Copies the whole stream into the target. An empty stream writes nothing and gives false. */
    static bool copy (juce::InputStream& source, const juce::File& target);

    /** Copies a file into the target. */
    static bool copy (const juce::File& source, const juce::File& target);

    static constexpr const char* temporarySuffix = ".part";
    static constexpr int bufferSize = 16384;
};

} // namespace Quorel::Plugin
