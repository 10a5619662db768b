#include "processor/presets/ReplacingFileWriter.h"

#include "theory/content/ChildFile.h"

#include <cstring>

namespace Quorel::Plugin
{

bool ReplacingFileWriter::write (const juce::File& target,
                                 const std::function<bool (juce::OutputStream&)>& writeContent)
{
    if (target == juce::File() || target.isDirectory())
        return false;

    const auto folder = target.getParentDirectory();
    if (!folder.createDirectory())
        return false;

    // Beside the target, also when the target's name would lead elsewhere as a child name ("~x"), and
    // named after as much of it as leaves room for the suffix and a number within a legal name.
    using Core::Data::ChildFile;
    const auto stem =
        ChildFile::withinBytes (target.getFileName(), ChildFile::maxNameBytes - (int) std::strlen (temporarySuffix));
    auto temporaryFile = ChildFile::nonexistent (folder, stem + temporarySuffix, {}, false);
    if (temporaryFile == juce::File() || temporaryFile == target)
        temporaryFile = ChildFile::nonexistent (folder, juce::String ("file") + temporarySuffix, {}, false);

    const juce::TemporaryFile temporary (target, temporaryFile);

    juce::int64 expectedSize = 0;
    {
        juce::FileOutputStream out (temporary.getFile(), bufferSize);
        if (!out.openedOk() || !writeContent (out))
            return false;

        out.flush();
        if (out.getStatus().failed())
            return false;
        expectedSize = out.getPosition();
    }

    // A short write of the stream's last buffer is not reported by the stream itself.
    if (temporary.getFile().getSize() != expectedSize)
        return false;

    return temporary.overwriteTargetFileWithTemporary();
}

bool ReplacingFileWriter::copy (juce::InputStream& source, const juce::File& target)
{
    return write (target,
                  [&source] (juce::OutputStream& out)
                  {
                      const auto written = out.writeFromInputStream (source, -1);
                      return written > 0 && source.isExhausted();
                  });
}

bool ReplacingFileWriter::copy (const juce::File& source, const juce::File& target)
{
    if (source == target)
        return source.existsAsFile();

    juce::FileInputStream in (source);
    return in.openedOk() && copy (in, target);
}

} // namespace Quorel::Plugin
