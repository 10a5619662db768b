#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Quorel::UI::Style
{

/** The editor's look-and-feel: the dark colour scheme of the framework controls, the program's
    text buttons, radio toggles, settings combo boxes, menus, call-out boxes, window borders and
    lasso, and alert windows that live inside the owner's main component. */
class QuorelLnf : public juce::LookAndFeel_V4
{
public:
    /** Alert windows it creates are placed inside the owner's first child. */
    explicit QuorelLnf (juce::Component* owner);
    ~QuorelLnf() override;

    /** Makes Inter Medium this look-and-feel's default sans-serif typeface and installs it as the
        process-wide default look-and-feel. Several editors may do this: when the current default
        is destroyed, the most recently installed one still alive takes over. */
    void makeProcessDefault();

    juce::Component* getOwner() const noexcept { return owner; }

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool isHighlighted,
                               bool isDown) override;
    void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawToggleButton (juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;

    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType iconType,
                                          int numButtons, juce::Component* associatedComponent) override;

    void drawPopupMenuBackground (juce::Graphics&, int width, int height) override;
    /** The menu body; a menu window that cannot be see-through gets its corners filled with the
        menu's own background instead of the window's white. */
    void drawPopupMenuBackgroundWithOptions (juce::Graphics&, int width, int height,
                                             const juce::PopupMenu::Options&) override;
    /** A menu drawn inside a parent component is see-through, so the parent shows at its corners. */
    void preparePopupMenuWindow (juce::Component& menuWindow) override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                            bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                            const juce::String& shortcutKeyText, const juce::Drawable* icon,
                            const juce::Colour* textColour) override;
    int getMenuWindowFlags() override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                       int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    void positionComboBoxText (juce::ComboBox&, juce::Label&) override;

    void drawResizableWindowBorder (juce::Graphics&, int w, int h, const juce::BorderSize<int>& border,
                                    juce::ResizableWindow&) override;

    void drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics&, const juce::Path&, juce::Image&) override;
    int getCallOutBoxBorderSize (const juce::CallOutBox&) override;
    float getCallOutBoxCornerSize (const juce::CallOutBox&) override;

    void drawLasso (juce::Graphics&, juce::Component& lasso) override;

    /** The two options of a radio toggle's text "left/right"; a text without a right part gives
        the same label twice (a single option). */
    static std::pair<juce::String, juce::String> splitRadioLabels (const juce::String& text);

private:
    void drawRadioToggle (juce::Graphics&, juce::ToggleButton&);
    void drawSidebarTextButton (juce::Graphics&, juce::TextButton&, bool isDown);

    juce::Component* const owner;
    std::unique_ptr<juce::Drawable> tickIcon;
    std::unique_ptr<juce::Drawable> subMenuArrow;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (QuorelLnf)
};

} // namespace Quorel::UI::Style
