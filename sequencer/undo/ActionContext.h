#pragma once

namespace Quorel::Core::Sequencer
{

/** The four flags every model edit carries; each undo action keeps a copy and replays it. */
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
    static constexpr ActionContext allClear() noexcept { return {false, false, false, false}; }

    /** A setting that must reach the owner's observers but is not recorded. */
    static constexpr ActionContext notifyOnly() noexcept { return {false, true, false, false}; }
};

} // namespace Quorel::Core::Sequencer
