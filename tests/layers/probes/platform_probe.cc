// Compiles: the whole platform's public headers are reachable from platform/.
#include "platform/app/app.h"
#include "platform/url/url.h"
