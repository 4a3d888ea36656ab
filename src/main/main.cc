#include "src/main/shell_main.h"

int main() { dazo_desktop::shell_main(); }
