#pragma once

namespace Quorel::Core::Parameters
{
class ParameterManager;
}

namespace Quorel::Plugin
{

/** The key-binding zones of the tracks of the Create view shown, as "main_tabs", "create_mode" and
    "create_mod_mode" select it. Any thread. */
class CreateViewZones
{
public:
    /** The zone of a track of the shown Create view, or -1. */
    static int slotOf (const Core::Parameters::ParameterManager& parameters, int index);

    /** The track index within the shown Create view of a zone, or -1. */
    static int indexOf (const Core::Parameters::ParameterManager& parameters, int zone);
};

} // namespace Quorel::Plugin
