/*
 * Ties a preview clip, its component and a favourite heart to the time a row is active, which is
 * read off the preview pointer. Activating makes the clip and then the components over it;
 * deactivating drops the components and then gives the clip back. A clip uid of 0 means that no
 * clip is held.
 */
#include "ui/popups/motion/PreviewListRow.h"

#include "ui/popups/motion/PreviewList.h"

namespace Quorel::UI::Components::MotionPopUpMenu
{

PreviewListRow::PreviewListRow (PreviewList& owningList) :
    ListRow<PreviewListEntry> (owningList), owner (owningList), processorObservation (this, &owningList.getProcessor())
{
}

// The list deactivates its rows before it goes, so no clip is left to hand back here.
PreviewListRow::~PreviewListRow()
{
    heart.reset();
    preview.reset();
}

void PreviewListRow::setEntry (const PreviewListEntry& newEntry)
{
    // The payload in data takes no part in the comparison, so an entry that differs only there
    // leaves the old one in place.
    if (newEntry.label == entry.label && newEntry.name == entry.name && newEntry.favouriteId == entry.favouriteId
        && newEntry.inFavourites == entry.inFavourites)
        return;

    // Read before deactivate, which clears the preview that isActive looks at.
    const bool wasActive = isActive();
    entry = newEntry;
    deactivate();

    if (wasActive)
        activate();
}

void PreviewListRow::setActive (bool shouldBeActive)
{
    if (shouldBeActive && !isActive())
        activate();
    else if (!shouldBeActive && isActive())
        deactivate();
}

void PreviewListRow::activate()
{
    if (const auto& create = owner.getCreateClip())
    {
        if (previewClipUid != 0)
            if (const auto& remove = owner.getDeleteClip())
                remove (previewClipUid);

        previewClipUid = create (entry);
    }

    auto highlighted = [this] { return isMouseOverRow() || isSelected(); };

    if (owner.previewFactory)
        preview = owner.previewFactory (owner.getProcessor(), previewClipUid, std::move (highlighted));

    // A row without a preview would count as inactive and make another clip on the next setActive
    // (true), so an empty component stands in.
    if (preview == nullptr)
        preview = std::make_unique<juce::Component>();

    addAndMakeVisible (*preview);

    if (auto* favourites = owner.getProcessor().getFavoritesMotions())
    {
        heart = std::make_unique<LinkedFavouritesToggle> (entry.favouriteId, *favourites);
        addAndMakeVisible (*heart);
    }

    resized();
}

void PreviewListRow::deactivate()
{
    // The components go while their clip still exists.
    heart.reset();
    preview.reset();

    if (previewClipUid != 0)
    {
        if (const auto& remove = owner.getDeleteClip())
            remove (previewClipUid);
        previewClipUid = 0;
    }

    resized();
}

void PreviewListRow::stateRestored()
{
    if (!isActive())
        return;

    // Zeroed first, or activate would pass the old uid to the delete function.
    previewClipUid = 0;
    heart.reset();
    preview.reset();
    activate();
}

void PreviewListRow::paint (juce::Graphics& g)
{
    const int left = juce::jmin (getWidth(), previewWidth);
    const auto bounds = getLocalBounds();
    const bool over = isMouseOverRow();

    if (isSelected() || over)
    {
        g.setColour (findColour (isSelected() ? ListColourIds::selectedBackground : ListColourIds::hoveredBackground));
        g.fillRect (bounds.reduced (1));
    }

    g.setColour (findColour (ListColourIds::separator));
    g.fillRect (0, getHeight() - 1, getWidth(), 1);

    g.setColour (findColour (isSelected() || over ? ListColourIds::highlightedText : ListColourIds::text));
    g.setFont (Style::getInterRegularTypeface().withPointHeight (12.0f));
    const int textX = left + previewInset;
    // At a width of 400 the text starts at 147 + 20 = 167 and is 400 - 48 - 167 = 185 wide; below
    // 215 nothing is left for it.
    g.drawText (owner.showText ? entry.label : entry.name, textX, 0, juce::jmax (0, getWidth() - heartSpace - textX),
                getHeight(), juce::Justification::centredLeft, true);
}

void PreviewListRow::resized()
{
    const int left = juce::jmin (getWidth(), previewWidth);

    if (preview != nullptr)
        preview->setBounds (previewInset, 0, juce::jmax (0, left - previewInset), getHeight());

    if (heart != nullptr)
        heart->setBounds (getWidth() - heartSpace, 0, 44, 44);
}

} // namespace Quorel::UI::Components::MotionPopUpMenu
