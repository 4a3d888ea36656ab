#include "src/bridge/command_table.h"

namespace dazo_desktop::bridge {

// Not built yet: these commands are not part of this build.
void add_surface_commands(CommandTable&) {}

}  // namespace dazo_desktop::bridge
