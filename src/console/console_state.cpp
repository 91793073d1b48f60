#include "console/console_state.h"

std::int16_t charIndex = 1;
std::int16_t caretX = 65;
std::int16_t lineY = 115;
std::int16_t lineNo = 1;
std::array<std::string, kStoredLines + 1> typedLines;
std::array<std::string, kStoredLines + 1> replyLines;
bool lineUnhandled = true;
std::string resultText;
