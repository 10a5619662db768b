#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace Quorel::Core::Sequencer::LinkSteps
{

/** Runs the steps in order. A link step runs once, so each is let go as soon as it has run: what
    it holds is freed while still fresh in the cache, and a second run does nothing.
*/
inline std::function<void()> runInOrder (std::vector<std::function<void()>> steps)
{
    return [steps = std::move (steps)]() mutable
    {
        for (auto& step : steps)
        {
            if (step)
                step();

            step = nullptr;
        }

        steps.clear();
    };
}

/** Runs a link step with its object kept alive, whatever happens to the owner's maps meanwhile. */
template <typename Object>
std::function<void()> keepingAlive (std::shared_ptr<Object> object, std::function<void()> step)
{
    return [object = std::move (object), step = std::move (step)]() mutable
    {
        if (step)
            step();

        step = nullptr;
        object.reset();
    };
}

} // namespace Quorel::Core::Sequencer::LinkSteps
