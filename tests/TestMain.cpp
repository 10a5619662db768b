#include <gtest/gtest.h>
#include <juce_events/juce_events.h>

int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    // Brings up the message manager so models that post to the message thread run headless.
    juce::ScopedJuceInitialiser_GUI juce;
    return RUN_ALL_TESTS();
}
