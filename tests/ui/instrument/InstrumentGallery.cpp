/*
 * Lays out one sheet of keyboard, fretboards and chord diagrams and renders it to an image. The
 * constructor marks the key states first, then builds the components from top to bottom, so the
 * single set of marks serves the keyboard and the fretboards alike. renderImage puts the sheet on
 * the desktop, runs the timer callbacks by hand so that the components pick up those states, and
 * then takes the snapshot.
 */
#include "tests/ui/instrument/InstrumentGallery.h"

#include "theory/scales/ScalesData.h"

namespace Quorel::UI::Testing
{
using Core::Data::ChordPositionData;

namespace
{
constexpr int gap = 10;

std::shared_ptr<ChordPositionData> shape (std::vector<int> frets, std::vector<int> fingers, std::vector<int> barres,
                                          int startFret)
{
    auto position = std::make_shared<ChordPositionData>();
    position->frets = std::move (frets);
    // Copied here and moved on the next line; in the other order the copy would read a moved-from
    // vector.
    position->fingers = fingers;
    position->openFingers = std::move (fingers);
    position->barres = std::move (barres);
    position->startFret = startFret;
    return position;
}
} // namespace

InstrumentGallery::InstrumentGallery()
{
    auto& owner = processor();
    auto& keyStates = owner.getKeyboardStateManager();
    auto cMajor = Core::MusicTheory::ScalesData::loadBuiltIn().getScaleByName ("C Major scale");
    keyStates.setShownScale (true, cMajor);
    for (const int key : {60, 64, 67})
        keyStates.setKeyState (key, KeyboardStateManager::livePlaybackOwner, true);
    keyStates.setKeyState (49, KeyboardStateManager::highlightOwner, true);

    keyboard = std::make_unique<Components::Keyboard> (owner, owner.getKeyboardState(), nullptr);
    keyboard->setBounds (0, 0, width, keyboardHeight);
    addAndMakeVisible (*keyboard);
    keyboard->timerCallback();

    for (int mode = 1; mode <= 3; ++mode)
    {
        // The fretboards share the model's label mode, so each is given its own here.
        auto fretboard = std::make_unique<Components::Fretboard> (owner, owner.getKeyboardState(), nullptr);
        fretboard->selectedScaleChanged (cMajor);
        for (int s = 0; s < fretboard->getNumStrings(); ++s)
            fretboard->getString (s).setLabelMode (mode);
        // The fretboards stack 56 pixels apart, at tops of 106, 162 and 218 for modes 1 to 3.
        fretboard->setBounds (50, keyboardHeight + gap + (mode - 1) * (fretboardHeight + gap), width - 50,
                              fretboardHeight);
        addAndMakeVisible (*fretboard);
        // getFretboard finds a mode at index mode - 1, so they must be added in mode order.
        fretboards.push_back (std::move (fretboard));
    }

    const auto instrument = std::make_shared<const Core::Data::InstrumentData>();
    const std::vector<int> noBarre (6, -1);
    // Each shape holds one entry per string; a fret of -1 or 0 goes with finger -1.
    const Components::GuitarChordComponent::Positions charts[] = {
        {shape ({-1, 3, 2, 0, 1, 0}, {-1, 3, 2, -1, 1, -1}, noBarre, 1)},
        {shape ({3, 5, 5, 4, 3, 3}, {1, 3, 4, 2, 1, 1}, std::vector<int> (6, 3), 2)},
        {shape ({-1, 7, 6, 4, 5, 4}, {-1, 4, 3, 1, 2, 1}, noBarre, 4)}};
    const char* names[] = {"C Major", "G Major", "E7 / B"};
    // 96 + 10 + 3 * 56 = 274, which makes the whole sheet 274 + 160 + 10 = 444 high.
    const auto diagramTop = keyboardHeight + gap + 3 * (fretboardHeight + gap);
    for (int i = 0; i < 3; ++i)
    {
        auto diagram = std::make_unique<Components::GuitarChordComponent> (instrument, charts[i], names[i], i);
        diagram->setScaleFit (i);
        diagram->setBounds (gap + i * (diagramWidth + gap), diagramTop, diagramWidth, diagramHeight);
        addAndMakeVisible (*diagram);
        diagrams.push_back (std::move (diagram));
    }

    setSize (width, diagramTop + diagramHeight + gap);
}

InstrumentGallery::~InstrumentGallery()
{
    // The children are destroyed while preview, which owns the processor given to them, is still
    // alive.
    diagrams.clear();
    fretboards.clear();
    keyboard.reset();
}

void InstrumentGallery::paint (juce::Graphics& g) { g.fillAll (juce::Colour (0xFF1F1F1F)); }

juce::Image InstrumentGallery::renderImage()
{
    // The fretboards read the key states on their timer, which runs only while they are showing.
    addToDesktop (0);
    setVisible (true);
    for (auto& fretboard : fretboards)
        fretboard->timerCallback();
    keyboard->timerCallback();
    auto image = createComponentSnapshot (getLocalBounds(), true, 1.0f);
    removeFromDesktop();
    return image;
}

} // namespace Quorel::UI::Testing
