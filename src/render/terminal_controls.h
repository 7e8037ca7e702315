#pragma once
// The control sequences a terminal knows, and every sequence the program writes, named
// once. Terminals ignore what they do not know only by luck, so a DEC video terminal (or
// a program that emulates one by that name) gets only the sequences of its own manual.

#include <string>
#include <string_view>

namespace intro {

// What a terminal knows beyond the VT100's cursor moves (CUP, CUU, CUD, CUF and CUB),
// erasing the display (ED), SGR 0, 1, 4, 5 and 7, and autowrap (mode 7). Only what it
// knows is sent. The three kinds of terminal the name in TERM alone can tell are named
// below; a terminfo entry can describe any mixture.
struct TerminalControls {
  bool absoluteMoves = true;       // CHA and VPA: absolute moves along one axis
  bool eraseCharacters = true;     // ECH
  bool renditionOff = true;        // SGR 22, 24, 25 and 27, which switch one rendition off
  bool cursorVisibility = true;    // mode 25
  bool alternateScreen = true;     // mode 1049
  bool synchronizedUpdate = true;  // mode 2026

  // A terminal of today: all of the above.
  static const TerminalControls xterm;
  // The VT220's: the VT100's, ECH, the SGR codes that switch one rendition off and the
  // cursor's visibility.
  static const TerminalControls vt220;
  // The VT100's alone.
  static const TerminalControls vt100;

  friend bool operator==(const TerminalControls&, const TerminalControls&) = default;
};

inline constexpr TerminalControls TerminalControls::xterm{};
inline constexpr TerminalControls TerminalControls::vt220{false, true, true, true, false, false};
inline constexpr TerminalControls TerminalControls::vt100{false, false, false, false, false, false};

namespace control {

// The start of every sequence with parameters: ESC [ parameters final.
inline constexpr std::string_view kCsi = "\x1b[";

// Final bytes after kCsi and the parameters.
inline constexpr char kCursorPosition = 'H';    // CUP: row ; column
inline constexpr char kCursorUp = 'A';          // CUU
inline constexpr char kCursorDown = 'B';        // CUD
inline constexpr char kCursorForward = 'C';     // CUF
inline constexpr char kCursorBack = 'D';        // CUB
inline constexpr char kColumnAbsolute = 'G';    // CHA
inline constexpr char kRowAbsolute = 'd';       // VPA
inline constexpr char kEraseCharacters = 'X';   // ECH
inline constexpr char kGraphicRendition = 'm';  // SGR
inline constexpr char kParameterSeparator = ';';

// Whole sequences.
inline constexpr std::string_view kResetRendition = "\x1b[0m";
inline constexpr std::string_view kCursorHome = "\x1b[H";
inline constexpr std::string_view kEraseDisplay = "\x1b[2J";
inline constexpr std::string_view kAlternateScreenOn = "\x1b[?1049h";
inline constexpr std::string_view kAlternateScreenOff = "\x1b[?1049l";
inline constexpr std::string_view kCursorHidden = "\x1b[?25l";
inline constexpr std::string_view kCursorShown = "\x1b[?25h";
inline constexpr std::string_view kAutowrapOn = "\x1b[?7h";
inline constexpr std::string_view kAutowrapOff = "\x1b[?7l";
inline constexpr std::string_view kSynchronizedUpdateBegin = "\x1b[?2026h";
inline constexpr std::string_view kSynchronizedUpdateEnd = "\x1b[?2026l";
inline constexpr char kBell = '\a';

}  // namespace control

// The bytes that take a terminal over (alternate screen where it has one, hidden cursor
// where it can hide it, no autowrap, a cleared screen in the default rendition) and that
// give it back. The screen is cleared before the alternate screen is left: where there is
// none the picture would stay and the shell's prompt land in the middle of it.
std::string enterSequence(TerminalControls controls);
std::string restoreSequence(TerminalControls controls);

// Around lines written to the normal screen while the program owns the terminal: the
// normal screen with autowrap (so that long lines are not cut), then back. Empty where
// the terminal has no alternate screen.
std::string toNormalScreenSequence(TerminalControls controls);
std::string backFromNormalScreenSequence(TerminalControls controls);

}  // namespace intro
