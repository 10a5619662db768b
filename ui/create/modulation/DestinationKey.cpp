#include "ui/create/modulation/DestinationKey.h"

namespace Quorel::UI::Components
{

Core::MusicTheory::ScalesData::ScalePtr findDestinationKeyScale (const std::shared_ptr<Core::MusicTheory::Note>& note,
                                                                 bool isMinor, bool useFlatName)
{
    if (note == nullptr)
        return nullptr;

    const auto name =
        (useFlatName ? note->getFlatName() : note->name) + " " + (isMinor ? "Minor scale" : "Major scale");
    auto scale = Core::MusicTheory::ScalesData::loadBuiltIn().getScaleByName (name);

    if (scale == nullptr)
        return nullptr;

    const auto id = scale->getScaleId();
    return id.rootNoteUuid.isNull() || id.scaleTypeUuid.isNull() ? nullptr : scale;
}

} // namespace Quorel::UI::Components
