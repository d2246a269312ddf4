#pragma once

struct CoreContext;

// Whether the injection sequence is advanced: some cylinder i below the
// count (block 3 value 1) drives another output than i (block 15 value
// 6 + i), and block 15 value 77 is neither 1 nor 2.
bool isAdvancedInjectionSequence(const CoreContext& state);
