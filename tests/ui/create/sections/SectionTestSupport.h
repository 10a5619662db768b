#pragma once

#include "processor/PluginAudioProcessor.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "state/create/CreateArrangementManager.h"
#include "theory/core/ChordsData.h"

#include "tests/support/ReferenceImage.h"
#include "tests/ui/widgets/PreviewProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <gtest/gtest.h>

#include <memory>

// A real processor for the Create page's sections, with helpers for their rows and pictures.
namespace Quorel::UI::Testing
{

struct SectionFixture
{
    using Arrangement = Core::Sequencer::Arrangement;
    using ArrangementPtr = std::shared_ptr<Arrangement>;
    using ClipPtr = std::shared_ptr<Core::Sequencer::Clip>;

    Plugin::PluginAudioProcessor& processor() { return *preview.processor; }
    std::shared_ptr<State::CreateArrangementManager> sections() { return processor().getCreateArrangementManager(); }
    auto& selection() { return processor().getClipSelection(); }
    Core::Sequencer::UndoManager& undo() { return processor().getUndoManager(); }
    double step() const { return 960.0 * preview.processor->getChordPreviewDurationBeats(); }

    /** A chord clip of the library chord ("C maj") on the arrangement's master track. */
    ClipPtr addChord (Arrangement& arrangement, const juce::String& symbol, double start, double length,
                      const Core::Sequencer::ActionContext& ctx = Core::Sequencer::ActionContext::notifyOnly())
    {
        const auto chord = Core::MusicTheory::ChordsData::getInstance()->getChordBySymbol (symbol);
        const auto uid = arrangement.createChordClip (chord, Core::Sequencer::ActionContext::allClear());
        arrangement.getMasterTrack()->attachClip (uid, start, length, ctx);
        return arrangement.getClip (uid);
    }

    size_t clipCount (const Arrangement& arrangement) { return arrangement.getMasterTrack()->getClipUids().size(); }

    PreviewProcessor preview;
};

/** A mouse event at a position of the component, as delivered to it. */
inline juce::MouseEvent mouseAt (juce::Component& component, juce::Point<float> position,
                                 int flags = juce::ModifierKeys::leftButtonModifier)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys (flags),
                             1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, position, now, 1, false);
}

/** The component painted over the window background, compared with the reference kept beside
    its test (folder relative to the repository). */
inline ::testing::AssertionResult matchesSectionReference (juce::Component& component, const juce::String& folder,
                                                           const juce::String& name)
{
    juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
    {
        juce::Graphics g (image);
        g.fillAll (juce::Colour (0xff1c1c1c));
        component.paintEntireComponent (g, true);
    }
    const auto file = juce::File (QUOREL_SOURCE_DIR).getChildFile (folder).getChildFile (name);
    return ::Quorel::Testing::matchesReferenceImage (image, file, "create-" + name);
}

} // namespace Quorel::UI::Testing
