#include "SchedulerLibcups.h"

#include <atomic>

#include <dlfcn.h>

namespace frontend {

namespace {

std::atomic<bool> overridden{false};
std::atomic<LibcupsIPP const*> overriding{nullptr};

template <typename Function>
bool Resolve(void* library, char const* name, Function& function)
{
    function = reinterpret_cast<Function>(::dlsym(library, name));
    return function != nullptr;
}

}  // namespace

std::optional<LibcupsIPP> LoadLibcupsIPP(char const* soname)
{
    void* library = ::dlopen(soname, RTLD_LAZY | RTLD_LOCAL);
    if (library == nullptr)
        return std::nullopt;
    LibcupsIPP f{};
    bool const all = Resolve(library, "httpConnect2", f.httpConnect2) && Resolve(library, "httpClose", f.httpClose) &&
        Resolve(library, "cupsEncryption", f.cupsEncryption) && Resolve(library, "cupsDoRequest", f.cupsDoRequest) &&
        Resolve(library, "ippNew", f.ippNew) && Resolve(library, "ippDelete", f.ippDelete) &&
        Resolve(library, "ippSetOperation", f.ippSetOperation) &&
        Resolve(library, "ippSetRequestId", f.ippSetRequestId) && Resolve(library, "ippAddString", f.ippAddString) &&
        Resolve(library, "ippAddInteger", f.ippAddInteger) &&
        Resolve(library, "ippGetStatusCode", f.ippGetStatusCode) &&
        Resolve(library, "ippFindAttribute", f.ippFindAttribute) &&
        Resolve(library, "ippGetCollection", f.ippGetCollection) &&
        Resolve(library, "ippFirstAttribute", f.ippFirstAttribute) &&
        Resolve(library, "ippNextAttribute", f.ippNextAttribute) && Resolve(library, "ippGetName", f.ippGetName) &&
        Resolve(library, "ippGetValueTag", f.ippGetValueTag) && Resolve(library, "ippGetInteger", f.ippGetInteger) &&
        Resolve(library, "ippGetString", f.ippGetString);
    // A library without the functions is of no use; libcups itself stays
    // loaded (it is never unloaded once its functions may have run).
    if (!all) {
        ::dlclose(library);
        return std::nullopt;
    }
    return f;
}

LibcupsIPP const* SchedulerLibcups()
{
    if (overridden.load())
        return overriding.load();
    static std::optional<LibcupsIPP> const loaded = LoadLibcupsIPP("libcups.so.2");
    return loaded ? &*loaded : nullptr;
}

ASchedulerLibcupsOverride::ASchedulerLibcupsOverride(LibcupsIPP const* library)
{
    overriding.store(library);
    overridden.store(true);
}

ASchedulerLibcupsOverride::~ASchedulerLibcupsOverride()
{
    overridden.store(false);
    overriding.store(nullptr);
}

}  // namespace frontend
