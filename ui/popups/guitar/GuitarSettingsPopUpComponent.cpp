/*
 * Fills three columns, setting, category and choice, and writes a picked choice straight to the
 * processor's fretboard model. The tunings are read once from embedded JSON, and the lists ask for
 * their texts through callbacks, so the current setting and category decide what the third column
 * shows. A pick in the first two columns stores the new state, refreshes the dependent list and
 * then lays the page out again, because list heights follow item counts. Choices are identified by
 * row index, so names and data must keep the same order.
 */
#include "ui/popups/guitar/GuitarSettingsPopUpComponent.h"

#include "QuorelData.h"
#include "theory/core/TableUuid.h"

namespace Quorel::UI::Layout
{

GuitarSettingsPopUpComponent::GuitarSettingsPopUpComponent (Plugin::PluginAudioProcessor& processorToUse) :
    PopUpComponent (processorToUse)
{
    for (int column = 0; column < 3; ++column)
    {
        viewports.push_back (std::make_unique<Components::ViewportWithScrollbar> (true, false));
        lists.push_back (std::make_unique<Components::PopUpMenuComponent> (processor));
        // The false leaves ownership with the lists vector; the viewport just shows the component.
        viewports.back()->setViewedComponent (lists.back().get(), false);
        addAndMakeVisible (*viewports.back());
    }

    tunings = readTunings();
    createMenu();

    for (auto& list : lists)
        list->refreshItems();

    lists[0]->setSelectedIndex (0, false);
    setPanelSize (800, 538);
    setTitle ("Guitar Settings");
}

GuitarSettingsPopUpComponent::~GuitarSettingsPopUpComponent()
{
    // The lists member is declared after viewports and so is destroyed first; detaching here keeps
    // the viewports from still showing lists that are going away.
    for (size_t column = 0; column < viewports.size(); ++column)
        viewports[column]->setViewedComponent (nullptr, false);
}

std::map<juce::String, std::vector<Core::Data::TuningData>> GuitarSettingsPopUpComponent::readTunings()
{
    std::map<juce::String, std::vector<Core::Data::TuningData>> byCategory;
    const auto table =
        juce::JSON::parse (juce::String::fromUTF8 (QuorelData::tunings_json, QuorelData::tunings_jsonSize));

    // A table that is not a JSON array gives an empty map, and missing fields fall back to empty
    // text or 0.
    if (const auto* rows = table.getArray())
        for (const auto& row : *rows)
        {
            Core::Data::TuningData tuning;
            tuning.name = row.getProperty ("name", {}).toString();
            tuning.category = row.getProperty ("category", {}).toString();
            tuning.id = (int) row.getProperty ("id", 0);
            tuning.uuid = Core::MusicTheory::parseTableUuid (row.getProperty ("uuid", {}).toString());

            if (const auto* pitches = row.getProperty ("openStringMIDIPitchs", {}).getArray())
                for (const auto& pitch : *pitches)
                    tuning.openStringMIDIPitchs.push_back ((int) pitch);

            // The category is read as the key before push_back moves the tuning out, and a new
            // category gets its vector here.
            byCategory[tuning.category].push_back (std::move (tuning));
        }

    return byCategory;
}

void GuitarSettingsPopUpComponent::createMenu()
{
    viewports[0]->setShowScrollbarsOnHover (false);
    viewports[1]->setShowScrollbarsOnHover (false);
    lists[2]->setShowChevron (false);

    lists[0]->itemsProvider = [this] { return settingNames; };
    lists[0]->onItemSelected = [this] (int index) { pickSetting (index); };

    lists[1]->itemsProvider = [this] { return categoryNames; };
    lists[1]->onItemSelected = [this] (int index)
    {
        currentCategory = categoryNames[index];
        lists[2]->refreshItems();
        resized();
    };

    lists[2]->itemsProvider = [this] { return choiceNames(); };
    lists[2]->onItemSelected = [this] (int index) { pickChoice (index); };
}

juce::StringArray GuitarSettingsPopUpComponent::choiceNames() const
{
    juce::StringArray names;

    if (currentSetting == "Tuning")
    {
        // Names come out in the order of the stored vector, since pickChoice uses the row index to
        // look up the same vector. A category without tunings gives an empty column.
        if (const auto found = tunings.find (currentCategory); found != tunings.end())
            for (const auto& tuning : found->second)
                names.add (tuning.name);
    }
    else if (currentSetting == "Fretboard View")
    {
        names = {"Notes", "Degrees", "Intervals"};
    }

    return names;
}

void GuitarSettingsPopUpComponent::pickSetting (int index)
{
    currentSetting = settingNames[index];
    pickedSettingIndex = index;
    const bool tuning = currentSetting == "Tuning";

    if (tuning)
        lists[1]->refreshItems();

    // Visibility must be set before resized, which gives the category column no room while it is
    // hidden.
    viewports[1]->setVisible (tuning);
    lists[2]->refreshItems();
    resized();
}

void GuitarSettingsPopUpComponent::pickChoice (int index)
{
    auto& fretboard = processor.getFretboardModel();

    if (currentSetting == "Tuning")
    {
        const auto found = tunings.find (currentCategory);
        if (found != tunings.end() && index >= 0 && index < (int) found->second.size())
            fretboard.setFretboardTuningUuid (found->second[(size_t) index].uuid);
    }
    else if (currentSetting == "Fretboard View")
    {
        // View ids start at 1: row 0, "Notes", sets 1 and row 2, "Intervals", sets 3.
        fretboard.setFretboardViewId (index + 1);
    }
}

void GuitarSettingsPopUpComponent::visibilityChanged()
{
    // -1 means that no setting has been picked yet, so there is nothing to restore.
    if (pickedSettingIndex >= 0)
        pickSetting (pickedSettingIndex);
}

void GuitarSettingsPopUpComponent::resized()
{
    PopUpComponent::resized();
    const auto content = getContentBounds().toNearestInt();
    auto area = content;

    const auto place =
        [&area, &content] (Components::ViewportWithScrollbar& viewport, Components::PopUpMenuComponent& list, int width)
    {
        // Each call cuts its width off the left of the remaining area. With content 780 wide the
        // columns get 256, 256 and 268, or 256 and 524 when the categories are hidden. The scroll
        // position is read before the list changes size and put back afterwards.
        viewport.setBounds (area.removeFromLeft (width));
        const auto position = viewport.getViewPosition();
        list.setSize (
            viewport.getWidth(),
            juce::jmax (content.getHeight(), (int) Components::PopUpMenuComponent::itemHeight * list.getNumItems()));
        viewport.setViewPosition (position);
    };

    place (*viewports[0], *lists[0], juce::jmin (area.getWidth(), columnWidth));

    if (viewports[1]->isVisible())
        place (*viewports[1], *lists[1], juce::jmin (area.getWidth(), columnWidth));

    place (*viewports[2], *lists[2], area.getWidth());
}

} // namespace Quorel::UI::Layout
