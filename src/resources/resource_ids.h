// Resource numbers of the executable; shared by the resource script and the code.
// Plain #defines because windres reads this file too.
#pragma once

#define IDI_QUORBEL 110
