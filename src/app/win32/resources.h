// Resource numbers shared by the program's resource script and its code.
#pragma once

// The program's icon: the lowest number, so that Explorer shows it for the .exe.
#define QM_ICON 1
