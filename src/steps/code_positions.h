#pragma once
// The fixed code position of every program step that can fail; the fatal error report
// shows it after "at pgm-ctr:". Each module of the program has its own range, so a
// number tells at once where to look.

#include "runtime/run_error.h"

namespace intro::pos {

// The main sequence and the graphics-mode probe: 0x0100 ..
inline constexpr CodePosition kSetTextMode = 0x0100;
inline constexpr CodePosition kStartValue = 0x0108;
inline constexpr CodePosition kDisplayBits = 0x0110;
inline constexpr CodePosition kProbeStart = 0x0120;
inline constexpr CodePosition kProbeAttempt = 0x0128;
inline constexpr CodePosition kProbeMeasure = 0x0130;
inline constexpr CodePosition kProbeHandler = 0x0138;
inline constexpr CodePosition kProbeResume = 0x013C;
inline constexpr CodePosition kProbeEnd = 0x0140;
inline constexpr CodePosition kHandOverValues = 0x0150;

// Article loading: 0x0200 ..; window drawing: 0x0300 ..; the intro screen: 0x0400 ..;
// the hand-over: 0x0500 .. (declared beside the code that uses them).

}  // namespace intro::pos
