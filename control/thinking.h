// Thinking output: each protocol's line for an iteration, which the search calls through its
// ReportIteration hook on the searching thread.
#pragma once

#include <cstdint>

#include "base/base.h"

// "DEPTH SCORE TIME NODES PV", the time in centiseconds, a mate in N moves shown as 100000 + N
// and being mated as -(100000 + N).
void PrintXboardThinking(uint32_t depth, int score, Move first);
// "info depth D seldepth S score cp X|mate N nodes N nps N time MS hashfull H pv ...".
void PrintUciInfo(uint32_t depth, int score, Move first);
