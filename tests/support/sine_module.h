#pragma once

#include <vector>

// A one-pattern XM whose only instrument is a looped 16-bit sine with the
// given number of periods in `length` samples, struck at C-4 on the first
// row. C-4 plays a sample at 8363 Hz, so the tone is 8363 * cycles / length.
std::vector<unsigned char> makeSineModule(int length, int cycles);
