// Linking this pulls the registrations of the IO interface classes into
// every program that creates interfaces by name.
#ifndef IO_IOINTERFACEREGISTRATIONS_H
#define IO_IOINTERFACEREGISTRATIONS_H

void EnsureIOInterfaceClassesRegistered() noexcept;

#endif
