#pragma once

#include "sequencer/model/Clip.h"
#include "sequencer/model/Scene.h"
#include "sequencer/observers/ScopedObserver.h"
#include "state/selection/MultiSelectedItem.h"
#include "ui/timeline/Selectable.h"
#include "ui/timeline/SelectionRanges.h"

#include <memory>
#include <optional>
#include <type_traits>

namespace Quorel::UI::Utility
{

/** A component that shows one item of a multi-selection and edits it by clicks: a plain click
    selects the item alone, Ctrl toggles it, Shift extends a range from the anchor (clips and
    scenes). Item is a std::shared_ptr. */
template <typename Item>
class SyncedMultiSelectable : public Selectable, public MultiSelectedItem<Item>::Observer
{
public:
    using Subject = MultiSelectedItem<Item>;

    SyncedMultiSelectable (Subject* subjectToUse, Item itemToShow, bool leftButtonOnly, bool nested) :
        Selectable (nested, true, leftButtonOnly), item (std::move (itemToShow)), subject (subjectToUse)
    {
        if (subject != nullptr)
        {
            setSelected (subject->contains (item));
            registration.emplace (this, subject);
        }
    }

    void onSelectionChanged (const Item& changed, bool selected) override
    {
        if (changed == item)
            setSelected (selected);
    }

    void selectionRequested (bool selected) override
    {
        if (subject == nullptr)
            return;

        const auto mods = juce::ModifierKeys::currentModifiers;

        if (mods.isShiftDown())
        {
            if constexpr (std::is_same_v<Item, std::shared_ptr<Core::Sequencer::Clip>>)
            {
                selectClipRange (*subject, item);
                // A refused range leaves the press's look behind; show what the subject holds.
                setSelected (subject->contains (item));
                return;
            }
            else if constexpr (std::is_same_v<Item, std::shared_ptr<Core::Sequencer::Scene>>)
            {
                selectSceneRange (*subject, item);
            }
        }

        if (mods.isCommandDown())
        {
            if (selected)
            {
                subject->setAnchor (item);
                subject->addItem (item, true);
            }
            else
            {
                subject->removeItem (item, true);
            }
        }
        else
        {
            if (!subject->contains (item))
                subject->clearSelection (true);

            subject->setAnchor (item);
            subject->addItem (item, true);
        }

        setSelected (subject->contains (item));
    }

    const Item& getItem() const noexcept { return item; }
    Subject* getSelectionSubject() const noexcept { return subject; }

protected:
    Item item;
    Subject* subject;

private:
    std::optional<Core::Sequencer::ScopedObserver<SyncedMultiSelectable, Subject>> registration;
};

} // namespace Quorel::UI::Utility
