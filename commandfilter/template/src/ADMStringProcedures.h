// EndLine and Enquote, which the template engine adds to every evaluation
// context.
#ifndef TRV_COMMANDFILTER_ADMSTRINGPROCEDURES_H
#define TRV_COMMANDFILTER_ADMSTRINGPROCEDURES_H

// Adds them once per process.
void ADMAddStringProcedures();

#endif
