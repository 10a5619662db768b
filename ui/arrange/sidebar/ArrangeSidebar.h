#pragma once

#include "sequencer/model/Clip.h"
#include "sequencer/notes/NoteSequence.h"
#include "sequencer/notes/Transform.h"
#include "sequencer/observers/ScopedObserver.h"
#include "sequencer/properties/IAttachment.h"
#include "sequencer/properties/MultiDynamicAttachment.h"
#include "ui/common/RetiredComponents.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace Quorel::Plugin
{
class PluginAudioProcessor;
}

namespace Quorel::UI::Components
{
class SidebarCombo;
}

namespace Quorel::UI::Layout
{
class PopUpManager;

/** The column left of the Arrange page's lower panel that edits the transforms of the selected
    clips: one row per transform parameter, bound to the clip's own attachment or, with several
    clips, to a group attachment that edits the same parameter of every clip. It also offers
    "Auto Voice Leading" for several chord clips and "Re-attach" for a detached clip. The rows are
    built anew whenever the selection, the clip's transform list or a transform's bypass changes.
    Message thread. */
class ArrangeSidebar : public juce::Component,
                       public Core::Sequencer::NoteSequence::Observer,
                       public Core::Sequencer::Transform::Observer
{
public:
    using ClipPtr = std::shared_ptr<Core::Sequencer::Clip>;
    using ClipSet = std::set<ClipPtr>;
    using IAttachment = Core::Parameters::IAttachment;

    static constexpr int topMargin = 18;
    static constexpr int controlRowHeight = 40;
    static constexpr int separatorRowHeight = 21;
    static constexpr int bottomMargin = 18;
    static constexpr int controlWidth = 86;
    static constexpr int stripInset = 20;

    static constexpr const char* autoVoiceLeadingText = "Auto Voice Leading";
    static constexpr const char* reattachText = "Re-attach";
    static constexpr const char* reattachTooltip = "Revert detached MIDI clip back to a Motion clip";
    static constexpr const char* octavesTooltip = "Move the selected clip(s) up or down keyboard in octaves";
    static constexpr const char* voiceLeadingTransaction = "ArrangeSidebar::applyVoiceLeading";

    /** The thin line between groups of rows. */
    class Separator : public juce::Component
    {
    public:
        Separator() { setInterceptsMouseClicks (false, false); }
        void paint (juce::Graphics&) override;
    };

    /** One row: a control, button or separator, and the label on its left when it has one. */
    struct ComponentAndLabel
    {
        std::shared_ptr<juce::Component> component;
        std::optional<std::shared_ptr<juce::Component>> label;
        bool isSeparator = false;
    };

    explicit ArrangeSidebar (Plugin::PluginAudioProcessor& processor);
    ~ArrangeSidebar() override;

    /** Called at the end of every completed rebuild. */
    std::function<void()> onRebuilt;
    /** Called when the transformed notes of the single observed clip change. */
    std::function<void()> onClipNotesChanged;

    /** Shows the transforms of the main arrangement's clips with these uids; unknown uids are skipped. */
    void setSelectedClips (const std::set<unsigned int>& clipUids);

    /** The height that shows every row at the panel's width; 0 without rows. */
    int getRequiredHeight() const;

    const std::vector<ComponentAndLabel>& getEntries() const noexcept { return entries; }
    const ClipSet& getClips() const noexcept { return clips; }
    bool areAllChords() const noexcept { return allChords; }
    const std::map<std::string, juce::String>& getTooltips() const noexcept { return tooltips; }
    juce::Rectangle<int> getDividerArea() const noexcept { return dividerArea; }

    /** The uids of the sequence's transforms that get rows, in display order. */
    std::vector<std::uint32_t> getDisplayedTransformUids (const Core::Sequencer::NoteSequence& sequence) const;

    /** How many inversion steps bring the top note of the notes closest to the reference's top note
        (positive up, negative down); 0 when either has fewer than two notes. */
    static int computeVoiceLeading (const std::vector<Core::Sequencer::TransformedNote>& reference,
                                    const std::vector<Core::Sequencer::TransformedNote>& notes);
    static int computeVoiceLeading (std::vector<std::uint8_t> referenceKeys, std::vector<std::uint8_t> keys);

    void mouseEnter (const juce::MouseEvent&) override;
    void mouseExit (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    void onTransformedNotesChanged (Core::Sequencer::NoteSequence&) override;
    void onTransformsChanged (Core::Sequencer::NoteSequence&) override;
    void onNoteSequencePropertyChanged (Core::Sequencer::NoteSequence&, const std::string& key, const std::any&,
                                        const std::optional<std::any>&) override;
    void onTransformPropertyChanged (Core::Sequencer::Transform&, const std::string& key, const std::any&,
                                     const std::optional<std::any>&) override;

private:
    using TransformPtr = std::shared_ptr<Core::Sequencer::Transform>;
    using AttachmentList = std::vector<std::shared_ptr<IAttachment>>;

    /** A transform with the attachments its rows bind to. */
    struct TransformRows
    {
        TransformPtr transform;
        AttachmentList attachments;
    };

    void rebuild();
    void addSingleClipRows (const Core::Sequencer::Clip& clip);
    /** False when the clips cannot share rows, which ends the rebuild. */
    bool addMultiClipRows();
    void addTransformControls (const std::vector<TransformRows>& transforms, bool detachedMode);
    void addReattachRow (const Core::Sequencer::Clip& clip, unsigned int trackUid);
    void addVoiceLeadingRow();

    ComponentAndLabel createControlForAttachment (const std::shared_ptr<IAttachment>& attachment, bool isGlobal,
                                                  const Core::Sequencer::Transform& transform);
    void createControlForPatternAttachment (bool isGlobal, const std::shared_ptr<Components::SidebarCombo>& combo);
    void addMotionTypeSelector (int mode);
    void applyVoiceLeading();

    /** 0 chord follow, 1 bass follow, 2 divisi, or none. */
    static std::optional<int> getFollowMode (const Core::Sequencer::Clip& clip);
    std::optional<int> getCommonFollowMode() const;
    bool isTransformHidden (const Core::Sequencer::NoteSequence& sequence, std::uint32_t uid, bool followsBass,
                            bool hasDivisi) const;

    /** Runs a pattern selector's action on the captured clips: a step (-1, +1) or opening the motion
        pop-up (0). Clips that span several tracks or arrangements do nothing. */
    void runPatternAction (int step, bool isGlobal, const ClipSet& targets);
    PopUpManager* findPopUpManager() const;

    void observeTransforms (const Core::Sequencer::NoteSequence& sequence);
    void addRowChild (juce::Component& component, bool listenToMouse);
    void append (ComponentAndLabel row);
    void appendSeparator();
    void appendSeparatorUnlessLast();

    Plugin::PluginAudioProcessor& processor;
    ClipSet clips;
    bool allChords = false;
    std::unique_ptr<Core::Sequencer::ScopedObserver<ArrangeSidebar, Core::Sequencer::NoteSequence>>
        noteSequenceObserver;
    std::vector<std::unique_ptr<Core::Sequencer::ScopedObserver<ArrangeSidebar, Core::Sequencer::Transform>>>
        transformObservers;
    juce::Rectangle<int> dividerArea;
    std::vector<ComponentAndLabel> entries;
    std::map<std::string, juce::String> tooltips;

    /** Rows built but not placed (the timing rows of a clip without voicing): children without bounds. */
    std::vector<ComponentAndLabel> unplacedRows;
    /** The rows of the last rebuild: a rebuild can run inside the click of one of its own buttons. */
    Components::RetiredComponents retiredRows;
    bool lastRowIsSeparator = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ArrangeSidebar)
};

} // namespace Quorel::UI::Layout
