#pragma once

#include "processor/PluginAudioProcessor.h"
#include "ui/lists/List.h"
#include "ui/popups/motion/PreviewListRow.h"

#include <functional>
#include <memory>

namespace Quorel::UI::Components::MotionPopUpMenu
{

/** The motions of the motion browser, one row each; the rows on screen hold a preview clip made by
    the create function and handed back to the delete function when they leave the screen. */
class PreviewList : public List<PreviewListRow>
{
public:
    using CreateClip = std::function<unsigned int (const PreviewListEntry&)>;
    using DeleteClip = std::function<bool (unsigned int)>;
    /** Makes the component that draws and plays a row's preview clip; it reads the clip uid through
        the reference, and is highlighted while the predicate holds. */
    using PreviewFactory = std::function<std::unique_ptr<juce::Component> (
        Plugin::PluginAudioProcessor&, const unsigned int& clipUid, std::function<bool()> highlighted)>;

    PreviewList (Plugin::PluginAudioProcessor& processor, CreateClip create, DeleteClip remove);
    ~PreviewList() override;

    /** Rows show the entry's full text when set, its name otherwise. */
    bool showText = true;

    /** Set before the rows are made; by default an empty component stands for the preview. */
    PreviewFactory previewFactory;

    Plugin::PluginAudioProcessor& getProcessor() noexcept { return processor; }
    const CreateClip& getCreateClip() const noexcept { return createClip; }
    const DeleteClip& getDeleteClip() const noexcept { return deleteClip; }

    /** The row components that are active now. */
    int getNumActiveRows() const;

    /** Calls the function with every existing row component. */
    void forEachRow (const std::function<void (PreviewListRow&, int)>& function) const;

protected:
    PreviewListRow* createRowComponent() override;
    void beforeRefresh() override;
    void showRowsIn (const juce::Rectangle<int>& visibleArea) override;

private:
    Plugin::PluginAudioProcessor& processor;
    CreateClip createClip;
    DeleteClip deleteClip;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PreviewList)
};

} // namespace Quorel::UI::Components::MotionPopUpMenu
