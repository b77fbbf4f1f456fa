#pragma once

// The setup tool's pictures in its resources (setup.rc).
#define SV_ICON_SETUP 1
