/*
 * Routes requests to the pop-ups by kind and keeps two views of them: the unique pointers own
 * them, while popUps lists the same objects for the loops that hide, place and notify them all.
 * Both ways of showing a pop-up start with hideAll, then prepare the chosen one, make it visible
 * and bring it to the front. No record of the open kind is kept; the components' own visibility is
 * the state.
 */
#include "ui/popups/PopUpManager.h"

#include "playback/engine/PlaybackEngineManager.h"
#include "ui/popups/about/AboutPopUpComponent.h"
#include "ui/popups/about/CommunityPopUpComponent.h"
#include "ui/popups/colours/ColoursPopUpComponent.h"
#include "ui/popups/export/ExportPopUpComponent.h"
#include "ui/popups/guitar/GuitarSettingsPopUpComponent.h"
#include "ui/popups/guitarchords/GuitarChordsPopUpComponent.h"
#include "ui/popups/motion/MotionPopUpComponent.h"
#include "ui/popups/presets/MainPresetsPopUpComponent.h"
#include "ui/popups/settings/SettingsPopUpComponent.h"
#include "ui/popups/sound/PianoSettingsPopUpComponent.h"
#include "ui/popups/suggest/SuggestPopUpComponent.h"

namespace Quorel::UI::Layout
{

// Members are built in declaration order and, should one constructor throw, the ones built
// already are destroyed in reverse order.
PopUpManager::PopUpManager (Plugin::PluginAudioProcessor& processorToUse) :
    processor (processorToUse), communityPopUp (std::make_unique<CommunityPopUpComponent> (processor)),
    exportPopUp (std::make_unique<ExportPopUpComponent> (processor)),
    motionBrowserPopUp (std::make_unique<MotionPopUpComponent> (processor)),
    presetsPopUp (std::make_unique<MainPresetsPopUpComponent> (processor)),
    soundPopUp (std::make_unique<PianoSettingsPopUpComponent> (processor)),
    guitarSettingsPopUp (std::make_unique<GuitarSettingsPopUpComponent> (processor)),
    settingsPopUp (std::make_unique<SettingsPopUpComponent> (processor)),
    coloursPopUp (std::make_unique<ColoursPopUpComponent> (processor)),
    guitarChordsPopUp (std::make_unique<GuitarChordsPopUpComponent> (processor)),
    suggestPopUp (std::make_unique<SuggestPopUpComponent> (processor)),
    aboutPopUp (std::make_unique<AboutPopUpComponent> (processor))
{
    popUps.ensureStorageAllocated (24);
    for (auto* popUp : std::initializer_list<Components::PopUpComponent*> {
             communityPopUp.get(), exportPopUp.get(), motionBrowserPopUp.get(), presetsPopUp.get(), soundPopUp.get(),
             guitarSettingsPopUp.get(), settingsPopUp.get(), coloursPopUp.get(), guitarChordsPopUp.get(),
             suggestPopUp.get(), aboutPopUp.get()})
        popUps.add (popUp);
}

// The members go in reverse order of building: About first, Community last.
PopUpManager::~PopUpManager() { popUps.clear(); }

void PopUpManager::hideAll()
{
    for (auto* popUp : popUps)
        popUp->setVisible (false);
}

void PopUpManager::setBounds (juce::Rectangle<int> bounds)
{
    // Hidden pop-ups are placed as well, so one shown later already has its layout.
    for (auto* popUp : popUps)
        popUp->setBounds (bounds);
}

Components::PopUpComponent* PopUpManager::getPopUp (int kind) const
{
    // A kind is no index into popUps, because kind 4 has no pop-up: soundSettings is kind 5 but
    // sits at index 4.
    switch (kind)
    {
        case community:
            return communityPopUp.get();
        case exportAudio:
            return exportPopUp.get();
        case motionBrowser:
            return motionBrowserPopUp.get();
        case presets:
            return presetsPopUp.get();
        case soundSettings:
            return soundPopUp.get();
        case guitarSettings:
            return guitarSettingsPopUp.get();
        case settings:
            return settingsPopUp.get();
        case colours:
            return coloursPopUp.get();
        case guitarChords:
            return guitarChordsPopUp.get();
        case suggest:
            return suggestPopUp.get();
        case about:
            return aboutPopUp.get();
        default:
            return nullptr;
    }
}

Components::PopUpComponent* PopUpManager::getVisiblePopUp() const
{
    // Asking the components themselves means that a pop-up closed by its own button or by a press
    // outside is no longer reported, without telling the manager.
    for (auto* popUp : popUps)
        if (popUp->isVisible())
            return popUp;
    return nullptr;
}

void PopUpManager::showPopUp (int kind, std::optional<Components::PopUpComponent::Request> request)
{
    // Hiding comes before any check, so noPopUp, an unknown kind or a missing required request
    // still closes whatever was open.
    hideAll();
    auto* popUp = getPopUp (kind);

    if (popUp == nullptr)
        return;

    if (kind == motionBrowser || kind == colours)
    {
        if (!request.has_value())
            return;
        // This empties the local request, so the arrange context below is read back from the
        // pop-up. Reading it from request would give the default, false.
        popUp->setRequest (*request);

        if (kind == motionBrowser)
            motionBrowserPopUp->setArrangeContext (popUp->getRequest().arrangeContext);
    }
    else if (kind == soundSettings && request.has_value())
    {
        // When there is no engine manager or no engine for the track, setEngine is not called and
        // the pop-up is shown all the same.
        if (const auto engines = processor.getPlaybackEngineManager())
            if (auto* engine = engines->getEngineForTrack ((unsigned int) request->trackUid))
                soundPopUp->setEngine (engine);
    }

    // Visibility must come first: bringToFront grabs the focus only if isShowing() holds, which is
    // false for a hidden component.
    popUp->setVisible (true);
    bringToFront (*popUp);
}

void PopUpManager::showAbout (int tab)
{
    hideAll();
    // The tab is chosen while the pop-up is still hidden, so it appears with the right one.
    aboutPopUp->selectTab (tab);
    aboutPopUp->setVisible (true);
    bringToFront (*aboutPopUp);
}

void PopUpManager::stepMotion (Components::PopUpComponent::Request request, bool forwards)
{
    auto& browser = *motionBrowserPopUp;
    // The browser must hold the new request before it is asked about its target below. The
    // parameter is a copy, so emptying it leaves the caller's request alone.
    browser.setRequest (request);
    browser.setArrangeContext (browser.getRequest().arrangeContext);

    const bool master = browser.isMasterTarget();
    const bool newTrack = browser.isNewTrackRequest();
    // A request for a new track counts as having no clips even if it lists some: with clipUids {7,
    // 9} and newTrack true, this is false.
    const bool hasClips = !newTrack && !browser.getRequest().clipUids.empty();

    if (forwards)
        browser.selectNextMotion (master, newTrack, hasClips);
    else
        browser.selectPreviousMotion (master, newTrack, hasClips);
}

void PopUpManager::bringToFront (Components::PopUpComponent& popUp)
{
    // Order among siblings decides which overlay is drawn on top and gets the mouse first. The
    // focus is then asked for explicitly, but not while a parent is hidden or there is no window.
    popUp.toFront (true);
    if (popUp.isShowing())
        popUp.grabKeyboardFocus();
}

void PopUpManager::prepareForStateRestore()
{
    for (auto* popUp : popUps)
        popUp->prepareForStateRestore();
}

void PopUpManager::stateRestored()
{
    for (auto* popUp : popUps)
        popUp->stateRestored();
}

} // namespace Quorel::UI::Layout
