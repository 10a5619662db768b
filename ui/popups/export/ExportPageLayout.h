#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace Quorel::UI::Layout
{

/** The layout every export page shares: a margin of 30, the export button centred in a bottom
    strip of 60, and rows of a label and a combo box centred above it. */
struct ExportPageLayout
{
    static constexpr int margin = 30;
    static constexpr int stripHeight = 60;
    static constexpr int buttonWidth = 256, buttonHeight = 32;
    static constexpr int rowHeight = 30, rowGap = 15;
    static constexpr int labelWidth = 120, comboWidth = 150;

    juce::Rectangle<int> button;
    /** x and width of the inner area, in the button's row. */
    juce::Rectangle<int> progressBar;
    std::vector<std::pair<juce::Rectangle<int>, juce::Rectangle<int>>> rows;

    static ExportPageLayout make (juce::Rectangle<int> bounds, int numRows, int nominalBlockHeight)
    {
        ExportPageLayout layout;
        auto inner = bounds.reduced (margin);
        inner.setSize (juce::jmax (0, inner.getWidth()), juce::jmax (0, inner.getHeight()));

        const auto strip = inner.removeFromBottom (juce::jmin (stripHeight, inner.getHeight()));
        layout.button = strip.withSizeKeepingCentre (buttonWidth, buttonHeight);
        layout.progressBar = {inner.getX(), layout.button.getY(), inner.getWidth(), buttonHeight};

        inner.removeFromTop (juce::jmax (0, (inner.getHeight() - nominalBlockHeight) / 2));

        for (int row = 0; row < numRows; ++row)
        {
            if (row > 0)
                inner.removeFromTop (juce::jmin (rowGap, inner.getHeight()));

            auto line = inner.removeFromTop (juce::jmin (rowHeight, inner.getHeight()));
            const auto label = line.removeFromLeft (juce::jmin (labelWidth, line.getWidth()));
            const auto combo = line.removeFromRight (juce::jmin (comboWidth, line.getWidth()));
            layout.rows.emplace_back (label, combo);
        }

        return layout;
    }

    /** The look of the labels and combo boxes of the export pages. */
    static void styleLabel (juce::Label& label, const juce::Font& font)
    {
        label.setFont (font);
        label.setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.75f));
        label.setJustificationType (juce::Justification::centredLeft);
    }

    static void styleCombo (juce::ComboBox& combo)
    {
        combo.setJustificationType (juce::Justification::centred);
        combo.setColour (juce::ComboBox::textColourId, juce::Colours::white);
        combo.getProperties().set ("settings-combo-box", true);
    }
};

} // namespace Quorel::UI::Layout
