#pragma once

#include "processor/parameters/ParameterManager.h"
#include "ui/create/CreateArtwork.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

namespace Quorel::UI::Components
{

/** The column of five section pictures down the left edge of the Create page. A release on an
    item writes its index into a choice parameter; the item whose index the parameter holds shows
    its on picture. With an empty id the menu listens to nothing and ignores clicks. */
class LeftMenuComponent : public juce::Component, public Core::Parameters::ParameterManager::Listener
{
public:
    static constexpr int numItems = Style::CreateArtwork::numMenuItems;
    static constexpr int itemHeight = 102;
    static constexpr int rightMargin = 7;
    static constexpr int backgroundHeight = 608;

    LeftMenuComponent (Core::Parameters::ParameterManager& parameters, const juce::String& parameterId);
    ~LeftMenuComponent() override;

    int getShownIndex() const noexcept { return shownIndex; }
    juce::Rectangle<int> getItemArea (int item) const { return itemAreas[(size_t) item]; }
    const juce::ImageComponent& getOffPicture (int item) const { return offPictures[(size_t) item]; }
    const juce::ImageComponent& getOnPicture (int item) const { return onPictures[(size_t) item]; }

    /** Swaps the pictures to the shown index; the swap happens here so that a value changed
        several times before the next frame costs one swap. */
    void paint (juce::Graphics&) override;
    void resized() override;
    void mouseUp (const juce::MouseEvent&) override;

    void parameterChanged (const juce::String& id, float value) override;
    void updateSelection();

private:
    Core::Parameters::ParameterManager& parameters;
    const juce::String parameterId;
    juce::ImageComponent background;
    std::array<juce::ImageComponent, numItems> offPictures;
    std::array<juce::ImageComponent, numItems> onPictures;
    std::array<juce::Rectangle<int>, numItems> itemAreas;
    int shownIndex = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LeftMenuComponent)
};

} // namespace Quorel::UI::Components
