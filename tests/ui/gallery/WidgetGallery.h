#pragma once

#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ParameterManager.h"
#include "state/Browse.h"
#include "ui/style/AlertWindow.h"
#include "ui/style/QuorelLnf.h"
#include "ui/widgets/CircleToggle.h"
#include "ui/widgets/CloseButton.h"
#include "ui/widgets/FavouritesToggle.h"
#include "ui/widgets/HeaderComponent.h"
#include "ui/widgets/HelpButton.h"
#include "ui/widgets/IconButton.h"
#include "ui/widgets/IconToggle.h"
#include "ui/widgets/LinkToggle.h"
#include "ui/widgets/PlayToggle.h"
#include "ui/widgets/ScrollableLabel.h"
#include "ui/widgets/TextEditor.h"
#include "ui/widgets/TextPillButton.h"
#include "ui/widgets/TooltipWindowComponent.h"
#include "ui/widgets/ViewportWithScrollbar.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <vector>

namespace Quorel::UI::Testing
{

/** One of each widget of the style kit in each of its states, laid out on a fixed page, for
    looking at and for comparing renderings. The alert window needs a display. */
class WidgetGallery : public juce::Component
{
public:
    WidgetGallery();
    ~WidgetGallery() override;

    static constexpr int width = 1000;
    static constexpr int height = 1180;

    /** Paints the page into a new image at scale 1. */
    juce::Image renderImage();

    void paint (juce::Graphics&) override;

private:
    template <typename ComponentType>
    ComponentType& add (std::unique_ptr<ComponentType> component, juce::Rectangle<int> bounds,
                        juce::Button::ButtonState state = juce::Button::buttonNormal, bool on = false);
    void caption (const juce::String& text, int x, int y);
    void addTextButtons();
    void addTogglesAndComboBoxes();
    void addIconButtons();
    void addHeartsAndCircleToggles();
    void addScrollingAndText();
    void addMenuAndTooltips();
    void addAlertWindow();
    void addParameterControls();
    void addListsAndPopUps();
    void addHeaders();
    std::shared_ptr<Core::Parameters::IAttachment> attachmentOf (const juce::String& id, float value);

    // Declared first, so that the controls bound to its parameters go before it.
    std::unique_ptr<Plugin::PluginAudioProcessor> processor;
    Style::QuorelLnf lookAndFeel {this};
    Components::TooltipWindowComponent::TooltipWindowLnf tooltipLook;
    Core::Parameters::ParameterManager unboundParameters;
    juce::Component alertHolder;
    std::vector<std::unique_ptr<juce::Component>> widgets;
    std::unique_ptr<Components::AlertWindow> alert;
    juce::Component viewedContent;
    std::vector<std::pair<juce::String, juce::Point<int>>> captions;
    std::vector<std::pair<juce::Button*, juce::Button::ButtonState>> buttonStates;
};

} // namespace Quorel::UI::Testing
