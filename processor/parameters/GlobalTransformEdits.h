#pragma once

#include <juce_events/juce_events.h>

#include <array>
#include <atomic>
#include <functional>
#include <vector>

namespace Quorel::Parameters
{
/** Carries global parameter changes from the audio thread to the message thread.

    Each edit kind has a slot, added on the message thread before any change can arrive. The audio
    thread only stores the latest value of a slot and asks for an update, so it never allocates or
    waits; the message thread then applies each pending slot once, with its latest value.
*/
class GlobalTransformEdits : private juce::AsyncUpdater
{
public:
    static constexpr int capacity = 16;

    using Apply = std::function<void (float value)>;

    GlobalTransformEdits();
    ~GlobalTransformEdits() override;

    /** Adds a slot whose pending values reach apply; message thread, before changes are posted.
        Returns the slot's index, or -1 when every slot is taken. */
    int addSlot (Apply apply);

    /** Stores the value as the slot's latest and asks for an update; any thread, lock- and
        allocation-free. An unknown slot is ignored. */
    void post (int slot, float value) noexcept;

    /** Applies what is pending now rather than at the next update; message thread. */
    void applyPending();

    /** Drops what is pending and applies nothing from here on; message thread. */
    void close();

private:
    void handleAsyncUpdate() override;

    struct Slot
    {
        std::atomic<float> value {0.0f};
        std::atomic<bool> pending {false};
    };

    std::array<Slot, capacity> slots;
    std::vector<Apply> applies;
    std::atomic<int> slotCount {0};
    bool closed = false;
};

} // namespace Quorel::Parameters
