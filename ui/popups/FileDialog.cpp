#include "ui/popups/FileDialog.h"

namespace Quorel::UI::Utility
{
namespace
{
/** Paints every window of the program at once and waits until the display has taken it. A dialog
    just closed leaves its area to be painted, and what the choice starts (reading and detecting a
    file) can keep the message thread from painting for seconds. */
void paintWindowsNow()
{
    for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
        if (auto* peer = juce::ComponentPeer::getPeer (i))
        {
            peer->getComponent().repaint();
            peer->performAnyPendingRepaintsNow();
        }

    // The closed dialog's removal and this painting wait in the connection's buffer until it is sent:
    // asking the display for the pointer's buttons waits for its answer, which sends them first.
    juce::ignoreUnused (juce::ModifierKeys::getCurrentModifiersRealtime());
}
} // namespace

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

    // The dialog's window goes only once this completion has returned, so the choice is acted on in
    // a call of its own, after the window is gone and what it covered is painted again.
    chooser->launchAsync (
        options.flags,
        [done = std::move (done), alive = std::weak_ptr<int> (lifetime)] (const juce::FileChooser& finished)
        {
            juce::MessageManager::callAsync (
                [done, alive, chosen = finished.getURLResult()]
                {
                    if (alive.expired())
                        return;
                    paintWindowsNow();
                    done (chosen);
                });
        });

    // The framework's dialog opens modally at once, in the default look; it takes the dialogs' own.
    if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent()))
        box->setLookAndFeel (&look);
}

juce::File FileDialog::fileOf (const juce::URL& chosen)
{
    return chosen.isEmpty() || !chosen.isLocalFile() ? juce::File() : chosen.getLocalFile();
}

} // namespace Quorel::UI::Utility
