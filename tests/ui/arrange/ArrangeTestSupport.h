#pragma once

#include "processor/parameters/ParameterManager.h"
#include "processor/parameters/ProcessorParameters.h"
#include "sequencer/model/Scene.h"
#include "state/selection/MultiSelectedItem.h"
#include "state/selection/SelectedItem.h"

#include "tests/ui/timeline/TimelineTestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <map>
#include <memory>

namespace Quorel::UI::Testing
{

/** The timeline fixture with the Arrange page's track and scene selections, and helpers to make
    scenes and mouse events. */
struct ArrangeFixture : TimelineFixture
{
    using ScenePtr = std::shared_ptr<Core::Sequencer::Scene>;
    using TrackPtr = std::shared_ptr<Core::Sequencer::Track>;

    /** Without the preview processor's chord: the master track starts empty. */
    ArrangeFixture()
    {
        main().deleteClip (preview.chordUid, Core::Sequencer::ActionContext::allClear());
        undo().clearUndoHistory();
    }

    Utility::SelectedItem<TrackPtr> selectedTrack;
    Utility::MultiSelectedItem<ScenePtr> selectedScenes;

    Utility::MultiSelectedItem<std::shared_ptr<Core::Sequencer::Clip>>& clips()
    {
        return processor().getClipSelection();
    }
    Core::Sequencer::UndoManager& undo() { return processor().getUndoManager(); }

    /** A scene made without an undo step. */
    ScenePtr addScene (double start, double length, const juce::String& name)
    {
        const auto uid = main().createScene (start, length, name, Core::Sequencer::ActionContext::notifyOnly());
        return main().getScene (uid);
    }
};

/** A mouse event on a component: position and press position in its coordinates, buttons and keys
    held, and whether the mouse moved since the press. */
inline juce::MouseEvent mouseEvent (juce::Component& component, juce::Point<float> position, int flags,
                                    juce::Point<float> pressedAt, bool dragged, juce::Component* originator = nullptr)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys (flags),
                             1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, originator != nullptr ? originator : &component,
                             now, pressedAt, now, 1, dragged);
}

/** Counts the announcements of parameters, every write being one. */
struct ParameterWrites : Core::Parameters::ParameterManager::Listener
{
    explicit ParameterWrites (Core::Parameters::ParameterManager& managerToUse) : manager (managerToUse)
    {
        for (const auto* id : {Plugin::ParameterIds::arrangeMainZoom, Plugin::ParameterIds::arrangeMainScrollX})
            manager.addListener (id, this);
    }

    ~ParameterWrites() override
    {
        for (const auto* id : {Plugin::ParameterIds::arrangeMainZoom, Plugin::ParameterIds::arrangeMainScrollX})
            manager.removeListener (id, this);
    }

    void parameterChanged (const juce::String& id, float) override { ++counts[id]; }
    int zoom() { return counts[Plugin::ParameterIds::arrangeMainZoom]; }
    int scroll() { return counts[Plugin::ParameterIds::arrangeMainScrollX]; }
    void reset() { counts.clear(); }

    Core::Parameters::ParameterManager& manager;
    std::map<juce::String, int> counts;
};

} // namespace Quorel::UI::Testing
