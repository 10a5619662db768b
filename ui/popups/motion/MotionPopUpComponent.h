#pragma once

#include "processor/preferences/FavoritesManager.h"
#include "sequencer/observers/ScopedObserver.h"
#include "ui/controls/SearchTextEditor.h"
#include "ui/lists/TextList.h"
#include "ui/popups/PopUpComponent.h"
#include "ui/popups/motion/MotionApplier.h"
#include "ui/popups/motion/MotionSelection.h"
#include "ui/popups/motion/PreviewList.h"

#include <map>
#include <optional>
#include <unordered_map>

namespace Quorel::Core::Data
{
class ExpressionSets;
}

namespace Quorel::UI::Layout
{

/** "Motions": the user picks a motion (an articulation or an expression set of the pattern library)
    for the target the request names, from up to four cascading columns, the favourites or a
    search over every motion. Choosing applies the motion and closes the pop-up. Message thread. */
class MotionPopUpComponent : public Components::PopUpComponent,
                             public Plugin::PluginAudioProcessor::Observer,
                             public juce::TextEditor::Listener,
                             public FavoritesManager::FavoritesListener
{
public:
    using PreviewListEntry = Components::MotionPopUpMenu::PreviewListEntry;

    static constexpr int columnWidth = 182;

    enum PreviewMode
    {
        noPreview = 0,
        searchList = 1,
        finalSelection = 2,
        favouritesList = 3
    };

    explicit MotionPopUpComponent (Plugin::PluginAudioProcessor& processor);
    ~MotionPopUpComponent() override;

    /** Rebuilds every entry of the preview list; also run after a state load. */
    void rebuildFullList();
    /** The old project took the preview motions with it. */
    void stateRestored() override
    {
        previewMotions.clear();
        rebuildFullList();
    }

    /** The open request's arrange-context flag, before the pop-up is shown. */
    void setArrangeContext (bool isArrangeContext);

    void showFavoritesList();
    void showFinalSelectionList();
    void showSearchList();

    /** Applies a path (and the preview entry it was chosen from) to the request's target, then closes. */
    void performSelectionAction (bool newTrack, bool hasClips, const SelectionPath& path,
                                 const std::optional<PreviewEntry>& entry);
    void selectNextMotion (bool master, bool newTrack, bool hasClips);
    void selectPreviousMotion (bool master, bool newTrack, bool hasClips);

    /** A preview clip of the entry's motion on the preview arrangement, outside the undo history; 0
        when none can be made. */
    unsigned int createPreviewClip (const PreviewListEntry& entry);
    bool deletePreviewClip (unsigned int clipUid);

    /** Selects the rows of the target's current motion. */
    void selectCurrentMotion (bool master, bool newTrack);
    /** The row of the target's current motion in a column (0 to 3, 4 the preview list), or -1. */
    int findCurrentMotionRow (bool master, int column) const;

    /** The stored request names an arrangement and no track: a new motion track is made. */
    bool isNewTrackRequest() const;
    /** The stored request targets the main track, or nothing at all (the keyboard's global motion). */
    bool isMasterTarget() const;

    const SelectionPath& getCurrentPath() const noexcept { return currentPath; }
    int getPreviewMode() const noexcept { return previewMode; }
    Components::TextList& getColumn (int index) noexcept;
    Components::MotionPopUpMenu::PreviewList& getPreviewList() noexcept { return previewList; }
    Components::SearchTextEditor& getSearchField() noexcept { return searchField; }

    void textEditorTextChanged (juce::TextEditor&) override { searchChanged(); }
    void textEditorReturnKeyPressed (juce::TextEditor&) override { searchChanged(); }
    void textEditorEscapeKeyPressed (juce::TextEditor&) override {}
    void textEditorFocusLost (juce::TextEditor&) override {}
    void favoriteChanged (const juce::String&, bool) override {}

    void visibilityChanged() override;
    void resized() override;
    void paintOverChildren (juce::Graphics&) override;
    void mouseDown (const juce::MouseEvent&) override;

private:
    const Core::Data::ExpressionSets& library() const;
    juce::ValueTree getLevelTree (int menu) const;
    bool isClipRequest() const;

    void fillBaseMenuList();
    void fillLevel1List();
    void selectBaseMenu (int menu);
    void selectLevel1 (const Components::TextListEntry& entry);
    void selectLevel2 (int index);
    void selectLevel3 (int index);
    void resetPreviewList();
    void searchChanged();
    void applyPreviewSelection (const PreviewListEntry& entry);
    void stepMotion (bool master, bool newTrack, bool hasClips, int direction);
    void deselectPreviewList();

    /** Whether the path ends in a folder of bass motions, whose previews play an octave lower. */
    bool isBassFolder (const SelectionPath& path) const;
    /** The transform of the entry's articulation for a preview clip; 0 for none, nothing when the
        entry names a passage the library does not hold. */
    std::optional<unsigned int> createPreviewArticulation (const PreviewEntry& entry, bool serialize);
    /** The transform of the entry's expression set for a preview clip; 0 when the library has no such set. */
    unsigned int createPreviewExpression (const PreviewEntry& entry, bool serialize);

    /** The transforms of the target's current motion: articulation first, then expression. */
    std::shared_ptr<Core::Sequencer::Transform> findCurrentTransform (bool master, bool articulation) const;

    Core::Sequencer::ScopedObserver<MotionPopUpComponent, Plugin::PluginAudioProcessor> processorObservation;
    Components::SearchTextEditor searchField {"Search..."};
    Components::TextList baseMenuList, level1List, level2List, level3List;
    Components::MotionPopUpMenu::PreviewList previewList;
    std::unordered_map<juce::String, int> textIndex;
    /** The motion transform made for each preview clip. */
    std::map<unsigned int, unsigned int> previewMotions;
    SelectionPath currentPath;
    bool level2Shown = true;
    bool level3Shown = true;
    int previewMode = noPreview;
    bool arrangeContext = false;
    MotionApplier applier;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MotionPopUpComponent)
};

} // namespace Quorel::UI::Layout
