/*
 * Draws a tab button and links its state to the bound scene of the main arrangement. A click
 * writes the new binding to the arrangement, and updateToggleState reads it back, so whoever shows
 * the button calls it after a model change. Both tab images are made once in the constructor, and
 * painting picks one by toggle state.
 */
#include "ui/arrange/scenes/SceneBindButton.h"

#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Arrangement.h"

namespace Quorel::UI::Components
{
namespace
{
/** The 34 x 19 tab with its top-right corner rounded and a chain link of two rounded links. */
std::unique_ptr<juce::Drawable> makeTab (const char* linkColour)
{
    const auto svg =
        juce::String (R"(<svg xmlns="http://www.w3.org/2000/svg" width="34" height="19" viewBox="0 0 34 19">)"
                      R"(<path d="M0 0 H24.8 A9 9 0 0 1 33.8 9 V18.066 H0 Z" fill="#5EADB2"/>)"
                      R"(<g fill="none" stroke=")")
        + linkColour
        + R"(" stroke-width="1.8" stroke-linecap="round">)"
          R"(<rect x="8" y="6.5" width="9" height="5.2" rx="2.6"/>)"
          R"(<rect x="14.5" y="6.5" width="9" height="5.2" rx="2.6"/></g></svg>)";
    const auto xml = juce::parseXML (svg);
    // Markup that fails to parse gives a null image, which getImageBounds and paintButton both
    // accept.
    return xml != nullptr ? juce::Drawable::createFromSVG (*xml) : nullptr;
}
} // namespace

SceneBindButton::SceneBindButton (Plugin::PluginAudioProcessor& processorToUse, const unsigned int& uid) :
    processor (processorToUse), sceneUid (uid), offImage (makeTab ("rgba(0,0,0,0.5)")), onImage (makeTab ("#F4B45F"))
{
    setToggleState (isBound(), juce::dontSendNotification);
    onClick = [this]
    {
        auto* main = processor.getMainArrangement();

        if (main == nullptr)
            return;

        // The choice rests on the model, since a juce::ToggleButton has already flipped its own
        // state when onClick runs. Uid 0 stands for no scene: with scene 7 bound, clicking 7
        // writes 0 and clicking 9 writes 9.
        const auto bound = main->getBoundScene();
        const auto boundUid = bound != nullptr ? bound->uid : 0u;
        main->setBoundScene (boundUid == sceneUid ? 0u : sceneUid, Core::Sequencer::ActionContext {});
    };
    setTooltip ("Bind Scene chords to MIDI trigger notes");
}

SceneBindButton::~SceneBindButton() = default;

bool SceneBindButton::isBound() const
{
    const auto* main = processor.getMainArrangement();
    const auto bound = main != nullptr ? main->getBoundScene() : nullptr;
    return bound != nullptr && bound->uid == sceneUid;
}

void SceneBindButton::updateToggleState() { setToggleState (isBound(), juce::dontSendNotification); }

juce::Rectangle<int> SceneBindButton::getImageBounds() const
{
    if (offImage == nullptr)
        return {};

    const auto bounds = offImage->getDrawableBounds();
    // The casts drop the fractions, so the 33.8 by 18.066 tab path gives 33 by 18.
    return {0, 0, (int) bounds.getWidth(), (int) bounds.getHeight()};
}

void SceneBindButton::paintButton (juce::Graphics& g, bool, bool)
{
    if (auto* image = getToggleState() ? onImage.get() : offImage.get())
        image->drawWithin (g, getLocalBounds().toFloat(), juce::RectanglePlacement::centred, 1.0f);
}

} // namespace Quorel::UI::Components
