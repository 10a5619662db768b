/*
 * Builds the controls of all three pages once, all hidden, and then shows one page's set at a
 * time. setPage only stores the page number, so updateVisibility has to follow it before anything
 * changes on screen. A click on a link button goes through openLink, which turns the button's
 * index into its text and from there into a file or a web address for one of the two replaceable
 * callbacks. resized places the controls of every page, hidden or not, so the layout does not
 * depend on which page is current.
 */
#include "ui/popups/about/AboutComponent.h"

#include "processor/preferences/Preferences.h"
#include "ui/popups/about/ExternalOpener.h"
#include "ui/style/Artwork.h"
#include "ui/style/Fonts.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Layout
{
namespace
{
// One row of the credits page. The height is the row's fixed share of the layout in resized, in
// pixels, so longer names need a larger value here.
struct Credit
{
    const char* title;
    const char* names;
    float height;
};

// The row number ties this table to creditEntries: the constructor takes the texts from it and
// resized the heights, so both arrays need the same length.
constexpr std::array<Credit, 3> creditRows {{
    {"Creative Director:", "The Quorel Music creative lead", 33.3f},
    {"Contributors:", "The musicians, teachers and testers of the Quorel Music community", 88.8f},
    {"Design and Development:", "Quorel Music", 33.3f},
}};

constexpr float noticeHeight = 33.3f;
constexpr const char* noticeText = "Copyright (c) 2026 Quorel Music. All rights reserved.";

// The empty line between the two notices comes from the doubled line break.
constexpr const char* legalNotices =
    "VST is a trademark of Steinberg Media Technologies GmbH, registered in Europe and other countries.\r\n\r\n"
    "ASIO is a trademark and software of Steinberg Media Technologies GmbH.";

constexpr int logoSize = 118;
constexpr int logoHeight = 110;
} // namespace

// The button texts must equal those in linkNames to the letter, because openLink finds the row by
// comparing text; a button without a matching row does nothing. The user guide has no row, as it
// is opened as a file.
const std::array<AboutComponent::WebLink, 4> AboutComponent::webLinks {{
    {"Video Tutorials", "about_link_video_tutorials", "https://quorel.example/tutorials"},
    {"Community Forum", "about_link_community_forum", "https://quorel.example/forum"},
    {"Support Chat & FAQ", "about_link_support", "https://quorel.example/support"},
    {"My Account", "about_link_account", "https://quorel.example/account"},
}};

AboutComponent::AboutComponent (Plugin::PluginAudioProcessor& processorToUse) : processor (processorToUse)
{
    // The lambdas drop the bool that the opener returns, so a failed launch goes unnoticed here.
    // Both callbacks may be replaced or emptied later; openLink tests them before each call.
    openWebAddress = [] (const juce::String& address) { Utility::ExternalOpener::openWebAddress (address); };
    openFile = [] (const juce::File& file) { Utility::ExternalOpener::openFile (file); };

    logo.setImages (Style::Artwork::productLogo().get());
    // The logo is a button by type but serves as a picture, so it takes no clicks.
    logo.setInterceptsMouseClicks (false, false);
    addChildComponent (logo);

    for (size_t row = 0; row < creditRows.size(); ++row)
    {
        creditEntries[row] = std::make_unique<CreditEntry> (creditRows[row].title, creditRows[row].names);
        addChildComponent (*creditEntries[row]);
    }

    noticeLabel.setText (noticeText, juce::dontSendNotification);
    noticeLabel.setFont (Style::getInterMediumTypeface().withPointHeight (12.0f));
    noticeLabel.setColour (juce::Label::textColourId, Style::Colours::whiteAt (0.45f));
    noticeLabel.setJustificationType (juce::Justification::centred);
    noticeLabel.setInterceptsMouseClicks (false, false);
    addChildComponent (noticeLabel);

    for (size_t index = 0; index < linkNames.size(); ++index)
    {
        linkButtons[index] = std::make_unique<Components::HelpButton> (linkNames[index]);
        // The index is captured by value, so each button keeps its own number after the loop has
        // ended.
        linkButtons[index]->onClick = [this, index] { openLink ((int) index); };
        addChildComponent (*linkButtons[index]);
    }

    // Read-only text can still be selected, which is why a highlight colour is set below. The
    // editor shows no scrollbars of its own; it fills the page, and the page as a whole is what
    // scrolls.
    legalText.setMultiLine (true, true);
    legalText.setReadOnly (true);
    legalText.setCaretVisible (false);
    legalText.setScrollbarsShown (false);
    legalText.setIndents (0, 0);
    legalText.setFont (Style::getInterMediumTypeface().withPointHeight (12.0f));
    legalText.setColour (juce::TextEditor::textColourId, Style::Colours::whiteAt (0.45f));
    legalText.setColour (juce::TextEditor::highlightColourId, Style::Colours::accent.withAlpha (0.5f));
    legalText.setColour (juce::CaretComponent::caretColourId, Style::Colours::accent);
    legalText.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0x00000000));
    legalText.setColour (juce::TextEditor::outlineColourId, juce::Colour (0x00000000));
    legalText.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0x00000000));
    // False keeps the editor from sending a change message for this first text.
    legalText.setText (legalNotices, false);
    addChildComponent (legalText);

    // Stretching fills the whole logo area, whatever the proportions of the badge image.
    vstLogo.setImage (Style::Artwork::trademarkBadge ("VST"), juce::RectanglePlacement::stretchToFit);
    asioLogo.setImage (Style::Artwork::trademarkBadge ("ASIO"), juce::RectanglePlacement::stretchToFit);
    addChildComponent (vstLogo);
    addChildComponent (asioLogo);

    // Everything above was added with addChildComponent, which leaves a child hidden, so without
    // this call the first page would be blank.
    updateVisibility();
}

AboutComponent::~AboutComponent() = default;

// Only builds the path; openLink checks that the file is there.
juce::File AboutComponent::getUserGuideFile()
{
    return juce::File::getSpecialLocation (juce::File::commonDocumentsDirectory)
        .getChildFile ("Quorel Music")
        .getChildFile ("Quorel Dizadada")
        .getChildFile ("Quorel Dizadada User Guide.pdf");
}

// The index must lie within linkNames, as it is not checked. Index 1 gives "Open User Guide" and
// leads to the file; index 3 gives "Support Chat & FAQ" and leads to the preference
// "about_link_support". The address is read at each click, so a changed preference counts at once.
void AboutComponent::openLink (int index)
{
    const juce::String name (linkNames[(size_t) index]);

    if (name == "Open User Guide")
    {
        // A missing guide is ignored without a message.
        if (const auto guide = getUserGuideFile(); guide.existsAsFile() && openFile)
            openFile (guide);
        return;
    }

    for (const auto& link : webLinks)
        if (name == link.button && openWebAddress)
            openWebAddress (processor.getPreferences().getValue (link.key, link.defaultAddress).toString());
}

void AboutComponent::updateVisibility()
{
    // Hiding every child first means that a page number other than the three known ones leaves the
    // page empty.
    for (auto* child : getChildren())
        child->setVisible (false);

    if (page == credits)
    {
        logo.setVisible (true);
        for (auto& entry : creditEntries)
            entry->setVisible (true);
        noticeLabel.setVisible (true);
    }
    else if (page == help)
    {
        for (auto& button : linkButtons)
            button->setVisible (true);
    }
    else if (page == legal)
    {
        legalText.setVisible (true);
        vstLogo.setVisible (true);
        asioLogo.setVisible (true);
    }

    repaint();
}

void AboutComponent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    logo.setBounds (147, 32, 218, 67);

    // Each item is as wide as the box, 484, so wrapping puts every one on a line of its own. The
    // heights add up to 33.3 + 88.8 + 33.3 + 33.3 = 188.7 of 222, and centring leaves about 16.6
    // free above and below.
    juce::FlexBox creditsBox;
    creditsBox.flexDirection = juce::FlexBox::Direction::row;
    creditsBox.flexWrap = juce::FlexBox::Wrap::wrap;
    creditsBox.alignContent = juce::FlexBox::AlignContent::center;
    creditsBox.alignItems = juce::FlexBox::AlignItems::center;
    creditsBox.justifyContent = juce::FlexBox::JustifyContent::center;

    for (size_t row = 0; row < creditRows.size(); ++row)
        creditsBox.items.add (
            juce::FlexItem (*creditEntries[row]).withWidth (484.0f).withHeight (creditRows[row].height));
    creditsBox.items.add (juce::FlexItem (noticeLabel).withWidth (484.0f).withHeight (noticeHeight));
    creditsBox.performLayout (juce::Rectangle<float> (14.0f, 127.0f, 484.0f, 222.0f));

    // One offset per link button, 48 apart, which leaves 16 between buttons 32 high. With a height
    // of 400 the tops are 112, 160, 208, 256 and 304.
    const int offsets[] {-88, -40, 8, 56, 104};
    for (size_t index = 0; index < linkButtons.size(); ++index)
        linkButtons[index]->setBounds (156, h / 2 + offsets[index], 200, 32);

    // The text covers the whole page; the logos were added after it and therefore lie in front.
    legalText.setBounds (getLocalBounds());
    // Keeps 20 free at the right. With a width of 544 the right edge is 524, the ASIO logo starts
    // at 406 and the VST logo spans 278 to 396, a gap of 10.
    const auto right = w < 20 ? 0 : w - 20;
    asioLogo.setBounds (right - logoSize, h - 205, logoSize, logoHeight);
    vstLogo.setBounds (right - 246, h - 205, logoSize, logoHeight);
}

} // namespace Quorel::UI::Layout
