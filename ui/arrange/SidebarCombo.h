#pragma once

#include "sequencer/observers/ScopedObserver.h"
#include "sequencer/properties/IAttachment.h"
#include "ui/widgets/IconButton.h"

#include <functional>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace Quorel::Core::Parameters
{
class ParameterManager;
}

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::UI::Components
{

/** The drop-down of the Arrange sidebar: shows the current choice of a choice parameter and offers
    the choices in a menu, with "/Group/Item" choices in a sub-menu per group. Bound to an
    attachment (one or several clips' transform), to a global parameter, or text only. As a pattern
    selector it has its own face, a chevron and two arrows that show while the mouse is over it.
    Message thread; value notifications may come from any thread. */
class SidebarCombo : public juce::Component,
                     public Core::Parameters::IAttachment::Observer,
                     public juce::AsyncUpdater,
                     public juce::SettableTooltipClient
{
public:
    using IAttachment = Core::Parameters::IAttachment;

    SidebarCombo (Plugin::PluginAudioProcessor& processor, Core::Parameters::ParameterManager& parameters,
                  const juce::String& parameterId);
    SidebarCombo (Plugin::PluginAudioProcessor& processor, std::shared_ptr<IAttachment> attachment);
    SidebarCombo (Plugin::PluginAudioProcessor& processor, const juce::String& text);
    ~SidebarCombo() override;

    /** When set, a click runs it instead of opening the menu. */
    std::function<void()> onClick;

    void setIsPatternSelector (bool isPatternSelector);
    bool isPatternSelectorMode() const noexcept { return patternSelector; }

    /** The text drawn: the current choice, or "*" while the bound targets differ. */
    juce::String getShownText() const;
    juce::Rectangle<float> getTextArea() const noexcept { return textArea; }
    /** Where the text is drawn now (a pattern selector leaves room for its arrows on hover). */
    juce::Rectangle<float> getDrawnTextArea() const;
    IconButton* getLeftArrow() const noexcept { return leftArrow.get(); }
    IconButton* getRightArrow() const noexcept { return rightArrow.get(); }
    bool isHovered() const noexcept { return hovered; }
    IAttachment* getAttachment() const noexcept { return attachment.get(); }

    /** The menu of the choices, empty without an attachment; result ids as handleMenuResult takes them. */
    juce::PopupMenu buildMenu() const;
    /** Sets the choice a menu result names, as one gesture; others are ignored. */
    void handleMenuResult (int result, const Core::Parameters::ParamData& description);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void onAttachmentParameterChanged (IAttachment&, float value, bool isFinal) override;
    void onAttachmentParameterBigValueChanged (IAttachment&, const Core::Parameters::BigValue&) override;
    void handleAsyncUpdate() override;

private:
    void bind();
    void valueArrived();

    Plugin::PluginAudioProcessor* processor;
    std::shared_ptr<IAttachment> attachment;
    std::unique_ptr<Core::Sequencer::ScopedObserver<IAttachment::Observer, IAttachment>> attachmentObserver;
    float lastValue = 0.0f;
    Core::Parameters::BigValue lastBigValue {};
    juce::String text;
    juce::Image background, patternBackground, chevron;
    std::unique_ptr<IconButton> leftArrow, rightArrow;
    bool patternSelector = false;
    juce::Rectangle<float> textArea;
    bool hovered = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SidebarCombo)
};

} // namespace Quorel::UI::Components
