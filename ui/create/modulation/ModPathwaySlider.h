#pragma once

#include "sequencer/observers/ScopedObserver.h"
#include "state/Create.h"
#include "ui/widgets/IconButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::UI::Components
{

/** The page stepper of the modulation pathways: "current / count", with buttons to the previous
    and the next page and a double-click back to the first. Pages are counted from 1 here and
    from 0 in the Create state; 0 / 0 means no pathway. Message thread. */
class ModPathwaySlider : public juce::Component, public State::Create::Observer, public juce::SettableTooltipClient
{
public:
    explicit ModPathwaySlider (Plugin::PluginAudioProcessor& processor);
    ~ModPathwaySlider() override;

    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;
    void numModPathwayPagesChanged (int count) override;
    void selectedModPathwayPageChanged (int page) override;

    int getCurrentPage() const noexcept { return currentPage; }
    int getPageCount() const noexcept { return pageCount; }
    juce::String getText() const;
    juce::Button& getPreviousButton() noexcept { return previousButton; }
    juce::Button& getNextButton() noexcept { return nextButton; }

private:
    void showPreviousPage();
    void showNextPage();

    Plugin::PluginAudioProcessor& processor;
    Core::Sequencer::ScopedObserver<ModPathwaySlider, State::Create> createObserver;
    juce::Image background;
    IconButton previousButton, nextButton;
    int currentPage = 0;
    int pageCount = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModPathwaySlider)
};

} // namespace Quorel::UI::Components
