/*
 * Builds the settings pages from parameter records and, on request, copies current values into the
 * shared preferences. The constructor makes the tab list, one page per tab name and then the rows,
 * whose controls are tied to their parameters through the parameter manager. A click on a tab only
 * writes the tab parameter; the listener reads it back and switches the page, so a change made
 * elsewhere takes the same path. Tooltips and pages must exist before fillPage runs, since it
 * reads the former and appends to the latter.
 */
#include "ui/popups/settings/SettingsPopUpComponent.h"

#include "processor/preferences/PreferenceKeys.h"
#include "ui/controls/ArrowComboComponent.h"
#include "ui/controls/TextSlider.h"
#include "ui/style/Fonts.h"
#include "ui/style/TooltipTexts.h"
#include "ui/widgets/TextPillButton.h"

namespace Quorel::UI::Layout
{
namespace
{
using ParamData = Core::Parameters::ParamData;

const juce::String& tabParameter()
{
    // Built on first use, so it does not depend on the order in which static objects start up, and
    // the returned reference stays valid between calls.
    static const juce::String id (Plugin::ParameterIds::selectedSettingsTab);
    return id;
}

/** The parameters the processor keeps in the shared preferences besides the playback set. */
const char* const preferenceIds[] = {Plugin::ParameterIds::showTooltips, Plugin::ParameterIds::defaultInstrumentNoSound,
                                     Plugin::ParameterIds::disableExternalMidiOutput};

/** Rows the Playback tab never shows: switches that belong to other places of the editor. */
const juce::StringArray& skippedPlaybackIds()
{
    // Matched by exact id in fillPage. An id listed here loses only its row; saveAsDefaults still
    // goes through the whole playback set.
    static const juce::StringArray ids {
        "midiInput_retrigger",  "midiInput_latch",     "midiInput_chordsOnly",    "bind_zone",
        "keys_lock_chord_mute", "bind_keyswitches_on", "globalPlayback_syncToDaw"};
    return ids;
}
} // namespace

SettingsPopUpComponent::MenuComponent::MenuComponent()
{
    // The page owns the viewport that views it, so the viewport is told not to delete its content.
    // Passing true would delete the page a second time.
    viewport.setViewedComponent (this, false);
    viewport.setShowScrollbarsOnHover (true);
}

// Takes ownership of the control and appends it with its label and separator. No bounds are set
// here: resized places rows by index, so the order of the calls is the order on screen.
void SettingsPopUpComponent::MenuComponent::addRow (std::unique_ptr<juce::Component> control, const juce::String& name)
{
    auto label = std::make_unique<juce::Label> (juce::String(), name);
    label->setFont (Style::getInterRegularTypeface().withHeight (15.0f));
    label->setJustificationType (juce::Justification::centredLeft);
    label->setColour (juce::Label::textColourId, juce::Colours::white.withAlpha (0.75f));

    // The parent keeps plain pointers to its children. They stay valid after the moves below,
    // because moving a unique_ptr leaves the object where it is.
    addAndMakeVisible (*control);
    addAndMakeVisible (*label);
    auto separator = std::make_unique<Separator>();
    addAndMakeVisible (*separator);
    rows.push_back ({std::move (control), std::move (label), std::move (separator)});
}

void SettingsPopUpComponent::MenuComponent::resized()
{
    const int width = getWidth();

    for (size_t index = 0; index < rows.size(); ++index)
    {
        auto& row = rows[index];
        const int top = (int) index * rowHeight;
        // On a page narrower than 128 the control takes the full width and the label shrinks to
        // nothing.
        const int controlW = juce::jmin (controlWidth, width);
        // The row's last pixel belongs to the separator, so the control is centred in the other
        // 43. Row 1 starts at 44: its control sits at 44 + 19 / 2 = 53 and its separator at 87.
        const int y = top + (rowHeight - 1 - controlHeight) / 2;
        row.control->setBounds (width - controlW, y, controlW, controlHeight);
        row.label->setBounds (0, y, width - controlW, controlHeight);
        row.separator->setBounds (0, top + rowHeight - 1, width, 1);
    }
}

//==============================================================================
SettingsPopUpComponent::SettingsPopUpComponent (Plugin::PluginAudioProcessor& processorToUse) :
    PopUpComponent (processorToUse), tabList (processorToUse)
{
    setPanelSize (800, 538);
    setTitle ("Settings");

    // The provider has to be set before refreshItems below, which is what fills the list from it.
    tabList.itemsProvider = [this] { return tabNames; };
    tabList.onItemSelected = [this] (int index)
    { processor.getParameterManager().setValue (tabParameter(), Core::Parameters::AttachmentValue (index), true); };
    tabList.refreshItems();
    addAndMakeVisible (tabList);

    for (int tab = 0; tab < tabNames.size(); ++tab)
    {
        pages.push_back (std::make_unique<MenuComponent>());
        // Added hidden; showSelectedPage decides which viewport becomes visible.
        addChildComponent (pages.back()->getViewport());
    }

    tooltips[Plugin::ParameterIds::showTooltips] = Style::Tooltips::Settings::showTooltips;
    tooltips["globalPlayback_defaultVelocity"] = Style::Tooltips::Settings::mouseVelocity;
    tooltips["bind_octave"] = Style::Tooltips::Settings::bindOctave;
    tooltips["bind_semi_transpose"] = Style::Tooltips::Settings::bindSemitones;
    addAndMakeVisible (columnSeparator);

    const auto& playbackRecords = processor.getPlaybackParamSet().getParams();
    fillPage (*pages[0], playbackRecords, true);

    std::vector<ParamData> preferenceRecords;
    for (const auto* id : preferenceIds)
        preferenceRecords.push_back (processor.getParameterManager().getParamData (id));
    fillPage (*pages[1], preferenceRecords, false);

    auto save = std::make_unique<Components::TextPillButton> ("Save");
    save->setColour (juce::TextButton::textColourOnId, juce::Colours::white);
    save->setColour (juce::TextButton::textColourOffId, juce::Colours::white.withAlpha (0.9f));
    save->onClick = [this] { saveEditorSize(); };
    // Added after fillPage, so this row comes below the tooltip switch. It stores the size alone,
    // while the button under the pages stores the parameters as well.
    pages[1]->addRow (std::move (save), "Set Current Size As Default");

    addAndMakeVisible (defaultsButton);
    defaultsButton.onClick = [this] { saveAsDefaults(); };

    processor.getParameterManager().addListener (tabParameter(), this);
    showSelectedPage();
}

SettingsPopUpComponent::~SettingsPopUpComponent()
{
    // Unregistered first, so that no tab change is delivered while the pages are being taken down.
    // The attachments then go before the combo boxes they were given, which live in the pages.
    processor.getParameterManager().removeListener (tabParameter(), this);
    attachments.clear();
}

// Adds one row per record, in record order, with the kind of control chosen by the parameter's
// type.
void SettingsPopUpComponent::fillPage (MenuComponent& page, const std::vector<ParamData>& records, bool playback)
{
    auto& manager = processor.getParameterManager();

    for (const auto& record : records)
    {
        // The two pages filter in opposite ways: playback shows everything except the skipped ids,
        // while the preferences page shows the tooltip switch alone. The other preference ids have
        // no row but are still stored by saveAsDefaults.
        if (playback ? skippedPlaybackIds().contains (record.id) : record.id != Plugin::ParameterIds::showTooltips)
            continue;

        // The count is checked first because operator[] on a map would insert an empty entry for
        // each record without a tooltip.
        const auto tooltip = tooltips.count (record.id) > 0 ? tooltips[record.id] : juce::String();
        std::unique_ptr<juce::Component> control;

        // Switches are shown as combo boxes too, so Bool and Choice share one branch. Int gets
        // arrows, and whatever is left gets a text slider.
        if (record.type == ParamData::Type::Bool || record.type == ParamData::Type::Choice)
        {
            auto combo = std::make_unique<juce::ComboBox> (record.id);
            combo->setTooltip (tooltip);
            combo->getProperties().set ("settings-combo-box", true);
            combo->setJustificationType (juce::Justification::centred);
            combo->setColour (juce::ComboBox::textColourId, juce::Colours::white);
            attachments.push_back (std::make_unique<ComboBoxAttachment> (manager, record.id, *combo));
            control = std::move (combo);
        }
        else if (record.type == ParamData::Type::Int)
        {
            auto arrows = std::make_unique<Components::ArrowComboComponent> (manager, record.id);
            arrows->setTooltip (tooltip);
            control = std::move (arrows);
        }
        else
        {
            auto slider = std::make_unique<Components::TextSlider> (manager, record.id);
            slider->setTooltip (tooltip);
            slider->setBackgroundImageShown (false);
            control = std::move (slider);
        }

        page.addRow (std::move (control), record.name);
    }
}

void SettingsPopUpComponent::showSelectedPage()
{
    const int index =
        Core::Parameters::ParameterManager::toInt (processor.getParameterManager().getValue (tabParameter()));

    // A restored state may hold any number; only a page that exists is shown.
    if (index < 0 || index >= (int) pages.size())
        return;

    tabList.setSelectedIndex (index, false);

    for (int page = 0; page < (int) pages.size(); ++page)
        pages[(size_t) page]->getViewport().setVisible (page == index);
}

// The passed value is ignored, since showSelectedPage reads the parameter again and checks its
// range.
void SettingsPopUpComponent::parameterChanged (const juce::String& id, float)
{
    if (id != tabParameter())
        return;

    showSelectedPage();
}

void SettingsPopUpComponent::saveAsDefaults()
{
    auto& preferences = processor.getPreferences();
    auto& manager = processor.getParameterManager();
    // Declared at method level so that it spans both the parameter writes and the call to
    // saveEditorSize, which opens a batch of its own.
    const Quorel::Preferences::ScopedSaveBatch saveOnce (preferences);
    {
        // The inner block releases the write lock before saveEditorSize takes it again.
        const juce::ScopedWriteLock lock (preferences.getLock());
        auto& tree = preferences.getTree();
        const auto store = [&] (const juce::String& id)
        {
            // Playback parameters that the processor does not count as preferences are passed
            // over, so their values never reach the tree.
            if (processor.isPreferenceParameter (id))
                tree.setProperty (juce::Identifier (id), manager.getValue (id), nullptr);
        };

        for (const auto& record : processor.getPlaybackParamSet().getParams())
            store (record.id);
        for (const auto* id : preferenceIds)
            store (id);
    }
    saveEditorSize();
}

void SettingsPopUpComponent::saveEditorSize()
{
    auto& preferences = processor.getPreferences();
    const auto& state = processor.getParameterManager().getState();
    const Quorel::Preferences::ScopedSaveBatch saveOnce (preferences);
    const juce::ScopedWriteLock lock (preferences.getLock());

    // A key the state does not hold is skipped, which leaves any stored default for it as it was.
    for (const auto* key : {PreferenceKeys::guiScale, PreferenceKeys::guiLogicalWidth})
        if (const juce::Identifier name (key); state.hasProperty (name))
            preferences.getTree().setProperty (name, state.getProperty (name), nullptr);
}

void SettingsPopUpComponent::resized()
{
    PopUpComponent::resized();
    const auto content = getContentBounds().toNearestInt();
    const int column = juce::jmin (content.getWidth(), columnWidth);

    // The list is one pixel narrower than its column, which leaves room for the separator, and no
    // taller than its items need.
    tabList.setBounds (
        content.getX(), content.getY(), column - 1,
        juce::jmin (content.getHeight(), (int) Components::PopUpMenuComponent::itemHeight * tabNames.size()));
    columnSeparator.setBounds (content.getX() + column - 1, content.getY(), 1, content.getHeight());

    // Keeps 20 pixels clear to the left and 16 to the right. For a content 768 wide this gives 768
    // - 256 - 36 = 476; the limits at 0 stop a small panel from giving negative sizes.
    const juce::Rectangle<int> right (content.getX() + column + 20, content.getY(),
                                      juce::jmax (0, content.getWidth() - column - 20 - 16),
                                      juce::jmax (0, content.getHeight() - bottomStrip));
    // Centred in the strip kept free below the pages: (58 - 28) / 2 = 15 pixels under their lower
    // edge.
    defaultsButton.setBounds (right.getX() + (right.getWidth() - 155) / 2, right.getBottom() + (bottomStrip - 28) / 2,
                              155, 28);

    for (auto& page : pages)
    {
        page->getViewport().setBounds (right);
        // The height follows the number of rows, so a page taller than its viewport scrolls. The
        // width stays 18 pixels short of the viewport's.
        page->setSize (juce::jmax (0, right.getWidth() - 18), MenuComponent::rowHeight * (int) page->getRows().size());
    }
}

} // namespace Quorel::UI::Layout
