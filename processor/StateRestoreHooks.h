#pragma once

namespace Quorel::Plugin
{

/** What an editor does around a state restore. The processor calls it on its active editor, on the
    message thread: before it replaces the models and after the new ones exist. */
class StateRestoreHooks
{
public:
    virtual ~StateRestoreHooks() = default;

    /** Let go of everything that refers to the models about to be replaced. */
    virtual void prepareForStateRestore() = 0;

    /** The models are rebuilt; attach to the new ones. */
    virtual void stateRestored() = 0;
};

} // namespace Quorel::Plugin
