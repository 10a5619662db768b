/*
 * Paints the editor's controls on top of JUCE's V4 look-and-feel and keeps track of which instance
 * is the process default. Special looks are chosen per component: text buttons by their name,
 * toggles and combo boxes by a property flag; toggles and combo boxes without the flag go to the
 * base class. Colours are set once in the constructor, and the drawing methods add white or black
 * at a given alpha on top of them. The installed instances share one list, which installing and
 * destroying update on the message thread, so that a closing editor hands the default to another
 * one.
 */
#include "ui/style/QuorelLnf.h"

#include "ui/style/AlertWindow.h"
#include "ui/style/Artwork.h"
#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"

#include <algorithm>
#include <vector>

namespace Quorel::UI::Style
{
namespace
{
/** Look-and-feels installed as default, oldest first; message thread only. */
std::vector<QuorelLnf*>& installedDefaults()
{
    // Built on first use, so it exists whenever the first instance is installed. The pointers are
    // not owned; the destructor takes its own entry out, which keeps the list free of dangling
    // pointers.
    static std::vector<QuorelLnf*> list;
    return list;
}

bool isFlagSet (const juce::Component& c, const juce::Identifier& id)
{
    // A component that never set the property counts as false, so the special looks have to be
    // switched on explicitly.
    return (bool) c.getProperties().getWithDefault (id, false);
}

juce::Rectangle<float> insetHalfPixel (juce::Rectangle<float> r)
{
    // A one pixel stroke is centred on its path, so moving the path half a pixel inwards makes it
    // cover whole pixels. Bounds of 100 by 24 at the origin give (0.5, 0.5, 99, 23), and an empty
    // size stays 0 instead of becoming -1.
    return {r.getX() + 0.5f, r.getY() + 0.5f, juce::jmax (0.0f, r.getWidth() - 1.0f),
            juce::jmax (0.0f, r.getHeight() - 1.0f)};
}

void drawDashedEdge (juce::Graphics& g, juce::Line<float> edge)
{
    // Three units drawn, two skipped. The count passed below must match this array and be even,
    // because the entries are read as pairs of dash and gap.
    const float dashes[] = {3.0f, 2.0f};
    g.drawDashedLine (edge, dashes, 2, 2.0f);
}
} // namespace

QuorelLnf::QuorelLnf (juce::Component* ownerComponent) :
    owner (ownerComponent), tickIcon (Artwork::menuTick()), subMenuArrow (Artwork::menuSubMenuArrow())
{
    // Fully transparent on purpose: the framework and the menu background method below both test
    // whether this colour is opaque when they decide if a desktop menu window can be see-through.
    setColour (juce::PopupMenu::backgroundColourId, juce::Colour (0x00000000));
    setColour (juce::ResizableWindow::backgroundColourId, Colours::windowBackground);
    setColour (juce::ComboBox::backgroundColourId, Colours::controlBackground);
    setColour (juce::ListBox::backgroundColourId, Colours::controlBackground);
    setColour (juce::TextButton::buttonColourId, Colours::panelBackground);
    setColour (juce::TextButton::textColourOffId, Colours::textPrimary);
    setColour (juce::AlertWindow::backgroundColourId, Colours::popUpBackground);
    setColour (juce::AlertWindow::textColourId, Colours::textSecondary);
    setColour (juce::AlertWindow::outlineColourId, Colours::panelBackground);

    // This changes only the scheme entry, for V4 code that reads the scheme while painting;
    // colours already registered from the scheme are not recalculated.
    getCurrentColourScheme().setUIColour (ColourScheme::widgetBackground, Colours::windowBackground);
}

QuorelLnf::~QuorelLnf()
{
    JUCE_ASSERT_MESSAGE_THREAD
    auto& list = installedDefaults();
    // The entry goes before the fallback is chosen, otherwise the list's last element could be
    // this dying object.
    list.erase (std::remove (list.begin(), list.end(), this), list.end());

    // With A and then B installed, destroying B makes A the default again, while destroying A
    // leaves B in place. An empty list passes null, which returns JUCE to its built-in look.
    if (&juce::LookAndFeel::getDefaultLookAndFeel() == this)
        juce::LookAndFeel::setDefaultLookAndFeel (list.empty() ? nullptr : list.back());

    subMenuArrow.reset();
    tickIcon.reset();
}

void QuorelLnf::makeProcessDefault()
{
    // The typeface is set before the installation below, so components refreshed by the change of
    // default already find it. Only the typeface pointer is kept; the 12 point height does not
    // become a default size.
    JUCE_ASSERT_MESSAGE_THREAD
    setDefaultSansSerifTypeface (getInterMediumTypeface().withPointHeight (12.0f).getTypefacePtr());

    auto& list = installedDefaults();
    // Installing again moves the entry to the end instead of adding a second one: [A, B] becomes
    // [B, A] when A is installed again.
    list.erase (std::remove (list.begin(), list.end(), this), list.end());
    list.push_back (this);
    juce::LookAndFeel::setDefaultLookAndFeel (this);
}

//==============================================================================
void QuorelLnf::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour&, bool isHighlighted,
                                      bool)
{
    const auto name = button.getName();

    // These two kinds paint their whole face in drawButtonText, which a text button calls after
    // this method; a frame drawn here would show beneath it.
    if (name == StyleIds::sidebarTextButton || name == StyleIds::suggestPatternButton)
        return;

    g.setColour (Colours::whiteAt (isHighlighted ? 0.45f : 0.25f));
    // The frame is a 16 pixel high pill near the bottom edge, whatever the button's height: at 100
    // by 24 it starts at y 7 and ends at 23. The default label in drawButtonText uses the same
    // offset and height, so change both together.
    g.drawRoundedRectangle (0.25f, (float) button.getHeight() - 17.0f, (float) button.getWidth() - 0.5f, 16.0f, 8.0f,
                            1.0f);
}

void QuorelLnf::drawButtonText (juce::Graphics& g, juce::TextButton& button, bool isHighlighted, bool isDown)
{
    const auto name = button.getName();

    if (name == StyleIds::sidebarTextButton)
    {
        drawSidebarTextButton (g, button, isDown);
        return;
    }

    if (name == StyleIds::suggestPatternButton)
    {
        // One fixed alpha serves frame and label, so this kind does not react to hovering or
        // pressing.
        const auto colour = Colours::whiteAt (0.4f);
        g.setColour (colour);
        g.drawRoundedRectangle (button.getLocalBounds().toFloat().reduced (1.0f), 12.0f, 1.0f);
        g.setFont (getInterMediumTypeface().withPointHeight (12.0f));
        g.drawText (button.getButtonText(), button.getLocalBounds(), juce::Justification::centred, true);
        return;
    }

    g.setColour (Colours::whiteAt (isHighlighted ? 0.45f : 0.25f));
    g.setFont (getInterRegularTypeface().withPointHeight (11.0f));
    g.drawText (button.getButtonText(), juce::Rectangle<int> (0, button.getHeight() - 17, button.getWidth(), 16),
                juce::Justification::centred, true);
}

void QuorelLnf::drawSidebarTextButton (juce::Graphics& g, juce::TextButton& button, bool isDown)
{
    const auto bounds = button.getLocalBounds().toFloat();
    // Images are drawn with the context's current opacity, so this has to come before the
    // translucent colours are set. The face is stretched to the bounds without keeping its
    // proportions.
    g.drawImage (Artwork::sidebarButtonFace(), bounds, juce::RectanglePlacement::fillDestination);

    if (isDown)
    {
        const auto pill = insetHalfPixel (bounds);
        const auto radius = bounds.getHeight() / 2.0f;
        g.setColour (Colours::whiteAt (0.5f));
        g.drawRoundedRectangle (pill, radius, 1.0f);
        g.setColour (Colours::whiteAt (0.1f));
        g.fillRoundedRectangle (pill, radius);
    }

    g.setColour (Colours::textPrimary);
    g.setFont (getInterMediumTypeface().withPointHeight (12.0f));
    g.drawText (button.getButtonText(), button.getLocalBounds().reduced (10, 0), juce::Justification::centred, true);
}

std::pair<juce::String, juce::String> QuorelLnf::splitRadioLabels (const juce::String& text)
{
    // Only the first slash splits: "A/B/C" gives "A" and "B/C", while "A" and "A/" both give "A"
    // twice.
    const auto slash = text.indexOfChar ('/');
    const auto left = slash < 0 ? text : text.substring (0, slash);
    const auto right = slash < 0 ? juce::String() : text.substring (slash + 1);
    return {left, right.isEmpty() ? left : right};
}

void QuorelLnf::drawToggleButton (juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted, bool isDown)
{
    if (isFlagSet (button, StyleIds::radioToggle))
        drawRadioToggle (g, button);
    else
        juce::LookAndFeel_V4::drawToggleButton (g, button, isHighlighted, isDown);
}

void QuorelLnf::drawRadioToggle (juce::Graphics& g, juce::ToggleButton& button)
{
    const auto [left, right] = splitRadioLabels (button.getButtonText());
    // A text such as "A" or "A/" has a single option, which is drawn once as option 1 and
    // therefore appears selected when the toggle is on.
    const bool twoOptions = button.getButtonText().containsChar ('/') && !button.getButtonText().endsWithChar ('/');
    const int state = button.getToggleState() ? 1 : 0;
    const auto font = getInterMediumTypeface().withPointHeight (12.0f);
    g.setFont (font);

    auto area = button.getLocalBounds();

    // Each call cuts its icon, gap and label off the left of the shared area, so the order of
    // calls is the order on screen. With a 30 pixel label the first option ends at 24 + 4 + 30 =
    // 58, and after the gap of 8 the second icon starts at 66. The colour's alpha also fades the
    // icon.
    auto drawOption = [&] (int option, const juce::String& label)
    {
        const bool selected = option == state;
        g.setColour (Colours::whiteAt (selected ? 0.9f : 0.4f));
        g.drawImage (selected ? Artwork::radioSelected() : Artwork::radioUnselected(),
                     area.removeFromLeft (24).toFloat(), juce::RectanglePlacement::doNotResize);
        area.removeFromLeft (4);
        g.drawText (label, area.removeFromLeft (font.getStringWidth (label)), juce::Justification::centredLeft, true);
    };

    if (twoOptions)
    {
        drawOption (0, left);
        area.removeFromLeft (8);
    }

    drawOption (1, right);
}

//==============================================================================
juce::AlertWindow* QuorelLnf::createAlertWindow (const juce::String& title, const juce::String& message,
                                                 const juce::String& button1, const juce::String& button2,
                                                 const juce::String& button3, juce::MessageBoxIconType iconType,
                                                 int numButtons, juce::Component*)
{
    // The caller receives the raw pointer and takes over the window. The component passed by the
    // framework is ignored in favour of the owner; a button count outside 1 to 3 adds no buttons.
    auto* window = new Components::AlertWindow (owner, title, message, iconType);

    if (numButtons == 1)
    {
        window->addButton (button1, 0, juce::KeyPress (juce::KeyPress::escapeKey),
                           juce::KeyPress (juce::KeyPress::returnKey));
    }
    else if (numButtons == 2 || numButtons == 3)
    {
        // The framework's rule: the second letter key is dropped when both letters are equal.
        const juce::KeyPress key1 ((int) juce::CharacterFunctions::toLowerCase (button1[0]), 0, 0);
        juce::KeyPress key2 ((int) juce::CharacterFunctions::toLowerCase (button2[0]), 0, 0);

        if (key1 == key2)
            key2 = juce::KeyPress();

        if (numButtons == 2)
        {
            // Return picks the first button and Escape the second. The last button yields 0 in
            // every layout, so 0 works as the cancelling answer.
            window->addButton (button1, 1, juce::KeyPress (juce::KeyPress::returnKey), key1);
            window->addButton (button2, 0, juce::KeyPress (juce::KeyPress::escapeKey), key2);
        }
        else
        {
            // With three buttons Return is bound to none of them; the results from left to right
            // are 1, 2 and 0.
            window->addButton (button1, 1, key1);
            window->addButton (button2, 2, key2);
            window->addButton (button3, 0, juce::KeyPress (juce::KeyPress::escapeKey));
        }
    }

    return window;
}

//==============================================================================
void QuorelLnf::drawPopupMenuBackground (juce::Graphics& g, int width, int height)
{
    const auto w = (float) juce::jmax (0, width);
    const auto h = (float) juce::jmax (0, height);
    g.fillAll (juce::Colour (0x00000000));
    g.setColour (Colours::controlBackground);
    g.fillRoundedRectangle (0.0f, 0.0f, w, h, 8.0f);
    g.setColour (Colours::blackAt (0.8f));
    g.drawRoundedRectangle (1.0f, 1.0f, juce::jmax (0.0f, w - 2.0f), juce::jmax (0.0f, h - 2.0f), 8.0f, 1.0f);
    g.setColour (Colours::whiteAt (0.25f));
    g.drawRoundedRectangle (2.0f, 2.0f, juce::jmax (0.0f, w - 4.0f), juce::jmax (0.0f, h - 4.0f), 8.0f, 1.0f);
}

void QuorelLnf::drawPopupMenuBackgroundWithOptions (juce::Graphics& g, int width, int height,
                                                    const juce::PopupMenu::Options& options)
{
    // The framework paints an opaque menu window white first; a desktop window is opaque unless
    // the platform composites see-through windows.
    const bool opaqueWindow = options.getParentComponent() == nullptr
                              && (findColour (juce::PopupMenu::backgroundColourId).isOpaque()
                                  || !juce::Desktop::canUseSemiTransparentWindows());
    // A menu inside a parent skips this fill, since preparePopupMenuWindow has made it non-opaque;
    // filling would hide the parent at the rounded corners.
    if (opaqueWindow)
    {
        g.setColour (Colours::controlBackground);
        g.fillRect (0, 0, juce::jmax (0, width), juce::jmax (0, height));
    }

    drawPopupMenuBackground (g, width, height);
}

void QuorelLnf::preparePopupMenuWindow (juce::Component& menuWindow)
{
    if (menuWindow.getParentComponent() != nullptr)
        menuWindow.setOpaque (false);
}

void QuorelLnf::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                                   bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                                   const juce::String&, const juce::Drawable*, const juce::Colour*)
{
    if (isSeparator)
    {
        // A thin line across the middle of the gap.
        g.setColour (Colours::blackAt (0.15f));
        g.fillRect (area.getX() + 3, area.getCentreY(), juce::jmax (0, area.getWidth() - 6), 1);
        return;
    }

    if (isHighlighted)
    {
        g.setColour (Colours::whiteAt (0.05f));
        // The bottom row is left out because the dividing line is drawn there.
        g.fillRect (area.getX(), area.getY(), area.getWidth(), area.getHeight() - 1);
    }

    // A 20 pixel wide column ending 10 pixels before the right edge. For an item of 254 by 44 it
    // spans x 224 to 244, and tick or arrow is centred at (234, 22).
    const auto column = area.withLeft (area.getRight() - 30).withWidth (20).reduced (0, 8).toFloat();

    if (isTicked)
    {
        // Recolouring works on a copy, because replacing white in the stored icon would leave
        // nothing to replace at the next paint.
        auto tick = tickIcon->createCopy();
        tick->replaceColour (juce::Colours::white, Colours::whiteAt (0.75f));
        tick->drawWithin (g, juce::Rectangle<float> (10.0f, 7.0f).withCentre (column.getCentre()),
                          juce::RectanglePlacement::fillDestination, 1.0f);
    }

    if (hasSubMenu)
    {
        auto arrow = subMenuArrow->createCopy();
        arrow->replaceColour (juce::Colours::white, Colours::whiteAt (isHighlighted ? 0.9f : 0.45f));
        arrow->drawWithin (g, juce::Rectangle<float> (6.0f, 11.0f).withCentre (column.getCentre()),
                           juce::RectanglePlacement::fillDestination, 1.0f);
    }

    g.setColour (Colours::whiteAt (isActive ? 0.9f : 0.5f));
    g.setFont (getInterMediumTypeface().withPointHeight (12.0f));
    // At width 254 the text gets 254 - 20 - 38 = 196 pixels and stops 8 pixels before the icon
    // column; longer text ends in an ellipsis.
    g.drawText (text, area.withTrimmedLeft (20).withTrimmedRight (38), juce::Justification::centredLeft, true);

    g.setColour (Colours::blackAt (0.15f));
    g.fillRect (area.getX() + 3, area.getBottom() - 1, area.getWidth() - 6, 1);
}

// No style flags, so no native drop shadow is requested around the menu window.
int QuorelLnf::getMenuWindowFlags() { return 0; }

//==============================================================================
void QuorelLnf::drawComboBox (juce::Graphics& g, int width, int height, bool isButtonDown, int buttonX, int buttonY,
                              int buttonW, int buttonH, juce::ComboBox& box)
{
    if (!isFlagSet (box, StyleIds::settingsComboBox))
    {
        juce::LookAndFeel_V4::drawComboBox (g, width, height, isButtonDown, buttonX, buttonY, buttonW, buttonH, box);
        return;
    }

    const auto bounds = box.getLocalBounds().toFloat();
    g.setColour (Colours::outline);
    // Only the outline is drawn, without fill or arrow, so whatever lies behind the box stays
    // visible.
    g.drawRoundedRectangle (insetHalfPixel (bounds), bounds.getHeight() / 2.0f, 1.0f);
}

juce::Font QuorelLnf::getComboBoxFont (juce::ComboBox& box)
{
    if (isFlagSet (box, StyleIds::settingsComboBox))
        return getInterMediumTypeface().withPointHeight (12.0f);

    return juce::LookAndFeel_V4::getComboBoxFont (box);
}

void QuorelLnf::positionComboBoxText (juce::ComboBox& box, juce::Label& label)
{
    if (!isFlagSet (box, StyleIds::settingsComboBox))
    {
        juce::LookAndFeel_V4::positionComboBoxText (box, label);
        return;
    }

    // The label takes nearly the whole box, since this look has no arrow to leave room for.
    label.setBounds (box.getLocalBounds().reduced (2));
    label.setFont (getComboBoxFont (box));
}

//==============================================================================
void QuorelLnf::drawResizableWindowBorder (juce::Graphics& g, int w, int h, const juce::BorderSize<int>& border,
                                           juce::ResizableWindow&)
{
    if (border.isEmpty())
        return;

    const juce::Rectangle<int> inner (border.getLeft(), border.getTop(), w - border.getLeftAndRight(),
                                      h - border.getTopAndBottom());
    juce::Graphics::ScopedSaveState state (g);
    // Keeps the fill off the window's content; the saved state restores the clip on return. With a
    // border of 4 on 400 by 300 the excluded area is (4, 4, 392, 292), and the inner frame lies
    // one pixel outside it.
    g.excludeClipRegion (inner);
    g.setColour (Colours::windowBackground);
    g.fillRect (0, 0, w, h);
    g.setColour (Colours::controlBackground);
    g.drawRect (0, 0, w, h, 1);
    g.drawRect (inner.expanded (1), 1);
}

void QuorelLnf::drawCallOutBoxBackground (juce::CallOutBox&, juce::Graphics& g, const juce::Path& path, juce::Image&)
{
    g.fillAll (juce::Colour (0x00000000));
    g.setColour (Colours::popUpBackground);
    g.fillPath (path);
    g.setColour (Colours::blackAt (0.8f));
    g.strokePath (path, juce::PathStrokeType (1.0f));
    g.setColour (Colours::whiteAt (0.25f));
    // Narrower than the dark stroke on the same path, so a trace of dark remains on both sides.
    g.strokePath (path, juce::PathStrokeType (0.75f));
}

int QuorelLnf::getCallOutBoxBorderSize (const juce::CallOutBox&) { return 12; }

float QuorelLnf::getCallOutBoxCornerSize (const juce::CallOutBox&) { return 12.0f; }

void QuorelLnf::drawLasso (juce::Graphics& g, juce::Component& lasso)
{
    const auto r = lasso.getLocalBounds().toFloat();
    // The colour id has the same value for every item type of the lasso template, so the int
    // version serves all lassos.
    g.setColour (lasso.findColour (juce::LassoComponent<int>::lassoOutlineColourId));
    // Four separate lines, so the dash pattern starts afresh at each corner. Half of the 2 pixel
    // thickness falls outside the component and is clipped.
    drawDashedEdge (g, {r.getTopLeft(), r.getTopRight()});
    drawDashedEdge (g, {r.getTopRight(), r.getBottomRight()});
    drawDashedEdge (g, {r.getBottomRight(), r.getBottomLeft()});
    drawDashedEdge (g, {r.getBottomLeft(), r.getTopLeft()});
}

} // namespace Quorel::UI::Style
