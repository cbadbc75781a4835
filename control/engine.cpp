// The engine thread and its hand-over signals.
#include "control/control.h"

std::atomic<uint32_t> EngineState{Waiting};
std::atomic<uint8_t> StopFlag{0};
std::atomic<uint8_t> FailLowFlag{0};

void StopEngine() {}
void StartEngine() {}
void EndThinking() {}
void CreateEngineThread() {}
void JoinEngineThread() {}
bool WaitStopped(uint32_t) { return true; }
