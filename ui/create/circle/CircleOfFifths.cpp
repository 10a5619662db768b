/*
 * Runs two rings of key buttons, both indexed by pitch class, and plays a short chord preview.
 * This component listens to the mouse events of its keys: a press goes out through onKeyClicked,
 * whose receiver chooses the scale and may call playKeyChord, and a release stops the preview. The
 * highlight is not set by the press itself but read from the processor in refresh(). Key labels
 * are more than display, since a press derives the flat spelling from the label text.
 */
#include "ui/create/circle/CircleOfFifths.h"

#include "processor/PluginAudioProcessor.h"
#include "processor/parameters/ProcessorParameters.h"
#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Clip.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "theory/core/ChordsData.h"
#include "theory/core/NotesData.h"
#include "theory/scales/Scale.h"
#include "ui/style/StyleConstants.h"

namespace Quorel::UI::Components
{
namespace
{
namespace MT = Core::MusicTheory;
namespace Ids = Plugin::ParameterIds;

constexpr double ticksPerBeat = 960.0;

/** Preview clips are for listening only: never part of the undo history. */
constexpr Core::Sequencer::ActionContext previewContext {.undoable = false, .newTransaction = false};

// The lengths alternate between dash and gap, so {3, 6} draws 3 pixels and skips 6; JUCE expects
// an even count. The result is the outline of the dashes, which is why paint() fills the path
// instead of stroking it.
void addDashed (juce::Path& target, const juce::Path& shape, std::initializer_list<float> dashes)
{
    juce::Path dashed;
    const std::vector<float> lengths (dashes);
    juce::PathStrokeType (0.5f).createDashedStroke (dashed, shape, lengths.data(), (int) lengths.size());
    target.addPath (dashed);
}
} // namespace

CircleOfFifths::CircleOfFifths (Plugin::PluginAudioProcessor& processorToUse, bool isDestinationMode) :
    processor (processorToUse), destinationMode (isDestinationMode)
{
    // The keys must exist before refresh(), which dereferences them without a check.
    buildKeyButtons();
    refresh();

    setTooltip ("Select a major chord on the outer ring, or a minor chord on the inner ring to display related "
                "chords to the right");

    addAndMakeVisible (centreButton);
    centreButton.setTooltip (
        "Cycle between displaying Circle of Fifth chords as sharps, flats, or natural(scale sensitive)");
    centreButton.onClick = [this]
    {
        // JUCE calls a button's clicked() before onClick, so the state read here is already the
        // new one.
        const int state = centreButton.getState();
        namingMode = state == CO5MultiToggleButton::sharps  ? sharpNames
                     : state == CO5MultiToggleButton::flats ? flatNames
                                                            : naturalNames;
        updateKeyLabels();
    };
}

// The keys hold a pointer to this component as their mouse listener; it is withdrawn while they
// are still alive.
CircleOfFifths::~CircleOfFifths()
{
    for (auto* keys : {&majorKeys, &minorKeys})
        for (auto& key : *keys)
            key->removeMouseListener (this);
}

void CircleOfFifths::buildKeyButtons()
{
    const auto& notes = MT::NotesData::loadBuiltIn();
    for (int i = 0; i < notes.getNumNotes() && i < numKeys; ++i)
    {
        const auto name = notes.getNoteByPitchClass (i)->getSharpName();
        auto& major = majorKeys[(size_t) i];
        major = std::make_unique<CO5Button> (i, CO5Button::majorRing);
        major->setTriggeredOnMouseDown (true);
        major->setButtonText (name);
        // A mouse listener reports both press and release, which the preview needs in order to
        // start and stop; a click callback would report only one moment. These first sharp labels
        // are replaced by updateKeyLabels() at the end.
        major->addMouseListener (this, false);
        addAndMakeVisible (*major);

        auto& minor = minorKeys[(size_t) i];
        minor = std::make_unique<CO5Button> (i, CO5Button::minorRing);
        minor->setTriggeredOnMouseDown (true);
        minor->setButtonText (name + "m");
        minor->addMouseListener (this, false);
        addAndMakeVisible (*minor);
    }
    updateKeyLabels();
}

juce::String CircleOfFifths::keyLabel (const MT::Note& note, unsigned int mode)
{
    if (mode == sharpNames)
        return note.getSharpName();
    if (mode == flatNames)
        return note.getFlatName();
    // Natural naming mixes both spellings: A# and D# take their flat names, while a note such as
    // F# keeps its sharp one.
    return note.name.contains ("A#") || note.name.contains ("D#") ? note.getFlatName() : note.getSharpName();
}

void CircleOfFifths::updateKeyLabels()
{
    const auto& notes = MT::NotesData::loadBuiltIn();
    for (int i = 0; i < numKeys; ++i)
    {
        const auto note = notes.getNoteByPitchClass (i);
        // Major and minor keys are created in pairs, so testing the major key covers the minor one
        // too.
        if (note == nullptr || majorKeys[(size_t) i] == nullptr)
            continue;
        const auto label = keyLabel (*note, namingMode);
        majorKeys[(size_t) i]->setButtonText (label);
        majorKeys[(size_t) i]->setTooltip ("Select " + label + " Major key.");
        minorKeys[(size_t) i]->setButtonText (label + "m");
        minorKeys[(size_t) i]->setTooltip ("Select " + label + " Minor key.");
    }
}

void CircleOfFifths::refresh()
{
    // In destination mode the browsed scale gets a mark of its own, separate from the toggle state
    // that shows the destination scale below.
    if (destinationMode)
        if (const auto browseScale = processor.getBrowse().getSelectedScale(); browseScale != nullptr)
        {
            const int root = browseScale->getRootNote()->pitchClass;
            const bool minor = browseScale->isMinor();
            for (int i = 0; i < numKeys; ++i)
            {
                majorKeys[(size_t) i]->setBrowseKey (!minor && i == root);
                minorKeys[(size_t) i]->setBrowseKey (minor && i == root);
            }
        }

    const auto& create = processor.getCreate();
    // With root 9 and a minor scale, only minorKeys[9] is switched on and all other keys go off.
    // Without a scale the earlier highlight stays. No notification is sent, so highlighting a key
    // never acts like a click.
    if (const auto scale = destinationMode ? create.getSelectedDestinationScale() : create.getSelectedScale();
        scale != nullptr)
    {
        const int root = scale->getRootNote()->pitchClass;
        const bool minor = scale->isMinor();
        for (int i = 0; i < numKeys; ++i)
        {
            majorKeys[(size_t) i]->setToggleState (!minor && i == root, juce::dontSendNotification);
            minorKeys[(size_t) i]->setToggleState (minor && i == root, juce::dontSendNotification);
        }
    }

    repaint();
}

void CircleOfFifths::playKeyChord (const NotePtr& note, bool isMinor)
{
    if (note == nullptr)
        return;
    // The chord is looked up by note name and type, and nothing plays if there is no match.
    if (const auto chord = MT::ChordsData::getInstance()->getChordByName (note->name, isMinor ? "min" : "maj"))
    {
        chord->setOctave (2);
        playChord (chord);
    }
}

void CircleOfFifths::playChord (const MT::ChordPtr& chord)
{
    const auto preview = processor.getCO5PreviewArrangement();
    // With the sound switched off this returns before the previous preview clip is touched.
    if (chord == nullptr || preview == nullptr || processor.getParameterManager().getValue (Ids::co5Sound) == 0.0f)
        return;
    const auto track = preview->getMasterTrack();
    if (track == nullptr)
        return;

    // The old clips are detached from the track and then deleted, so the arrangement ends up with
    // just the new clip. stopPreview() relies on that, since it acts only when there is exactly
    // one.
    for (const auto uid : track->getClipUids())
    {
        track->detachClip (uid, previewContext);
        preview->deleteClip (uid, previewContext);
    }

    const auto clipUid = preview->createNoteSequenceClip ("Chord", true, previewContext);
    if (const auto clip = preview->getClip (clipUid))
        if (auto* sequence = clip->getNoteSequence();
            clip->getContentType() == Core::Sequencer::Clip::noteSequenceContent && sequence != nullptr)
            sequence->setFromChord (*chord, previewContext);

    // The length is in ticks: a preview of 2 beats becomes 1920. The clip is attached and played
    // only after its notes have been filled in.
    track->attachClip (clipUid, 0.0, processor.getChordPreviewDurationBeats() * ticksPerBeat, previewContext);
    processor.getLivePlaybackEngine().playClip (preview->getUid(), clipUid, false);
}

void CircleOfFifths::stopPreview()
{
    const auto preview = processor.getCO5PreviewArrangement();
    if (preview == nullptr)
        return;
    if (const auto track = preview->getMasterTrack())
        if (const auto uids = track->getClipUids(); uids.size() == 1)
            processor.getLivePlaybackEngine().stopClip (preview->getUid(), uids.front());
}

void CircleOfFifths::mouseDown (const juce::MouseEvent& event)
{
    // A component also receives its own mouse events, so a press on the bare background arrives
    // here too and fails this cast.
    const auto* key = dynamic_cast<CO5Button*> (event.eventComponent);
    if (key == nullptr || !onKeyClicked)
        return;
    // The search for "b" is case-sensitive: "Bb" and "Bbm" count as flat, "B" and "Bm" do not. The
    // same key can therefore report a different spelling after the centre button has changed the
    // labels.
    onKeyClicked (MT::NotesData::loadBuiltIn().getNoteByPitchClass (key->getPitchClass()),
                  key->getRing() == CO5Button::minorRing, key->getButtonText().contains ("b"));
}

// JUCE sends the release to the component that was pressed, so the preview also stops when the
// pointer has left the key.
void CircleOfFifths::mouseUp (const juce::MouseEvent& event)
{
    if (dynamic_cast<CO5Button*> (event.eventComponent) != nullptr)
        stopPreview();
}

void CircleOfFifths::resized()
{
    const auto bounds = getLocalBounds().toFloat();
    const float cx = bounds.getX() + bounds.getWidth() / 2.0f, cy = bounds.getY() + bounds.getHeight() / 2.0f;

    centreButton.setBounds ((int) (cx - 32.0f), (int) (cy - 32.0f), 65, 65);

    const double step = juce::MathConstants<double>::twoPi / (double) numKeys;
    for (int i = 0; i < numKeys; ++i)
    {
        // Multiplying by 7 turns semitone order into fifths. Pitch class 7 lands on 49 % 12 = 1,
        // one place clockwise from the top, and 5 on 35 % 12 = 11, one place before it. Sine for x
        // and negative cosine for y put place 0 at 12 o'clock.
        const double major = (double) ((7 * i) % numKeys) * step;
        majorKeys[(size_t) i]->setBounds ((int) (std::sin (major) * outerRadius + cx - (float) majorKeySize / 2.0f),
                                          (int) (cy - std::cos (major) * outerRadius - (float) majorKeySize / 2.0f),
                                          majorKeySize, majorKeySize);

        // The offset of 21 sets each minor key inside its relative major: pitch class 9 gives 84 %
        // 12 = 0, the place of major key 0.
        const double minor = (double) ((21 + 7 * i) % numKeys) * step;
        minorKeys[(size_t) i]->setBounds ((int) (std::sin (minor) * innerRadius + cx - (float) minorKeySize / 2.0f),
                                          (int) (cy - std::cos (minor) * innerRadius - (float) minorKeySize / 2.0f),
                                          minorKeySize, minorKeySize);
    }

    // Without this, every resize would add another set of guides on top of the old ones.
    guides.clear();
    juce::Path outer, inner;
    outer.addEllipse (cx - (float) outerRadius, cy - (float) outerRadius, 2.0f * (float) outerRadius,
                      2.0f * (float) outerRadius);
    inner.addEllipse (cx - (float) innerRadius, cy - (float) innerRadius, 2.0f * (float) innerRadius,
                      2.0f * (float) innerRadius);
    addDashed (guides, outer, {3.0f, 6.0f});
    addDashed (guides, inner, {2.0f, 4.0f});

    // No spoke towards 12 o'clock.
    for (int k = 1; k < numKeys; ++k)
    {
        // Each spoke is 30 degrees from the last, counted from 12 o'clock by the quarter turn
        // subtracted here: k = 3 gives angle 0, which points right.
        const float angle = (float) k * juce::MathConstants<float>::pi / 6.0f - juce::MathConstants<float>::halfPi;
        juce::Path spoke;
        spoke.startNewSubPath (cx, cy);
        spoke.lineTo (std::cos (angle) * (float) outerRadius + cx, std::sin (angle) * (float) outerRadius + cy);
        addDashed (guides, spoke, {3.0f, 6.0f});
    }
}

void CircleOfFifths::paint (juce::Graphics& g)
{
    g.setColour (Style::Colours::whiteAt (0.2f));
    g.fillPath (guides);
}

} // namespace Quorel::UI::Components
