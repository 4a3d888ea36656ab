#pragma once

// The project-folder-sync client: the sidecar's path, the one-shot commands
// and the folder watch.
#include "src/desktop_sync/folder_watch.h"
#include "src/desktop_sync/main_loop_exchange.h"
#include "src/desktop_sync/one_shot_commands.h"
#include "src/desktop_sync/sidecar_exchange.h"
#include "src/desktop_sync/sidecar_program.h"
#include "src/desktop_sync/sidecar_reply.h"
#include "src/desktop_sync/sidecar_request.h"
