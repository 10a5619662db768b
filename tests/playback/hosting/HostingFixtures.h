#pragma once

#include "playback/hosting/PluginScanner.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <cstring>
#include <memory>
#include <optional>

namespace pluginmanager::Testing
{

/** One built fixture plug-in. */
struct Fixture
{
    const char* label;
    const char* binary;
    bool isVst3;

    /** What hosts load: a VST3 binary lies three folders below its bundle. */
    juce::File pluginFile() const
    {
        const juce::File file (binary);
        return isVst3 ? file.getParentDirectory().getParentDirectory().getParentDirectory() : file;
    }

    juce::String formatName() const { return isVst3 ? "VST3" : "VST"; }
};

inline const Fixture sineVst3 {"SineVst3", QUOREL_FIXTURE_SINE_VST3, true};
inline const Fixture sineVst2 {"SineVst2", QUOREL_FIXTURE_SINE_VST2, false};
inline const Fixture gainVst3 {"GainVst3", QUOREL_FIXTURE_GAIN_VST3, true};
inline const Fixture gainVst2 {"GainVst2", QUOREL_FIXTURE_GAIN_VST2, false};
inline const Fixture crashVst3 {"CrashVst3", QUOREL_FIXTURE_CRASH_VST3, true};

inline void PrintTo (const Fixture& fixture, std::ostream* os) { *os << fixture.label; }

/** Describes a fixture in this process, as the probe program does in its own; an empty
    description when the fixture is not there. */
inline juce::PluginDescription describe (const Fixture& fixture)
{
    juce::AudioPluginFormatManager formats;
    formats.addDefaultFormats();
    for (auto* format : formats.getFormats())
        if (format->getName() == fixture.formatName())
        {
            juce::OwnedArray<juce::PluginDescription> found;
            format->findAllTypesForFile (found, fixture.pluginFile().getFullPathName());
            if (!found.isEmpty())
                return *found[0];
        }
    return {};
}

/** Writes a cache file listing the descriptions, in order. */
inline bool writeCache (const juce::File& file, const juce::Array<juce::PluginDescription>& descriptions)
{
    juce::XmlElement root (PluginScanner::cacheRootName);
    for (const auto& description : descriptions)
        root.addChildElement (description.createXml().release());
    return root.writeTo (file);
}

/** The processor that owns the plug-in manager: stereo in, stereo out. */
struct TestHost : juce::AudioProcessor
{
    TestHost() :
        juce::AudioProcessor (BusesProperties()
                                  .withInput ("Input", juce::AudioChannelSet::stereo(), true)
                                  .withOutput ("Output", juce::AudioChannelSet::stereo(), true))
    {
    }
    const juce::String getName() const override { return "Host"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return true; }
    bool producesMidi() const override { return true; }
    juce::AudioProcessorEditor* createEditor() override { return nullptr; }
    bool hasEditor() const override { return false; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return {}; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}
};

/** The quarter-note position a fixture's last block saw, from its state as the host gives it: a
    VST2 chunk holds the fixture's bytes, a VST3 state wraps them in Base64 inside XML. */
inline std::optional<double> seenPosition (const juce::MemoryBlock& hostState)
{
    auto find = [] (const juce::MemoryBlock& bytes) -> std::optional<double>
    {
        const auto* data = static_cast<const char*> (bytes.getData());
        for (size_t i = 0; i + 16 <= bytes.getSize(); ++i)
            if (std::memcmp (data + i, "QFIX", 4) == 0)
                return juce::MemoryInputStream (data + i + 8, 8, false).readDouble();
        return std::nullopt;
    };
    if (auto found = find (hostState))
        return found;
    if (const auto xml = juce::AudioProcessor::getXmlFromBinary (hostState.getData(), (int) hostState.getSize()))
        if (const auto* component = xml->getChildByName ("IComponent"))
        {
            juce::MemoryBlock decoded;
            if (decoded.fromBase64Encoding (component->getAllSubText()))
                return find (decoded);
        }
    return std::nullopt;
}

/** A parameter of a hosted fixture by name. */
inline juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& plugin, const juce::String& name)
{
    for (auto* parameter : plugin.getParameters())
        if (parameter->getName (64) == name)
            return parameter;
    return nullptr;
}

} // namespace pluginmanager::Testing
