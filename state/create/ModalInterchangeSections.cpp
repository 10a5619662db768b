/*
 * Writes the chords of each mode of a scale into the row of the same index, through the manager.
 * The Create state's voicing is read at each rebuild, so a changed voicing takes effect with the
 * next one.
 */
#include "state/create/ModalInterchangeSections.h"

#include "state/Utils.h"
#include "state/create/CreateArrangementManager.h"

#include <algorithm>

namespace Quorel::State
{
namespace
{
constexpr int rowOctave = 2;
}

ModalInterchangeSections::ModalInterchangeSections (CreateArrangementManager& managerToUse, const Create& createToUse) :
    manager (managerToUse), create (createToUse)
{
}

void ModalInterchangeSections::rebuildModalInterchange (const ScalePtr& scale)
{
    if (scale == nullptr)
        return;

    const auto rows = Utils::getModeChords (scale, create.getSelectedModalVoicing(), rowOctave);
    if (rows.empty())
        return;

    // All seven rows are cleared, not just those refilled below, so that a scale with fewer modes
    // leaves no chords of the previous scale behind.
    for (int index = 0; index < CreateArrangementManager::numModalInterchange; ++index)
        manager.clearMasterTrackClips (manager.getModalInterchangeArrangement (index));

    const int shown = std::min ((int) rows.size(), CreateArrangementManager::numModalInterchange);
    for (int index = 0; index < shown; ++index)
    {
        const auto& chords = rows[(size_t) index];
        const auto section = manager.getModalInterchangeArrangement (index);
        // Only the last clip of a row notifies, so observers hear of each row once it is complete.
        for (size_t i = 0; i < chords.size(); ++i)
            manager.addChordClip (section, chords[i], nullptr, (int) i,
                                  CreateArrangementManager::sectionEditContext (i + 1 == chords.size()));
    }
}

} // namespace Quorel::State
