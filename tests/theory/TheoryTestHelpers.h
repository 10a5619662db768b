#pragma once

#include "theory/core/ChordsData.h"

#include <gtest/gtest.h>

#include <vector>

namespace Quorel::Testing
{

/** A chord of the library by root and type name; a test fails when the library has none. */
inline Core::MusicTheory::ChordPtr chord (const char* root, const char* type)
{
    auto result = Core::MusicTheory::ChordsData::getInstance()->getChordByName (root, type);
    EXPECT_NE (result, nullptr) << root << " " << type;
    return result;
}

/** "60 64 67": numbers as one line of text, for short expectations. */
inline juce::String join (const std::vector<int>& values)
{
    juce::StringArray texts;
    for (const auto value : values)
        texts.add (juce::String (value));
    return texts.joinIntoString (" ");
}

} // namespace Quorel::Testing
