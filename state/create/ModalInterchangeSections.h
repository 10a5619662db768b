#pragma once

#include "state/Browse.h"
#include "state/Create.h"

namespace Quorel::State
{
class CreateArrangementManager;

/** The Modal Interchange tool: one row per mode of the Browse scale's family on its root, its own mode first,
    with chords of the Create state's modal voicing. Message thread only.
*/
class ModalInterchangeSections
{
public:
    using ScalePtr = Browse::ScalePtr;

    ModalInterchangeSections (CreateArrangementManager& manager, const Create& create);

    /** Refills the rows from the scale's modes; a scale without modes leaves them as they are. Modes beyond
        the seventh are not shown.
    */
    void rebuildModalInterchange (const ScalePtr& scale);

private:
    CreateArrangementManager& manager;
    const Create& create;
};

} // namespace Quorel::State
