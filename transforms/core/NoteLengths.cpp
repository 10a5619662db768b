#include "transforms/core/NoteLengths.h"

namespace Quorel::Core::Sequencer
{

const juce::StringArray& NoteLengths::getNames()
{
    static const juce::StringArray names {"1/1", "1/1d", "1/1t", "1/2",  "1/2d",  "1/2t",  "1/4",  "1/4d",  "1/4t",
                                          "1/8", "1/8d", "1/8t", "1/16", "1/16d", "1/16t", "1/32", "1/32d", "1/32t"};
    return names;
}

float NoteLengths::toTicks (int index)
{
    // In whole notes. The remainder keeps the sign of the index, so negative indices take no factor.
    float wholes = 0.03125f;

    if (index <= 2)
        wholes = 1.0f;
    else if (index <= 5)
        wholes = 0.5f;
    else if (index <= 8)
        wholes = 0.25f;
    else if (index <= 11)
        wholes = 0.125f;
    else if (index <= 14)
        wholes = 0.0625f;

    if (index % 3 == 1)
        wholes *= 1.5f;
    else if (index % 3 == 2)
        wholes *= 0.6666667f;

    return (float) ((double) (wholes * 4.0f) * 960.0);
}

} // namespace Quorel::Core::Sequencer
