/*
 * Builds one fixed page of widgets and paints it into an image. The constructor sets the
 * look-and-feel and the page size, then runs the add... methods, which place widgets at hard-coded
 * coordinates through add() and record captions for paint() to draw. Buttons are remembered with
 * the state they must show, and these states are applied in a last pass. The parameter-bound
 * controls share one processor, so two controls on the same parameter id share its value. Teardown
 * is ordered too: the widgets go while the objects they refer to still exist.
 */
#include "WidgetGallery.h"

#include "processor/parameters/ParameterManagerAttachment.h"
#include "ui/controls/ArrowComboComponent.h"
#include "ui/controls/CurrentScaleCombo.h"
#include "ui/controls/HorizontalSlider.h"
#include "ui/controls/HorizontalSliderWithMeter.h"
#include "ui/controls/OutputMeterComponent.h"
#include "ui/controls/PopUpComboBox.h"
#include "ui/controls/RotarySlider.h"
#include "ui/controls/SearchTextEditor.h"
#include "ui/controls/SliderAttachedLabel.h"
#include "ui/controls/SmallTextSlider.h"
#include "ui/controls/TextSlider.h"
#include "ui/controls/VerticalSlider.h"
#include "ui/controls/VerticalSliderWithMeter.h"
#include "ui/lists/TextFavoriteList.h"
#include "ui/lists/TextList.h"
#include "ui/popups/PopUpComponent.h"
#include "ui/popups/PopUpMenuComponent.h"
#include "ui/style/Artwork.h"
#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"
#include "ui/style/TooltipTexts.h"

namespace Quorel::UI::Testing
{
namespace Colours = Style::Colours;
using namespace Components;

namespace
{
/** Draws menu items and tooltips straight through their look-and-feel methods. */
class Painted : public juce::Component
{
public:
    // The function is kept for the component's life and called on each repaint, so whatever it
    // captures by reference or pointer has to outlive the component. The gallery's own lambdas
    // capture the gallery, which destroys its widgets first.
    explicit Painted (std::function<void (juce::Graphics&, juce::Rectangle<int>)> drawFunction) :
        draw (std::move (drawFunction))
    {
    }
    // Passes the local bounds, so the function draws from (0, 0) wherever the component sits on
    // the page.
    void paint (juce::Graphics& g) override { draw (g, getLocalBounds()); }

private:
    std::function<void (juce::Graphics&, juce::Rectangle<int>)> draw;
};

// The name and the shown text are separate: a style id can be passed as the component name, while
// setButtonText replaces the text that JUCE would otherwise take from that name.
std::unique_ptr<juce::TextButton> textButton (const juce::String& name, const juce::String& text)
{
    auto button = std::make_unique<juce::TextButton> (name);
    button->setButtonText (text);
    return button;
}

IconImages radioIcons()
{
    // The images are 48 pixels square, twice the 24 by 24 given with them.
    return {24, 24, Style::Artwork::radioSelected().rescaled (48, 48),
            Style::Artwork::radioUnselected().rescaled (48, 48)};
}
} // namespace

// Takes ownership of a widget, places it and shows it on the page. The returned reference lets the
// caller finish the set-up and stays valid until the destructor clears the widgets. The template
// is defined here rather than in the header, so only code in this file can instantiate it.
template <typename ComponentType>
ComponentType& WidgetGallery::add (std::unique_ptr<ComponentType> component, juce::Rectangle<int> bounds,
                                   juce::Button::ButtonState state, bool on)
{
    // Taken before the move into the vector below, which leaves the pointer null. The object
    // itself stays where it is, so the reference holds even when the vector grows.
    auto& result = *component;
    component->setBounds (bounds);
    addAndMakeVisible (*component);

    // Toggle and button states exist only for buttons. For other component types this branch is
    // not compiled, and the state and on arguments have no effect.
    if constexpr (std::is_base_of_v<juce::Button, ComponentType>)
    {
        // Only switches on, never off, so a toggle state the caller set beforehand survives the
        // default argument.
        if (on)
            component->setToggleState (true, juce::dontSendNotification);

        // Recorded for the normal state as well, so that the constructor's last pass puts every
        // button into a known state. The pointer does not own the button.
        buttonStates.push_back ({component.get(), state});
    }

    // The order of insertion is also the stacking order of the children: a widget added later is
    // drawn over an earlier one where they overlap.
    widgets.push_back (std::move (component));
    return result;
}

void WidgetGallery::caption (const juce::String& text, int x, int y) { captions.push_back ({text, {x, y}}); }

WidgetGallery::WidgetGallery() : processor (std::make_unique<Plugin::PluginAudioProcessor> (Plugin::Edition::midi()))
{
    // Set before the widgets are added. Children without a look-and-feel of their own find this
    // one through their parent.
    setLookAndFeel (&lookAndFeel);
    setSize (width, height);

    // The order counts where parameters are shared: a later section can change a value that a
    // control from an earlier section is bound to.
    addTextButtons();
    addTogglesAndComboBoxes();
    addIconButtons();
    addHeartsAndCircleToggles();
    addScrollingAndText();
    addMenuAndTooltips();
    addAlertWindow();
    addParameterControls();
    addListsAndPopUps();
    addHeaders();

    // Adding a button to a parent resets its state from the real mouse; set the shown ones last.
    for (auto [button, state] : buttonStates)
        button->setState (state);
}

/** Text buttons of the look-and-feel. */
void WidgetGallery::addTextButtons()
{
    const auto down = juce::Button::buttonDown;
    const auto over = juce::Button::buttonOver;
    caption ("Text buttons: plain, hovered, sidebar, sidebar down, suggest pattern", 10, 8);
    add (textButton ({}, "Apply"), {10, 24, 120, 30});
    add (textButton ({}, "Apply"), {140, 24, 120, 30}, over);
    add (textButton (Style::StyleIds::sidebarTextButton, "Arpeggio"), {270, 22, 159, 32});
    add (textButton (Style::StyleIds::sidebarTextButton, "Arpeggio"), {440, 22, 159, 32}, down);
    add (textButton (Style::StyleIds::suggestPatternButton, "Pattern"), {610, 22, 120, 32});
}

/** Radio toggles and combo boxes. */
void WidgetGallery::addTogglesAndComboBoxes()
{
    caption ("Radio toggles off, on, single; settings and plain combo boxes", 10, 66);
    for (auto [text, on, x] :
         {std::tuple ("Major/Minor", false, 10), std::tuple ("Major/Minor", true, 170), std::tuple ("Loop", true, 330)})
    {
        auto toggle = std::make_unique<juce::ToggleButton> (text);
        // The property is set before the toggle joins the page, so it is already there when the
        // toggle is first drawn.
        toggle->getProperties().set (Style::StyleIds::radioToggle, true);
        // Set here rather than through the last argument of add(), which is left at false and
        // therefore does not touch the state.
        toggle->setToggleState (on, juce::dontSendNotification);
        add (std::move (toggle), {x, 82, 150, 24});
    }
    for (auto [settings, x] : {std::pair (true, 480), std::pair (false, 620)})
    {
        auto box = std::make_unique<juce::ComboBox>();
        box->getProperties().set (Style::StyleIds::settingsComboBox, settings);
        // JUCE reserves item id 0 for "nothing selected", so the ids start at 1.
        box->addItem ("44.1 kHz", 1);
        box->setSelectedId (1, juce::dontSendNotification);
        add (std::move (box), {x, 82, 128, 24});
    }
}

/** Icon, close, help and pill buttons. */
void WidgetGallery::addIconButtons()
{
    const auto down = juce::Button::buttonDown;
    const auto over = juce::Button::buttonOver;
    // Named only because the on argument comes after the state in add(): an unhovered toggle that
    // is on has to spell out both.
    const auto normal = juce::Button::buttonNormal;
    caption ("Icon button, pressed; icon toggle off, on; close, pressed; help normal, hovered, pressed; pill, pressed",
             10, 118);
    add (std::make_unique<IconButton> (radioIcons()), {10, 134, 32, 32});
    add (std::make_unique<IconButton> (radioIcons()), {50, 134, 32, 32}, down);
    add (std::make_unique<IconToggle> (radioIcons()), {90, 134, 32, 32});
    add (std::make_unique<IconToggle> (radioIcons()), {130, 134, 32, 32}, normal, true);
    add (std::make_unique<CloseButton>(), {170, 134, 28, 28});
    add (std::make_unique<CloseButton>(), {205, 134, 28, 28}, down);
    add (std::make_unique<HelpButton> ("Export Audio"), {245, 134, 150, 32});
    add (std::make_unique<HelpButton> ("Export Audio"), {405, 134, 150, 32}, over);
    add (std::make_unique<HelpButton> ("Export Audio"), {565, 134, 150, 32}, down);
    add (std::make_unique<TextPillButton> ("Rename"), {725, 138, 80, 24});
    add (std::make_unique<TextPillButton> ("Rename"), {810, 138, 80, 24}, down);
}

/** Favourite hearts and circle toggles. */
void WidgetGallery::addHeartsAndCircleToggles()
{
    const auto over = juce::Button::buttonOver;
    const auto normal = juce::Button::buttonNormal;
    caption ("Hearts off, on, hovered off, hovered on; circle toggles on, off, disabled on", 10, 178);
    add (std::make_unique<FavouritesToggle>(), {10, 194, 28, 28});
    add (std::make_unique<FavouritesToggle>(), {45, 194, 28, 28}, normal, true);
    add (std::make_unique<FavouritesToggle>(), {80, 194, 28, 28}, over);
    add (std::make_unique<FavouritesToggle>(), {115, 194, 28, 28}, over, true);
    for (auto [on, enabled, x] :
         {std::tuple (true, true, 170), std::tuple (false, true, 210), std::tuple (true, false, 250)})
    {
        // The bounds are left empty because setBoundsWithPadding gives the toggle its place below.
        // These toggles use a parameter manager of their own, apart from the processor's, so they
        // do not disturb the values the other controls show.
        auto& toggle = add (std::make_unique<CircleToggle> (unboundParameters, juce::String()), {});
        toggle.setToggleState (on, juce::dontSendNotification);
        toggle.setEnabled (enabled);
        toggle.setBoundsWithPadding ({x, 198, 20, 20}, 4);
    }
}

/** A viewport with its handles, a scrolled label and text fields. */
void WidgetGallery::addScrollingAndText()
{
    caption ("Viewport with handles; scrolled label; text fields empty and filled", 10, 238);
    // Larger than the 240 by 150 viewport in both directions, so there is something to scroll each
    // way.
    viewedContent.setSize (600, 500);
    auto viewport = std::make_unique<ViewportWithScrollbar> (true, true);
    viewport->setScrollbarsAutoHide (false);
    // False leaves the ownership with the gallery: the content is a member and must not be deleted
    // by the viewport.
    viewport->setViewedComponent (&viewedContent, false);
    auto& shownViewport = add (std::move (viewport), {10, 254, 240, 150});
    // Done after add() has sized the viewport, because JUCE limits the position to the range left
    // to scroll. Here that is at most 600 - 240 = 360 across and 500 - 150 = 350 down, so (120,
    // 100) is kept and the handles stand away from their start.
    shownViewport.setViewPosition (120, 100);

    auto label = std::make_unique<ScrollableLabel> ("Cmaj7(#11) over G, second inversion");
    label->setFont (Style::getInterMediumTypeface().withPointHeight (12.0f));
    label->setColour (juce::Label::textColourId, Colours::textPrimary);
    add (std::move (label), {270, 254, 160, 20});
    add (std::make_unique<Components::TextEditor> ("empty", "Search presets"), {270, 284, 200, 24});
    auto& filled = add (std::make_unique<Components::TextEditor> ("filled", "Search presets"), {270, 318, 200, 24});
    filled.setText ("Warm Pad", false);
}

/** Menu items and tooltips, drawn through their looks. */
void WidgetGallery::addMenuAndTooltips()
{
    caption ("Menu: plain, highlighted, ticked with sub-menu, inactive; tooltips", 490, 238);
    add (std::make_unique<Painted> (
             [this] (juce::Graphics& g, juce::Rectangle<int> area)
             {
                 // The component is 254 by 184. Less a margin of 4 on each side that leaves 176
                 // pixels of height, exactly four rows of 44.
                 lookAndFeel.drawPopupMenuBackground (g, area.getWidth(), area.getHeight());
                 auto row = area.reduced (4).withHeight (44);
                 // The five flags are separator, active, highlighted, ticked and has-sub-menu, in
                 // that order. The first row is only active, the second adds the highlight, the
                 // third is ticked with a sub-menu, and the last one is not active.
                 lookAndFeel.drawPopupMenuItem (g, row, false, true, false, false, false, "Circle of Fifths", {},
                                                nullptr, nullptr);
                 lookAndFeel.drawPopupMenuItem (g, row.translated (0, 44), false, true, true, false, false, "Explore",
                                                {}, nullptr, nullptr);
                 lookAndFeel.drawPopupMenuItem (g, row.translated (0, 88), false, true, false, true, true, "Modulation",
                                                {}, nullptr, nullptr);
                 lookAndFeel.drawPopupMenuItem (g, row.translated (0, 132), false, false, false, false, false, "Sketch",
                                                {}, nullptr, nullptr);
             }),
         {490, 254, 254, 184});

    for (auto [tip, y] : {std::pair (Style::Tooltips::Header::undoPrefix + "Add Clip", 254),
                          std::pair (juce::String ("Scale Notes : C D E F G A B"), 310)})
    {
        // Only the size of this rectangle is used. The mouse position and the screen area passed
        // in are placeholders, since withPosition below replaces the place that was worked out.
        const auto box = tooltipLook.getTooltipBounds (tip, {0, 0}, {0, 0, 1000, 1000});
        // The init-capture copies the text. The component paints long after the loop variable is
        // gone, so a reference would dangle.
        add (std::make_unique<Painted> ([this, tip = tip] (juce::Graphics& g, juce::Rectangle<int> area)
                                        { tooltipLook.drawTooltip (g, tip, area.getWidth(), area.getHeight()); }),
             box.withPosition (754, y));
    }
}

/** An alert window with a text field inside its holder. */
void WidgetGallery::addAlertWindow()
{
    caption ("Alert window; cursors and warning icon", 10, 414);
    // The holder ends at x = 450, which leaves the space from 470 on for the cursor glyphs that
    // paint() draws beside it.
    alertHolder.setBounds (10, 430, 440, 260);
    addAndMakeVisible (alertHolder);
    alert = std::make_unique<AlertWindow> (nullptr, "Rename Track",
                                           "Enter a new name for the track:", juce::MessageBoxIconType::QuestionIcon);
    alert->addTextEditor ("trackName", "Bass");
    // The codes 1 and 0 are results of a modal run. The gallery never runs the window, so here the
    // buttons are only for show.
    alert->addButton ("OK", 1, juce::KeyPress (juce::KeyPress::returnKey));
    alert->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));
    // As a child of the holder the window belongs to the page's component tree and is painted
    // along with it, instead of standing on the desktop by itself.
    alertHolder.addAndMakeVisible (*alert);
    // Placed last, because a JUCE alert window lays itself out again when fields and buttons are
    // added, which can move it.
    alert->setTopLeftPosition (5, 0);
}

// Writes the value into the processor's parameter first and then creates the attachment, so the
// parameter already holds it when the control is built. The value belongs to the parameter and not
// to the control: a second call with the same id changes it for both.
std::shared_ptr<Core::Parameters::IAttachment> WidgetGallery::attachmentOf (const juce::String& id, float value)
{
    auto& parameters = processor->getParameterManager();
    parameters.setValue (id, value, false);
    return std::make_shared<ParameterManagerAttachment> (parameters, id);
}

// Lays out two rows. In the upper one x runs on from group to group: four knobs take it from 10 to
// 234, two faders to 354, and the text controls sit at offsets from there, ending at 764, just
// left of the pop-up at 785. A further knob or fader would shift everything after it.
void WidgetGallery::addParameterControls()
{
    auto& parameters = processor->getParameterManager();
    const juce::String amount ("global_humanize_amount");

    caption ("Knobs from the start, the top and the end, disabled; vertical faders with value labels; text sliders", 10,
             700);
    int x = 10;
    // The origins 0, 1 and 2 are the start, the top and the end named in the caption. The fourth
    // knob repeats the first with only the enabled flag changed, so the two can be compared
    // directly.
    for (auto [origin, value, enabled] : {std::tuple (0, 0.6f, true), std::tuple (1, 0.25f, true),
                                          std::tuple (2, 0.7f, true), std::tuple (0, 0.6f, false)})
    {
        auto& knob =
            add (std::make_unique<RotarySlider> (attachmentOf (amount, value), "Amount", origin), {x, 720, 44, 44});
        knob.setEnabled (enabled);
        // All four knobs are bound to the same parameter, which each attachmentOf call rewrites.
        // This sets the knob's own value without notifying listeners.
        knob.setValue (value, juce::dontSendNotification);
        x += 56;
    }

    for (auto [id, name, value, shown] : {std::tuple ("bind_octave", "Octave", 2.0f, false),
                                          std::tuple ("bind_semi_transpose", "Transpose", 7.0f, true)})
    {
        auto& fader = add (std::make_unique<VerticalSlider> (attachmentOf (id, value), name), {x, 716, 20, 70});
        // The label is 60 wide and the fader 20, so starting 20 to the left centres it: with x =
        // 234 both have their middle at 244. The step of 60 makes neighbouring labels touch
        // without overlapping.
        auto& label = add (std::make_unique<SliderAttachedLabel> (fader), {x - 20, 788, 60, 16});
        juce::ignoreUnused (label);
        // The label is attached by now, so it exists when the value display begins. Only the
        // second fader does this, which shows the label both ways.
        if (shown)
            fader.beginValueDisplay();
        x += 60;
    }

    add (std::make_unique<TextSlider> (parameters, "global_motion_power"), {x, 724, 90, 32});
    auto& plain = add (std::make_unique<TextSlider> (attachmentOf ("globalPlayback_defaultVelocity", 96.0f)),
                       {x + 100, 724, 90, 28});
    plain.setBackgroundImageShown (false);
    // This and the two small sliders use the parameters that the vertical faders above have set to
    // 2 and 7.
    add (std::make_unique<ArrowComboComponent> (parameters, "bind_octave"), {x + 200, 726, 100, 24});
    add (std::make_unique<SmallTextSlider> (*processor, parameters, "bind_semi_transpose"), {x + 310, 726, 50, 24});
    auto& disabledSmall =
        add (std::make_unique<SmallTextSlider> (*processor, parameters, "bind_semi_transpose"), {x + 360, 726, 50, 24});
    disabledSmall.setEnabled (false);

    caption ("Horizontal faders plain and bipolar; meter faders; output meter; combos; search fields; current scale",
             10, 812);
    add (std::make_unique<HorizontalSlider> (*processor, attachmentOf (amount, 0.6f)), {10, 832, 120, 20});
    auto& bipolar = add (std::make_unique<HorizontalSlider> (*processor, "Pan"), {140, 832, 120, 20});
    // The range comes before the value. In a range from -1 to 1, the 0.5 lies halfway between the
    // centre and the right end.
    bipolar.setRange (-1.0, 1.0);
    bipolar.setValue (0.5);

    auto& volume =
        add (std::make_unique<VerticalSliderWithMeter> (attachmentOf (amount, 0.7f), "Volume"), {930, 950, 30, 120});
    // Fixed levels in place of live audio: 1.2 for channel 0 and 0.05 for any other, so the two
    // sides differ clearly and look the same in each run.
    volume.levelSource = [] (int channel) { return channel == 0 ? 1.2f : 0.05f; };
    auto& threshold =
        add (std::make_unique<HorizontalSliderWithMeter> (parameters, "detect_sensitivity", "Threshold", -72.0f, 12.0f),
             {280, 826, 140, 30});
    juce::ignoreUnused (threshold);

    auto& meter = add (std::make_unique<OutputMeterComponent> (*processor), {440, 834, 120, 12});
    // Without timer callbacks the meter does not change by itself between building the page and
    // painting it.
    meter.stopTimer();

    auto& combo = add (std::make_unique<PopUpComboBox> (*processor, parameters, "global_motion_expression_timing"),
                       {570, 826, 90, 30});
    juce::ignoreUnused (combo);
    auto& disabledCombo =
        add (std::make_unique<PopUpComboBox> (*processor, parameters, "global_humanize_type"), {660, 826, 90, 30});
    disabledCombo.setEnabled (false);

    add (std::make_unique<SearchTextEditor> ("Search..."), {10, 880, 200, 28});
    auto& filled = add (std::make_unique<SearchTextEditor> ("Search chord ..."), {220, 880, 200, 28});
    filled.setText ("Cmaj7", false);

    // The scale is selected before the combo is built, so the combo finds it on construction. The
    // built-in data has to contain exactly this name, since the result of the lookup is used
    // directly.
    processor->getBrowse().setSelectedScale (
        Core::MusicTheory::ScalesData::loadBuiltIn().getScaleByName ("C Major scale")->getScaleId());
    add (std::make_unique<CurrentScaleCombo> (*processor), {440, 876, 182, 34});
}

// Fills the row from y = 946 and the pop-up frame above it. The lists get their entries before a
// row is selected, because a selection refers to a row that must already exist.
void WidgetGallery::addListsAndPopUps()
{
    caption ("Text list: selected, branches, dimmed; favourites list; section menu, locked; pop-up frame; meter fader",
             10, 930);

    auto& list = add (std::make_unique<TextList> (*processor), {10, 946, 200, 132});
    // The last flag differs on purpose: false for the two branches, true for the third entry, so
    // one list shows both kinds.
    list.setEntries ({{"Genres", {}, {}, false}, {"Moods", {}, {}, false}, {"Warm Pad", {}, {}, true}});
    list.selectRow (0, false);

    auto& dimmed = add (std::make_unique<TextList> (*processor), {220, 946, 150, 132});
    dimmed.dimUnselected = true;
    dimmed.setEntries ({{"Piano", {}, {}, true}, {"Strings", {}, {}, true}, {"Bass", {}, {}, true}});
    // Row 1 is "Strings", which leaves "Piano" and "Bass" as the unselected rows to dim.
    dimmed.selectRow (1, false);

    auto& favourites =
        add (std::make_unique<TextFavoriteList> (*processor, *processor->getFavoritesPresets()), {380, 946, 200, 132});
    favourites.setEntries ({{"Ambient", {}, {}, true}, {"Folder", {}, {}, false}, {"Lo-Fi", {}, {}, true}});

    for (auto [locked, x] : {std::pair (false, 590), std::pair (true, 750)})
    {
        auto& menu = add (std::make_unique<PopUpMenuComponent> (*processor), {x, 946, 150, 132});
        // The provider has to be in place before refreshItems, and the items before the selection.
        // Index 1 is then "Preferences" in both menus, which differ only in the lock.
        menu.itemsProvider = [] { return juce::StringArray ({"Playback", "Preferences", "About"}); };
        menu.refreshItems();
        menu.setSelectedIndex (1, false);
        menu.setLocked (locked);
    }

    auto& popUp = add (std::make_unique<PopUpComponent> (*processor), {785, 700, 210, 225});
    popUp.setTitle ("Sound");
    popUp.setPanelSize (200, 200);
    // Called by hand because add() set the bounds before the panel size was known, and JUCE calls
    // resized() only when the size of the component itself changes.
    popUp.resized();
}

void WidgetGallery::addHeaders()
{
    caption ("Panel header, main-track style; play toggles off, on; link toggles off, on", 10, 1086);

    auto& header = add (std::make_unique<HeaderComponent> (*processor, Bind::mainTrackZone), {10, 1102, 780, 76});
    header.setStyle (2);
    header.setTitle ("Main Track");
    header.setIcon (Style::Artwork::radioSelected().rescaled (56, 56));

    const auto normal = juce::Button::buttonNormal;
    // The toggles are centred on the header beside them, at y = 1140: 1121 + 19 here and 1118 + 22
    // for the link toggles.
    add (std::make_unique<PlayToggle> (*processor, true), {800, 1121, 38, 38});
    add (std::make_unique<PlayToggle> (*processor, true), {842, 1121, 38, 38}, normal, true);
    add (std::make_unique<LinkToggle> (*processor, Bind::chordSetZone), {892, 1118, 44, 44});
    add (std::make_unique<LinkToggle> (*processor, Bind::chordSetZone), {942, 1118, 44, 44}, normal, true);
}

WidgetGallery::~WidgetGallery()
{
    // The window is a child of alertHolder, so it goes while its parent still exists.
    alert.reset();
    // Cleared by hand because the viewport in this list shows viewedContent, a member declared
    // later that would otherwise be destroyed first.
    widgets.clear();
    // The look-and-feel is a member and dies before the Component base class, and JUCE requires
    // that no component still uses it by then.
    setLookAndFeel (nullptr);
}

// Draws what lies behind the widgets; JUCE paints the child components over it afterwards.
void WidgetGallery::paint (juce::Graphics& g)
{
    g.fillAll (Colours::windowBackground);
    g.setFont (Style::getInterRegularTypeface().withPointHeight (11.0f));
    g.setColour (Colours::textSecondary);

    for (const auto& [text, position] : captions)
        g.drawText (text, position.x, position.y, width - position.x, 14, juce::Justification::centredLeft, false);

    // Cursor glyphs at the size they show (their scale is 1.25), then the warning icon.
    int x = 470;

    for (const auto& image :
         {Style::Artwork::cutCursor(), Style::Artwork::muteCursor(), Style::Artwork::eraseCursor(),
          Style::Artwork::pencilCursor(), Style::Artwork::glueCursor(), Style::Artwork::warningIcon()})
    {
        // The warning icon is recognised by its width of 76 alone. If its artwork changes size,
        // this number must change too, and no cursor image may be 76 wide.
        const bool isCursor = image.getWidth() != 76;
        // An image 40 pixels wide, for instance, is drawn 32 wide. The cast drops any fraction.
        const int w = isCursor ? (int) ((float) image.getWidth() / 1.25f) : image.getWidth();
        const int h = isCursor ? (int) ((float) image.getHeight() / 1.25f) : image.getHeight();
        // drawImage uses the opacity of the current colour, so the alpha of the caption colour
        // would otherwise carry over to the images.
        g.setOpacity (1.0f);
        g.drawImage (image, x, 470, w, h, 0, 0, image.getWidth(), image.getHeight());
        x += w + 8;
    }
}

// Paints the page and its children straight into memory, without putting the gallery itself on the
// desktop. The second argument of paintEntireComponent ignores the component's own alpha.
juce::Image WidgetGallery::renderImage()
{
    juce::Image image (juce::Image::ARGB, width, height, true);
    juce::Graphics g (image);
    paintEntireComponent (g, true);
    return image;
}

} // namespace Quorel::UI::Testing
