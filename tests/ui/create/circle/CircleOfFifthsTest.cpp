/*
 * Clicks, refreshes and sounds a 306 by 306 circle of fifths over a preview processor, then checks
 * its labels, key positions, reported press, preview clip and painted pixels. Mouse events mostly
 * go straight to the circle's handlers, and its callback fills one Click record that the tests
 * read back. The selected scales live in the processor's Create and Browse state, which the circle
 * reads when it is built or refreshed, so a test changes the state first and refreshes afterwards.
 */
#include "ui/create/circle/CircleOfFifths.h"

#include "sequencer/model/Arrangement.h"
#include "sequencer/model/Track.h"
#include "sequencer/notes/NoteSequence.h"
#include "tests/ui/create/CreateTestSupport.h"
#include "theory/core/ChordsData.h"
#include "theory/core/NotesData.h"
#include "theory/scales/ScalesData.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

namespace Quorel::UI::Components
{
namespace
{
namespace MT = Core::MusicTheory;
using Testing::createMouseEvent;

struct Click
{
    int pitchClass = -1;
    bool isMinor = false, useFlatName = false;
    int count = 0;
};

class CircleOfFifthsTest : public ::testing::Test
{
protected:
    CircleOfFifthsTest()
    {
        circle.setBounds (0, 0, 306, 306);
        // Keeps the latest press but counts every one, so a test can tell a second report from a
        // stale first one.
        circle.onKeyClicked = [this] (CircleOfFifths::NotePtr note, bool isMinor, bool useFlatName)
        {
            click.pitchClass = note->pitchClass;
            click.isMinor = isMinor;
            click.useFlatName = useFlatName;
            ++click.count;
        };
    }

    Plugin::PluginAudioProcessor& processor() { return *host.processor; }

    juce::StringArray labels (bool minor)
    {
        juce::StringArray texts;
        for (int i = 0; i < CircleOfFifths::numKeys; ++i)
            texts.add ((minor ? circle.getMinorKey (i) : circle.getMajorKey (i)).getButtonText());
        return texts;
    }

    /** Pitch classes clockwise from 12 o'clock, by the keys' centres. */
    std::vector<int> ringOrder (bool minor)
    {
        std::vector<std::pair<double, int>> byAngle;
        for (int i = 0; i < CircleOfFifths::numKeys; ++i)
        {
            const auto centre = (minor ? circle.getMinorKey (i) : circle.getMajorKey (i)).getBounds().getCentre();
            // The arguments are swapped against the usual atan2 (y, x) so that 0 points up and
            // angles grow clockwise. With the centre at 153, C at (153, 21) gives atan2 (0, 132) =
            // 0, and a key at three o'clock gives a quarter turn.
            auto angle = std::atan2 ((double) centre.x - 153.0, 153.0 - (double) centre.y);
            // Keys on the left half come out negative and are moved up by a full turn to sort
            // after the right half. The small tolerance keeps a key at 12 o'clock first even if
            // rounding puts it a hair below zero.
            if (angle < -1.0e-6)
                angle += juce::MathConstants<double>::twoPi;
            byAngle.emplace_back (angle, i);
        }
        std::sort (byAngle.begin(), byAngle.end());
        std::vector<int> order;
        for (const auto& [angle, pitchClass] : byAngle)
            order.push_back (pitchClass);
        return order;
    }

    // Sends the event to the circle rather than to the key it was made for, since the circle is
    // the one that works out which key was hit.
    void press (CO5Button& key) { circle.mouseDown (createMouseEvent (key, {10.0f, 10.0f})); }

    std::shared_ptr<Core::Sequencer::Track> previewTrack()
    {
        return processor().getCO5PreviewArrangement()->getMasterTrack();
    }

    // Must stay above circle, which is built from the processor inside host and has to be
    // destroyed before it.
    Testing::PreviewProcessor host;
    CircleOfFifths circle {processor(), false};
    Click click;
};

TEST_F (CircleOfFifthsTest, NamingModesCycleFromTheCentreButton)
{
    struct Case
    {
        unsigned int mode;
        const char* names;
    };
    // The order is the order of the clicks: natural to sharp, sharp to flat, flat back to natural.
    // Reordering the table would break the test.
    const Case cases[] = {
        {CircleOfFifths::sharpNames, "C C# D D# E F F# G G# A A# B"},
        {CircleOfFifths::flatNames, "C Db D Eb E F Gb G Ab A Bb B"},
        {CircleOfFifths::naturalNames, "C C# D Eb E F F# G G# A Bb B"},
    };

    EXPECT_EQ (circle.getNamingMode(), CircleOfFifths::naturalNames) << "a new widget starts natural";
    EXPECT_EQ (labels (false).joinIntoString (" "), cases[2].names);

    for (const auto& c : cases)
    {
        Testing::click (circle.getCentreButton());
        EXPECT_EQ (circle.getNamingMode(), c.mode);
        const auto majors = labels (false);
        EXPECT_EQ (majors.joinIntoString (" "), c.names);
        for (int i = 0; i < CircleOfFifths::numKeys; ++i)
        {
            // A minor label is the major spelling of the same pitch class plus m, so pitch class 3
            // reads D#m, Ebm and Ebm over the three modes.
            EXPECT_EQ (circle.getMinorKey (i).getButtonText(), majors[i] + "m");
            EXPECT_EQ (circle.getMajorKey (i).getTooltip(), "Select " + majors[i] + " Major key.");
            EXPECT_EQ (circle.getMinorKey (i).getTooltip(), "Select " + majors[i] + " Minor key.");
        }
    }
    EXPECT_EQ (circle.getMinorKey (3).getButtonText(), "Ebm");
}

TEST_F (CircleOfFifthsTest, KeysSitOnTwoRingsInFifths)
{
    // Both top keys are centred on x = 153: 133 + 20 and 135 + 18. Their centres lie at y = 21 and
    // 69, which puts the rings at radius 132 and 84.
    EXPECT_EQ (circle.getMajorKey (0).getBounds(), juce::Rectangle<int> (133, 1, 40, 40));
    EXPECT_EQ (circle.getMinorKey (9).getBounds(), juce::Rectangle<int> (135, 51, 36, 36)) << "A minor under C";
    EXPECT_EQ (circle.getCentreButton().getBounds(), juce::Rectangle<int> (121, 121, 65, 65));

    // Each step adds 7 modulo 12, such as 7 + 7 = 14, giving 2. The minor ring below is the same
    // list plus 9 modulo 12, so each minor sits under its relative major.
    EXPECT_EQ (ringOrder (false), (std::vector<int> {0, 7, 2, 9, 4, 11, 6, 1, 8, 3, 10, 5}));
    EXPECT_EQ (ringOrder (true), (std::vector<int> {9, 4, 11, 6, 1, 8, 3, 10, 5, 0, 7, 2}));

    for (int i = 0; i < CircleOfFifths::numKeys; ++i)
        EXPECT_TRUE (circle.getLocalBounds().contains (circle.getMajorKey (i).getBounds())) << i;
}

TEST_F (CircleOfFifthsTest, APressReportsTheKeyAndItsSpelling)
{
    press (circle.getMajorKey (10));
    EXPECT_EQ (click.count, 1);
    EXPECT_EQ (click.pitchClass, 10);
    EXPECT_FALSE (click.isMinor);
    EXPECT_TRUE (click.useFlatName) << "Bb in natural names";

    Testing::click (circle.getCentreButton()); // sharps
    press (circle.getMinorKey (10));
    EXPECT_TRUE (click.isMinor);
    EXPECT_FALSE (click.useFlatName) << "A#m";

    // The centre button is no key.
    circle.mouseDown (createMouseEvent (circle.getCentreButton(), {5.0f, 5.0f}));
    circle.mouseDown (createMouseEvent (circle, {5.0f, 5.0f}));
    EXPECT_EQ (click.count, 2);
    EXPECT_FALSE (circle.getMajorKey (10).getToggleState()) << "the owner selects the key";
}

TEST_F (CircleOfFifthsTest, PreviewKeepsOneClipOutOfTheUndoHistoryUntilMouseUp)
{
    auto& undo = processor().getUndoManager();
    const auto history = undo.getUndoDescriptions();
    const auto actions = undo.getNumActionsInCurrentTransaction();

    Testing::setParameter (processor(), Testing::Ids::co5Sound, 1.0f);
    const auto d = MT::NotesData::loadBuiltIn().getNoteByPitchClass (2);
    // D minor is not released before G major starts, so the second call has to replace the first
    // clip rather than add one.
    circle.playKeyChord (d, true);
    circle.playKeyChord (MT::NotesData::loadBuiltIn().getNoteByPitchClass (7), false);

    const auto uids = previewTrack()->getClipUids();
    ASSERT_EQ (uids.size(), 1u) << "the preview replaces its clip";
    const auto preview = processor().getCO5PreviewArrangement();
    const auto clip = preview->getClip (uids.front());
    EXPECT_EQ (clip->getName(), "Chord");
    std::vector<int> keys;
    for (const auto& note : clip->getNoteSequence()->getSortedNotes())
        keys.push_back (note->key);
    std::sort (keys.begin(), keys.end());
    const auto gMajor = MT::ChordsData::getInstance()->getChordByName ("G", "maj");
    gMajor->setOctave (2);
    EXPECT_EQ (keys, gMajor->getMidiNotes()) << "G major in octave 2";
    EXPECT_EQ (previewTrack()->getClipLength (uids.front()), processor().getChordPreviewDurationBeats() * 960.0);

    auto state = host.advance();
    EXPECT_EQ (state.clipUid, uids.front());
    EXPECT_EQ (state.arrangementUid, preview->getUid());

    circle.mouseUp (createMouseEvent (circle.getMajorKey (7), {5.0f, 5.0f}));
    state = host.advance();
    EXPECT_NE (state.clipUid, uids.front()) << "mouse-up stops the preview";

    // An action slipped into the open transaction need not change the descriptions, so its action
    // count is compared as well.
    EXPECT_EQ (undo.getUndoDescriptions(), history);
    EXPECT_EQ (undo.getNumActionsInCurrentTransaction(), actions);
}

TEST_F (CircleOfFifthsTest, WithTheSoundOffAKeyPlaysNothing)
{
    Testing::setParameter (processor(), Testing::Ids::co5Sound, 0.0f);
    circle.playKeyChord (MT::NotesData::loadBuiltIn().getNoteByPitchClass (0), false);
    EXPECT_TRUE (previewTrack()->getClipUids().empty());
}

TEST_F (CircleOfFifthsTest, RefreshMarksTheSelectedKeyAndInDestinationModeTheBrowseKey)
{
    auto& create = processor().getCreate();
    const auto& notes = MT::NotesData::loadBuiltIn();
    create.setSelectedCO5Scale (notes.getNoteByPitchClass (9), true, false);
    circle.refresh();
    for (int i = 0; i < CircleOfFifths::numKeys; ++i)
    {
        EXPECT_EQ (circle.getMinorKey (i).getToggleState(), i == 9) << i;
        EXPECT_FALSE (circle.getMajorKey (i).getToggleState()) << i;
        EXPECT_FALSE (circle.getMinorKey (i).isBrowseKey()) << "normal mode marks no Browse key";
    }

    const auto& scales = MT::ScalesData::loadBuiltIn();
    processor().getBrowse().setSelectedScale (scales.getScaleByName ("E Minor scale")->getScaleId());
    create.setSelectedDestinationScale (scales.getScaleByName ("E Minor scale")->getScaleId());

    // Built after both scales are set and checked without a refresh, so the constructor itself has
    // to take in the state.
    CircleOfFifths destination {processor(), true};
    destination.setBounds (0, 0, 306, 306);
    EXPECT_TRUE (destination.getMinorKey (4).isBrowseKey());
    EXPECT_TRUE (destination.getMinorKey (4).getToggleState());
    EXPECT_FALSE (destination.getMajorKey (4).isBrowseKey());

    // The selected look wins over the Browse marker.
    const auto image = Testing::render (destination);
    const auto centre = destination.getMinorKey (4).getBounds().getCentre();
    // Ten pixels left of the centre is still inside the key, which is 36 wide and so reaches 18 to
    // each side.
    EXPECT_EQ (image.getPixelAt (centre.x - 10, centre.y), juce::Colour (0xff5eadb2));

    // Moves only the destination to G major. E minor stays the Browse scale, so its key loses the
    // selected colour and the same pixel shows the marker.
    create.setSelectedDestinationScale (scales.getScaleByName ("G Major scale")->getScaleId());
    destination.refresh();
    EXPECT_FALSE (destination.getMinorKey (4).getToggleState());
    EXPECT_TRUE (destination.getMajorKey (7).getToggleState());
    const auto marked = Testing::render (destination);
    EXPECT_EQ (marked.getPixelAt (centre.x - 10, centre.y), juce::Colour (0xff183358));
}

} // namespace
} // namespace Quorel::UI::Components
