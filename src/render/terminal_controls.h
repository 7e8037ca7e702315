#pragma once
// The control sequences a terminal knows. Terminals ignore what they do not know only
// by luck, so a DEC video terminal (or a program that emulates one by that name) gets
// only the sequences of its own manual.

namespace intro {

enum class TerminalControls {
  // A terminal of today: everything below, and absolute moves along one axis (CHA,
  // VPA), concealed text, the alternate screen (mode 1049) and synchronized updates
  // (mode 2026).
  xterm,
  // The VT220's: the VT100's, and erasing characters (ECH), SGR 22, 24, 25 and 27 that
  // switch off one rendition, and the cursor's visibility (mode 25).
  vt220,
  // The VT100's: cursor moves CUP, CUU, CUD, CUF and CUB, erasing the display (ED), SGR
  // 0, 1, 4, 5 and 7, and autowrap (mode 7).
  vt100,
};

}  // namespace intro
