/*
 * Tests the header that names the scale of the chord-scales keys lock mode: when it shows, how it
 * counts the recorded notes and chords that fit, what a click hands over and how it is drawn. The
 * fixture puts it in a plain parent panel, and both the keys lock and the analysis results live in
 * the processor that the header is built on. Each test changes that state first and then calls the
 * header's handlers by hand.
 */
#include "ui/browse/KeysLockChordScaleHeader.h"

#include "tests/ui/browse/BrowseTestSupport.h"
#include "tests/ui/widgets/PreviewProcessor.h"
#include "theory/core/ChordsData.h"
#include "theory/scales/ScaleAnalyser.h"
#include "theory/scales/ScalesData.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Components
{
namespace
{
namespace MT = Core::MusicTheory;
using ::Quorel::Playback::KeysLock;

/** Counts how often the header asks its parent to lay out again. */
struct Panel : juce::Component
{
    void resized() override { ++layouts; }
    int layouts = 0;
};

class KeysLockChordScaleHeaderTest : public ::testing::Test
{
protected:
    KeysLockChordScaleHeaderTest()
    {
        panel.setBounds (0, 0, 1200, 400);
        // Adds the header without showing it, so that it becomes visible only through its own
        // decision.
        panel.addChildComponent (header);
        header.setBounds (0, 109, 1200, KeysLockChordScaleHeader::height);
    }

    /** The analysis of C, Am, F and G: every note and chord fits C major. */
    void analyseProgression()
    {
        const auto& chords = *MT::ChordsData::getInstance();
        MT::ScaleAnalyser analyser;
        analyser.setChords ({chords.getChordByName ("C", "maj"), chords.getChordByName ("A", "min"),
                             chords.getChordByName ("F", "maj"), chords.getChordByName ("G", "maj")});
        analyser.analyseAllScales();
        host.processor->getBrowse().setAnalyseResults (analyser.getResults(), false);
    }

    static std::shared_ptr<MT::Scale> scaleNamed (const char* name)
    {
        return MT::ScalesData::loadBuiltIn().getScaleByName (name);
    }

    KeysLock& keysLock() { return host.processor->getKeysLock(); }

    // The processor comes first because the header is built on it, and members are destroyed in
    // reverse order, so the header goes before the panel and the processor.
    Testing::PreviewProcessor host;
    Panel panel;
    KeysLockChordScaleHeader header {*host.processor};
};

TEST_F (KeysLockChordScaleHeaderTest, ShownOnlyInChordScaleModeWithAScale)
{
    EXPECT_FALSE (header.isVisible());

    keysLock().setType (KeysLock::chordScales);
    header.onKeysLockStateChanged();
    EXPECT_FALSE (header.isVisible()) << "no scale reported yet";

    // The scale arrives while another mode is active. The header stays hidden but remembers the
    // scale: the later steps show it without reporting one again.
    keysLock().setType (KeysLock::scaleNotesMapped);
    header.onChordScaleChanged (scaleNamed ("C Major scale"));
    EXPECT_FALSE (header.isVisible()) << "another mode";

    keysLock().setType (KeysLock::chordScales);
    keysLock().setSuspended (true);
    header.onKeysLockStateChanged();
    EXPECT_FALSE (header.isVisible()) << "suspended";

    // The mode, the scale and the suspension now all allow the header, so the disabled keys lock
    // is the one condition left that hides it.
    keysLock().setSuspended (false);
    header.onKeysLockStateChanged();
    EXPECT_FALSE (header.isVisible()) << "keys lock off";

    keysLock().setDisabled (false);
    // The panel already counted the layout from its own setBounds, so the test compares with a
    // count taken just before the change.
    const auto layoutsBefore = panel.layouts;
    header.onKeysLockStateChanged();
    EXPECT_TRUE (header.isVisible());
    EXPECT_EQ (panel.layouts, layoutsBefore + 1);

    // An empty pointer takes the scale away, which hides the header although the keys lock is
    // still on.
    header.onChordScaleChanged ({});
    EXPECT_FALSE (header.isVisible());
}

TEST_F (KeysLockChordScaleHeaderTest, CountsComeFromTheMatchingResultWhenTheScaleIsReported)
{
    header.onChordScaleChanged (scaleNamed ("C Major scale"));
    EXPECT_EQ (header.getNotesInScale(), 0) << "no analysis yet";
    EXPECT_EQ (header.getChordsCounted(), 0);

    analyseProgression();
    EXPECT_EQ (header.getNotesInScale(), 0) << "new results alone do not refresh the counts";

    // The counts are read when a scale is reported, so the same scale is sent again to pick up the
    // results. The triads C E G, A C E, F A C and G B D together hold seven different notes, all
    // of them in C major.
    header.onChordScaleChanged (scaleNamed ("C Major scale"));
    EXPECT_EQ (header.getNotesInScale(), 7);
    EXPECT_EQ (header.getRecordedNotes(), 7);
    EXPECT_EQ (header.getFittingChords(), 4);
    EXPECT_EQ (header.getChordsCounted(), 4);

    // D major has F# and C#, so D, E, G, A and B remain of the seven notes. C and Am contain C,
    // and F contains both F and C, which leaves G as the one fitting chord.
    header.onChordScaleChanged (scaleNamed ("D Major scale"));
    EXPECT_EQ (header.getNotesInScale(), 5) << "C and F lie outside D major";
    EXPECT_EQ (header.getRecordedNotes(), 7);
    EXPECT_EQ (header.getFittingChords(), 1) << "only G fits";
}

TEST_F (KeysLockChordScaleHeaderTest, AClickOffersTheScaleOnlyWhenOneIsKnown)
{
    std::vector<std::shared_ptr<MT::Scale>> offered;
    header.onScaleClicked = [&] (std::shared_ptr<MT::Scale> scale) { offered.push_back (scale); };
    const juce::MouseEvent press (juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 1.0f, 0.0f, 0.0f, 0.0f,
                                  0.0f, &header, &header, juce::Time(), {}, juce::Time(), 1, false);

    header.mouseDown (press);
    EXPECT_TRUE (offered.empty());

    const auto scale = scaleNamed ("A Minor scale");
    // The keys lock is off here, so the header stays hidden. Calling mouseDown directly checks the
    // click by itself.
    header.onChordScaleChanged (scale);
    header.mouseDown (press);
    ASSERT_EQ (offered.size(), 1u);
    EXPECT_EQ (offered[0], scale);
}

// The analysed C major scale over the violet tint, hovered, its columns in line with the list rows.
TEST_F (KeysLockChordScaleHeaderTest, MatchesTheReferenceRendering)
{
    // The results must be in place before the scale is reported, or the picture would show zero
    // counts.
    analyseProgression();
    keysLock().setDisabled (false);
    keysLock().setType (KeysLock::chordScales);
    header.onChordScaleChanged (scaleNamed ("C Major scale"));
    header.mouseEnter ({juce::Desktop::getInstance().getMainMouseSource(),
                        {},
                        {},
                        1.0f,
                        0.0f,
                        0.0f,
                        0.0f,
                        0.0f,
                        &header,
                        &header,
                        juce::Time(),
                        {},
                        juce::Time(),
                        0,
                        false});
    ASSERT_TRUE (header.isVisible());
    EXPECT_TRUE (Testing::matchesReference (header, "keys-lock-header-reference.png"));
}

} // namespace
} // namespace Quorel::UI::Components
