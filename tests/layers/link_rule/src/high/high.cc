#include "src/high/high.h"

#include "platform/low/low.h"
int high() { return low(); }
