#pragma once

#include <QColor>
#include <QPainter>
#include <QRect>

namespace sv {

// The Device Setup window's pictures, drawn at the design's pixel sizes.

inline const QColor kListBackground(160, 230, 250);
inline const QColor kIconBoxGrey(190, 190, 190);
inline const QColor kFaceCaptionBlue(39, 39, 191);

// The window's background: five titled frames, and "Slow" and "Fast" beside the track.
void DrawSetupBackground(QPainter& painter, QRect client);

// A command or Browse button, released or pressed.
void DrawButtonPlate(QPainter& painter, QRect rect, bool pressed);

// A slot face's plate: a grey gradient for the text face, flat grey for the icon face.
void DrawFacePlate(QPainter& painter, QRect rect, bool iconFace, bool pressed);

// The speed track: a groove and ten tick marks under the knob's tip, the fifth red; a single
// border once the track has been used.
void DrawSpeedTrack(QPainter& painter, QRect rect, bool border);

// The knob: a pointer whose tip points down at a tick mark.
void DrawSpeedKnob(QPainter& painter, QRect rect, bool pressed);

}  // namespace sv
