#pragma once

// The identifiers of quorvel.exe's resources (quorvel.rc). The application
// icon has the lowest, so that Explorer shows it for the program.

#define IDI_QUORVEL 1
#define IDI_FIND 101
#define IDI_FIND_DISABLED 102
#define IDI_OK 103
#define IDI_CANCEL 104
