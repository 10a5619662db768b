/*
 * Picks the clip that an edit click on an instrument may change, or null when there is none. As a
 * side effect, it can add a first chord to an empty master track and move the selection to it.
 */
#include "ui/instrument/SelectedChordEdit.h"

#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "state/create/CreateArrangementManager.h"

namespace Quorel::UI::Components
{

SelectedChordEdit::ClipPtr SelectedChordEdit::clipToEdit (Plugin::PluginAudioProcessor& processor,
                                                          UI::Utility::MultiSelectedItem<ClipPtr>& selection, int note)
{
    using Core::Sequencer::ActionContext;
    constexpr ActionContext notifyOnly {.undoable = false, .notify = true, .update = false, .newTransaction = false};

    // This copy is taken before a chord can be added, so the checks below judge the selection as
    // it was at the click and never return the new chord.
    const auto selected = selection.getSelection();
    auto& main = *processor.getMainArrangement();
    const auto master = main.getMasterTrack();

    if (master != nullptr && master->getClipUids().empty())
        if (auto sections = processor.getCreateArrangementManager())
        {
            sections->addKeyChordToMasterTrack (main, note, notifyOnly);
            selection.clearSelection (true);
            const auto uids = master->getClipUids();
            if (!uids.empty())
                if (auto clip = main.getClip (uids.back()))
                    selection.addItem (clip, true);
        }

    if (selected.size() != 1)
        return nullptr;
    const auto& clip = *selected.begin();
    // A single selected clip that belongs to another arrangement also gives null.
    return clip != nullptr && &clip->getArrangement() == &main ? clip : nullptr;
}

} // namespace Quorel::UI::Components
