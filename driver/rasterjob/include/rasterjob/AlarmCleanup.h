// What the cancel alarm's exit still does: kill the pre-filter programs (a
// hung cancel is the reason it fires) and remove the temporary print file
// and the job's copy of the PPD.
// Everything the handler reads is stored beforehand in fixed storage; the
// handler calls only kill, unlink and _exit.
#ifndef RASTERJOB_ALARMCLEANUP_H
#define RASTERJOB_ALARMCLEANUP_H

class AFilterChain;

namespace AlarmCleanup {

// Replaces the process's SIGALRM action by the cleaning exit (status 0).
void Install();
// The file to remove (null: none). Longer paths than 1023 bytes are not kept.
void SetTemporaryFile(char const* path);
// The job's copy of the PPD to remove as well (null: none).
void SetJobPPDFile(char const* path);
// The chain's running programs.
void SetChildren(AFilterChain& chain);

}  // namespace AlarmCleanup

#endif
