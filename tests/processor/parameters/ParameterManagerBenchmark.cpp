/*
 * Measures how long the manager takes to flush 1000 changed hidden parameters in one audio block.
 * The benchmark thread sets the values, then hands over to a second thread that runs the flush and
 * times it. The two take turns through one mutex and one condition variable, and the flush time
 * alone is reported as the iteration time.
 */
#include "processor/parameters/ParameterManager.h"

#include "TestProcessor.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace
{

using Quorel::Core::Parameters::ParamData;
using Quorel::Core::Parameters::ParameterManager;

/** A thread that runs one block when asked and reports how long the flush took. */
class AudioThread
{
public:
    explicit AudioThread (ParameterManager& managerToUse) : manager (managerToUse), thread ([this] { run(); }) {}

    ~AudioThread()
    {
        {
            // The flag is set under the lock so that the thread cannot miss the wake-up between
            // testing its condition and going to sleep.
            const std::lock_guard<std::mutex> lock (mutex);
            quit = true;
        }
        wake.notify_one();
        thread.join();
    }

    std::chrono::duration<double> runBlock()
    {
        std::unique_lock<std::mutex> lock (mutex);
        blockRequested = true;
        wake.notify_one();
        // Waiting releases the mutex, which lets the other thread start; blockRequested turns
        // false after lastFlush is written, so the value returned belongs to this block.
        wake.wait (lock, [this] { return !blockRequested; });
        return lastFlush;
    }

private:
    void run()
    {
        std::unique_lock<std::mutex> lock (mutex);
        for (;;)
        {
            wake.wait (lock, [this] { return blockRequested || quit; });
            if (quit)
                return;

            const auto start = std::chrono::steady_clock::now();
            // The mutex stays held during the flush; the requester is asleep in runBlock
            // meanwhile, so nobody contends for it.
            manager.processPendingChanges();
            lastFlush = std::chrono::steady_clock::now() - start;

            blockRequested = false;
            wake.notify_one();
        }
    }

    ParameterManager& manager;
    std::mutex mutex;
    std::condition_variable wake;
    bool blockRequested = false;
    bool quit = false;
    std::chrono::duration<double> lastFlush {};
    // Declared last because the thread starts in the constructor and uses the members above at
    // once.
    std::thread thread;
};

void BM_ParameterManager_flush (benchmark::State& state)
{
    constexpr int changes = 1000;

    Quorel::Testing::TestProcessor processor;
    ParameterManager manager;
    std::vector<int> calls (changes, 0);
    juce::StringArray ids;

    juce::Array<ParamData> list;
    for (int i = 0; i < changes; ++i)
    {
        ParamData record;
        record.id = "hidden_" + juce::String (i);
        record.isHostParameter = false;
        record.onChange = [&calls, i] (float) { ++calls[static_cast<size_t> (i)]; };
        ids.add (record.id);
        list.add (record);
    }
    manager.createParameters (list, processor, "benchmark_state", nullptr);
    for (const auto& id : ids)
        manager.runCallbackOnAudioThread (id);

    AudioThread audio (manager);
    audio.runBlock(); // the first block runs every record's first callback

    float value = 0.0f;
    for (auto _ : state)
    {
        // A new value each round makes every set a real change, starting at 1 against the initial
        // 0.
        value += 1.0f;
        for (const auto& id : ids)
            manager.setParameterValue (id, value, false); // from the message thread

        // Manual time leaves out the setting of values and the hand-over between the threads.
        state.SetIterationTime (audio.runBlock().count());
    }

    state.SetItemsProcessed (state.iterations() * changes);
    state.counters["changes per block"] = changes;
    benchmark::DoNotOptimize (calls.data());
}

BENCHMARK (BM_ParameterManager_flush)->UseManualTime()->Unit (benchmark::kMicrosecond);

} // namespace
