#pragma once

#include <juce_core/juce_core.h>

namespace Quorel::Core::Sequencer
{
/** The 18 note lengths a grid or a step can take: each value from a whole note down to a 1/32, plain,
    dotted and as a triplet, in that order ("1/1", "1/1d", "1/1t", "1/2", ... "1/32t"). The humanize
    resolution, the arpeggio step size and the global transform settings all index this one list.
*/
class NoteLengths
{
public:
    /** The index of "1/4". */
    static constexpr int quarter = 6;

    /** The index of "1/8". */
    static constexpr int eighth = 9;

    static const juce::StringArray& getNames();

    /** The length of an index in ticks, as a float: "1/4" is 960, "1/4d" 1440, "1/4t" 640. An index below 0
        is a whole note; one past the end keeps the 1/32 base with the dotted or triplet factor of its place. */
    static float toTicks (int index);
};

} // namespace Quorel::Core::Sequencer
