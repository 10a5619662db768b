#include "tests/ui/shell/EditorGallery.h"

#include "state/Browse.h"
#include "theory/scales/ScalesData.h"
#include "ui/shell/MainEditorComponent.h"
#include "ui/shell/PluginEditor.h"

#include "tests/support/ScopedStandaloneFactory.h"
#include "tests/ui/browse/BrowseFixtures.h"

namespace Quorel::UI::Testing
{

juce::Image renderEditorGallery()
{
    std::unique_ptr<Plugin::PluginAudioProcessor> processor;
    {
        // The standalone application's clock runs the transport without a host.
        const ::Quorel::Testing::ScopedStandaloneFactory standalone;
        processor = std::make_unique<Plugin::PluginAudioProcessor> (Plugin::Edition::midi(),
                                                                    [] (Plugin::PluginAudioProcessor& owner)
                                                                    { return new Plugin::PluginEditor (owner); });
    }
    processor->prepareToPlay (48000.0, 512);

    std::unique_ptr<juce::AudioProcessorEditor> editor (processor->createEditorIfNeeded());
    editor->setSize (Plugin::PluginEditor::defaultWidth, Plugin::PluginEditor::defaultHeight);

    const juce::TemporaryFile midi (".mid");
    if (writeMidiProgression (midi.getFile()))
    {
        auto& main = dynamic_cast<Plugin::PluginEditor&> (*editor).getMainComponent();
        main.filesDropped ({midi.getFile().getFullPathName()}, 10, 10);
        runUntil ([&processor] { return detectedChordNames (*processor).size() == (int) progression.size(); });
    }

    processor->getBrowse().setSelectedScale (
        Core::MusicTheory::ScalesData::getInstance()->getScaleByName ("C Major scale")->getScaleId());
    juce::MessageManager::getInstance()->runDispatchLoopUntil (100);

    juce::Image image (juce::Image::ARGB, editor->getWidth(), editor->getHeight(), true);
    {
        juce::Graphics g (image);
        editor->paintEntireComponent (g, true);
    }

    editor.reset();
    processor.reset();
    return image;
}

} // namespace Quorel::UI::Testing
