#include "ui/shell/PluginEditor.h"
#include "processor/PluginAudioProcessor.h"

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

TEST (PluginEditorTest, TwoOpenEditorsKeepTheProgramsLookWhenOneCloses)
{
    PluginAudioProcessor first (Edition::midi(), [] (PluginAudioProcessor& owner) { return new PluginEditor (owner); });
    PluginAudioProcessor second (Edition::midi(),
                                 [] (PluginAudioProcessor& owner) { return new PluginEditor (owner); });
    std::unique_ptr<juce::AudioProcessorEditor> firstEditor (first.createEditor());
    std::unique_ptr<juce::AudioProcessorEditor> secondEditor (second.createEditor());

    auto* secondLook = &secondEditor->getLookAndFeel();
    EXPECT_NE (dynamic_cast<Quorel::UI::Style::QuorelLnf*> (secondLook), nullptr);
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), secondLook);

    secondEditor.reset();
    EXPECT_EQ (&juce::LookAndFeel::getDefaultLookAndFeel(), &firstEditor->getLookAndFeel());
    firstEditor.reset();
    EXPECT_EQ (dynamic_cast<Quorel::UI::Style::QuorelLnf*> (&juce::LookAndFeel::getDefaultLookAndFeel()), nullptr);
}

} // namespace
} // namespace Quorel::Plugin
