#include "src/intake/intake_commands.h"

#include "src/bridge/command_table.h"

namespace dazo_desktop::bridge {

void add_intake_commands(CommandTable& table) {
  for (const auto& command : intake::intake_commands())
    table[std::string(command.name)] = answering(command.body);
}

}  // namespace dazo_desktop::bridge
