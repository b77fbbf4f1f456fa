#pragma once

// The tray form's pictures in the agent's resources (tray.rc).
#define SV_ICON_PROGRAM 1
#define SV_ICON_RECEIVER_CONNECTED 2
#define SV_ICON_RECEIVER_NOT_CONNECTED 3
