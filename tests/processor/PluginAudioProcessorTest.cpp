#include "processor/PluginAudioProcessor.h"

#include <gtest/gtest.h>

#include <memory>

namespace Quorel::Plugin
{
namespace
{

struct EditionCase
{
    Edition edition;
    const char* name;
    const char* inputBus;
    bool passesAudio;
};

void PrintTo (const EditionCase& c, std::ostream* os)
{
    *os << c.name;
}

class PluginAudioProcessorEditionTest : public ::testing::TestWithParam<EditionCase>
{
};

TEST_P (PluginAudioProcessorEditionTest, DeclaresIdentityAndBuses)
{
    const auto& c = GetParam();
    PluginAudioProcessor processor (c.edition);

    EXPECT_EQ (processor.getName(), c.name);
    EXPECT_FALSE (processor.isStandalone());

    ASSERT_EQ (processor.getBusCount (true), 1);
    ASSERT_EQ (processor.getBusCount (false), 1);
    const auto* input = processor.getBus (true, 0);
    const auto* output = processor.getBus (false, 0);
    EXPECT_EQ (input->getName(), c.inputBus);
    EXPECT_EQ (output->getName(), "Output");
    EXPECT_EQ (input->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_EQ (output->getCurrentLayout(), juce::AudioChannelSet::stereo());
    EXPECT_TRUE (input->isEnabled());
    EXPECT_TRUE (output->isEnabled());
}

TEST_P (PluginAudioProcessorEditionTest, AnswersTheFixedQueries)
{
    PluginAudioProcessor processor (GetParam().edition);

    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    EXPECT_FALSE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.supportsMPE());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getNumPrograms(), 1);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());
    processor.changeProgramName (0, "renamed");
    EXPECT_TRUE (processor.getProgramName (0).isEmpty());
    EXPECT_EQ (processor.getInputChannelName (0), "1");
    EXPECT_EQ (processor.getOutputChannelName (1), "2");
    EXPECT_TRUE (processor.isInputChannelStereoPair (0));
    EXPECT_FALSE (processor.silenceInProducesSilenceOut());
    EXPECT_TRUE (processor.hasEditor());
}

TEST_P (PluginAudioProcessorEditionTest, PassesAudioThroughOnlyInTheAudioEdition)
{
    const auto& c = GetParam();
    PluginAudioProcessor processor (c.edition);
    processor.prepareToPlay (48000.0, 64);

    juce::AudioBuffer<float> buffer (2, 64);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            buffer.setSample (ch, i, 0.25f);

    juce::MidiBuffer midi;
    processor.processBlock (buffer, midi);

    const float expected = c.passesAudio ? 0.25f : 0.0f;
    EXPECT_EQ (buffer.getSample (0, 0), expected);
    EXPECT_EQ (buffer.getSample (1, 63), expected);
}

TEST_P (PluginAudioProcessorEditionTest, AcceptsMonoOrStereoAndADisabledInputOnlyInTheMidiEdition)
{
    const auto& c = GetParam();
    PluginAudioProcessor processor (c.edition);

    const auto layout = [] (juce::AudioChannelSet in, juce::AudioChannelSet out)
    {
        juce::AudioProcessor::BusesLayout l;
        l.inputBuses.add (in);
        l.outputBuses.add (out);
        return l;
    };
    using Set = juce::AudioChannelSet;

    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout (Set::stereo(), Set::stereo())));
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout (Set::mono(), Set::mono())));
    EXPECT_TRUE (processor.checkBusesLayoutSupported (layout (Set::mono(), Set::stereo())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout (Set::stereo(), Set::quadraphonic())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout (Set::create5point1(), Set::stereo())));
    EXPECT_FALSE (processor.checkBusesLayoutSupported (layout (Set::stereo(), Set::disabled())));
    EXPECT_EQ (processor.checkBusesLayoutSupported (layout (Set::disabled(), Set::stereo())), ! c.passesAudio);
}

INSTANTIATE_TEST_SUITE_P (Editions, PluginAudioProcessorEditionTest,
                          ::testing::Values (EditionCase { Edition::midi(), "Quorel Dizadada", "Sidechain", false },
                                             EditionCase { Edition::audio(), "Quorel Dizadada Audio", "Input", true }));

TEST (PluginAudioProcessorTest, StateBlobStartsWithHeaderAndRestoresIntoFreshInstance)
{
    PluginAudioProcessor first (Edition::midi());
    juce::MemoryBlock blob;
    first.getStateInformation (blob);

    ASSERT_GE (blob.getSize(), PluginAudioProcessor::stateHeaderSize);
    EXPECT_EQ (juce::String::fromUTF8 (static_cast<const char*> (blob.getData()), 16), "QREL30000001.001");

    PluginAudioProcessor second (Edition::midi());
    second.setStateInformation (blob.getData(), static_cast<int> (blob.getSize()));
    juce::MemoryBlock again;
    second.getStateInformation (again);
    EXPECT_EQ (blob, again);
}

TEST (PluginAudioProcessorTest, IgnoresStateWithoutTheHeader)
{
    PluginAudioProcessor processor (Edition::midi());
    const char junk[] = "not a state blob at all";
    processor.setStateInformation (junk, sizeof (junk));
    processor.setStateInformation (nullptr, 0);
    processor.setStateInformation (junk, 3);

    juce::MemoryBlock blob;
    processor.getStateInformation (blob);
    EXPECT_GE (blob.getSize(), PluginAudioProcessor::stateHeaderSize);
}

TEST (PluginAudioProcessorTest, CreatesItsEditor)
{
    PluginAudioProcessor processor (Edition::midi());
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_GT (editor->getWidth(), 0);
}

} // namespace
} // namespace Quorel::Plugin
