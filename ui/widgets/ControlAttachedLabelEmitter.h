#pragma once

#include <juce_events/juce_events.h>

namespace Quorel::UI::Utility
{

/** Tells a value label what to show for its control: the control's name while idle, the value
    text while the user works the control, and the name again at the first timer tick after the
    work ended (at most holdTime later). */
class ControlAttachedLabelEmitter : public juce::Timer
{
public:
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void controlLabelTextChanged (const juce::String& text) = 0;
    };

    ControlAttachedLabelEmitter (const juce::String& controlName, float holdTimeMs);
    ~ControlAttachedLabelEmitter() override;

    /** Adds the listener once and tells it at once what is shown now. */
    void addListener (Listener* listener);
    void removeListener (Listener* listener);

    void beginValueDisplay();
    /** Stores the value text; listeners see it at once while a value is shown. */
    void setValueText (const juce::String& text);
    void endValueDisplay();

    void timerCallback() override;

    /** Applies a value typed into the label; nothing here, sliders override it. */
    virtual void applyTypedValue (const juce::String& text);

    const juce::String& getControlName() const noexcept { return controlName; }
    bool isShowingValue() const noexcept { return showingValue; }

private:
    void tell (const juce::String& text);

    const float holdTime;
    const juce::String controlName;
    juce::String currentText;
    bool showingValue = false;
    juce::Array<Listener*> listeners;

    JUCE_DECLARE_NON_COPYABLE (ControlAttachedLabelEmitter)
};

} // namespace Quorel::UI::Utility
