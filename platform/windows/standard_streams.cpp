#include "platform/standard_streams.h"

// Nothing to do: the C runtime keeps descriptors 0 to 2 for the standard
// streams even when the program was started without them, so no file or
// connection can take their numbers, and SDL sends the standard output to
// stdout.txt beside the program.
void keepStandardStreamsApart() {}
