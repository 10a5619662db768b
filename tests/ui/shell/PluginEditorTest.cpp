#include "processor/PluginAudioProcessor.h"
#include "ui/shell/PluginEditor.h"

#include <gtest/gtest.h>

#include <memory>

namespace Quorel::Plugin
{
namespace
{

TEST (PluginEditorTest, OpensOnAProcessorAtItsDefaultSize)
{
    PluginAudioProcessor processor (Edition::midi(),
                                    [] (PluginAudioProcessor& owner) { return new PluginEditor (owner); });
    ASSERT_TRUE (processor.hasEditor());
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditor());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), PluginEditor::defaultWidth);
    EXPECT_EQ (editor->getHeight(), PluginEditor::defaultHeight);
}

} // namespace
} // namespace Quorel::Plugin
