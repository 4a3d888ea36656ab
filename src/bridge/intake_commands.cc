#include "src/intake/intake_commands.h"

#include "src/bridge/command_table.h"

namespace dazo_desktop::bridge {

void add_intake_commands(CommandTable& table) {
  table["intake_drain_queue"] = answering(intake::intake_drain_queue);
  table["intake_mark_posted"] = answering(intake::intake_mark_posted);
  table["intake_read_bearer"] = answering(intake::intake_read_bearer);
  table["intake_store_bearer"] = answering(intake::intake_store_bearer);
  table["intake_write_config"] = answering(intake::intake_write_config);
}

}  // namespace dazo_desktop::bridge
