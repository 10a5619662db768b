/*
 * Keeps a five-tab bar in step with one parameter. A click in mouseUp writes the tab's index to
 * the parameter and changes no member; the listener callback runs update, which reads the value
 * back, recolours the captions and repaints if the index changed. resized lays out the whole-pixel
 * cells that serve both the captions and the hit test.
 */
#include "ui/create/modulation/TopMenuComponent.h"

#include "ui/create/modulation/ModulationArtwork.h"
#include "ui/create/modulation/ToolCaption.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Components
{

TopMenuComponent::TopMenuComponent (Core::Parameters::ParameterManager& manager, const juce::String& id) :
    parameterManager (manager), parameterId (id)
{
    // The overlay covers the whole bar, so it has to let clicks through for mouseUp to receive
    // them.
    overlay.setInterceptsMouseClicks (false, false);
    overlay.setImage (ModulationArtwork::tabBar(), juce::RectanglePlacement::stretchToFit);
    addAndMakeVisible (overlay);

    const char* texts[numTabs] = {"Progression", "Secondary Scale", "Modal Interchange", "Mediants", "Neo-Riemannian"};
    for (int i = 0; i < numTabs; ++i)
        setUpToolCaption (*this, captions[(size_t) i], texts[i]);

    if (parameterId.isNotEmpty())
        parameterManager.addListener (parameterId, this);

    update();
}

TopMenuComponent::~TopMenuComponent()
{
    if (parameterId.isNotEmpty())
        parameterManager.removeListener (parameterId, this);
}

void TopMenuComponent::update()
{
    const int index = Core::Parameters::ParameterManager::toInt (parameterManager.getValue (parameterId));

    if (index != selectedIndex)
    {
        selectedIndex = index;
        repaint();
    }

    // This stays outside the branch above: selectedIndex starts at 0, so a first value of 0 skips
    // the branch, yet caption 0 must still turn bright.
    for (int i = 0; i < numTabs; ++i)
        captions[(size_t) i].setColour (juce::Label::textColourId, toolCaptionColour (i == selectedIndex));
}

void TopMenuComponent::parameterChanged (const juce::String&, float) { update(); }

void TopMenuComponent::resized()
{
    const auto bounds = getLocalBounds();
    overlay.setBounds (bounds);

    // Integer division: a bar 503 pixels wide gives cells of 100, and a click in the 3 pixels left
    // over at the right hits no tab.
    const int cell = bounds.getWidth() / numTabs;
    int remaining = bounds.getWidth();
    int x = bounds.getX();

    for (size_t i = 0; i < tabs.size(); ++i)
    {
        const int width = std::min (remaining, cell);
        tabs[i] = {x, bounds.getY(), width, std::max (0, bounds.getHeight() - bottomStrip)};
        captions[i].setBounds (tabs[i]);
        x += width;
        remaining -= width;
    }
}

void TopMenuComponent::paint (juce::Graphics& g)
{
    // The lines and the highlight use the exact fifth of the width; the tabs the whole pixels.
    const auto width = (float) getWidth();
    const float fifth = width / (float) numTabs;
    const float bottom = (float) std::max (0, getHeight() - bottomStrip);

    g.setColour (juce::Colours::black);
    float x = 0.0f;
    for (int k = 1; k < numTabs; ++k)
    {
        x += std::min (fifth, width - x);
        g.drawVerticalLine ((int) x, 0.0f, bottom);
    }

    g.setColour (Style::Colours::panelRaised);
    g.fillRect (juce::Rectangle<float> ((float) selectedIndex * fifth, 0.0f, fifth, bottom));
}

void TopMenuComponent::mouseUp (const juce::MouseEvent& event)
{
    if (parameterId.isEmpty())
        return;

    for (int i = 0; i < numTabs; ++i)
        if (tabs[(size_t) i].contains (event.getPosition()))
        {
            parameterManager.setValue (parameterId, Core::Parameters::AttachmentValue (i), false);
            return;
        }
}

} // namespace Quorel::UI::Components
