#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quorel::UI::Testing
{

/** What the editor gallery draws, always after a detected C, Am, F and G with C major chosen. */
enum class EditorGalleryState
{
    /** The editor as a musician first meets it. */
    detected,
    /** A damaged audio file dropped on the editor: the Detect panel says so over the chords. */
    unreadableFile,
    /** A session restored while an audio export renders: the export's warning over the pop-up. */
    exportSessionReplaced
};

/** A prepared MIDI-edition processor in the state, drawn at the editor's default size. */
juce::Image renderEditorGallery (EditorGalleryState state = EditorGalleryState::detected);

} // namespace Quorel::UI::Testing
