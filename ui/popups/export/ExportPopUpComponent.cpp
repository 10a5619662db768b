/*
 * Builds the export pop-up and switches between its four pages. A menu row number is also the page
 * number, so the menu labels and the page array must stay in the same order. All pages exist from
 * the start and keep their choices while hidden.
 */
#include "ui/popups/export/ExportPopUpComponent.h"

namespace Quorel::UI::Layout
{

ExportPopUpComponent::ExportPopUpComponent (Plugin::PluginAudioProcessor& processorToUse) :
    PopUpComponent (processorToUse), menu (processorToUse)
{
    setPanelSize (800, 538);
    setTitle ("Export");

    addAndMakeVisible (menu);
    menu.itemsProvider = [] {
        return juce::StringArray {"Export Audio", "Export MIDI", "Export Chord Set", "Export User Preset"};
    };
    menu.onItemSelected = [this] (int row)
    {
        selectedPage = row;
        showSelectedPage();
    };

    audioPage = std::make_unique<ExportAudioComponent> (processor);
    midiPage = std::make_unique<ExportMidiComponent> (processor);
    chordSetPage = std::make_unique<ExportChordSetComponent> (processor);
    presetPage = std::make_unique<ExportPresetComponent> (processor);

    // Added hidden, so that showSelectedPage alone decides which one is seen.
    for (juce::Component* page : {(juce::Component*) audioPage.get(), (juce::Component*) midiPage.get(),
                                  (juce::Component*) chordSetPage.get(), (juce::Component*) presetPage.get()})
        addChildComponent (page);

    // Comes last, because the selection callback dereferences all four pages.
    menu.refreshItems();
    menu.setSelectedIndex (0, true);
}

// Destroys the pages in reverse order of creation, while the menu and the base class are still
// whole.
ExportPopUpComponent::~ExportPopUpComponent()
{
    presetPage.reset();
    chordSetPage.reset();
    midiPage.reset();
    audioPage.reset();
}

void ExportPopUpComponent::showSelectedPage()
{
    // Row 2, for instance, shows the chord set page and hides the rest.
    juce::Component* const pages[] = {audioPage.get(), midiPage.get(), chordSetPage.get(), presetPage.get()};

    for (int page = 0; page < 4; ++page)
        pages[page]->setVisible (page == selectedPage);
}

void ExportPopUpComponent::resized()
{
    PopUpComponent::resized();
    const auto content = getContentBounds().toNearestInt();
    // Content 800 wide gives the menu 200 and each page 600.
    menu.setBounds (content.withWidth (menuWidth));

    for (juce::Component* page : {(juce::Component*) audioPage.get(), (juce::Component*) midiPage.get(),
                                  (juce::Component*) chordSetPage.get(), (juce::Component*) presetPage.get()})
        page->setBounds (content.withTrimmedLeft (menuWidth));
}

} // namespace Quorel::UI::Layout
