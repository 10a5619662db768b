#pragma once

#include "processor/PluginAudioProcessor.h"
#include "ui/widgets/CloseButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

namespace Quorel::UI::Components
{

class TransformHighlightCombo;

/** The base of the pop-up panels: a full-size overlay that dims the editor and shows a centred
    rounded panel with a title, a close button and a content area for the subclass's controls. A
    press outside the panel hides the pop-up, unless clicks outside pass through to the editor. */
class PopUpComponent : public juce::Component
{
public:
    /** What a pop-up is opened for. */
    struct Request
    {
        int leadingFlag = 1;
        int trackUid = 0;
        int arrangementUid = 0;
        std::vector<int> clipUids;
        TransformHighlightCombo* highlightCombo = nullptr;
        int firstExtra = 0;
        int secondExtra = -1;
        bool firstFlag = false;
        bool arrangeContext = false;
        bool trackMode = false;
        /** Run by the pop-up when its action is done. */
        std::function<void()> onDone;
    };

    static constexpr const char* noTitle = "NO TITLE SET";
    static constexpr float titleHeight = 66.0f;
    static constexpr float contentInset = 16.0f;
    static constexpr float topAlignedY = 71.0f;

    explicit PopUpComponent (Plugin::PluginAudioProcessor& processor);
    ~PopUpComponent() override;

    void setTitle (const juce::String& title);
    /** Takes effect at the next layout. */
    void setPanelSize (int width, int height);
    void setPassThroughOutside (bool passThrough) { passThroughOutside = passThrough; }
    void setTopAligned (bool shouldBeTopAligned) { topAligned = shouldBeTopAligned; }

    /** Takes every field of the request, leaving the argument as a default request. */
    void setRequest (Request& newRequest);
    const Request& getRequest() const noexcept { return request; }

    /** Before and after the processor restores a state; nothing by default. */
    virtual void prepareForStateRestore() {}
    virtual void stateRestored() {}

    juce::Rectangle<float> getPanelBounds() const noexcept { return panelBounds; }
    juce::Rectangle<float> getContentBounds() const noexcept { return contentBounds; }
    juce::Label& getTitleLabel() noexcept { return titleLabel; }
    juce::Button& getCloseButton() noexcept { return closeButton; }

    bool hitTest (int x, int y) override;
    void mouseDown (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void paintOverChildren (juce::Graphics&) override;
    void resized() override;

protected:
    Plugin::PluginAudioProcessor& processor;

private:
    juce::Rectangle<float> panelBounds;
    juce::Rectangle<float> contentBounds;
    Request request;
    juce::Label titleLabel;
    CloseButton closeButton;
    int panelWidth = 0, panelHeight = 0;
    bool passThroughOutside = false;
    bool topAligned = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PopUpComponent)
};

} // namespace Quorel::UI::Components
