#pragma once

#include "state/Browse.h"
#include "state/Create.h"

#include "sequencer/model/Arrangement.h"

#include <functional>

namespace Quorel::State
{
class CreateArrangementManager;

/**
    The Progression and Secondary Scale tools: the pathway pages from the Browse scale to the Create page's
    destination scale, the main arrangement's chords carried into the destination, the destination's
    diatonic chords and, for the chosen degree, its pre-dominant and dominant chord.

    The pathway rows and the destination chords sound an octave lower through their clips' octave
    transforms, the pre-dominant and dominant chords two octaves lower. Message thread only.
*/
class ProgressionSections
{
public:
    using ScalePtr = Browse::ScalePtr;

    static constexpr int pathwayOctaveShift = -1;
    static constexpr int secondaryOctaveShift = -2;

    /** getSecondaryScaleVoicing gives the chosen chord size, 0 (triads) to 4 (thirteenths). */
    ProgressionSections (CreateArrangementManager& manager, Create& create, Browse& browse,
                         std::function<int()> getSecondaryScaleVoicing);

    /** Rebuilds all six rows for a new destination, showing the first pathway page. */
    void selectedDestinationScaleChanged (const ScalePtr& destination, const ScalePtr& origin);

    /** Shows the Create state's pathway page, leaving the other rows alone. */
    void selectedModPathwayPageChanged();

    /** Shows the pre-dominant and dominant chord of the degree; an index without one leaves the rows empty. */
    void selectedSecScaleIndexChanged (const ScalePtr& destination, const ScalePtr& origin, int index);

    /** Refills both pathway rows and the page count; with reset the first page is shown and selected. */
    void rebuildModulationPathway (const ScalePtr& destination, const ScalePtr& origin, bool reset);

    /** Sets the clip's octave transform, when it has one, to the shift (limited to -3..3). */
    static void setClipOctaveShift (Core::Sequencer::Arrangement& section, unsigned int clipUid, int shift);

private:
    int getChordNoteCount() const;

    CreateArrangementManager& manager;
    Create& create;
    Browse& browse;
    std::function<int()> getSecondaryScaleVoicing;
};

} // namespace Quorel::State
