#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Components
{

/** One key of the circle of fifths: a circle with the key's name, filled while it is the selected
    key (its toggle state) or held down. The Browse-key marker gives it a dashed blue look while it
    is not selected. */
class CO5Button : public juce::TextButton
{
public:
    static constexpr int majorRing = 0;
    static constexpr int minorRing = 1;

    CO5Button (int pitchClass, int ring);

    int getPitchClass() const noexcept { return pitchClass; }
    int getRing() const noexcept { return ring; }
    bool isBrowseKey() const noexcept { return browseKey; }
    void setBrowseKey (bool isBrowseKey);

    void paintButton (juce::Graphics&, bool isHighlighted, bool isDown) override;

private:
    const int pitchClass;
    const int ring;
    bool browseKey = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (CO5Button)
};

} // namespace Quorel::UI::Components
