// The generator registry: class name (UTF-8 bytes) to creator.
#include <ppdgen/IPPDGenerator.h>
#include <ppdgen/IPPDObjectGenerator.h>

#include <trvutils/AQVException.h>

#include <map>

namespace PPDGeneration {

namespace {

std::map<std::string, GeneratorCreator>& GetGeneratorRegistry()
{
    static std::map<std::string, GeneratorCreator> registry;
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
    if (context != nullptr) {
        context->Retain();
    }
    if (context_ != nullptr) {
        context_->Release();
    }
    context_ = context;
    if (entry != nullptr) {
        entry_ = *entry;
    }
}

bool RegisterGenerator(std::string const& className, GeneratorCreator creator)
{
    return GetGeneratorRegistry().emplace(className, creator).second;
}

bool IsGeneratorRegistered(std::string const& className)
{
    return GetGeneratorRegistry().count(className) != 0;
}

void GetRegisteredGenerators(std::vector<std::string>& names)
{
    names.clear();
    for (auto const& [name, creator] : GetGeneratorRegistry()) {
        names.push_back(name);
    }
}

IPPDObjectGenerator* CreateGenerator(
    AQVString const& className, IPPDGenerator* context, trvutils::ADictionary const* entry)
{
    char const* name = className.GetUTF8String();
    auto const& registry = GetGeneratorRegistry();
    auto found = registry.find(name != nullptr ? name : "");
    IPPDObjectGenerator* generator = found != registry.end() && found->second != nullptr ? found->second() : nullptr;
    if (generator == nullptr) {
        throw trvutils::AQVNotFoundException();
    }
    try {
        generator->Init(context, entry);
    } catch (...) {
        generator->Release();
        throw;
    }
    return generator;
}

}  // namespace PPDGeneration
