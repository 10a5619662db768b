#pragma once

namespace Quorel::Core::Sequencer
{

/** The four flags every model edit carries; each undo action keeps a copy and replays it.
    Every flag is on by default; name the ones that differ, e.g. {.undoable = false, .newTransaction = false}.
*/
struct ActionContext
{
    /** Record the edit in the history; when clear, it is applied at once and discarded. */
    bool undoable = true;

    /** The primitive operations tell the observers. */
    bool notify = true;

    /** A note sequence re-applies its transforms after the change. */
    bool update = true;

    /** With no named scope open, start a transaction named after the operation. */
    bool newTransaction = true;

    /** Inner steps of an operation that notifies and recomputes once at its end. */
    static constexpr ActionContext allClear() noexcept
    {
        return {.undoable = false, .notify = false, .update = false, .newTransaction = false};
    }

    /** A setting that must reach the owner's observers but is not recorded. */
    static constexpr ActionContext notifyOnly() noexcept
    {
        return {.undoable = false, .update = false, .newTransaction = false};
    }
};

} // namespace Quorel::Core::Sequencer
