#ifndef VONTRALE_PLATFORM_INTERRUPTION_H_
#define VONTRALE_PLATFORM_INTERRUPTION_H_

// Inside the platform layer: whether the user has asked the run to stop (a
// signal on POSIX systems, a console event on Windows). The request only
// sets a flag; the copy loops check it between pieces, so that the partial
// file is removed and standard output written out by the ordinary code.
bool stop_requested();

// Starts catching those requests; the console's file makes it.
void catch_stop_requests();

#endif  // VONTRALE_PLATFORM_INTERRUPTION_H_
