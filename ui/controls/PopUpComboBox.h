#pragma once

#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ParameterManagerAttachment.h"
#include "sequencer/observers/ScopedObserver.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Quorel::UI::Components
{

/** The current choice of one value as a line of text; a click opens a menu of every choice, and
    picking one writes it through the attachment. Owners draw the background. */
class PopUpComboBox : public juce::Component,
                      public Core::Parameters::IAttachment::Observer,
                      public juce::AsyncUpdater,
                      public juce::SettableTooltipClient
{
public:
    using IAttachment = Core::Parameters::IAttachment;
    using ParamData = Core::Parameters::ParamData;
    using BigValue = Core::Parameters::BigValue;

    PopUpComboBox (Plugin::PluginAudioProcessor& processor, Core::Parameters::ParameterManager& manager,
                   const juce::String& parameterId);
    PopUpComboBox (Plugin::PluginAudioProcessor& processor, std::shared_ptr<IAttachment> attachment);
    ~PopUpComboBox() override;

    /** Accepted for a choice list when it holds each choice index once; otherwise ignored. */
    void setItemOrder (std::vector<int> order);

    const juce::String& getText() const noexcept { return text; }

    /** The menu for the current value; empty for kinds other than a choice list or identifiers. */
    juce::PopupMenu createMenu() const;

    /** Handles a menu result (ids from 1, 0 for none) with the record taken at opening. */
    void applyMenuResult (int result, const ParamData& recordAtOpening);

    void paint (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;
    void handleAsyncUpdate() override;
    void onAttachmentParameterChanged (IAttachment&, float value, bool isFinal) override;
    void onAttachmentParameterBigValueChanged (IAttachment&, const BigValue& value) override;

    /** Called with a choice's text while the menu is built; empty means every item is enabled. */
    std::function<bool (const std::string&)> isItemEnabled;
    /** Called with the index of a picked item after the value was written. */
    std::function<void (int)> onItemChosen;
    bool hideFirstItem = false;

private:
    void refresh();
    void refreshOnMessageThread();
    bool itemEnabled (const juce::String& name) const;

    Plugin::PluginAudioProcessor& processor;
    std::shared_ptr<IAttachment> attachment;
    Core::Sequencer::ScopedObserver<PopUpComboBox, IAttachment> registration;
    std::unique_ptr<juce::PopupMenu> menu;
    std::atomic<float> currentIndex {0.0f};
    BigValue currentId {};
    juce::CriticalSection idLock;
    juce::String text;
    std::optional<std::vector<int>> itemOrder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopUpComboBox)
};

} // namespace Quorel::UI::Components
