#pragma once
// The animated title screen: flag bands in a side border with a title and a status bar,
// then the article window whose sixteen lines appear in pairs from the outside in, the
// copyright line, and the notice window.
//
// Frames are handed to the display by the waits (1 s, eight times 0.03 s, 1 s), so
// everything drawn between two waits appears at once, and as a finished frame once the
// notice window is drawn.

#include "runtime/runtime.h"
#include "steps/article.h"

namespace intro {

// Precondition: the article is loaded and no error trap is armed.
void drawIntroScreen(Runtime& rt, const ArticleLines& lines);

namespace pos {
inline constexpr CodePosition kIntroTextMode = 0x0400;
inline constexpr CodePosition kIntroRedBand = 0x0410;
inline constexpr CodePosition kIntroGreyBand = 0x0414;
inline constexpr CodePosition kIntroBlueBand = 0x0418;
inline constexpr CodePosition kIntroTitleLeftBlock = 0x0420;
inline constexpr CodePosition kIntroTitleBar = 0x0424;
inline constexpr CodePosition kIntroTitle = 0x0428;
inline constexpr CodePosition kIntroTitleRightBlock = 0x042C;
inline constexpr CodePosition kIntroBorderColours = 0x0430;
inline constexpr CodePosition kIntroBorderRow = 0x0434;
inline constexpr CodePosition kIntroStatusLeftBlock = 0x0440;
inline constexpr CodePosition kIntroStatusBar = 0x0444;
inline constexpr CodePosition kIntroStatusRightBlock = 0x0448;
inline constexpr CodePosition kIntroStatusText = 0x044C;
inline constexpr CodePosition kIntroFirstWait = 0x0450;
inline constexpr CodePosition kIntroRevealColours = 0x0460;
inline constexpr CodePosition kIntroRevealUpper = 0x0464;
inline constexpr CodePosition kIntroRevealLower = 0x0468;
inline constexpr CodePosition kIntroRevealWait = 0x046C;
inline constexpr CodePosition kIntroBlankRow = 0x0470;
inline constexpr CodePosition kIntroCopyright = 0x0474;
inline constexpr CodePosition kIntroSecondWait = 0x0478;
inline constexpr CodePosition kIntroNoticeColours = 0x0490;
inline constexpr CodePosition kIntroNoticeLine = 0x0494;
}  // namespace pos

}  // namespace intro
