#pragma once

#include "processor/PluginAudioProcessor.h"
#include "ui/popups/about/CreditEntry.h"
#include "ui/widgets/HelpButton.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <functional>
#include <memory>

namespace Quorel::UI::Layout
{

/** The pages of the about pop-up: the credits, the help links and the trademark notices. Only the
    controls of the current page are visible. */
class AboutComponent : public juce::Component
{
public:
    static constexpr int credits = 0;
    static constexpr int help = 1;
    static constexpr int legal = 2;

    /** The link buttons from top to bottom. */
    static constexpr std::array<const char*, 5> linkNames {"Video Tutorials", "Open User Guide", "Community Forum",
                                                           "Support Chat & FAQ", "My Account"};

    /** The settings keys of the four web links (the user guide is a file), with their defaults. */
    struct WebLink
    {
        const char* button;
        const char* key;
        const char* defaultAddress;
    };
    static const std::array<WebLink, 4> webLinks;

    explicit AboutComponent (Plugin::PluginAudioProcessor& processor);
    ~AboutComponent() override;

    void setPage (int pageToShow) noexcept { page = pageToShow; }
    int getPage() const noexcept { return page; }
    void updateVisibility();

    /** The user guide's place: the common documents folder, "Quorel Music", "Quorel Dizadada". */
    static juce::File getUserGuideFile();

    juce::DrawableButton& getLogo() noexcept { return logo; }
    CreditEntry& getCreditEntry (int row) noexcept { return *creditEntries[(size_t) row]; }
    juce::Label& getNoticeLabel() noexcept { return noticeLabel; }
    Components::HelpButton& getLinkButton (int index) noexcept { return *linkButtons[(size_t) index]; }
    juce::TextEditor& getLegalText() noexcept { return legalText; }
    juce::ImageComponent& getVstLogo() noexcept { return vstLogo; }
    juce::ImageComponent& getAsioLogo() noexcept { return asioLogo; }

    /** Opens a web address or a file; the desktop's launcher by default. Tests replace them. */
    std::function<void (const juce::String& address)> openWebAddress;
    std::function<void (const juce::File& file)> openFile;

    void resized() override;

private:
    void openLink (int index);

    Plugin::PluginAudioProcessor& processor;
    int page = credits;
    juce::DrawableButton logo {"logo", juce::DrawableButton::ImageFitted};
    std::array<std::unique_ptr<CreditEntry>, 3> creditEntries;
    juce::Label noticeLabel;
    std::array<std::unique_ptr<Components::HelpButton>, 5> linkButtons;
    juce::TextEditor legalText;
    juce::ImageComponent vstLogo;
    juce::ImageComponent asioLogo;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutComponent)
};

} // namespace Quorel::UI::Layout
