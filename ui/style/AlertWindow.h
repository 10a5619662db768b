#pragma once

#include "ui/style/QuorelLnf.h"
#include "ui/widgets/TextEditor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace Quorel::UI::Components
{

/** The program's message and question box: 430 pixels wide, a child of the editor's main
    component, with a warning icon, a separator, title and message, optional text fields and a
    right-aligned row of pill buttons. */
class AlertWindow : public juce::AlertWindow
{
public:
    /** The window's own look: filled pill buttons with light captions (a disabled one only outlined and
        dim) and the Inter fonts; it never creates alert windows. */
    class LookAndFeel : public Style::QuorelLnf
    {
    public:
        explicit LookAndFeel (juce::Component* owner);

        void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour&, bool isHighlighted,
                                   bool isDown) override;
        void drawButtonText (juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
        juce::AlertWindow* createAlertWindow (const juce::String&, const juce::String&, const juce::String&,
                                              const juce::String&, const juce::String&, juce::MessageBoxIconType, int,
                                              juce::Component*) override;
        void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>&,
                           juce::TextLayout&) override;
        int getAlertWindowButtonHeight() override;
        juce::Font getAlertWindowTitleFont() override;
        juce::Font getAlertWindowMessageFont() override;
        juce::Font getAlertWindowFont() override;
    };

    static constexpr int width = 430;
    static constexpr int minButtonWidth = 80;
    static constexpr int edgeGap = 12;
    static constexpr int spacing = 12;
    static constexpr int iconHeight = 44;

    /** With an owner, the window becomes a visible child of the owner's first child, centred in
        it; without one it stays unattached. */
    AlertWindow (juce::Component* owner, const juce::String& title, const juce::String& message,
                 juce::MessageBoxIconType iconType);
    ~AlertWindow() override;

    /** Adds a pill button; buttons line up from the right edge leftwards in the order added. */
    void addButton (const juce::String& name, int returnValue, const juce::KeyPress& shortcutKey1 = {},
                    const juce::KeyPress& shortcutKey2 = {});

    /** The button of that text, or null. */
    juce::TextButton* getButton (const juce::String& buttonText) const;

    /** Adds one of the program's text fields (344 x 24, centred) in the next row below the
        message; the on-screen label is kept but not drawn. The field selects all when focused and
        lets Escape and Return reach the buttons. */
    void addTextEditor (const juce::String& name, const juce::String& initialContents,
                        const juce::String& onScreenLabel = {});
    juce::String getTextEditorContents (const juce::String& name) const;
    TextEditor* getTextEditor (const juce::String& name) const;
    int getNumTextEditors() const noexcept { return textFields.size(); }

    /** Height of the laid-out title and message. */
    float getTextHeight() const noexcept { return textLayout.getHeight(); }

    void paint (juce::Graphics&) override;
    void resized() override;
    void childBoundsChanged (juce::Component*) override;

private:
    void layOut();
    void updateTextLayout();
    juce::Array<juce::TextButton*> getButtonsInOrder() const;

    const juce::String messageText;
    std::unique_ptr<LookAndFeel> lookAndFeel;
    juce::OwnedArray<TextEditor> textFields;
    juce::StringArray textFieldLabels;
    juce::Array<juce::TextButton*> addedButtons;
    juce::TextLayout textLayout;
    bool layingOut = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AlertWindow)
};

} // namespace Quorel::UI::Components
