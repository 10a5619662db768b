#pragma once

#include "sequencer/model/Project.h"
#include "sequencer/notes/NoteSequence.h"
#include "ui/pianoroll/MIDIKeysComponent.h"
#include "ui/pianoroll/MIDINotesComponent.h"

#include "tests/ui/timeline/TimelineTestSupport.h"

#include <algorithm>
#include <juce_gui_basics/juce_gui_basics.h>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

namespace Quorel::UI::Testing
{
/** A mouse event on a component, in its own coordinates, as the framework builds it. */
inline juce::MouseEvent pianoRollEvent (juce::Component& component, juce::Point<float> position,
                                        juce::Point<float> downPosition,
                                        int flags = juce::ModifierKeys::leftButtonModifier, int clicks = 1,
                                        bool dragged = false)
{
    const auto now = juce::Time::getCurrentTime();
    return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), position, juce::ModifierKeys (flags),
                             1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, now, downPosition, now, clicks,
                             dragged);
}

/** The notes of a sequence as the user sees them, "key@start+length" in key and start order,
    behind "detached" when the clip no longer follows its track. */
inline std::string describeNotes (const Core::Sequencer::NoteSequence& sequence)
{
    std::vector<std::tuple<int, double, double>> rows;

    for (const auto& entry : sequence.getNotes())
        rows.emplace_back (entry.second->key, entry.second->start, entry.second->length);

    std::sort (rows.begin(), rows.end());
    std::string text = sequence.isDetached() ? "detached" : "attached";

    for (const auto& [key, start, length] : rows)
    {
        text.append (1, ' ').append (std::to_string (key)).append (1, '@').append (std::to_string ((int) start));
        text.append (1, '+').append (std::to_string ((int) length));
    }

    return text;
}

/** A note grid on a timeline of 10 ticks a pixel (a 4/4 bar is 384 pixels), 970 pixels high so
    every key row is 10 pixels: the row of key k starts at y = (120 - k) * 10. */
struct PianoRollFixture
{
    using ClipPtr = std::shared_ptr<Core::Sequencer::Clip>;
    using BoxPtr = Layout::MIDINotesComponent::BoxPtr;

    PianoRollFixture() = default;

    ~PianoRollFixture()
    {
        grid.reset();
        clips().clearSelection (false);
        drain();
    }

    Plugin::PluginAudioProcessor& processor() { return timelineFixture.processor(); }
    Layout::MIDINotesComponent::ClipSelection& clips() { return processor().getClipSelection(); }
    Core::Sequencer::UndoManager& undo() { return processor().getUndoManager(); }

    /** A clip on the keys track with notes of the given keys, starts and lengths, shown in the grid.
        A note clip is detached unless asked: an attached one plays its track's chords. */
    ClipPtr show (std::initializer_list<Core::Sequencer::NoteData> noteData, bool chord = false, bool detached = true)
    {
        auto& main = timelineFixture.main();
        const auto uid = main.createClip ({Core::Sequencer::Clip::noteSequenceContent, "clip"},
                                          {detached && !chord, chord}, Core::Sequencer::ActionContext::allClear());
        clip = main.getClip (uid);

        for (const auto& data : noteData)
            clip->getNoteSequence()->createNote (data, {.undoable = false, .newTransaction = false});

        // Each shown clip gets a span of its own on the track.
        timelineFixture.keys()->attachClip (uid, 4 * 3840.0 * shownClips++, 4 * 3840.0,
                                            Core::Sequencer::ActionContext::notifyOnly());
        clips().addItem (clip, true);
        grid = std::make_unique<Layout::MIDINotesComponent> (processor(), &keys, timeline, &clips(), &notes);
        grid->setBounds (0, 0, 4 * 384, 970);
        grid->setClip (clip, true);
        undo().clearUndoHistory();
        return clip;
    }

    Core::Sequencer::NoteSequence& sequence() { return *clip->getNoteSequence(); }
    std::string document() { return describeNotes (sequence()); }
    juce::String lastStep() { return undo().getUndoDescription(); }
    BoxPtr box (size_t index) { return grid->getVisibleNoteComponents().at (index); }

    /** The box that shows the note starting at the given tick on the given key, or empty. */
    BoxPtr boxAt (int key, double start)
    {
        for (const auto& shown : grid->getVisibleNoteComponents())
            if (shown->note.key == key && shown->note.start == start)
                return shown;

        return {};
    }

    static void drain() { drainMessages(); }

    TimelineFixture timelineFixture;
    TestTimeline timeline {processor(), 384};
    Layout::MIDIKeysComponent keys {processor()};
    Layout::MIDINotesComponent::NoteSelection notes;
    std::unique_ptr<Layout::MIDINotesComponent> grid;
    ClipPtr clip;
    int shownClips = 0;
};
} // namespace Quorel::UI::Testing
