/*
 * Opens the window at a stored or default scale and keeps that scale current. The constructor
 * turns the scale into a size, the size change reaches resized(), and resized() derives the scale
 * back from the height, applies it to the main component as a transform and stores it through
 * saveScale(). Fitting the limits to a display needs the window on screen, so
 * updateDisplayConstraints() runs from a posted message and from the parent callbacks.
 */
#include "ui/shell/PluginEditor.h"

#include "processor/PluginAudioProcessor.h"
#include "processor/preferences/Preferences.h"
#include "sequencer/undo/UndoManager.h"
#include "ui/shell/MainEditorComponent.h"

#include <cmath>

namespace Quorel::Plugin
{

PluginEditor::PluginEditor (PluginAudioProcessor& processorToUse) :
    juce::AudioProcessorEditor (processorToUse), processor (processorToUse), popUpManager (processorToUse)
{
    // The look-and-feel sets Inter Medium as its default typeface and becomes the desktop's
    // default too, so alerts, menus and tooltips use it.
    lookAndFeel.makeProcessDefault();
    setLookAndFeel (&lookAndFeel);

    // Has to exist before setSize() below, since resized() returns early without it and would
    // neither scale the content nor store the scale.
    mainComponent = std::make_unique<UI::Layout::MainEditorComponent> (processor, popUpManager);
    mainComponent->setComponentID (UI::Layout::MainEditorComponent::componentId);
    addAndMakeVisible (*mainComponent);
    addAndMakeVisible (cornerResizer);

    const auto* primary = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    const auto defaultScale = defaultScaleFor (primary != nullptr ? &primary->userArea : nullptr);

    auto stored = processor.getParameterManager().getState().getProperty (scaleProperty);
    if (stored.isVoid())
        stored = processor.getPreferences().getValue (scaleProperty, defaultScale);

    // A value that is not a number becomes 0 and so takes the default, as do infinity, NaN and
    // negative scales.
    auto scale = stored.isDouble() || stored.isInt() || stored.isInt64() ? (double) stored : 0.0;
    if (!std::isfinite (scale) || scale <= 0.0)
        scale = defaultScale;

    setConstrainer (&constrainer);
    constrainer.setSizeLimits (minimumWidth, minimumHeight, initialMaximumWidth, initialMaximumHeight);
    constrainer.setFixedAspectRatio (aspectRatio);
    // The second argument turns off the framework's own corner handle; cornerResizer does that
    // job.
    setResizable (true, false);

    scale = juce::jlimit ((double) minimumScale, (double) maximumScale, scale);
    // The stored scale is a height over 545 in single precision: 400 / 545 times 545 comes back as
    // 399.99998, which truncation would make a pixel lower at every reopening. Sizes within a
    // thousandth of a pixel of a whole one are taken as that one.
    constexpr double wholePixelTolerance = 0.001;
    setSize ((int) (scale * defaultWidth + wholePixelTolerance), (int) (scale * defaultHeight + wholePixelTolerance));

    // The editor is not on screen yet, so fitting to the display waits for the message loop; the
    // safe pointer covers an editor deleted before then.
    juce::MessageManager::callAsync (
        [safeThis = juce::Component::SafePointer<PluginEditor> (this)]
        {
            if (safeThis != nullptr)
                safeThis->updateDisplayConstraints();
        });

    addKeyListener (this);
    setWantsKeyboardFocus (true);
}

PluginEditor::~PluginEditor()
{
    // The constrainer and the look-and-feel are members, destroyed before the base class, so the
    // base must let go of them first.
    setConstrainer (nullptr);
    setLookAndFeel (nullptr);
    removeKeyListener (this);
    mainComponent.reset();
}

double PluginEditor::defaultScaleFor (const juce::Rectangle<int>* userArea)
{
    if (userArea == nullptr)
        return 1.0;

    const auto height = juce::jmin ((double) defaultHeight, displayShare * userArea->getHeight()) / defaultHeight;
    const auto width = juce::jmin ((double) defaultWidth, displayShare * userArea->getWidth()) / defaultWidth;
    // The tighter side decides: a 1280 x 720 area gives 1 by height, as 576 exceeds 545, but 1024
    // / 1292, about 0.79, by width.
    return juce::jmin (height, width);
}

void PluginEditor::prepareForStateRestore()
{
    mainComponent->unloadPages();
    popUpManager.prepareForStateRestore();
}

void PluginEditor::stateRestored()
{
    mainComponent->rebuildPages();
    popUpManager.stateRestored();
}

void PluginEditor::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (0xff8a8a8a));
    g.setColour (juce::Colour (0xff1a1a1a));
    g.fillRect (getLocalBounds());
}

void PluginEditor::resized()
{
    cornerResizer.setBounds (getWidth() - UI::Layout::CornerResizer::size,
                             getHeight() - UI::Layout::CornerResizer::size, UI::Layout::CornerResizer::size,
                             UI::Layout::CornerResizer::size);

    if (mainComponent == nullptr)
        return;

    mainComponent->setBounds (0, 0, defaultWidth, defaultHeight);
    const auto scale = juce::jlimit (minimumScale, maximumScale, (float) getHeight() / (float) defaultHeight);
    mainComponent->setTransform (juce::AffineTransform::scale (scale));
    saveScale (scale);
}

void PluginEditor::saveScale (float scale)
{
    auto& state = processor.getParameterManager().getState();
    if (!state.isValid())
        return;

    // One pixel of height changes the scale by about 0.0018, so the tolerance skips only rounding
    // noise. The null undo manager keeps resizing out of the undo history.
    const auto storedScale = state.getProperty (scaleProperty);
    if (!storedScale.isDouble() || std::abs ((double) storedScale - (double) scale) > 0.0001)
        state.setProperty (scaleProperty, (double) scale, nullptr);

    const auto storedWidth = state.getProperty (logicalWidthProperty);
    if (!storedWidth.isInt() || (int) storedWidth != defaultWidth)
        state.setProperty (logicalWidthProperty, defaultWidth, nullptr);
}

void PluginEditor::parentHierarchyChanged() { updateDisplayConstraints(); }

void PluginEditor::parentSizeChanged() { updateDisplayConstraints(); }

void PluginEditor::updateDisplayConstraints()
{
    const auto screenBounds = getScreenBounds();
    if (!isShowing() || screenBounds.getWidth() <= 0 || screenBounds.getHeight() <= 0)
        return;

    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (screenBounds);
    if (display == nullptr)
        return;

    const auto area = display->userArea;
    const bool displayChanged = area != lastDisplayArea;
    lastDisplayArea = area;

    if (area.getWidth() < minimumWidth || area.getHeight() < minimumHeight)
        return;

    // An area 1920 wide allows a height of 809; one 3840 wide would allow 1619, which is cut to
    // 1090, the height at scale 2.
    const auto maxWidth = area.getWidth();
    auto maxHeight = (int) std::floor ((float) maxWidth / displayAspectRatio);
    maxHeight = juce::jmax (minimumHeight, juce::jmin (juce::jmin (maxHeight, initialMaximumHeight), area.getHeight()));

    // Only ever lowers the minimum, and does so before the maximum is set, so that the two do not
    // cross.
    if (constrainer.getMinimumWidth() > maxWidth || constrainer.getMinimumHeight() > maxHeight)
        constrainer.setMinimumSize (juce::jmin (maxWidth, constrainer.getMinimumWidth()),
                                    juce::jmin (maxHeight, constrainer.getMinimumHeight()));

    if (constrainer.getMaximumWidth() != maxWidth || constrainer.getMaximumHeight() != maxHeight)
        constrainer.setMaximumSize (maxWidth, maxHeight);

    const bool outOfBounds = getWidth() > maxWidth || getHeight() > maxHeight
                             || getWidth() < constrainer.getMinimumWidth()
                             || getHeight() < constrainer.getMinimumHeight();

    // lastDisplayArea starts empty, so the first pass counts as a display change and can correct
    // the opening size: scale 0.25 opens at 323 x 136, below the 600 x 253 minimum.
    if (displayChanged && outOfBounds)
        constrainer.checkComponentBounds (this);
}

bool PluginEditor::keyPressed (const juce::KeyPress&, juce::Component*)
{
    // Goes by the keys held now, not by the event passed in; returning false leaves the key press
    // to other handlers.
    if (!currentModifiers().isCtrlDown() || !isKeyDown ('Z'))
        return false;

    if (currentModifiers().isShiftDown())
        processor.getUndoManager().redo();
    else
        processor.getUndoManager().undo();

    return true;
}

} // namespace Quorel::Plugin
