#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace Quorel::Standalone
{

/** The bar above the editor that tells the user the audio input is muted. */
class NotificationBar : public juce::Component
{
public:
    static constexpr int height = 30;
    static constexpr int margin = 5;
    static constexpr int buttonWidth = 70;
    static constexpr int buttonGap = 10;
    static constexpr juce::uint32 backgroundArgb = 0xff1a1a1a;
    static constexpr const char* message =
        "Your audio input has been muted automatically to prevent feedback loop issues.";

    NotificationBar();

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Called by the "Settings..." button. */
    std::function<void()> onSettings;
    /** Called by the "Close" button. */
    std::function<void()> onClose;

    juce::Label& getLabel() noexcept { return label; }
    juce::TextButton& getSettingsButton() noexcept { return settingsButton; }
    juce::TextButton& getCloseButton() noexcept { return closeButton; }

private:
    juce::Label label {"notification", message};
    juce::TextButton settingsButton {"Settings..."};
    juce::TextButton closeButton {"Close"};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (NotificationBar)
};

} // namespace Quorel::Standalone
