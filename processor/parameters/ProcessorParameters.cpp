/*
 * Defines the processor's own parameter records and puts them, together with the records of other
 * sets, into the one list from which parameters are created. The constructor builds each record
 * with its id, name, range and default, then adjusts flags, ranges and text functions that the
 * builder calls did not set. The getters return copies of the records in fixed groups, and
 * makeParameterList joins those groups with the sets passed in. Some switch defaults come from the
 * stored preferences, which are read during construction only.
 */
#include "processor/parameters/ProcessorParameters.h"

#include "processor/parameters/ParamBuilder.h"
#include "processor/parameters/ParameterManager.h"
#include "processor/preferences/Preferences.h"

#include <cmath>

namespace Quorel::Plugin
{
namespace
{

using Core::Parameters::ParamBuilder;
using Core::Parameters::ParamData;
using Core::Parameters::ParameterManager;
using Type = ParamData::Type;

/** A switch shown as "Off" / "On" whose default the user stored as a preference. */
ParamData makePreferenceSwitch (Preferences& preferences, const char* id, const char* name, bool fallback)
{
    // The parameter id doubles as the preference key. The preference is read once, as the record's
    // default, so a preference stored later does not alter a record already built.
    return ParamBuilder::makeSwitch (id, name, static_cast<bool> (preferences.getValue (id, fallback)), {"Off", "On"});
}

float nearestThreshold (float value)
{
    // Half-way values go to the lower threshold; values beyond the ends to the nearest end.
    auto best = ProcessorParameters::detectionThresholds[0];
    // The strict comparison keeps the earlier threshold on a tie. NaN compares false every time,
    // so it gives the first threshold.
    for (const auto threshold : ProcessorParameters::detectionThresholds)
        if (std::abs (value - threshold) < std::abs (value - best))
            best = threshold;
    return best;
}

juce::NormalisableRange<float> makeSensitivityRange()
{
    // The three functions map 0..1 to a value, map a value back to 0..1, and snap. They ignore the
    // range ends passed to them, so 72 and 84 (the span from -72 to 12) must change together with
    // the ends in front. Position 0.5 gives -72 + 42 = -30, and the default -36 maps to 36 / 84,
    // about 0.43. The mapping is linear; only the snap function pulls values to the detection
    // thresholds.
    return {-72.0f, 12.0f, [] (float, float, float position) { return -72.0f + 84.0f * position; },
            [] (float, float, float value) { return (value + 72.0f) / 84.0f; },
            [] (float, float, float value) { return nearestThreshold (value); }};
}

juce::String gridSizeText (float value)
{
    // The value is a power of two in bars: 0 gives 1 and "1 Bar", while -4 gives 0.0625 and,
    // inverted below, "1/16". Rounding absorbs the small errors of the float arithmetic.
    const auto bars = std::pow (2.0f, value);
    if (bars >= 1.0f)
        return juce::String (juce::roundToInt (bars)) + " Bar";

    return "1/" + juce::String (juce::roundToInt (1.0f / bars));
}

} // namespace

// Defaults of choices are indexes into the texts beside them: index 2 of the denominators is "4",
// which with a numerator of 4 gives 4/4. Reordering the texts therefore changes both the default
// and the meaning of values already saved.
ProcessorParameters::ProcessorParameters (Preferences& preferences) :
    power (ParamBuilder::makeSwitch (ParameterIds::power, "Power", true)),
    hostBypass (ParamBuilder::makeSwitch (ParameterIds::hostBypass, "Host Bypass", false)),
    autoSync (ParamBuilder::makeSwitch (ParameterIds::autoSync, "Auto Syhc", true)),
    bpm (ParamBuilder::makeFloat (ParameterIds::bpm, "Bpm", {20.0f, 999.0f, 0.01f}, 120.0f)),
    timeSigNum (
        ParamBuilder::makeFloat (ParameterIds::timeSigNum, "Time Signature Numerator", {1.0f, 16.0f, 1.0f}, 4.0f)),
    timeSigDen (ParamBuilder::makeChoice (ParameterIds::timeSigDen, "Time Signature Denominator",
                                          {"1", "2", "4", "8", "16"}, 2)),
    gridSize (ParamBuilder::makeFloat (ParameterIds::gridSize, "Grid Size", {-4.0f, 0.0f, 1.0f}, 0.0f)),
    metronomeEnabled (ParamBuilder::makeSwitch (ParameterIds::metronomeEnabled, "Metronome", false)),
    mainTabs (ParamBuilder::makeChoice (ParameterIds::mainTabs, "Main Tabs", {"Browse", "Create", "Arrange"}, 0)),
    keyFretMode (ParamBuilder::makeChoice (ParameterIds::keyFretMode, "Key Fret Mode",
                                           {"Collapsed", "Keyboard", "Fretboard"}, 1)),
    createMode (ParamBuilder::makeChoice (ParameterIds::createMode, "Create Mode",
                                          {"Circle of Fifths", "Modulation", "Explore", "Extended Chords", "Sketch"},
                                          0)),
    createModMode (ParamBuilder::makeChoice (
        ParameterIds::createModMode, "Create Modulation Mode",
        {"Progression", "Secondary Scales", "Modal Interchange", "Mediants", "Neo-Riemannian"}, 0)),
    arrangeEditMode (
        ParamBuilder::makeChoice (ParameterIds::arrangeEditMode, "Arrange Edit Mode", {"Midi Editor", "Mixer"}, 1)),
    recModeComponent (ParamBuilder::makeSwitch (ParameterIds::recModeComponent, "Rec Component Open", false)),
    suggestOpen (ParamBuilder::makeSwitch (ParameterIds::suggestOpen, "Suggest Component Open", false)),
    recModes (ParamBuilder::makeChoice (ParameterIds::recModes, "Recording Modes", {"Detect MIDI", "Detect Audio"}, 0)),
    detectRec (ParamBuilder::makeSwitch (ParameterIds::detectRec, "Detect Rec", false)),
    captureMidi (ParamBuilder::makeSwitch (ParameterIds::captureMidi, "Capture MIDI", false)),
    sectionATrackType (ParamBuilder::makeSwitch (ParameterIds::sectionATrackType,
                                                 "Section A Track Type (Chord set or Analyse)", true)),
    detectSensitivity (
        ParamBuilder::makeFloat (ParameterIds::detectSensitivity, "Threshold", makeSensitivityRange(), -36.0f)),
    secScaleVoicing (ParamBuilder::makeChoice (ParameterIds::secScaleVoicing, "Secondary Scale Voicing",
                                               {"Triad", "7th", "9th", "11th", "13th"}, 0)),
    modIntVoicing (ParamBuilder::makeChoice (ParameterIds::modIntVoicing, "Modal Interchange Voicing",
                                             {"Triad", "7th", "9th", "11th", "13th"}, 0)),
    co5Sound (ParamBuilder::makeChoice (ParameterIds::co5Sound, "Circle Of Fifths Sound", {"Off", "On"}, 1)),
    exploreScaleLock (ParamBuilder::makeSwitch (ParameterIds::exploreScaleLock, "Explore Scale Lock", false)),
    exploreDynamicScaleLock (
        ParamBuilder::makeSwitch (ParameterIds::exploreDynamicScaleLock, "Explore Dynamic Scale Lock", true)),
    chordSetSemis (
        ParamBuilder::makeFloat (ParameterIds::chordSetSemis, "Chord Set Semitones", {-24.0f, 24.0f, 1.0f}, 0.0f)),
    neoRiemannianSelectOnClick (
        ParamBuilder::makeSwitch (ParameterIds::neoRiemannianSelectOnClick, "Neo-Riemannian Select On Click", false)),
    neoRiemannianMinimizeMovement (ParamBuilder::makeSwitch (ParameterIds::neoRiemannianMinimizeMovement,
                                                             "Neo-Riemannian Minimize Movement", true)),
    chordSetLock (ParamBuilder::makeSwitch (ParameterIds::chordSetLock, "Chord Set Lock", false)),
    foldKeys (
        ParamBuilder::makeChoice (ParameterIds::foldKeys, "Fold Keys", {"Chromatic", "Scale Notes", "Chord Notes"}, 0)),
    midiNotePreview (ParamBuilder::makeSwitch (ParameterIds::midiNotePreview, "Midi Note Preview", true)),
    noteEditMode (ParamBuilder::makeChoice (ParameterIds::noteEditMode, "Note Edit Mode", {"Notes", "Velocity"}, 0)),
    selectedSettingsTab (
        ParamBuilder::make (ParameterIds::selectedSettingsTab, "Selected Settings Tab", Type::Int, 0.0f)),
    showTooltips (makePreferenceSwitch (preferences, ParameterIds::showTooltips, "Show Tooltips", false)),
    showBassInversion (
        makePreferenceSwitch (preferences, ParameterIds::showBassInversion, "Show Bass Inversion", true)),
    defaultInstrumentNoSound (makePreferenceSwitch (preferences, ParameterIds::defaultInstrumentNoSound,
                                                    "Set Default Instrument To No Sound", false)),
    disableExternalMidiOutput (makePreferenceSwitch (preferences, ParameterIds::disableExternalMidiOutput,
                                                     "Disable External MIDI Output", false)),
    displayChordNotes (
        ParamBuilder::makeSwitch (ParameterIds::displayChordNotes, "Display Chord Notes", true, {"Off", "On"})),
    arrangeMainZoom (ParamBuilder::makeFloat (ParameterIds::arrangeMainZoom, "Arrange Main Zoom", {}, 1.0f)),
    arrangeMainScrollX (
        ParamBuilder::makeFloat (ParameterIds::arrangeMainScrollX, "Arrange Main Scroll X", {0.0f, 1000000.0f}, 0.0f)),
    arrangeEditorMixerY (
        ParamBuilder::makeFloat (ParameterIds::arrangeEditorMixerY, "Arrange Editor Mixer Y", {0.0f, 2000.0f}, 272.0f)),
    arrangeSelectedTrack (
        ParamBuilder::make (ParameterIds::arrangeSelectedTrack, "Arrange Selected Track", Type::Int, 0.0f)),
    browseScaleComponentY (ParamBuilder::makeFloat (ParameterIds::browseScaleComponentY, "Browse Scale Component Y",
                                                    {0.0f, 2000.0f}, 294.0f))
{
    // Of all published parameters only the global motion switch is offered for automation.
    hostBypass.isHostParameter = true;
    // Published to the host, yet kept out of automation. Flags like these must be set before a
    // getter copies the record into a list.
    hostBypass.isAutomatable = false;

    // Int records are held to their range, so this one needs an upper end far above any 0 to 1
    // default. The lower end is 0, so a negative value cannot be kept as a mark for "no track": -1
    // would become 0.
    arrangeSelectedTrack.range = juce::NormalisableRange<float> (0.0f, 4294967296.0f, 1.0f);

    // Two decimals match the range's step of 0.01, so 120 reads "120.00" before the label. The
    // text functions take the label from the record they are given and capture nothing, so they
    // remain valid in the copies that the getters hand out, even after this object is gone.
    bpm.valueToText = [] (float value, int, const ParamData& record) { return juce::String (value, 2) + record.label; };
    timeSigNum.valueToText = [] (float value, int, const ParamData& record)
    { return juce::String (ParameterManager::toInt (value)) + record.label; };
    // The stored number is an exponent, not a size, so showing it directly would print -2 where
    // "1/4" is meant.
    gridSize.valueToText = [] (float value, int, const ParamData&) { return gridSizeText (value); };

    detectSensitivity.label = "dB";
    // Unlike the tempo text, this one puts a space before the label: -36 reads "-36 dB".
    detectSensitivity.valueToText = [] (float value, int, const ParamData& record)
    { return juce::String (juce::roundToInt (value)) + " " + record.label; };

    chordSetSemis.valueToText = [] (float value, int, const ParamData&)
    {
        // Cut to an int first, so the sign test and the text agree: 7 gives "+7", 0 gives "0", and
        // -5 brings its own minus sign.
        const auto semitones = ParameterManager::toInt (value);
        return (semitones > 0 ? "+" : "") + juce::String (semitones);
    };
}

juce::Array<ProcessorParameters::ParamData> ProcessorParameters::getLeadingRecords() const
{
    // Copies, so a change made to a member afterwards does not reach a list already handed out.
    return {power, hostBypass, autoSync};
}

juce::Array<ProcessorParameters::ParamData> ProcessorParameters::getPageRecords() const
{
    // The order here carries into the full list, and so into the order in which the manager
    // registers and delivers these parameters.
    return {bpm,
            timeSigNum,
            timeSigDen,
            gridSize,
            metronomeEnabled,
            mainTabs,
            keyFretMode,
            createMode,
            createModMode,
            arrangeEditMode,
            recModeComponent,
            suggestOpen,
            recModes,
            detectRec,
            captureMidi,
            sectionATrackType,
            detectSensitivity,
            secScaleVoicing,
            modIntVoicing,
            co5Sound,
            exploreScaleLock,
            exploreDynamicScaleLock,
            chordSetSemis,
            neoRiemannianSelectOnClick,
            neoRiemannianMinimizeMovement,
            chordSetLock,
            foldKeys,
            midiNotePreview,
            noteEditMode,
            selectedSettingsTab,
            showTooltips,
            showBassInversion,
            defaultInstrumentNoSound,
            disableExternalMidiOutput,
            displayChordNotes};
}

juce::Array<ProcessorParameters::ParamData> ProcessorParameters::getLayoutRecords() const
{
    // The zoom is the one record here left with the default range, which the manager does not
    // enforce for floats: a zoom of 4 stays 4. The scroll and height records have ranges of their
    // own, so a restored scroll of -5 comes back as 0.
    return {arrangeMainZoom, arrangeMainScrollX, arrangeEditorMixerY, arrangeSelectedTrack, browseScaleComponentY};
}

juce::Array<ProcessorParameters::ParamData> ProcessorParameters::getPreferenceBackedRecords() const
{
    return {showTooltips, defaultInstrumentNoSound, disableExternalMidiOutput};
}

juce::Array<ProcessorParameters::ParamData> ProcessorParameters::makeParameterList (
    const Core::Parameters::ParamSet& globalSet, const Core::Parameters::ParamSet& playbackSet,
    const Core::Parameters::ParamSet& suggestSet, const juce::Array<ParamData>& allScalesFilterRecords) const
{
    // A fresh list on each call, which matters because createParameters empties the list it is
    // given; the members stay intact. Nothing here looks for duplicate ids, so the ids of all
    // groups have to differ from one another.
    auto list = getLeadingRecords();

    // Iterates over pointers because a braced list of the sets themselves would copy them, and
    // would cut derived sets down to their base.
    for (const auto* set : {&globalSet, &playbackSet, &suggestSet})
        for (const auto& record : set->getParams())
            list.add (record);

    // The caller's scale filter records go between the page and layout groups, so their number
    // shifts the position of the layout records only.
    list.addArray (getPageRecords());
    list.addArray (allScalesFilterRecords);
    list.addArray (getLayoutRecords());
    return list;
}

} // namespace Quorel::Plugin
