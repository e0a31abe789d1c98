/*
 * Keeps AThread objects under names and passes calls made by name on to the matching thread. A
 * single controller is built on first use and lives until Destroy deletes it with its threads. A
 * name has to be registered through CreateThread, which does not start it, before Start can run
 * it. Commands go through Find, which throws for an unknown name, while the state queries answer
 * false or 0.
 */
#include <trvutils/AThreadController.h>

#include <trvutils/AQVException.h>

namespace com_trv_cups_disc_printer_util_1_0_0 {

AThreadController* AThreadController::fInstance = nullptr;

AThreadController& AThreadController::Instance()
{
    if (fInstance == nullptr)
        fInstance = new AThreadController();
    return *fInstance;
}

void AThreadController::Destroy()
{
    delete fInstance;
    // Lets the next Instance call build a new controller; references handed out earlier are no
    // longer valid.
    fInstance = nullptr;
}

AThreadController::~AThreadController()
{
    for (auto& entry : threads_)
        delete entry.second;  // cancels a thread that still runs
}

AThread& AThreadController::Find(char const* name)
{
    auto found = threads_.find(name);
    if (found == threads_.end() || found->second == nullptr)
        throw AQVBadParameterException();
    return *found->second;
}

void AThreadController::CreateThread(char const* name, boost::function0<void> function)
{
    // Indexing adds a null slot for a new name. Should creating the thread throw, that slot stays,
    // which is why lookups also test for null, and the name can be tried again.
    AThread*& slot = threads_[name];
    if (slot != nullptr)
        throw AQVBadParameterException();
    slot = new AThread(std::move(function));
}

int AThreadController::Start(char const* name)
{
    return Find(name).Start();
}

int AThreadController::Cancel(char const* name)
{
    return Find(name).Cancel();
}

int AThreadController::Kill(char const* name)
{
    return Find(name).Kill();
}

int AThreadController::WaitForThreadToEnd(char const* name)
{
    return Find(name).WaitForThreadToEnd();
}

bool AThreadController::TimedJoin(char const* name, unsigned long timeout)
{
    return Find(name).TimedJoin(timeout);
}

void AThreadController::Sleep(char const* name, unsigned long long microseconds)
{
    // Just checks that the name exists; the sleep then applies to the calling thread.
    Find(name);
    AThread::Sleep(microseconds);
}

bool AThreadController::IsRunning(char const* name)
{
    auto found = threads_.find(name);
    return found != threads_.end() && found->second != nullptr && found->second->IsRunning();
}

int AThreadController::GetThreadState(char const* name)
{
    auto found = threads_.find(name);
    return found != threads_.end() && found->second != nullptr ? found->second->GetThreadState() : 0;
}

void AThreadController::LogCurrentThreadStates()
{
    // Walks the registry; nothing is written.
    for (auto const& entry : threads_)
        static_cast<void>(entry);
}

}  // namespace com_trv_cups_disc_printer_util_1_0_0
