// The queue's PPD read with libcups where the start program handed no bytes
// the queue-PPD reader takes: a program links the object library
// driver_frontend_libcups_reader, whose start-up installs it
// (ACUPSEnvironment::SetLibcupsReader); the job program without libcups
// does not, and reads such a PPD itself.
#ifndef FRONTEND_LIBCUPSQUEUEPPD_H
#define FRONTEND_LIBCUPSQUEUEPPD_H

#include <frontend/ACUPSEnvironment.h>

#include <memory>

// A view over ACUPSEnvironment::GetPPD.
std::unique_ptr<PPDView> ReadQueuePPDWithLibcups(ACUPSEnvironment& environment);

#endif
