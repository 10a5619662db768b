#include "ui/popups/FileDialog.h"

#include <gtest/gtest.h>

namespace Quorel::UI::Utility
{
namespace
{
juce::TextButton* findButton (juce::Component& parent, const juce::String& text)
{
    for (auto* child : parent.getChildren())
    {
        if (auto* button = dynamic_cast<juce::TextButton*> (child);
            button != nullptr && button->getButtonText() == text)
            return button;
        if (auto* found = findButton (*child, text))
            return found;
    }
    return nullptr;
}

TEST (FileDialog, OpensInTheDialogsLookWithItsButtonsReadingAsEnabledAndCloses)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());

    FileDialog dialog;
    int calls = 0;
    bool choseNothing = false;
    FileDialog::Options options;
    options.title = "Select a file";
    options.initialLocation = folder.getFile();
    options.patterns = "*.mid";
    options.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    dialog.open (options,
                 [&] (const juce::URL& url)
                 {
                     ++calls;
                     choseNothing = url.isEmpty();
                 });

    auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (box, nullptr) << "the dialog opens modally at once";
    EXPECT_EQ (&box->getLookAndFeel(), &dialog.getLookAndFeel());

    // Cancel is always enabled: filled in the control grey, with a light caption, as the
    // window's other enabled controls.
    auto* cancel = findButton (*box, "Cancel");
    ASSERT_NE (cancel, nullptr);
    ASSERT_TRUE (cancel->isEnabled());
    const auto picture = cancel->createComponentSnapshot (cancel->getLocalBounds(), true, 1.0f);
    const auto fill = picture.getPixelAt (picture.getWidth() / 6, picture.getHeight() / 2);
    EXPECT_EQ (fill.getAlpha(), 255) << "the button is filled";
    EXPECT_NEAR (fill.getBrightness(), juce::Colour (0xff383838).getBrightness(), 0.05f);
    float brightest = 0.0f;
    for (int y = 0; y < picture.getHeight(); ++y)
        for (int x = 0; x < picture.getWidth(); ++x)
            brightest = juce::jmax (brightest, picture.getPixelAt (x, y).getBrightness());
    EXPECT_GT (brightest, 0.8f) << "the caption stands out";

    cancel->triggerClick();
    for (int turn = 0; turn < 100 && calls == 0; ++turn)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    EXPECT_EQ (calls, 1);
    EXPECT_TRUE (choseNothing) << "a cancel chooses nothing";
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr) << "the dialog is gone";
    dialog.release();
}

// The framework's completion posts the choice; an owner gone before that message runs (its page
// closed in between) never hears it.
TEST (FileDialog, AChoicePostedAfterTheDialogClosedIsDroppedOnceTheDialogIsGone)
{
    const juce::TemporaryFile folder;
    ASSERT_TRUE (folder.getFile().createDirectory());

    auto dialog = std::make_unique<FileDialog>();
    int calls = 0;
    FileDialog::Options options;
    options.title = "Select a file";
    options.initialLocation = folder.getFile();
    options.flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    dialog->open (options, [&calls] (const juce::URL&) { ++calls; });

    auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Component::getCurrentlyModalComponent());
    ASSERT_NE (box, nullptr);

    // Closing the box queues the framework's completion; a message posted now runs after it, and
    // so between the completion and the choice it posts.
    box->exitModalState (0);
    bool deleted = false;
    bool drained = false;
    juce::MessageManager::callAsync (
        [&]
        {
            dialog.reset();
            deleted = true;
            // Posted after the choice, so it runs once the choice has had its turn.
            juce::MessageManager::callAsync ([&drained] { drained = true; });
        });

    for (int turn = 0; turn < 100 && !deleted; ++turn)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_TRUE (deleted);
    ASSERT_EQ (calls, 0) << "the choice had not run before the dialog went";

    for (int turn = 0; turn < 100 && !drained; ++turn)
        juce::MessageManager::getInstance()->runDispatchLoopUntil (20);
    ASSERT_TRUE (drained);
    EXPECT_EQ (calls, 0);
    EXPECT_EQ (juce::Component::getCurrentlyModalComponent(), nullptr);
}

} // namespace
} // namespace Quorel::UI::Utility
