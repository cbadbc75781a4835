// Thinking output: each protocol's line for an iteration, which the search calls through its
// ReportIteration hook on the searching thread.
#pragma once

#include <cstdint>

#include "base/base.h"

// "DEPTH SCORE TIME NODES PV", the time in centiseconds, a mate in N moves shown as 100000 + N
// and being mated as -(100000 + N); the rank of a line is not shown.
void PrintXboardThinking(uint32_t depth, int score, Move first, uint32_t rank);
// "info depth D seldepth S [multipv R] score cp X|mate N nodes N nps N time MS hashfull H pv ...",
// with multipv for a rank above 0.
void PrintUciInfo(uint32_t depth, int score, Move first, uint32_t rank);
