/*
 * Keeps a table whose size is fixed at construction, where a negative count gives an empty one.
 */
#include "processor/parameters/ParamSet.h"

namespace Quorel::Core::Parameters
{

ParamSet::ParamSet (int count) : params (static_cast<size_t> (juce::jmax (0, count))) {}

ParamData& ParamSet::paramAt (int index)
{
    if (contains (index))
        return params[static_cast<size_t> (index)];

    // Reset on each out-of-range call, so nothing written by an earlier bad index shows up in this
    // one.
    scratch = ParamData();
    return scratch;
}

const ParamData& ParamSet::getParam (int index) const
{
    return contains (index) ? params[static_cast<size_t> (index)] : defaultRecord;
}

void ParamSet::setCallback (int index, ParamData::ChangeCallback callback)
{
    jassert (contains (index));

    if (contains (index))
        params[static_cast<size_t> (index)].onChange = std::move (callback);
}

} // namespace Quorel::Core::Parameters
