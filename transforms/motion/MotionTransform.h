#pragma once

#include "transforms/modifiers/Timing.h"

#include <string>

namespace Quorel::Core::Sequencer
{
/** The base of the pattern-generating kinds.

    It groups a clip's notes by chord, lets the kind render one pattern per chord, lays each pattern
    over its chord so that the pattern's phase runs on from the clip's first chord, and cuts it.
*/
class MotionTransform : public Transforms::Modifiers::Timing
{
public:
    using Timing::Timing;

    virtual std::string getPatternName() const { return {}; }
    virtual std::string getMotionName() const { return {}; }

    /** The notes keep sounding for the whole chord. */
    virtual bool sustainsChord() const { return false; }
    virtual bool keepsSourceNotes() const { return false; }
    virtual bool extendsToClipEnd() const { return false; }
    virtual bool dropsShortTailNotes() const { return true; }
    virtual double getDefaultOffsetTicks() const { return -240.0; }

    /** The pipeline over a sorted list. */
    virtual bool generateNotes (std::vector<TransformedNote>& notes);

    /** Replaces one chord group's notes by the kind's pattern. */
    virtual bool renderPattern (std::vector<TransformedNote>& notes) = 0;

    /** Whether the other transform is of a motion kind. */
    bool isMotion (const Transform& other) const override;

    /** True when the list was replaced by the generated notes. */
    bool apply (std::vector<TransformedNote>& notes) override;

    double roundUpToResolution (double ticks) const;

    /** Every note has a live chord and the first note's fromChordSequence; true for an empty list. */
    static bool hasConsistentChordLinks (const std::vector<TransformedNote>& notes);
};

} // namespace Quorel::Core::Sequencer
