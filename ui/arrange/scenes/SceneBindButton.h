#pragma once

#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::UI::Components
{

/** The tab at the left end of a scene over the main track that binds that scene's chords to the
    MIDI trigger notes. At most one scene is bound: the main arrangement's "boundScene". A click
    binds this scene, or unbinds it when it is the bound one; the state follows the model only
    through updateToggleState. Message thread. */
class SceneBindButton : public juce::ToggleButton
{
public:
    SceneBindButton (Plugin::PluginAudioProcessor& processor, const unsigned int& sceneUid);
    ~SceneBindButton() override;

    unsigned int getSceneUid() const noexcept { return sceneUid; }
    /** Shows whether this scene is the bound one, without notification. */
    void updateToggleState();
    /** The size of the tab image at its origin (33 x 18); empty without an image. */
    juce::Rectangle<int> getImageBounds() const;

    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

private:
    bool isBound() const;

    Plugin::PluginAudioProcessor& processor;
    unsigned int sceneUid;
    std::unique_ptr<juce::Drawable> offImage, onImage;
};

} // namespace Quorel::UI::Components
