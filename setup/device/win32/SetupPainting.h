#pragma once

#include <windows.h>

#include <string_view>

#include "Desktop.h"
#include "Geometry.h"

namespace sv {

// The setup tool's pictures in GDI, as the Qt views draw them, at the design's pixel sizes times
// the screen's scale (`dotsPerInch` / 96).

inline constexpr Colour kListBackground{160, 230, 250};
inline constexpr Colour kEditorBackground{212, 222, 236};

// On the Device Setup window's background: five titled frames, and "Slow" and "Fast" beside the
// track, in `font` (the titles in its bold face).
void PaintSetupBackground(HDC device, HFONT font, int dotsPerInch);

// A command or Browse button, released or pressed, with its caption ("&" marks the shortcut).
void PaintButton(HDC device, RECT rect, std::wstring_view caption, HFONT font, bool pressed,
                 bool focused);

// An owner-drawn button of the setup tool's windows: its plate and caption on `background`.
void PaintPictureButton(const DRAWITEMSTRUCT& item, Colour background);

// A slot face's plate: a grey gradient for the text face, flat grey for the icon face.
void PaintFacePlate(HDC device, RECT rect, bool iconFace, bool pressed);

// `icon` stretched over `box`, its transparency kept.
void PaintIcon(HDC device, RECT box, const IconImage& icon);

// The speed track: a groove and ten tick marks under the knob's tip, the fifth red; a single
// border once the track has been used.
void PaintSpeedTrack(HDC device, RECT rect, bool border, int dotsPerInch);

// The knob: a pointer whose tip points down at a tick mark.
void PaintSpeedKnob(HDC device, RECT rect, bool pressed, int dotsPerInch);

}  // namespace sv
