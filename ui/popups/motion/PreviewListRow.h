#pragma once

#include "processor/PluginAudioProcessor.h"
#include "sequencer/observers/ScopedObserver.h"
#include "ui/lists/ListRow.h"
#include "ui/popups/motion/PreviewListEntry.h"
#include "ui/widgets/LinkedFavouritesToggle.h"

#include <memory>

namespace Quorel::UI::Components::MotionPopUpMenu
{

class PreviewList;

/** A row of the motion preview list. While it is on screen (active) it holds a preview clip of its
    motion, the preview component that plays it and the motion's favourite heart. */
class PreviewListRow : public ListRow<PreviewListEntry>, public Plugin::PluginAudioProcessor::Observer
{
public:
    static constexpr int previewWidth = 147;
    static constexpr int previewInset = 20;
    static constexpr int heartSpace = 48;

    explicit PreviewListRow (PreviewList& owningList);
    ~PreviewListRow() override;

    /** The same motion keeps the row as it is; another one replaces its preview. */
    void setEntry (const PreviewListEntry& newEntry) override;
    void setShownInViewport (bool shown) override { setActive (shown); }
    void setActive (bool shouldBeActive);

    bool isActive() const noexcept { return preview != nullptr; }
    unsigned int getPreviewClipUid() const noexcept { return previewClipUid; }
    juce::Component* getPreview() const noexcept { return preview.get(); }
    LinkedFavouritesToggle* getHeart() const noexcept { return heart.get(); }

    /** After a state load the old clip is gone with the old project: forget it and build anew. */
    void stateRestored() override;

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    void activate();
    void deactivate();

    PreviewList& owner;
    Core::Sequencer::ScopedObserver<PreviewListRow, Plugin::PluginAudioProcessor> processorObservation;
    unsigned int previewClipUid = 0;
    std::unique_ptr<juce::Component> preview;
    std::unique_ptr<LinkedFavouritesToggle> heart;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreviewListRow)
};

} // namespace Quorel::UI::Components::MotionPopUpMenu
