#include "theory/core/MusicTheoryConstants.h"

namespace Quorel::Core::MusicTheory
{
int getMajorScaleDegree (int pitch) noexcept
{
    // Truncating remainder on purpose: a negative pitch with a non-zero remainder is not a white key here.
    switch (pitch % 12)
    {
        case 0:
            return 1;
        case 2:
            return 2;
        case 4:
            return 3;
        case 5:
            return 4;
        case 7:
            return 5;
        case 9:
            return 6;
        case 11:
            return 7;
        default:
            return -1;
    }
}
} // namespace Quorel::Core::MusicTheory
