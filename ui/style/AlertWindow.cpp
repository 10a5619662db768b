/*
 * Builds a message box on top of the framework's alert window but replaces its layout and
 * painting. The constructor, addButton and addTextEditor all end in layOut, which measures the
 * text, sets the window's height from it and the field rows, and places the fields and buttons.
 * The framework may move things on its own, so resized and childBoundsChanged call layOut again,
 * and the layingOut flag stops the calls that layOut itself causes. The nested look supplies the
 * fonts, colours and button drawing, and has to be set while the window is laid out or painted.
 */
#include "ui/style/AlertWindow.h"

#include "ui/style/Artwork.h"
#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Components
{
namespace Colours = Style::Colours;

namespace
{
// Gives null for a missing owner and for an owner without children, so one test in the constructor
// covers both.
juce::Component* firstChildOf (juce::Component* owner)
{
    return owner != nullptr ? owner->getChildComponent (0) : nullptr;
}

constexpr int buttonHeight = 22;
constexpr int textTop = AlertWindow::spacing + AlertWindow::iconHeight + AlertWindow::spacing * 2; // 80
} // namespace

//==============================================================================
AlertWindow::LookAndFeel::LookAndFeel (juce::Component* ownerComponent) : Style::QuorelLnf (ownerComponent)
{
    // updateTextLayout and paint get the text, background and outline colours from here through
    // findColour.
    setColour (juce::AlertWindow::backgroundColourId, Colours::popUpBackground);
    setColour (juce::AlertWindow::textColourId, Colours::textSecondary);
    setColour (juce::AlertWindow::outlineColourId, Colours::panelBackground);
    setColour (juce::TextButton::buttonColourId, Colours::panelBackground);
    setColour (juce::TextButton::textColourOffId, Colours::textPrimary);
}

void AlertWindow::LookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                                     bool isHighlighted, bool isDown)
{
    const auto h = (float) button.getHeight();
    // Half a pixel in on each side, so that the one-pixel outline stays inside the button. A
    // button 22 high gets a pill 21 high with a corner radius of 11, which makes the ends fully
    // round.
    const juce::Rectangle<float> pill (0.5f, 0.5f, juce::jmax (0.0f, (float) button.getWidth() - 1.0f),
                                       juce::jmax (0.0f, h - 1.0f));

    // An enabled button is filled, as the window's other controls are; only a disabled one keeps the
    // dim outline.
    if (!button.isEnabled())
    {
        g.setColour (Colours::whiteAt (0.25f));
        g.drawRoundedRectangle (pill, h / 2.0f, 1.0f);
        return;
    }

    // Pressed is tested before highlighted, because a pressed button normally has the pointer over
    // it too and would otherwise show the weaker of the two steps.
    g.setColour (isDown          ? Colours::controlBackground.brighter (0.4f)
                 : isHighlighted ? Colours::controlBackground.brighter (0.2f)
                                 : Colours::controlBackground);
    g.fillRoundedRectangle (pill, h / 2.0f);
}

void AlertWindow::LookAndFeel::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isHighlighted, bool)
{
    g.setColour (!button.isEnabled() ? Colours::whiteAt (0.25f)
                 : isHighlighted     ? juce::Colours::white
                                     : Colours::textPrimary);
    g.setFont (Style::getInterRegularTypeface().withPointHeight (15.0f));
    g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
}

juce::AlertWindow* AlertWindow::LookAndFeel::createAlertWindow (const juce::String&, const juce::String&,
                                                                const juce::String&, const juce::String&,
                                                                const juce::String&, juce::MessageBoxIconType, int,
                                                                juce::Component*)
{
    // Code that asks this look for a window gets null and has to be ready for it.
    return nullptr;
}

// Empty because AlertWindow::paint draws the box, the icon and the text itself.
void AlertWindow::LookAndFeel::drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>&,
                                             juce::TextLayout&)
{
}

// layOut uses the same constant for its button row, so the framework's figure and this layout
// agree.
int AlertWindow::LookAndFeel::getAlertWindowButtonHeight() { return buttonHeight; }
juce::Font AlertWindow::LookAndFeel::getAlertWindowTitleFont()
{
    return Style::getInterSemiBoldTypeface().withPointHeight (15.0f);
}
juce::Font AlertWindow::LookAndFeel::getAlertWindowMessageFont()
{
    return Style::getInterMediumTypeface().withPointHeight (15.0f);
}
juce::Font AlertWindow::LookAndFeel::getAlertWindowFont()
{
    return Style::getInterMediumTypeface().withPointHeight (15.0f);
}

//==============================================================================
AlertWindow::AlertWindow (juce::Component* owner, const juce::String& title, const juce::String& message,
                          juce::MessageBoxIconType iconType) :
    juce::AlertWindow (title, message, iconType, firstChildOf (owner)),
    messageText (message.substring (0, 2048)), lookAndFeel (std::make_unique<LookAndFeel> (owner))
{
    // The window is moved only while it has no parent; without a first child to hold it, it is
    // left where it is.
    if (auto* main = firstChildOf (owner); main != nullptr && getParentComponent() == nullptr)
    {
        main->addAndMakeVisible (this);
        // Centred before the size is final: layOut resizes around the centre, so the window stays
        // in the middle.
        setCentrePosition (main->getLocalBounds().getCentre());
    }

    // The rounded corners leave pixels unpainted, so whatever lies behind the window has to be
    // drawn as well.
    setOpaque (false);
    // Set before the first layout, which takes its fonts and button widths from this look.
    setLookAndFeel (lookAndFeel.get());
    layOut();
}

AlertWindow::~AlertWindow()
{
    // Detached before it is deleted, so that the component never points to a look that is gone.
    setLookAndFeel (nullptr);
    lookAndFeel.reset();
}

void AlertWindow::addButton (const juce::String& name, int returnValue, const juce::KeyPress& shortcutKey1,
                             const juce::KeyPress& shortcutKey2)
{
    juce::AlertWindow::addButton (name, returnValue, shortcutKey1, shortcutKey2);

    // The framework's call does not hand back its button, so the new one is found as the child not
    // yet recorded. addedButtons thus keeps the order of the calls, whatever the order of the
    // children.
    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && !addedButtons.contains (button))
            addedButtons.add (button);

    // A layout set off inside the framework's call ran before the button was recorded; this one
    // gives it its final place.
    layOut();
}

void AlertWindow::addTextEditor (const juce::String& name, const juce::String& initialContents,
                                 const juce::String& onScreenLabel)
{
    // The array owns the field, and its label goes to the same index in textFieldLabels.
    auto* field = textFields.add (new TextEditor (name, {}));
    textFieldLabels.add (onScreenLabel);
    field->setPasswordCharacter (0);
    field->setSelectAllWhenFocused (true);
    field->setEscapeAndReturnKeysConsumed (false);
    field->setFont (getLookAndFeel().getAlertWindowMessageFont());
    // 430 - 2 * 43 = 344 pixels; centring it below gives a left edge of 43.
    field->setSize (width - 2 * 43, 24);
    addAndMakeVisible (field);
    field->setText (initialContents, true);
    field->moveCaretToEnd();

    // Centred across; the layout puts it in its row below the message at once.
    field->setTopLeftPosition ((width - field->getWidth()) / 2, field->getY());
    layOut();
}

// An unknown name gives the same empty string as an empty field; getTextEditor tells the two
// apart.
juce::String AlertWindow::getTextEditorContents (const juce::String& name) const
{
    if (auto* field = getTextEditor (name))
        return field->getText();

    return {};
}

// If two fields share a name, the one added first is found.
TextEditor* AlertWindow::getTextEditor (const juce::String& name) const
{
    for (auto* field : textFields)
        if (field->getName() == name)
            return field;

    return nullptr;
}

juce::TextButton* AlertWindow::getButton (const juce::String& buttonText) const
{
    for (auto* button : getButtonsInOrder())
        if (button->getButtonText() == buttonText)
            return button;

    return nullptr;
}

juce::Array<juce::TextButton*> AlertWindow::getButtonsInOrder() const
{
    juce::Array<juce::TextButton*> result;

    // A recorded pointer is looked up among the children before it is used, so a button that has
    // left the window drops out.
    for (auto* button : addedButtons)
        if (getIndexOfChildComponent (button) >= 0)
            result.add (button);

    // Buttons added through the framework's own call, after ours.
    for (auto* child : getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*> (child); button != nullptr && !result.contains (button))
            result.add (button);

    return result;
}

void AlertWindow::updateTextLayout()
{
    auto& lf = getLookAndFeel();
    juce::AttributedString layoutText;
    // The title is the component's name; the message follows after one blank line, or not at all
    // when it is empty.
    layoutText.append (getName(), lf.getAlertWindowTitleFont());

    if (messageText.isNotEmpty())
        layoutText.append ("\n\n" + messageText, lf.getAlertWindowMessageFont());

    // Applied after both parts are appended, so that the one colour covers the whole text.
    layoutText.setColour (findColour (textColourId));
    layoutText.setJustification (juce::Justification::topLeft);
    textLayout.createLayoutWithBalancedLineLengths (layoutText, (float) (width - 2 * edgeGap));
}

void AlertWindow::layOut()
{
    // Setting the bounds below leads back here through resized and childBoundsChanged; without
    // this return the layout would call itself over and over.
    if (layingOut)
        return;

    const juce::ScopedValueSetter<bool> guard (layingOut, true);
    updateTextLayout();

    // Text 36 high puts the first row at 80 + 36 + 6 + 12 = 134. With no fields the window is 134
    // + 22 + 6 + 12 = 174 high and its buttons sit at 174 - 22 - 12 = 140; one field of 24 adds 36
    // to both.
    const int firstRow = (int) ((float) textTop + textLayout.getHeight()) + spacing / 2 + spacing;
    int height = firstRow;

    for (auto* field : textFields)
        height += field->getHeight() + spacing;

    height += buttonHeight + spacing / 2 + spacing;
    // The window grows equally up and down, so added rows do not push it off centre.
    setBounds (getBounds().withSizeKeepingCentre (width, height));

    int y = firstRow;

    for (auto* field : textFields)
    {
        field->setTopLeftPosition (field->getX(), y);
        y += field->getHeight() + spacing;
    }

    auto orderedButtons = getButtonsInOrder();
    auto frameworkWidths = getLookAndFeel().getWidthsForTextButtons (*this, orderedButtons);
    int right = width;

    for (int i = 0; i < orderedButtons.size(); ++i)
    {
        // The minimum applies before the side padding, so the narrowest button is 80 + 24 = 104
        // wide. Two of these start at 314 and 198: the first ends 12 from the right edge, the
        // second 12 before the first.
        const int buttonWidth = juce::jmax (minButtonWidth, frameworkWidths[i]) + 2 * edgeGap;
        right -= edgeGap;
        orderedButtons[i]->setBounds (right - buttonWidth, height - buttonHeight - spacing, buttonWidth, buttonHeight);
        right -= buttonWidth;
    }
}

// Width and height follow from the content, so a size set from outside is replaced at once.
void AlertWindow::resized() { layOut(); }

void AlertWindow::childBoundsChanged (juce::Component*)
{
    // The framework places its children after sizing the window; put them back in our layout.
    layOut();
}

void AlertWindow::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.setColour (findColour (backgroundColourId));
    g.fillRoundedRectangle (bounds, 8.0f);
    g.setColour (findColour (outlineColourId));
    g.drawRoundedRectangle (bounds.reduced (1.0f), 8.0f, 1.0f);

    const auto icon = Style::Artwork::warningIcon();
    // The width follows the picture's proportions: 76 x 61 at a height of 44 becomes about 54.8
    // wide.
    const auto iconWidth = (float) iconHeight * (float) icon.getWidth() / (float) icon.getHeight();
    g.drawImage (icon,
                 juce::Rectangle<float> (((float) getWidth() - iconWidth) / 2.0f, (float) spacing, iconWidth,
                                         (float) iconHeight),
                 juce::RectanglePlacement::stretchToFit);

    // 12 + 12 + 44 = 68, midway between the icon's lower edge at 56 and the text at 80.
    const float lineY = (float) (spacing + spacing + iconHeight);
    g.setColour (Colours::whiteAt (0.25f));
    g.drawHorizontalLine ((int) lineY, (float) edgeGap, (float) (getWidth() - edgeGap));

    g.setColour (Colours::textSecondary);
    g.setFont (getLookAndFeel().getAlertWindowMessageFont());
    textLayout.draw (g, juce::Rectangle<float> ((float) edgeGap, (float) textTop, (float) (getWidth() - 2 * edgeGap),
                                                textLayout.getHeight()));
}

} // namespace Quorel::UI::Components
