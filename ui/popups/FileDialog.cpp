#include "ui/popups/FileDialog.h"

namespace Quorel::UI::Utility
{

void FileDialog::open (const Options& options, Done done)
{
    lastOptions = options;
    chooser = std::make_unique<juce::FileChooser> (options.title, options.initialLocation, options.patterns, true,
                                                   false, options.parent);

    if (answer)
    {
        answer (options, std::move (done));
        return;
    }

    chooser->launchAsync (options.flags, [done = std::move (done)] (const juce::FileChooser& finished)
                          { done (finished.getURLResult()); });
}

juce::File FileDialog::fileOf (const juce::URL& chosen)
{
    return chosen.isEmpty() || !chosen.isLocalFile() ? juce::File() : chosen.getLocalFile();
}

} // namespace Quorel::UI::Utility
