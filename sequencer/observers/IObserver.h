#pragma once

namespace Quorel::Core::Sequencer
{

/** The empty base of every observer interface.

    Observer interfaces derive from it non-virtually: a subject stores IObserver pointers and
    converts them back to its own Observer interface with a static_cast.
*/
class IObserver
{
public:
    virtual ~IObserver() = default;
};

} // namespace Quorel::Core::Sequencer
