/*
 * Turns a parameter's value into the text of a drop-down, and a menu choice back into a value.
 * Values come in through the attachment's observer callbacks, are stored in lastValue or
 * lastBigValue, and are turned into text by handleAsyncUpdate on the message thread. In the other
 * direction mouseDown builds the menu and handleMenuResult writes the picked entry to the
 * attachment as one gesture; the text then changes when the attachment reports the new value. Menu
 * ids are 1-based positions in the choice list, a rule buildMenu and handleMenuResult must share.
 */
#include "ui/arrange/SidebarCombo.h"

#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ParameterManagerAttachment.h"
#include "ui/style/Artwork.h"
#include "ui/style/Fonts.h"
#include "ui/style/PopupMenus.h"

#include <map>
#include <vector>

namespace Quorel::UI::Components
{
using Core::Parameters::ParamData;
using Type = Core::Parameters::ParamData::Type;

namespace
{
// The side of an arrow's square click area, larger than the 7 x 11 icon inside it.
// getDrawnTextArea reserves twice this width.
constexpr int arrowSize = 24;

juce::Image makeChevron()
{
    return Style::Artwork::cachedImage ({Style::Artwork::ImageSet::sidebarCombo, 0}, 13, 13,
                                        [] (juce::Graphics& g)
                                        {
                                            juce::Path path;
                                            path.startNewSubPath (2.5f, 4.5f);
                                            path.lineTo (6.5f, 8.5f);
                                            path.lineTo (10.5f, 4.5f);
                                            g.setColour (juce::Colours::white.withAlpha (0.8f));
                                            g.strokePath (path, juce::PathStrokeType (1.5f));
                                        });
}

// Both types store their value as an index into the choices, so a Bool with value 1 shows the
// second choice.
bool isIndexChoice (Type type) { return type == Type::Bool || type == Type::Choice; }

/** "/Group/Item" names an item of a group's sub-menu. */
bool splitGroup (const juce::String& choice, juce::String& group, juce::String& item)
{
    // A plain choice returns false and leaves both output strings untouched.
    if (!choice.startsWith ("/"))
        return false;

    // "/Bass/Slow" gives group "Bass" and item "Slow". Splitting at the first inner slash leaves
    // later ones in the item.
    const auto rest = choice.substring (1);
    group = rest.upToFirstOccurrenceOf ("/", false, false);
    item = rest.fromFirstOccurrenceOf ("/", false, false);
    return true;
}
} // namespace

SidebarCombo::SidebarCombo (Plugin::PluginAudioProcessor& processorToUse,
                            Core::Parameters::ParameterManager& parameters, const juce::String& parameterId) :
    processor (&processorToUse),
    attachment (std::make_shared<ParameterManagerAttachment> (parameters, parameterId))
{
    // bind() has to come first, because it registers the observer through which the initial update
    // arrives.
    bind();
    // The manager's record follows a value only at the next audio block; the attachment tells the
    // value it holds now.
    attachment->sendInitialUpdate();
}

SidebarCombo::SidebarCombo (Plugin::PluginAudioProcessor& processorToUse,
                            std::shared_ptr<IAttachment> attachmentToUse) :
    processor (&processorToUse),
    attachment (std::move (attachmentToUse))
{
    // Here the starting text comes from the attachment's own record, which bind() reads. A null
    // attachment leaves the combo with empty text.
    bind();
}

SidebarCombo::SidebarCombo (Plugin::PluginAudioProcessor& processorToUse, const juce::String& textToShow) :
    processor (&processorToUse), text (textToShow)
{
    // With no attachment, bind() just loads the images, the text stays as given, and a click does
    // nothing unless onClick is set.
    bind();
}

// A value from another thread may have left an update queued; it must not run on a destroyed
// component.
SidebarCombo::~SidebarCombo() { cancelPendingUpdate(); }

void SidebarCombo::bind()
{
    background = Style::Artwork::textSliderPill();
    patternBackground = Style::Artwork::sidebarButtonFace();
    chevron = makeChevron();

    if (attachment == nullptr)
        return;

    // Registered before the values are read, so a change in between is reported and not lost. The
    // observer holds a raw pointer and is declared after the attachment, so it is destroyed first.
    attachmentObserver =
        std::make_unique<Core::Sequencer::ScopedObserver<IAttachment::Observer, IAttachment>> (this, attachment.get());
    lastValue = attachment->getParamData().currentValue.load();
    lastBigValue = attachment->getParamData().currentBigValue;
    handleAsyncUpdate();
}

// Computes the text from the last stored value. Runs either through the async updater or directly
// from bind() and valueArrived().
void SidebarCombo::handleAsyncUpdate()
{
    if (attachment == nullptr)
        return;

    const auto& description = attachment->getParamData();

    if (isIndexChoice (description.type))
    {
        // An index outside the list, such as 5 among 4 choices, shows empty text instead of
        // reading past the end.
        const auto index = (int) lastValue;
        auto choice =
            juce::isPositiveAndBelow (index, description.choices.size()) ? description.choices[index] : juce::String();

        // The group is dropped from the text shown: "/Bass/Slow" reads "Slow".
        if (choice.startsWith ("/"))
            choice = choice.fromLastOccurrenceOf ("/", false, false);

        text = choice;
    }
    else if (description.type == Type::UuidChoice)
    {
        const auto found = description.uuidChoices.find (lastBigValue);

        // An id that is not in the list leaves the previous text standing.
        if (found == description.uuidChoices.end())
            return;

        text = found->second;
        lastBigValue = found->first;
    }

    repaint();
}

// Updates at once on the message thread; from elsewhere it queues the update, since the text and
// repaint belong to the message thread. Several queued values collapse into one update showing the
// latest.
void SidebarCombo::valueArrived()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        handleAsyncUpdate();
    else
        triggerAsyncUpdate();
}

void SidebarCombo::onAttachmentParameterChanged (IAttachment&, float value, bool)
{
    lastValue = value;
    valueArrived();
}

void SidebarCombo::onAttachmentParameterBigValueChanged (IAttachment&, const Core::Parameters::BigValue& value)
{
    lastBigValue = value;
    valueArrived();
}

juce::PopupMenu SidebarCombo::buildMenu() const
{
    juce::PopupMenu menu;

    if (attachment == nullptr)
        return menu;

    const auto& description = attachment->getParamData();

    if (isIndexChoice (description.type))
    {
        // Groups keep the order in which they first appear.
        std::vector<std::pair<juce::String, juce::PopupMenu>> groups;

        // Ids start at 1 because a popup menu returns 0 when it is dismissed.
        for (int i = 1; i <= description.choices.size(); ++i)
        {
            juce::String group, item;

            if (!splitGroup (description.choices[i - 1], group, item))
            {
                menu.addItem (i, description.choices[i - 1], true, false);
                continue;
            }

            auto found = std::find_if (groups.begin(), groups.end(), [&] (const auto& g) { return g.first == group; });

            if (found == groups.end())
                found = groups.insert (groups.end(), {group, juce::PopupMenu()});

            // The id stays the position in the whole list, not in the group, so handleMenuResult
            // needs no knowledge of groups.
            found->second.addItem (i, item, true, false);
        }

        // Sub-menus are added after the loop, so they follow all ungrouped items.
        for (auto& [name, subMenu] : groups)
            menu.addSubMenu (name, subMenu);
    }
    else if (description.type == Type::UuidChoice)
    {
        int i = 0;

        // Ids follow the map's iteration order, which handleMenuResult walks again to find the
        // entry.
        for (const auto& entry : description.uuidChoices)
            menu.addItem (++i, entry.second, true, false);
    }

    return menu;
}

// Uses the description the menu was built from. A result of 0 or one beyond the id list matches no
// branch and changes nothing.
void SidebarCombo::handleMenuResult (int result, const ParamData& description)
{
    if (attachment == nullptr)
        return;

    Core::Parameters::AttachmentValue value;

    if (isIndexChoice (description.type) && result > 0)
    {
        value = result - 1;
    }
    else if (description.type == Type::UuidChoice && result >= 1 && result <= (int) description.uuidChoices.size())
    {
        auto entry = description.uuidChoices.begin();
        // Result 3 steps two entries on from the first and so picks the third.
        std::advance (entry, result - 1);
        value = entry->first;
    }
    else
    {
        return;
    }

    attachment->beginGesture();
    attachment->setValue (value, true, true);
    attachment->endGesture();
}

void SidebarCombo::mouseDown (const juce::MouseEvent& event)
{
    // The combo listens to its arrows for hovering, so their presses arrive here as well.
    if (event.eventComponent != this)
        return; // the arrows handle their own presses

    if (onClick)
    {
        onClick();
        return;
    }

    if (attachment == nullptr)
        return;

    auto menu = buildMenu();
    menu.setLookAndFeel (&getLookAndFeel());
    // The menu outlives this call, so the combo is held by a safe pointer. The description is
    // copied now, which keeps ids matched to the choices shown even if the list changes while the
    // menu is open.
    Style::showPopupMenuAsync (std::move (menu), processor->getActiveEditor(),
                               Style::makePopupMenuOptions().withTargetComponent (this),
                               [safe = juce::Component::SafePointer<SidebarCombo> (this),
                                description = attachment->getParamData()] (int result)
                               {
                                   if (safe != nullptr)
                                       safe->handleMenuResult (result, description);
                               });
}

void SidebarCombo::setIsPatternSelector (bool shouldBePatternSelector)
{
    patternSelector = shouldBePatternSelector;
    // Old arrows go first, so calling this again replaces them, and switching the mode off removes
    // them.
    leftArrow.reset();
    rightArrow.reset();

    if (patternSelector && attachment != nullptr)
    {
        leftArrow =
            std::make_unique<IconButton> (IconImages {7, 11, Style::Artwork::arrowLeft(), Style::Artwork::arrowLeft()});
        rightArrow = std::make_unique<IconButton> (
            IconImages {7, 11, Style::Artwork::arrowRight(), Style::Artwork::arrowRight()});

        for (auto* arrow : {leftArrow.get(), rightArrow.get()})
        {
            arrow->onClick = [] {};
            // The arrows start hidden and appear on mouseEnter. Listening to them matters because
            // moving onto an arrow makes the mouse leave the combo, which would hide the arrow
            // again.
            addChildComponent (*arrow);
            arrow->addMouseListener (this, false);
        }
    }

    // Arrows made just now have no bounds until the layout runs.
    resized();
    repaint();
}

void SidebarCombo::mouseEnter (const juce::MouseEvent&)
{
    hovered = true;

    for (auto* arrow : {leftArrow.get(), rightArrow.get()})
        if (arrow != nullptr)
            arrow->setVisible (true);

    repaint();
}

void SidebarCombo::mouseExit (const juce::MouseEvent&)
{
    hovered = false;

    for (auto* arrow : {leftArrow.get(), rightArrow.get()})
        if (arrow != nullptr)
            arrow->setVisible (false);

    repaint();
}

void SidebarCombo::resized()
{
    const auto bounds = getLocalBounds();
    const auto x = bounds.getX(), y = bounds.getY(), w = bounds.getWidth(), h = bounds.getHeight();
    // At width 200 the text area starts at 15 and is 155 wide, which leaves the right 30 pixels to
    // the chevron.
    textArea = juce::Rectangle<int> (x + 15, y, juce::jmax (0, juce::jmax (0, w - 30) - 15), h).toFloat();

    auto remaining = juce::jmax (0, w - 30);

    // Places arrows from right to left: at width 200 the right one starts at 146 and the left one
    // at 122.
    for (auto* arrow : {rightArrow.get(), leftArrow.get()})
    {
        const auto b = juce::jmin (arrowSize, remaining);

        // When less than 24 pixels remain, b shrinks and the arrow is shifted to stay centred on
        // the space left.
        if (arrow != nullptr)
            arrow->setBounds (x + remaining - b + (b - arrowSize) / 2, y - 1 + (h - arrowSize) / 2, arrowSize,
                              arrowSize);

        remaining -= b;
    }
}

juce::String SidebarCombo::getShownText() const
{
    if (attachment != nullptr && !attachment->getParamData().hasSingleValue)
        return "*";

    return text;
}

juce::Rectangle<float> SidebarCombo::getDrawnTextArea() const
{
    // A plain combo centres its text in the full width less 10 pixels per side and does not use
    // textArea.
    if (!patternSelector)
    {
        const auto w = (float) getWidth();
        return {10.0f, 0.0f, juce::jmax (0.0f, w - 20.0f), (float) getHeight()};
    }

    auto area = textArea;

    // 48 is two 24-pixel arrows, so a long name is cut short before it runs under them.
    if (hovered && attachment != nullptr)
        area.setWidth (juce::jmax (0.0f, area.getWidth() - 48.0f));

    return area;
}

void SidebarCombo::paint (juce::Graphics& g)
{
    const auto bounds = getLocalBounds().toFloat();
    g.drawImage (patternSelector ? patternBackground : background, bounds, juce::RectanglePlacement::fillDestination);

    if (patternSelector)
    {
        // The chevron is centred in the right 45 pixels: at width 200 the strip's centre is 177.5,
        // so the 13-pixel image starts at 171.
        const auto strip = bounds.withLeft (bounds.getRight() - juce::jmin (bounds.getWidth(), 45.0f));
        const auto centre = strip.getCentre().translated (0.0f, -1.0f);
        g.drawImageAt (chevron, (int) (centre.x - (float) chevron.getWidth() / 2.0f),
                       (int) (centre.y - (float) chevron.getHeight() / 2.0f));
    }

    g.setColour (juce::Colours::white.withAlpha (0.9f));
    g.setFont (Style::getInterMediumTypeface().withHeight (12.0f));
    g.drawText (getShownText(), getDrawnTextArea(),
                patternSelector ? juce::Justification::centredLeft : juce::Justification::centred, true);
}

} // namespace Quorel::UI::Components
