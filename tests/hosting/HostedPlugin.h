#pragma once

#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <memory>
#include <ostream>
#include <thread>

namespace Quorel::Testing
{

/** One built plug-in binary, as the hosting tests load it. */
struct Deliverable
{
    const char* label;
    const char* binary;
    bool isVst3;
    bool passesAudio;
};

inline void PrintTo (const Deliverable& d, std::ostream* os) { *os << d.label; }

/** Loads a built plug-in through the framework's hosting, as a DAW does: a VST3 by its bundle, which
    lies three folders above the binary, a VST2 by its shared library. */
inline std::unique_ptr<juce::AudioPluginInstance>
loadDeliverable (juce::AudioPluginFormatManager& formats, const Deliverable& d, double sampleRate, int blockSize)
{
    if (formats.getNumFormats() == 0)
        formats.addDefaultFormats();

    const juce::File binary (d.binary);
    const auto path = d.isVst3 ? binary.getParentDirectory().getParentDirectory().getParentDirectory() : binary;

    for (auto* format : formats.getFormats())
        if (format->getName() == (d.isVst3 ? "VST3" : "VST"))
        {
            juce::OwnedArray<juce::PluginDescription> found;
            format->findAllTypesForFile (found, path.getFullPathName());
            if (found.isEmpty())
                break;

            juce::String error;
            auto instance = formats.createPluginInstance (*found[0], sampleRate, blockSize, error);
            EXPECT_TRUE (error.isEmpty()) << error;
            return instance;
        }

    ADD_FAILURE() << "cannot load " << path.getFullPathName();
    return {};
}

/** Runs work on a thread of its own, as a host calls from its own threads, while this (the host's
    message) thread keeps dispatching so that whatever the work waits for on it can run. False when the
    work has not finished within the bound; the thread is joined all the same. */
inline bool runOnHostThread (const std::function<void()>& work, int boundMs = 20000)
{
    std::atomic<bool> done {false};
    std::thread host (
        [&]
        {
            work();
            done = true;
        });

    const auto until = juce::Time::getMillisecondCounter() + (juce::uint32) boundMs;
    while (!done && juce::Time::getMillisecondCounter() < until)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (2);
    const bool finished = done;
    while (!done)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    host.join();
    return finished;
}

} // namespace Quorel::Testing
