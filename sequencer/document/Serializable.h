#pragma once

#include "sequencer/document/SerializedData.h"

#include <functional>

namespace Quorel::Core::Sequencer
{

/** Every persistent object writes itself to a document and reads itself back in two phases.

    deserialize reads the object's own fields at once and returns a link step; the owner of a
    whole tree runs the steps only after every object of the tree exists, so references by uid
    resolve whatever the reading order.
*/
class Serializable
{
public:
    virtual ~Serializable() = default;

    virtual SerializedData serialize() const = 0;
    virtual std::function<void()> deserialize (const SerializedData& data) = 0;
};

} // namespace Quorel::Core::Sequencer
