#pragma once

namespace Quorel::UI::Utility
{

/** The common base of the single-item subjects (a selection and a hover). */
template <typename Item>
class ISelectionItem
{
public:
    virtual ~ISelectionItem() = default;
};

} // namespace Quorel::UI::Utility
