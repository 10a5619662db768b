/*
 * Gives the modulation tests a running processor and plain values to compare in place of clip
 * objects. A test sets a scale, a parameter or a chord through the fixture, lets the section under
 * test write its row arrangements, then reads them back. Those reads build on each other: clipsOf
 * lists a row's clips, notesOf turns a clip into sorted keys, and pitchClassesOf reduces the keys
 * to a set. The processor lives inside the fixture, so a component built on it has to be destroyed
 * first.
 */
#pragma once

#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ProcessorParameters.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/Chord.h"
#include "sequencer/notes/NoteSequence.h"
#include "state/create/CreateArrangementManager.h"
#include "theory/core/NotesData.h"
#include "theory/scales/ScalesData.h"

#include "tests/ui/widgets/PreviewProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <set>
#include <stdexcept>
#include <vector>

namespace Quorel::UI::Testing
{

/** The preview processor with the Create page shown (so that the Create sections follow the
    Browse scale) and helpers that read the chords of the section rows. */
struct ModulationFixture
{
    ModulationFixture()
    {
        // The member preview is already built when this body runs, so the parameter reaches a live
        // processor before a test makes its component.
        parameters().setValue (Plugin::ParameterIds::mainTabs, Core::Parameters::AttachmentValue (1), false);
    }

    Plugin::PluginAudioProcessor& processor() { return *preview.processor; }
    Core::Parameters::ParameterManager& parameters() { return preview.parameters(); }
    State::Create& create() { return processor().getCreate(); }
    State::CreateArrangementManager& sections() { return *processor().getCreateArrangementManager(); }
    Base::TrackComponent::ClipSelection* selection() { return &processor().getClipSelection(); }

    static Core::MusicTheory::ScalesData::ScalePtr scale (const juce::String& name)
    {
        return Core::MusicTheory::ScalesData::loadBuiltIn().getScaleByName (name);
    }

    static std::shared_ptr<Core::MusicTheory::Note> note (int pitchClass)
    {
        return Core::MusicTheory::NotesData::loadBuiltIn().getNoteByPitchClass (pitchClass);
    }

    void setBrowseScale (const juce::String& name)
    {
        // An unknown name throws, so a misspelt scale fails the test at once and cannot leave it
        // running on the scale set before.
        const auto found = scale (name);
        if (found == nullptr)
            throw std::invalid_argument (name.toStdString());
        processor().getBrowse().setSelectedScale (found->getScaleId());
    }

    void setParameter (const char* id, float value)
    {
        parameters().setValue (id, Core::Parameters::AttachmentValue (value), false);
    }

    /** A chord clip of the keys on the main master track, one beat long at the beat. */
    std::shared_ptr<Core::Sequencer::Clip> addMainChord (const std::vector<int>& keys, int beat)
    {
        auto& main = *processor().getMainArrangement();
        // The clip is created and filled first and attached last, so it is a whole chord when it
        // reaches the track. A beat is 960 ticks here: beat 2 starts at 1920.
        const auto uid = main.createClip ({Core::Sequencer::Clip::noteSequenceContent, "chord"}, {false, true},
                                          Core::Sequencer::ActionContext::allClear());
        // Keys are narrowed to eight bits, so callers keep to the MIDI range 0 to 127.
        for (const int key : keys)
            main.getClip (uid)->getNoteSequence()->createNote ({(std::uint8_t) key, 100, 0.0, 960.0},
                                                               {.undoable = false, .newTransaction = false});
        main.getMasterTrack()->attachClip (uid, 960.0 * beat, 960.0, Core::Sequencer::ActionContext::notifyOnly());
        return main.getClip (uid);
    }

    /** The clips of an arrangement's master track, by start. */
    static std::vector<std::shared_ptr<Core::Sequencer::Clip>>
    clipsOf (const std::weak_ptr<Core::Sequencer::Arrangement>& section)
    {
        // An expired section or one without a master track gives an empty list, not a failure. The
        // shared pointers keep the clips alive even if the row is rebuilt afterwards.
        std::vector<std::shared_ptr<Core::Sequencer::Clip>> clips;
        const auto arrangement = section.lock();
        const auto master = arrangement != nullptr ? arrangement->getMasterTrack() : nullptr;
        if (master == nullptr)
            return clips;
        for (const auto uid : master->getClipUids())
            clips.push_back (arrangement->getClip (uid));
        return clips;
    }

    /** The MIDI notes a clip holds, ascending. */
    static std::vector<int> notesOf (const Core::Sequencer::Clip& clip)
    {
        std::vector<int> keys;
        if (const auto* sequence = clip.getNoteSequence())
            for (const auto& [uid, note] : sequence->getNotes())
                keys.push_back ((int) note->key);
        // Sorting makes the vectors of two clips comparable whatever order the sequence stores its
        // notes in. Doubled keys stay doubled.
        std::sort (keys.begin(), keys.end());
        return keys;
    }

    /** The pitch classes of a clip's notes. */
    static std::set<int> pitchClassesOf (const Core::Sequencer::Clip& clip)
    {
        // Octaves and doublings collapse: keys 60, 64, 67 and 72 give {0, 4, 7}.
        std::set<int> classes;
        for (const auto key : notesOf (clip))
            classes.insert (key % 12);
        return classes;
    }

    /** The step (cell of one chord length) a clip starts at. */
    int stepOf (const std::weak_ptr<Core::Sequencer::Arrangement>& section, const Core::Sequencer::Clip& clip)
    {
        // The section must be alive and have a master track, as neither is tested here.
        const auto master = section.lock()->getMasterTrack();
        return juce::roundToInt (master->getClipStart (clip.getUid()) / sections().getChordLengthTicks());
    }

    PreviewProcessor preview;
};

/** A press and release at a point of a component, through its own mouse handlers. */
inline void clickAt (juce::Component& component, juce::Point<int> position, int clicks = 1)
{
    const auto now = juce::Time::getCurrentTime();
    const auto mods = juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier);
    // The component is both target and originator, so the position is in its own coordinates. The
    // handlers are called directly, with no hit test, so a child lying at that point does not take
    // the click.
    const auto at = position.toFloat();
    const juce::MouseEvent event (juce::Desktop::getInstance().getMainMouseSource(), at, mods, 1.0f, 0.0f, 0.0f, 0.0f,
                                  0.0f, &component, &component, now, at, now, clicks, false);
    component.mouseDown (event);
    component.mouseUp (event);
    // A double-click runs as down, up, double-click, with one press instead of two.
    if (clicks == 2)
        component.mouseDoubleClick (event);
}

} // namespace Quorel::UI::Testing
