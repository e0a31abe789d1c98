// The generator registry: class name (UTF-8 bytes) to creator.
#include <ppdgen/IPPDGenerator.h>
#include <ppdgen/IPPDObjectGenerator.h>

#include <trvutils/ACreatorRegistry.h>
#include <trvutils/AQVException.h>
#include <trvutils/UTF8Text.h>

namespace PPDGeneration {

namespace {

ACreatorRegistry<GeneratorCreator>& GetGeneratorRegistry()
{
    // Built on the first call, so static initialisers in other source files can register their
    // generators whatever order those files are initialised in.
    static ACreatorRegistry<GeneratorCreator> registry;
    return registry;
}

}  // namespace

APPDObjectGenerator::~APPDObjectGenerator()
{
    if (context_ != nullptr) {
        context_->Release();
    }
}

void APPDObjectGenerator::Init(IPPDGenerator* context, trvutils::ADictionary const* entry)
{
    // The new context is retained before the old one is released: when Init is called again with
    // the same context, its count cannot drop to zero in between. The destructor gives back the
    // one reference held here.
    if (context != nullptr) {
        context->Retain();
    }
    if (context_ != nullptr) {
        context_->Release();
    }
    context_ = context;
    // A null entry leaves the entry_ of an earlier Init as it was.
    if (entry != nullptr) {
        entry_ = *entry;
    }
}

bool RegisterGenerator(std::string const& className, GeneratorCreator creator)
{
    return GetGeneratorRegistry().Register(className, creator);
}

bool IsGeneratorRegistered(std::string const& className)
{
    return GetGeneratorRegistry().IsRegistered(className);
}

void GetRegisteredGenerators(std::vector<std::string>& names)
{
    names = GetGeneratorRegistry().GetNames();
}

IPPDObjectGenerator* CreateGenerator(AQVString const& className, IPPDGenerator* context,
                                     trvutils::ADictionary const* entry)
{
    IPPDObjectGenerator* generator = GetGeneratorRegistry().CreateInitialised(
        UTF8Text(className), [&](IPPDObjectGenerator& made) { made.Init(context, entry); });
    // A null result becomes an exception, so callers get either an initialised generator or a
    // throw.
    if (generator == nullptr) {
        throw trvutils::AQVNotFoundException();
    }
    return generator;
}

}  // namespace PPDGeneration
