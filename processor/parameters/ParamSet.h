#pragma once

#include "sequencer/properties/ParamData.h"

#include <vector>

namespace Quorel::Core::Parameters
{

/** A fixed-size table of parameter records with a default record for out-of-range reads. */
class ParamSet
{
public:
    explicit ParamSet (int count);
    virtual ~ParamSet() = default;

    ParamSet (const ParamSet&) = default;
    ParamSet& operator= (const ParamSet&) = default;

    /** The record at the index, for filling the table; out of range gives a scratch record
        whose changes reach no table. */
    ParamData& paramAt (int index);

    /** The record at the index; out of range gives the table's default record. */
    const ParamData& getParam (int index) const;

    /** Sets the change callback of the record at the index (which must be inside the table). */
    void setCallback (int index, ParamData::ChangeCallback callback);

    /** The records in index order. */
    const std::vector<ParamData>& getParams() const noexcept { return params; }

    int size() const noexcept { return static_cast<int> (params.size()); }

private:
    bool contains (int index) const noexcept { return index >= 0 && index < size(); }

    std::vector<ParamData> params;
    ParamData defaultRecord;
    ParamData scratch;
};

} // namespace Quorel::Core::Parameters
