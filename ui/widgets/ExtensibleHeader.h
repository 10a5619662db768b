#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Components
{

/** The background of a panel header: a horizontal three-slice of two images drawn at a multiple
    of the design width. The left and right ends keep their design widths, squeezed only when the
    header is narrower; the middle image is stretched over what lies between them. */
class ExtensibleHeader : public juce::Component
{
public:
    static constexpr int designWidth = 1292;

    ExtensibleHeader() = default;

    /** The end image supplies both fixed ends (its first leftWidth and last rightWidth design
        pixels); the middle image's strip inside a 50-pixel margin on each side is stretched. */
    void setBackgroundImages (juce::Image endsImage, juce::Image middle, int leftWidthInDesignPixels,
                              int rightWidthInDesignPixels);

    /** One of the eight background styles, 0 to 7; other values change nothing. */
    void setStyle (int style);

    void paint (juce::Graphics&) override;

private:
    juce::Image leftImage, middleImage;
    int leftWidth = 0, rightWidth = 0;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ExtensibleHeader)
};

} // namespace Quorel::UI::Components
