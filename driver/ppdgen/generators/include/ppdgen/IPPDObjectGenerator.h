// One generator class: made by name from the registry for one list entry,
// asked whether it applies, then run into the generator's document.
#ifndef PPDGEN_IPPDOBJECTGENERATOR_H
#define PPDGEN_IPPDOBJECTGENERATOR_H

#include <trvutils/ADictionary.h>
#include <trvutils/AQVString.h>

#include <string>
#include <vector>

namespace PPDGeneration {

using trvutils::AQVString;

class IPPDGenerator;

class IPPDObjectGenerator {
public:
    virtual long Retain() = 0;
    virtual long Release() = 0;
    virtual void Init(IPPDGenerator* context, trvutils::ADictionary const* entry) = 0;
    virtual bool Generate() = 0;
    virtual bool IsApplicable() = 0;
    virtual ~IPPDObjectGenerator() = default;
};

// Base of every generator class: keeps the context (retained) and a copy of
// the entry.
class APPDObjectGenerator : public IPPDObjectGenerator {
public:
    APPDObjectGenerator() = default;
    ~APPDObjectGenerator() override;
    APPDObjectGenerator(APPDObjectGenerator const&) = delete;
    APPDObjectGenerator& operator=(APPDObjectGenerator const&) = delete;

    void Init(IPPDGenerator* context, trvutils::ADictionary const* entry) override;

protected:
    IPPDGenerator* GetContext() const { return context_; }
    trvutils::ADictionary const& GetEntry() const { return entry_; }

private:
    IPPDGenerator* context_ = nullptr;
    trvutils::ADictionary entry_;
};

// Makes a new generator (count 1) or null.
using GeneratorCreator = IPPDObjectGenerator* (*)();

// True when entered; the first creator of a name stays.
bool RegisterGenerator(std::string const& className, GeneratorCreator creator);
bool IsGeneratorRegistered(std::string const& className);
// Every registered name in ascending byte order (the list is emptied first).
void GetRegisteredGenerators(std::vector<std::string>& names);
// The generator after its Init, count 1; raises AQVNotFoundException for a
// name without creator or a creator that gives null.
IPPDObjectGenerator* CreateGenerator(AQVString const& className, IPPDGenerator* context,
                                     trvutils::ADictionary const* entry);

}  // namespace PPDGeneration

#endif
