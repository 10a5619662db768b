/*
 * Compares a selection of tooltip texts with literal copies, character by character, so leading
 * spaces, punctuation and spelling all count. An edit to one of these texts has to be made in both
 * places.
 */
#include "ui/style/TooltipTexts.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Style
{
namespace
{

TEST (TooltipTextsTest, TextsKeepTheirExactSpacingAndSpelling)
{
    // The first half of each pair is a reference, so the table points at the constants themselves.
    // The three prefixes end in a space, which is part of the expected text.
    const std::pair<const juce::String&, const char*> cases[] = {
        {Tooltips::Settings::bindSemitones, " Transpose bound notes up or down keyboard in semitones"},
        {Tooltips::Arrange::editDivision, " Select a division resolution for editing chord and MIDI clips"},
        {Tooltips::Sidebar::strumProfile, " Select a Strum Sequence profile for the selected clip(s)"},
        {Tooltips::Sidebar::semitones, " Transpose the notes of the selected clip(s) up or down"},
        {Tooltips::Create::rowOctave, "Tranpose the row of chords up or down in octaves"},
        {Tooltips::MidiEditor::humaniseDivision, "Select a humanise/qunatize division setting for MIDI notes"},
        {Tooltips::Instrument::showFretboard, "Display Quorels Instrument Panel as a guitar fretboard"},
        {Tooltips::Sidebar::passageResolution, "Select an Passage resolution/speed for the selected clip(s)"},
        {Tooltips::Arrange::muteTool, "Toggle mute tool on/off to mute chord or MIDI clips."},
        {Tooltips::Create::accidentals,
         "Cycle between displaying Circle of Fifth chords as sharps, flats, or natural(scale sensitive)"},
        {Tooltips::Header::undoPrefix, "Undo last action : "},
        {Tooltips::Header::redoPrefix, "Redo last action : "},
        {Tooltips::Create::darkSidePrefix, "Dark Side: "},
        {Tooltips::Header::play, "Play Main Track sequencer - right click for DAW sync on/off"},
    };

    // juce::String expects plain ASCII when built from a const char*. A text with other characters
    // would need juce::CharPointer_UTF8 here.
    for (const auto& [text, expected] : cases)
        EXPECT_EQ (text, juce::String (expected));
}

} // namespace
} // namespace Quorel::UI::Style
