/*
 * Supplies the fixed English texts that users read when hovering over controls, grouped in one
 * nested namespace per area of the interface. The strings are inline constants, so all source
 * files that include them share one object each, built during static initialisation and only read
 * afterwards. Nearly all are complete texts; four are prefixes that need a name appended before
 * they are shown. Some keys occur in two groups with equal or similar wording, so callers should
 * name the group instead of importing several at once. The literals have to stay plain ASCII,
 * because juce::String expects that of a bare char pointer.
 */
#pragma once

#include <juce_core/juce_core.h>

/** The tooltip of every control, exactly as shown (leading spaces and spellings included).
    Owners pass them to setTooltip when they build their controls. */
namespace Quorel::UI::Style::Tooltips
{

namespace Header
{
// Strings like this are constructed at load time. A global object defined after the include in the
// same source file can rely on them in its constructor; one that reaches them only through a
// function in another file cannot.
inline const juce::String about {"Open About menu"};
inline const juce::String tempo {"Quorel's global tempo"};
// Unlike the tempo, which is described as global, the time signature and the position are tied to
// the Arrange page sequencer. Keep that distinction when rewording.
inline const juce::String timeSignature {"Time signature for Arrange Page sequencer"};
inline const juce::String position {"Current position in bars and beats in Arrange Page sequencer"};
inline const juce::String browsePage {"Navigate to Quorel's Browse page"};
inline const juce::String createPage {"Navigate to Quorel's Create page"};
inline const juce::String arrangePage {"Navigate to Quorel's Arrange page"};
inline const juce::String rewind {"Rewind Arrange Page sequencer to start position"};
// The only text of this group that names a right click, so it has to change together with that
// gesture.
inline const juce::String play {"Play Main Track sequencer - right click for DAW sync on/off"};
inline const juce::String loop {"Activate loop region on Arrange Page sequencer"};
inline const juce::String metronome {"Enable or disable metronome"};
inline const juce::String panic {"Stop all active MIDI notes"};
// Covers all tracks at once; the text for a single track's button is soloTrack in the Arrange
// group.
inline const juce::String unsolo {"Unsolo all soloed tracks"};
// Describes a display and not an action, hence no verb at the start.
inline const juce::String outputMeter {"Audio output level"};
/** Prefixes: the name of the action follows. */
inline const juce::String undoPrefix {"Undo last action : "};
// The trailing space belongs to the prefix, so the caller appends the bare name: with "Move clip"
// the result is "Redo last action : Move clip".
inline const juce::String redoPrefix {"Redo last action : "};
inline const juce::String detect {"Open Quorel's detect window"};
inline const juce::String exportWindow {"Open Quorel's Export window"};
inline const juce::String settings {"Open Settings window"};
} // namespace Header

namespace PresetCombo
{
inline const juce::String browse {"Open the preset browser"};
// The key is spelled favourite and the text favorites, so a search for one spelling misses the
// other. The same holds for several humanise, colour and minimise keys below.
inline const juce::String favourite {"Add current preset to favorites"};
inline const juce::String next {"Load the next preset"};
inline const juce::String previous {"Load the previous preset"};
inline const juce::String save {"Save the current preset"};
} // namespace PresetCombo

namespace Settings
{
inline const juce::String showTooltips {"Enable tooltips when hovering over interface elements"};
// Limited to chords played with the mouse, so it should not be used for a control that affects
// incoming MIDI velocity.
inline const juce::String mouseVelocity {"Velocity for chords triggered using mouse"};
// The pair splits one transposition into coarse and fine steps: an octave here equals twelve steps
// of the semitone control.
inline const juce::String bindOctave {"Move bound notes up or down keyboard in octaves"};
// The leading space is part of the stored value, so a comparison with trimmed text fails.
inline const juce::String bindSemitones {" Transpose bound notes up or down keyboard in semitones"};
} // namespace Settings

namespace Browse
{
inline const juce::String clearScaleFilters {"Clear all selected scale filters"};
// The compiler joins the two literals without adding anything, so the space after the first
// sentence has to stay inside the quotes. The text describes a sequence: if C is clicked first it
// is the root and dark blue; clicking C again leaves it as a filter note without a root, in light
// blue.
inline const juce::String noteFilter {"Filter list of scales by notes. First selected note (dark blue) = root note. "
                                      "Click again to not specify root note (light blue)"};
// Concerns the chords of the current scale; bindChordSet is the counterpart for a Chord Set. Both
// are plain strings, so exchanging them compiles without a warning.
inline const juce::String bindScaleChords {"Bind chords from current scale to MIDI trigger notes"};
inline const juce::String scaleChordsOctave {"Drag up/down to change octave of current scale chords"};
inline const juce::String playScaleChords {"Play/preview diatonic chords of current scale"};
inline const juce::String searchScales {"Search the list of scales"};
// The Instrument group holds a separate string with the same words. Editing one leaves the other
// unchanged, so reword both if they should stay alike.
inline const juce::String keysLockWhiteKeys {"Map white keys to notes of selected scale"};
inline const juce::String widerVoicing {"Enable a wider chord voicing"};
// The control has two roles, showing a name and opening a window, so the text mentions the click.
// The Chord Set name below has no such hint.
inline const juce::String voicingName {"Name of current scale chord voicing - click to open Colors window"};
inline const juce::String nextVoicing {"Select next scale chord voicing"};
inline const juce::String previousVoicing {"Select previous scale chord voicing"};
// Names the highlight colour on the keyboard, so the wording depends on that colour.
inline const juce::String bindChordSet {
    "Bind chords from current Chord Set to MIDI trigger highlighted in yellow on keyboard"};
inline const juce::String chordSetName {"Name of selected Chord Set"};
inline const juce::String lockChordSetToScale {"Lock Chord Set to Current Scale"};
inline const juce::String playDetected {"Play detected chords"};
inline const juce::String deleteDetected {"Delete all detected chords"};
// Dragging here moves in semitones, whereas the drag control for the scale chords moves in
// octaves.
inline const juce::String transposeChordSet {"Drag up/down to transpose current Chord Set in semi-tones"};
inline const juce::String detectFromFile {"Detect chords from a MIDI or audio file"};
// Close in wording to detectionMode, but a separate key; match the key to the control and not to
// the sentence.
inline const juce::String detectionSource {"Select MIDI or audio detection"};
inline const juce::String liveDetection {"Start or stop live detection"};
inline const juce::String detectionMode {"Choose between audio or MIDI detection modes"};
// Applies to audio detection only, as the text says; MIDI input is not mentioned.
inline const juce::String inputThreshold {"Adjust input level threshold for audio detection"};
} // namespace Browse

namespace Create
{
// Two literals joined into one sentence, again with the separating space at the end of the first.
// Outer ring means major and inner ring minor, so the text follows the layout of the circle.
inline const juce::String circleOfFifths {"Select a major chord on the outer ring, or a minor chord on the inner ring "
                                          "to display related chords to the right"};
// Promises three states in a cycle: sharps, flats and natural, the last depending on the scale.
inline const juce::String accidentals {
    "Cycle between displaying Circle of Fifth chords as sharps, flats, or natural(scale sensitive)"};
// This and the next three texts concern one selected Main Track chord. For a whole row use the row
// keys, and for the complete track transposeMainTrack in the Instrument group.
inline const juce::String clearChord {"Clear all notes of selected Main Track chord"};
inline const juce::String invertChord {"Invert the notes of selected Main Track chord up or down"};
inline const juce::String chordOctave {"Transpose the selected Main Track chord up or down in octaves"};
inline const juce::String chordSemitones {"Transpose the selected Main Track chord up or down in semitones"};
inline const juce::String searchChord {"Type to search for a chord"};
inline const juce::String chordPreview {"Enable or disable chord preview when selecting Circle of Fifths chords"};
inline const juce::String bindRow {"Bind Incoming MIDI notes to the row of chords"};
inline const juce::String rowOctave {"Tranpose the row of chords up or down in octaves"};
inline const juce::String playColoursRow {"Play the colors row of chords sequentially"};
inline const juce::String rowVoicing {"Select a voicing preset for the row of chords"};
inline const juce::String dynamicScale {"Enable/disable dynamic scale"};
inline const juce::String exploreGenre {"Select a genre of Explore chords"};
inline const juce::String exploreMood {"Select a mood of Explore chords"};
inline const juce::String lockExploreToScale {"Lock Explore chords to Current Scale"};
inline const juce::String transposeExplore {"Transpose Explore chords up or down in semitones"};
// Ends in a colon and one space, without the space before the colon that the undo and redo
// prefixes have. With "Cm" appended it reads "Dark Side: Cm".
inline const juce::String darkSidePrefix {"Dark Side: "};
inline const juce::String lightSidePrefix {"Light Side: "};
// Clears the Mediants selection only; the Neo-Riemannian chords have their own text below.
inline const juce::String clearMediants {"Clear current selection of Mediants chords"};
inline const juce::String modalInterchangeType {"Select a chord type for Modal Interchange chords"};
inline const juce::String clearNeoRiemannian {"Clear current selection of Neo-Riemannian transformation chords"};
inline const juce::String minimiseVoiceMovement {"Minimize the voice movement from the source chord"};
inline const juce::String addToNextRow {"Add chord to next row on click"};
inline const juce::String triadsOnly {"Compute triads only from source chords"};
// Four bind texts in this group differ only in their target: the row, the Main Track, the
// destination scale or the pathway. Check the target when choosing a key.
inline const juce::String bindMainTrack {"Bind Incoming MIDI notes to the Main Track chords"};
inline const juce::String bindDestinationScale {"Bind Incoming MIDI notes to the destination scale chords"};
inline const juce::String destinationScale {"Select the modulation destination scale"};
inline const juce::String bindPathway {"Bind Incoming MIDI notes to the modulation pathway chords"};
inline const juce::String stepPathway {"Select the previous or next suggested modulation pathway"};
inline const juce::String sketchMotion {"Select a Motion for the row of chords"};
inline const juce::String playSketchRow {"Play the Sketch row of chords sequentially"};
} // namespace Create

namespace Instrument
{
// One of a pair of alternative views; the fretboard text below describes the other.
inline const juce::String showKeyboard {"Display Quorel's Instrument Panel as a piano/keyboard"};
inline const juce::String showFretboard {"Display Quorels Instrument Panel as a guitar fretboard"};
inline const juce::String guitarChordCharts {"Display guitar chord charts above each Main Track chord"};
inline const juce::String fretboardTools {"Open Fretboard Tools for additional view options"};
inline const juce::String keysLockProfile {"Select a Keys Lock profile"};
inline const juce::String keysLockWhiteKeys {"Map white keys to notes of selected scale"};
inline const juce::String widerVoicing {"Enable a wider chord voicing"};
inline const juce::String voiceGrouping {"Select a Voice Grouping Profile for the Main Track"};
// Acts on all chords of the track, unlike chordSemitones in the Create group, which is for the
// selected chord.
inline const juce::String transposeMainTrack {"Transpose the Main Track chords down or up in semitones"};
inline const juce::String browseMotion {"Browse/select Motion for Main Track"};
inline const juce::String motionPower {"Enable/disable Motion for Main Track chords"};
inline const juce::String motionResolution {"Drag up/down to change resolution/speed"};
// The switch for humanising; amount, division and profile follow as separate settings. The MIDI
// editor has the last three under the same keys but for MIDI notes, so the group name decides
// which text appears.
inline const juce::String humanise {"Enable/disable humanisation for Main Track Motion"};
inline const juce::String humaniseAmount {"Select a humanize/quantize amount for Main Track Motion"};
inline const juce::String humaniseDivision {"Select a humanize/quantize division setting for Main Track Motion"};
inline const juce::String humaniseProfile {"Select a humanisation type/profile for Main Track Motion"};
// Notes and velocity have separate texts although both refer to the same chord on the same
// keyboard.
inline const juce::String editNotes {"Display/edit notes of selected Main Track chord on keyboard"};
inline const juce::String editVelocity {"Display/edit note velocity of selected Main Track chord on keyboard"};
} // namespace Instrument

namespace Arrange
{
inline const juce::String newTrackMotion {"Open Motion browser to create new track"};
// Starts with a space that is shown as it stands; trimming the literal would change the displayed
// text.
inline const juce::String editDivision {" Select a division resolution for editing chord and MIDI clips"};
inline const juce::String muteTool {"Toggle mute tool on/off to mute chord or MIDI clips."};
inline const juce::String scissorTool {"Toggle scissor tool on/off to split chord or MIDI clips"};
inline const juce::String searchScales {"Search the list of scales"};
inline const juce::String playMainTrack {"Play/preview Main Track chords"};
inline const juce::String dragMainTrack {"Drag to copy Main Track chords as a MIDI file"};
// For the Main Track only; trackInstrument holds the general wording for a track.
inline const juce::String mainTrackInstrument {"Select an internal sound or instrument plugin for the Main Track"};
inline const juce::String trackMenu {"Open the track menu for additional options"};
// Two gestures on one control, so the text uses two sentences: a click moves or resizes, a right
// click offers more.
inline const juce::String scene {"Click to move or resize scene. Right click for more options."};
inline const juce::String suggest {"Open suggest window to explore chord suggestions"};
inline const juce::String chord {"Left click to preview chord, right click for more options"};
inline const juce::String deleteChords {"Delete selected chord(s) from current track"};
inline const juce::String bindScene {"Bind Scene chords to MIDI trigger notes"};
inline const juce::String bindMainTrack {"Bind Incoming MIDI notes to the Main Track chords"};
inline const juce::String muteTrack {"Mute track"};
inline const juce::String soloTrack {"Solo track"};
// Arming and monitoring are worded for user tracks, while mute and solo speak of a track in
// general.
inline const juce::String armTrack {"Arm user track to capture incoming MIDI"};
inline const juce::String monitorTrack {"Click to enable user track MIDI input monitoring"};
inline const juce::String trackVolume {"Adjust track volume"};
inline const juce::String trackPan {"Adjust track's stereo positioning"};
inline const juce::String trackInstrument {"Select an internal sound or instrument plugin for track"};
// Refers to the track's instrument; the insert effect slot has its own text in effectPower.
inline const juce::String instrumentPower {"Enable/disable track's internal sound or instrument plugin"};
inline const juce::String instrumentEditor {"Open instrument editor window"};
inline const juce::String insertEffect {"Select and insert effect plugin"};
inline const juce::String effectPower {"Enable/disable track's insert FX slot plugin"};
inline const juce::String effectEditor {"Open effect plugin window"};
inline const juce::String loopStart {"Adjust the loop start point"};
inline const juce::String loopEnd {"Adjust the loop end point"};
inline const juce::String sceneFromChords {"Create new scene from selected chords"};
} // namespace Arrange

namespace Sidebar
{
// The form "clip(s)" fits one or several selected clips, so owners can set the text once and need
// not update it when the selection changes.
inline const juce::String motionPattern {"Select a Motion pattern for selected clip(s)"};
inline const juce::String arpeggioNoteLength {"Select an Arpeggio note length for the selected clip(s)"};
inline const juce::String arpeggioResolution {"Select an Arpeggio timing resolution for the selected clip(s)"};
inline const juce::String passageResolution {"Select an Passage resolution/speed for the selected clip(s)"};
// Not interchangeable with strumProfile, despite the similar key: this one is about Strumming, the
// other about a Strum Sequence.
inline const juce::String strummingProfile {"Select a Strumming profile for the selected clip(s)"};
inline const juce::String strumVariation {"Select a Strum Sequence variation for the selected clip(s)"};
inline const juce::String strumDirection {"Select a Strummed Sequence direction for the selected clip(s)"};
inline const juce::String strumProfile {" Select a Strum Sequence profile for the selected clip(s)"};
inline const juce::String expressionMode {"Select an Expression play mode for the selected clip(s)"};
inline const juce::String expressionOctave {"Select an Expression octave for the selected clip(s)"};
inline const juce::String expressionResolution {"Select an Expression resolution/speed for the selected clip(s)"};
inline const juce::String expressionStyle {"Select an Expression play style for the selected clip(s)"};
inline const juce::String noteDensity {"Increase/decrease note density of selected clip(s)"};
inline const juce::String pitchRange {"Increase/decrease the pitch range of the selected clip(s)"};
inline const juce::String noteLength {"Increase/decrease the note length of the selected clip(s)"};
inline const juce::String invert {"Invert the notes of the selected clip(s) up/down"};
// Semitone steps for the selected clips; the octave text below is for the coarse steps. The
// leading space is kept here too.
inline const juce::String semitones {" Transpose the notes of the selected clip(s) up or down"};
inline const juce::String octaves {"Move the selected clip(s) up or down keyboard in octaves"};
// Mentions the Rotate Resolution, which is the setting described by the next text, so a new name
// for that setting has to be used in both.
inline const juce::String rotate {
    "Rotate the notes of the selected clip(s) forwards or backwards in accordance with the Rotate Resolution"};
inline const juce::String rotateResolution {"Increase/decrease the rotate resolution for the selected clip(s)"};
inline const juce::String voicing {"Select a chord voicing preset for the selected clip(s)"};
// Makes sense only for a clip that has been detached from its Motion, as the wording presupposes.
inline const juce::String revertToMotion {"Revert detached MIDI clip back to a Motion clip"};
} // namespace Sidebar

namespace MidiEditor
{
// The four tool texts share one pattern, enabling a tool for a purpose, so a further tool should
// follow it.
inline const juce::String selectTool {"Enable select tool for selecting MIDI notes"};
inline const juce::String pencilTool {"Enable the Pencil tool to add MIDI notes"};
inline const juce::String eraseTool {"Enable the Erase tool to remove MIDI notes"};
inline const juce::String scissorsTool {"Enable the Scissors tool to split MIDI notes"};
inline const juce::String highlight {"Select whether chord or scale notes are highlighted on piano roll"};
inline const juce::String showMainTrackNotes {"Display Main Track chord notes behind notes"};
inline const juce::String notePreview {"Enable/disable MIDI note audio preview"};
// Covers both cases in one sentence: all notes or just the selected ones.
inline const juce::String scaleVelocity {"Scale up or down velocity of all or selected MIDI notes"};
inline const juce::String humaniseAmount {"Select a humanize/quantize amount for MIDI notes"};
inline const juce::String humaniseDivision {"Select a humanise/qunatize division setting for MIDI notes"};
inline const juce::String humaniseProfile {"Select a humanisation type/profile for the MIDI notes"};
} // namespace MidiEditor

} // namespace Quorel::UI::Style::Tooltips
