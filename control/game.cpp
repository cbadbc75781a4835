// Game moves, the engine's move with its announcements and claims, and the time budget.
#include "control/control.h"

uint32_t MovesPerControl = 40;
uint32_t IncrementMs = 0;
uint32_t MoveBudgetMs = 0;
uint32_t ClockMs = 0;
uint16_t MoveNumber = 1;
bool InBookFlag = false;

uint32_t BudgetForClock(int) { return 0; }
uint32_t BudgetOutOfBook(uint32_t budget) { return budget; }
uint32_t ExtraTimeMs() { return 0; }
bool PlayGameMove(Move) { return false; }
bool IsLegalGameMove(Move) { return false; }
void EngineMove() {}
