/*
 * Shows a parameter's current choice as text and lets the user pick another from a popup menu.
 * Attachment callbacks store the new index or identifier, and refresh turns it into text, directly
 * on the message thread or through an async update. A click runs from mouseDown to createMenu, and
 * the closing menu hands its result to applyMenuResult, which writes the value as one gesture.
 * That method leaves the text alone; it changes when the attachment reports back. Item ids are one
 * above the index they stand for, and both methods rely on this.
 */
#include "ui/controls/PopUpComboBox.h"

#include "ui/style/Fonts.h"
#include "ui/style/PopupMenus.h"
#include "ui/style/StyleConstants.h"

#include <set>

namespace Quorel::UI::Components
{
namespace Colours = Style::Colours;
using Core::Parameters::ParameterManager;
using Type = Core::Parameters::ParamData::Type;

PopUpComboBox::PopUpComboBox (Plugin::PluginAudioProcessor& processorToUse, ParameterManager& manager,
                              const juce::String& parameterId) :
    PopUpComboBox (processorToUse, std::make_shared<ParameterManagerAttachment> (manager, parameterId))
{
}

PopUpComboBox::PopUpComboBox (Plugin::PluginAudioProcessor& processorToUse,
                              std::shared_ptr<IAttachment> attachmentToUse) :
    processor (processorToUse),
    attachment (std::move (attachmentToUse)), registration (this, attachment.get())
{
    // The attachment must not be null: its record is read here and again by refresh, createMenu
    // and mouseDown.
    const auto& record = attachment->getParamData();
    currentIndex = record.currentValue;
    currentId = record.currentBigValue;
    // The manager's record follows a value only at the next audio block; the attachment tells the
    // value it holds now.
    attachment->sendInitialUpdate();
    refresh();
}

PopUpComboBox::~PopUpComboBox() { cancelPendingUpdate(); }

// Sets the order of the menu rows for a choice parameter. The list needs one entry for each choice
// and no duplicates, so with three choices {2, 0, 1} is taken, while {0, 0, 1} and {1, 0} are
// ignored and the earlier order stays.
void PopUpComboBox::setItemOrder (std::vector<int> order)
{
    const auto& record = attachment->getParamData();

    if (record.type != Type::Choice || (int) order.size() != record.choices.size())
        return;

    const std::set<int> distinct (order.begin(), order.end());

    if (distinct.size() != order.size())
        return;

    itemOrder = std::move (order);
}

void PopUpComboBox::refresh()
{
    const auto& record = attachment->getParamData();

    if (record.type == Type::Bool || record.type == Type::Choice)
    {
        const int index = ParameterManager::toInt (currentIndex.load());

        // An index outside the list keeps the text shown.
        if (index >= 0 && index < record.choices.size())
        {
            text = record.choices[index];

            // Only the part after the last slash is shown: "Group/Name" becomes "Name". The menu
            // keeps the full string.
            if (text.contains ("/"))
                text = text.fromLastOccurrenceOf ("/", false, true);
        }
    }
    else if (record.type == Type::UuidChoice)
    {
        BigValue id;
        {
            // The lock covers just the copy, so a callback storing a new identifier does not wait
            // for the lookup.
            const juce::ScopedLock lock (idLock);
            id = currentId;
        }
        const auto found = record.uuidChoices.find (id);

        // An identifier missing from the list leaves the old text in place and needs no repaint.
        if (found == record.uuidChoices.end())
            return;

        text = found->second;
    }

    repaint();
}

void PopUpComboBox::handleAsyncUpdate() { refresh(); }

// Several changes from another thread may merge into one async update. Nothing is lost, because
// refresh reads the latest stored value and not one carried by the message.
void PopUpComboBox::refreshOnMessageThread()
{
    if (juce::MessageManager::existsAndIsCurrentThread())
        refresh();
    else
        triggerAsyncUpdate();
}

void PopUpComboBox::onAttachmentParameterChanged (IAttachment&, float value, bool)
{
    currentIndex = value;
    refreshOnMessageThread();
}

void PopUpComboBox::onAttachmentParameterBigValueChanged (IAttachment&, const BigValue& value)
{
    {
        const juce::ScopedLock lock (idLock);
        currentId = value;
    }
    refreshOnMessageThread();
}

void PopUpComboBox::paint (juce::Graphics& g)
{
    g.setColour (isEnabled() ? Colours::textPrimary : Colours::textSecondary);
    g.setFont (Style::getInterMediumTypeface().withPointHeight (12.0f));
    const auto bounds = getLocalBounds().toFloat();
    g.drawText (text, bounds.withTrimmedLeft (juce::jmin (10.0f, bounds.getWidth())), juce::Justification::centredLeft,
                true);
}

bool PopUpComboBox::itemEnabled (const juce::String& name) const
{
    // With no predicate set, every item is enabled.
    return isItemEnabled ? isItemEnabled (name.toStdString()) : true;
}

juce::PopupMenu PopUpComboBox::createMenu() const
{
    juce::PopupMenu result;
    result.setLookAndFeel (&getLookAndFeel());
    const auto& record = attachment->getParamData();

    if (record.type == Type::Choice)
    {
        const int ticked = ParameterManager::toInt (currentIndex.load());

        for (int position = 0; position < record.choices.size(); ++position)
        {
            // This hides the first row, not choice 0: with the order {2, 0, 1} it is choice 2 that
            // disappears.
            if (position == 0 && hideFirstItem)
                continue;

            const int index = itemOrder.has_value() && position < (int) itemOrder->size()
                                  ? (*itemOrder)[(size_t) position]
                                  : position;
            // The id carries the choice and not the row, since 0 is what a menu returns when
            // dismissed. With the order {2, 0, 1} the first row has id 3, and applyMenuResult
            // turns it back into choice 2.
            result.addItem (index + 1, record.choices[index], itemEnabled (record.choices[index]), index == ticked);
        }
    }
    else if (record.type == Type::UuidChoice)
    {
        BigValue id;
        {
            const juce::ScopedLock lock (idLock);
            id = currentId;
        }
        int position = 0;

        for (const auto& [key, name] : record.uuidChoices)
        {
            if (!(position == 0 && hideFirstItem))
                result.addItem (position + 1, name, itemEnabled (name), key == id);

            // A hidden first entry is still counted, so the ids keep matching the positions in the
            // map that applyMenuResult steps to.
            ++position;
        }
    }

    return result;
}

// Takes the record as it was when the menu opened, because an identifier's id is only a position
// in that map. Result 3 steps two entries on from the first; a result beyond the map's size writes
// nothing.
void PopUpComboBox::applyMenuResult (int result, const ParamData& recordAtOpening)
{
    if (result > 0)
    {
        if (recordAtOpening.type == Type::Choice)
        {
            attachment->beginGesture();
            attachment->setValue (result - 1, true, true);
            attachment->endGesture();
        }
        else if (recordAtOpening.type == Type::UuidChoice && result <= (int) recordAtOpening.uuidChoices.size())
        {
            const auto entry = std::next (recordAtOpening.uuidChoices.begin(), result - 1);
            attachment->beginGesture();
            attachment->setValue (entry->first, true, true);
            attachment->endGesture();
        }

        // The callback gets the choice index, or the position in the identifier map, after the
        // value has been written.
        if (onItemChosen)
            onItemChosen (result - 1);
    }

    juce::PopupMenu::dismissAllActiveMenus();
}

void PopUpComboBox::mouseDown (const juce::MouseEvent&)
{
    const auto& record = attachment->getParamData();

    // A switch shows its text but has no menu to open.
    if (!isEnabled() || (record.type != Type::Choice && record.type != Type::UuidChoice))
        return;

    // The menu is a member, so it outlives this call while it is shown asynchronously. The lambda
    // captures the record by copy, which keeps the list the ids were built from even if the
    // attachment's own record changes meanwhile.
    menu = std::make_unique<juce::PopupMenu> (createMenu());
    // The combo may be gone when the menu closes.
    Style::showPopupMenuAsync (*menu, processor.getActiveEditor(), Style::makePopupMenuOptions(),
                               [safeThis = juce::Component::SafePointer<PopUpComboBox> (this), record] (int result)
                               {
                                   if (safeThis != nullptr)
                                       safeThis->applyMenuResult (result, record);
                                   else
                                       juce::PopupMenu::dismissAllActiveMenus();
                               });
}

} // namespace Quorel::UI::Components
