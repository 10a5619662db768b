#include "ui/arrange/MixersComponent.h"

#include "playback/hosting/PluginInstance.h"
#include "playback/sampler/InternalInstrumentId.h"
#include "ui/controls/RotarySlider.h"
#include "ui/controls/VerticalSliderWithMeter.h"

#include "tests/ui/arrange/ArrangeTestSupport.h"
#include "tests/ui/arrange/MixerTestSupport.h"
#include "tests/ui/timeline/TimelineTestSupport.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Layout
{
namespace
{
using Engine = ::Quorel::Playback::PlaybackEngine;
using Details = juce::DragAndDropTarget::SourceDetails;
using TrackPtr = std::shared_ptr<Core::Sequencer::Track>;

/** The fixture's project with two more user tracks and its mixer laid out. */
struct MixerPage : Testing::MixerFixture
{
    MixerPage()
    {
        firstUid = addTrack ("First");
        secondUid = addTrack ("Second");
        mixer.refreshChannels();
        mixer.setBounds (0, 0, mixer.getContentWidth(), 400);
    }

    MixersComponent::Channel& strip (int index) { return *mixer.getChannel (index); }
    /** The strip of a track, by its uid. */
    MixersComponent::Channel& stripOf (unsigned int trackUid)
    {
        for (int i = 0; i < mixer.getNumChannels(); ++i)
            if (const auto track = strip (i).getTrack(); track != nullptr && track->getUid() == trackUid)
                return strip (i);

        throw std::runtime_error ("no strip");
    }
    MixersComponent::Channel& busStrip() { return strip (mixer.getNumChannels() - 1); }

    /** A drag of the combo over the strip at a point of the strip. */
    static Details over (Components::PluginCombo& combo, juce::Point<int> position)
    {
        return Details (juce::var ((int) combo.getEngineUid()), &combo, position);
    }

    static float firstParameter (pluginmanager::PluginInstance* instance)
    {
        return instance != nullptr ? instance->getPlugin()->getParameters()[0]->getValue() : -1.0f;
    }

    Utility::SelectedItem<TrackPtr> selectedTrack;
    MixersComponent mixer {processor(), &selectedTrack};
    unsigned int firstUid = 0, secondUid = 0;
};

// A strip per track in the arrangement's order, then one per bus engine, 149 px each.
TEST (MixersComponentTest, ShowsTheTracksInOrderThenTheBuses)
{
    MixerPage page;
    const auto buses = page.engines()->getBusEngines();
    const auto& tracks = page.main().getTracks();
    ASSERT_EQ (page.mixer.getNumChannels(), (int) (tracks.size() + buses.size()));
    EXPECT_EQ (page.mixer.getContentWidth(), 149 * page.mixer.getNumChannels());

    int index = 0;

    for (const auto& track : tracks)
    {
        auto& strip = page.strip (index);
        EXPECT_EQ (strip.getBounds(), juce::Rectangle<int> (149 * index, 0, 149, 400));
        EXPECT_FALSE (strip.isBusStrip());
        EXPECT_EQ (strip.getTrack(), track);
        EXPECT_EQ (strip.getNameLabel().getText(), juce::String (track->getName()));
        EXPECT_EQ (strip.getEngine(), page.engines()->getEngineForTrack (track->getUid()));
        ASSERT_NE (strip.getInstrumentCombo(), nullptr);
        ++index;
    }

    for (auto* bus : buses)
    {
        auto& strip = page.strip (index++);
        EXPECT_TRUE (strip.isBusStrip());
        EXPECT_EQ (strip.getEngine(), bus);
        EXPECT_EQ (strip.getNameLabel().getText(), juce::String (bus->getName()));
        EXPECT_EQ (strip.getInstrumentCombo(), nullptr);
    }

    // Adding a track and refreshing puts it before the buses.
    const auto third = page.addTrack ("Third");
    page.mixer.refreshChannels();
    EXPECT_EQ (page.strip ((int) tracks.size() - 1).getTrack()->getUid(), third);
}

/** The engines' document as a session saved without their settings holds it. */
Core::Sequencer::SerializedData withoutLiveStates (const Core::Sequencer::SerializedData& document)
{
    auto engines = document.get<std::vector<Core::Sequencer::SerializedData>> ("engines");

    for (auto& engine : engines)
    {
        Core::Sequencer::SerializedData properties;

        for (const auto& [key, value] : engine.get<Core::Sequencer::SerializedData> ("properties"))
            if (key != "live_state")
                properties.set (key, value);

        engine.set ("properties", properties);
    }

    Core::Sequencer::SerializedData result;
    result.set ("engines", engines);
    return result;
}

// The strips' controls take the engines' values when the mixer opens; that writes nothing into
// the saved state, not even the settings a restored session lacked.
TEST (MixersComponentTest, OpeningTheMixerLeavesTheEnginesDocumentAsItWas)
{
    Testing::MixerFixture fixture;
    fixture.addTrack ("First");
    const auto engines = fixture.engines();
    engines->deserialize (withoutLiveStates (engines->serialize()))();
    fixture.processor().getUndoManager().clearUndoHistory();
    const auto before = engines->serialize();

    Utility::SelectedItem<TrackPtr> selectedTrack;
    MixersComponent mixer {fixture.processor(), &selectedTrack};
    mixer.refreshChannels();

    ASSERT_GT (mixer.getNumChannels(), 2);
    EXPECT_EQ (engines->serialize(), before);
    EXPECT_FALSE (fixture.processor().getUndoManager().canUndo());
}

// The strip's controls are bound to its engine's parameters; the layout follows the strip table.
TEST (MixersComponentTest, ControlsAreBoundToTheEngineAndLaidOut)
{
    MixerPage page;
    auto& strip = page.stripOf (page.firstUid);
    auto& engine = page.engineOf (page.firstUid);

    const struct
    {
        juce::Component* control;
        int kind;
        juce::Rectangle<int> bounds;
    } rows[] = {
        {strip.getVolumeSlider(), Engine::volumeParameter, {81, 26, 28, 112}},
        {strip.getPanSlider(), Engine::panParameter, {31, 101, 30, 30}},
        {&strip.getSoloToggle(), Engine::soloParameter, {31, 29, 30, 30}},
        {&strip.getMuteToggle(), Engine::muteParameter, {31, 59, 30, 30}},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (Engine::getParameterId (row.kind));
        EXPECT_EQ (row.control->getBounds(), row.bounds);
    }

    strip.getSoloToggle().triggerClick();
    strip.getMuteToggle().triggerClick();
    juce::MessageManager::getInstance()->runDispatchLoopUntil (10);
    EXPECT_TRUE (engine.isSoloed());
    EXPECT_GT (engine.getParameterAttachment (Engine::getParameterId (Engine::muteParameter))
                   ->getParamData()
                   .currentValue.load(),
               0.5f);

    strip.getVolumeSlider()->setValue (strip.getVolumeSlider()->getMinimum(), juce::sendNotificationSync);
    EXPECT_FLOAT_EQ (engine.getParameterAttachment (Engine::getParameterId (Engine::volumeParameter))
                         ->getParamData()
                         .currentValue.load(),
                     (float) strip.getVolumeSlider()->getMinimum());

    EXPECT_EQ (strip.getInstrumentCombo()->getBounds(), juce::Rectangle<int> (8, 156, 132, 28));

    for (int slot = 0; slot < Engine::numInserts; ++slot)
        EXPECT_EQ (strip.getInsertCombo (slot)->getBounds(), juce::Rectangle<int> (8, 192 + 28 * slot, 132, 28));
}

// Three slots show at first; a filled third slot shows the fourth, a filled fourth the fifth, and
// emptying them hides nothing.
TEST (MixersComponentTest, FilledSlotsRevealTheNextOne)
{
    MixerPage page;
    auto& strip = page.stripOf (page.firstUid);
    auto& engine = page.engineOf (page.firstUid);
    const auto shown = [&]
    {
        std::vector<bool> visible;
        for (int slot = 0; slot < Engine::numInserts; ++slot)
            visible.push_back (strip.getInsertCombo (slot)->isVisible());
        return visible;
    };

    EXPECT_EQ (shown(), (std::vector<bool> {true, true, true, false, false}));
    engine.setInsertId (page.plugins.gainId(), 2);
    EXPECT_EQ (shown(), (std::vector<bool> {true, true, true, true, false}));
    engine.setInsertId (page.plugins.gainId(), 3);
    EXPECT_EQ (shown(), (std::vector<bool> {true, true, true, true, true}));
    engine.setInsertId ({}, 3);
    engine.setInsertId ({}, 2);
    EXPECT_EQ (shown(), (std::vector<bool> {true, true, true, true, true}));

    // A strip built for an engine whose fourth slot is filled shows five at once.
    page.mixer.refreshChannels();
    engine.setInsertId (page.plugins.gainId(), 3);
    page.mixer.refreshChannels();
    EXPECT_TRUE (page.stripOf (page.firstUid).getInsertCombo (4)->isVisible());
}

// Over an insert slot the middle replaces it, the upper quarter inserts before it and the lower
// quarter before the next one; an instrument only targets a track strip's instrument combo.
TEST (MixersComponentTest, ADragOverASlotShowsWhereItWouldLand)
{
    MixerPage page;
    auto& target = page.stripOf (page.secondUid);
    auto& source = page.stripOf (page.firstUid);
    auto& insert = *source.getInsertCombo (0);
    auto& instrument = *source.getInstrumentCombo();
    const auto slot1Top = 192 + 28;

    const struct
    {
        const char* name;
        Components::PluginCombo* combo;
        MixersComponent::Channel* strip;
        int y;
        int index;
        bool replaces;
    } rows[] = {
        {"middle of slot 2", &insert, &target, slot1Top + 14, 1, true},
        {"upper quarter of slot 2", &insert, &target, slot1Top + 3, 1, false},
        {"lower quarter of slot 2", &insert, &target, slot1Top + 25, 2, false},
        {"lower quarter of the last slot", &insert, &target, 192 + 28 * 4 + 25, 4, false},
        {"above the slots", &insert, &target, 100, -1, false},
        {"instrument on the instrument combo", &instrument, &target, 170, MixersComponent::Channel::instrumentDrop,
         false},
        {"instrument on a slot", &instrument, &target, slot1Top + 14, -1, false},
        {"instrument on a bus", &instrument, &page.busStrip(), 170, -1, false},
    };

    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        EXPECT_TRUE (row.strip->isInterestedInDragSource (MixerPage::over (*row.combo, {70, row.y})));
        row.strip->itemDragMove (MixerPage::over (*row.combo, {70, row.y}));
        EXPECT_EQ (row.strip->getDropIndex(), row.index);

        if (row.index >= 0)
        {
            EXPECT_EQ (row.strip->doesDropReplace(), row.replaces);
        }

        row.strip->mouseUp (Testing::buttonEvent (*row.strip, juce::ModifierKeys::leftButtonModifier));
        EXPECT_EQ (row.strip->getDropIndex(), -1);
    }

    // Only plug-in combos are dragged here.
    juce::Label other;
    EXPECT_FALSE (target.isInterestedInDragSource (Details ({}, &other, {70, 170})));
}

// An instrument dropped on another track's instrument combo gives that track a copy with its
// state; the source keeps its own. On its own strip or a bus nothing happens.
TEST (MixersComponentTest, DroppingAnInstrumentCopiesItToTheTrack)
{
    MixerPage page;
    auto& source = page.engineOf (page.firstUid);
    auto& target = page.engineOf (page.secondUid);
    source.setInstrumentId (page.plugins.sineId());
    ASSERT_NE (source.getInstrumentPlugin(), nullptr);
    source.getInstrumentPlugin()->getPlugin()->getParameters()[0]->setValueNotifyingHost (0.8f);
    const auto targetBefore = target.getStoredInstrumentId();
    auto& combo = *page.stripOf (page.firstUid).getInstrumentCombo();

    for (auto* strip : {&page.stripOf (page.firstUid), &page.busStrip()})
    {
        strip->itemDragMove (MixerPage::over (combo, {70, 170}));
        strip->itemDropped (MixerPage::over (combo, {70, 170}));
    }

    EXPECT_EQ (target.getStoredInstrumentId(), targetBefore);

    auto& strip = page.stripOf (page.secondUid);
    strip.itemDragMove (MixerPage::over (combo, {70, 170}));
    strip.itemDropped (MixerPage::over (combo, {70, 170}));
    EXPECT_EQ (strip.getDropIndex(), -1);
    EXPECT_EQ (target.getStoredInstrumentId(), page.plugins.sineId());
    EXPECT_FLOAT_EQ (MixerPage::firstParameter (target.getInstrumentPlugin()), 0.8f);
    EXPECT_EQ (source.getStoredInstrumentId(), page.plugins.sineId());
    EXPECT_EQ (strip.getInstrumentCombo()->getNameLabel().getText(), page.plugins.sine.name);

    // Dropped away from the instrument combo, nothing changes.
    source.setInstrumentId (Core::Sampler::makeInternalInstrumentId (2));
    strip.itemDragMove (MixerPage::over (combo, {70, 300}));
    strip.itemDropped (MixerPage::over (combo, {70, 300}));
    EXPECT_EQ (target.getStoredInstrumentId(), page.plugins.sineId());
}

// An insert dropped on the middle of another strip's occupied slot replaces it with a copy, state
// included, and stays where it was; within one strip it moves.
TEST (MixersComponentTest, DroppingAnInsertCopiesItAcrossStripsAndMovesItWithinOne)
{
    MixerPage page;
    auto& source = page.engineOf (page.firstUid);
    auto& target = page.engineOf (page.secondUid);
    source.setInsertId (page.plugins.gainId(), 0);
    source.getInsertPlugin (0)->getPlugin()->getParameters()[0]->setValueNotifyingHost (0.25f);
    target.setInsertId (page.plugins.gainId(), 1);
    auto& sourceStrip = page.stripOf (page.firstUid);
    auto& targetStrip = page.stripOf (page.secondUid);
    auto& combo = *sourceStrip.getInsertCombo (0);

    targetStrip.itemDragMove (MixerPage::over (combo, {70, 192 + 28 + 14}));
    targetStrip.itemDropped (MixerPage::over (combo, {70, 192 + 28 + 14}));
    EXPECT_FLOAT_EQ (MixerPage::firstParameter (target.getInsertPlugin (1)), 0.25f);
    EXPECT_EQ (target.getStoredInsertId (0), juce::String());
    EXPECT_EQ (source.getStoredInsertId (0), page.plugins.gainId());
    EXPECT_FLOAT_EQ (MixerPage::firstParameter (source.getInsertPlugin (0)), 0.25f);

    // Onto the empty third slot of its own strip: the insert moves there.
    sourceStrip.itemDragMove (MixerPage::over (combo, {70, 192 + 56 + 14}));
    sourceStrip.itemDropped (MixerPage::over (combo, {70, 192 + 56 + 14}));
    EXPECT_EQ (source.getStoredInsertId (0), juce::String());
    EXPECT_EQ (source.getStoredInsertId (2), page.plugins.gainId());
    EXPECT_EQ (sourceStrip.getInsertCombo (2)->getNameLabel().getText(), page.plugins.gain.name);
    EXPECT_EQ (sourceStrip.getInsertCombo (0)->getNameLabel().getText(), "None");
    EXPECT_TRUE (sourceStrip.getInsertCombo (3)->isVisible());

    // A drop that lands nowhere does nothing.
    auto& moved = *sourceStrip.getInsertCombo (2);
    targetStrip.itemDragMove (MixerPage::over (moved, {70, 60}));
    targetStrip.itemDropped (MixerPage::over (moved, {70, 60}));
    EXPECT_EQ (target.getStoredInsertId (0), juce::String());
}

// A drag that starts on a slot carries the slot's engine uid and keeps the image under the pointer.
TEST (MixersComponentTest, DraggingASlotStartsADragWithItsEngineUid)
{
    MixerPage page;
    auto& strip = page.stripOf (page.firstUid);
    auto& combo = *strip.getInsertCombo (1);
    juce::var description;
    juce::Component* source = nullptr;
    juce::Point<int> offset;
    strip.startDrag = [&] (const juce::var& d, juce::Component& s, juce::Point<int> o)
    {
        description = d;
        source = &s;
        offset = o;
    };

    strip.mouseDrag (
        Testing::mouseEvent (combo, {20.0f, 10.0f}, juce::ModifierKeys::leftButtonModifier, {10.0f, 10.0f}, true));
    EXPECT_EQ ((int) description, (int) page.engineOf (page.firstUid).getUid());
    EXPECT_EQ (source, &combo);
    // The pointer at (28, 230) in the strip, the combo at (8, 220, 132, 28).
    EXPECT_EQ (offset, juce::Point<int> (28 - 66 - 8, 230 - 14 - 220));

    source = nullptr;
    strip.mouseDrag (
        Testing::mouseEvent (strip, {20.0f, 10.0f}, juce::ModifierKeys::leftButtonModifier, {10.0f, 10.0f}, true));
    EXPECT_EQ (source, nullptr);
}

// "Delete Track" is offered on user track strips only, and asks the mixer's owner.
TEST (MixersComponentTest, TheMenuOffersDeleteTrackOnUserTracksOnly)
{
    MixerPage page;
    int deletes = 0;
    page.mixer.onDeleteTrack = [&] { ++deletes; };
    page.mixer.refreshChannels();

    const auto enabled = [] (const juce::PopupMenu& menu)
    {
        juce::PopupMenu::MenuItemIterator items (menu);
        return items.next() && items.getItem().itemID == 1 && items.getItem().text == "Delete Track"
               && items.getItem().isEnabled;
    };

    EXPECT_FALSE (enabled (page.stripOf (page.preview->masterUid).buildPopUpMenu (true)));
    EXPECT_FALSE (enabled (page.busStrip().buildPopUpMenu (false)));
    EXPECT_TRUE (enabled (page.stripOf (page.firstUid).buildPopUpMenu (false)));

    page.stripOf (page.firstUid).handleMenu (0);
    EXPECT_EQ (deletes, 0);
    page.stripOf (page.firstUid).handleMenu (1);
    EXPECT_EQ (deletes, 1);
}

// A press on a track strip selects its track and routes live input to it; the strip shows the
// selected look.
TEST (MixersComponentTest, APressSelectsTheTrack)
{
    MixerPage page;
    auto* strip = dynamic_cast<MixersComponent::TrackChannel*> (&page.stripOf (page.secondUid));
    ASSERT_NE (strip, nullptr);

    Testing::click (*strip);
    ASSERT_NE (page.selectedTrack.getSelectedItem(), nullptr);
    EXPECT_EQ (page.selectedTrack.getSelectedItem()->getUid(), page.secondUid);
    EXPECT_TRUE (strip->isSelected());
    EXPECT_EQ (page.processor().getMidiInputTrack(), page.secondUid);

    const auto image = strip->createComponentSnapshot (strip->getLocalBounds(), true, 1.0f);
    // The teal band under the hover and selection overlay.
    const auto band = image.getPixelAt (140, 3);
    EXPECT_NEAR (band.getRed(), 0x5E, 12);
    EXPECT_NEAR (band.getGreen(), 0xAD, 12);
    EXPECT_NEAR (band.getBlue(), 0xB2, 12);

    page.selectedTrack.setSelectedItem (page.main().getTrack (page.firstUid));
    EXPECT_FALSE (strip->isSelected());
}

// The label follows a rename; once the track is gone the meter reads 0 and drops are ignored.
TEST (MixersComponentTest, FollowsTheTrackAndOutlivesItSafely)
{
    MixerPage page;
    auto& strip = page.stripOf (page.firstUid);
    page.main()
        .getTrack (page.firstUid)
        ->getProperties()
        .set<std::string> ("name", "Renamed", Core::Sequencer::ActionContext::notifyOnly());
    EXPECT_EQ (strip.getNameLabel().getText(), "Renamed");

    ASSERT_NE (strip.getVolumeSlider()->levelSource, nullptr);
    EXPECT_GE (strip.getVolumeSlider()->levelSource (0), 0.0f);

    auto& other = *page.stripOf (page.secondUid).getInsertCombo (0);
    page.engineOf (page.secondUid).setInsertId (page.plugins.gainId(), 0);
    page.main().deleteTrack (page.firstUid, Core::Sequencer::ActionContext::notifyOnly());
    EXPECT_EQ (strip.getVolumeSlider()->levelSource (0), 0.0f);
    EXPECT_EQ (strip.getVolumeSlider()->levelSource (1), 0.0f);
    strip.itemDragMove (MixerPage::over (other, {70, 192 + 14}));
    strip.itemDropped (MixerPage::over (other, {70, 192 + 14}));
    EXPECT_EQ (strip.getDropIndex(), -1);

    page.mixer.refreshChannels();
    EXPECT_EQ (page.mixer.getNumChannels(),
               (int) (page.main().getTracks().size() + page.engines()->getBusEngines().size()));
}

} // namespace
} // namespace Quorel::UI::Layout
