#pragma once

// Called first thing in main, before anything opens a file or a connection.
// A program started with a standard descriptor closed (a launcher, a desktop
// file, `prog >&-`) would otherwise hand that number to the next file or
// socket it opens, the display connection among them, and the log would be
// written into it. Any closed standard descriptor is opened on the null
// device, so the program runs as if it had been sent there.
void keepStandardStreamsApart();
