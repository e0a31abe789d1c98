// APDLServer: everything of a PDL command server but its generators: the
// per-server template cache, the parameter dictionary handed over by the
// renderer, the generator table, placeholder expansion and the formatting of
// values into parameters. Concrete servers register one generator per key.
#ifndef PDL_APDLSERVER_H
#define PDL_APDLSERVER_H

#include <pdl/AFunctionRegistry.h>
#include <pdl/IPDLServer.h>
#include <pdl/PlaceholderExpansion.h>

#include <trvutils/ABuffer.h>
#include <trvutils/ADictionary.h>
#include <trvutils/AQVString.h>

#include <cstdint>
#include <functional>
#include <map>
#include <string>

// A command generator: the bytes of one key for the current job.
using CommandGenerator = std::function<trvutils::ABuffer()>;

class APDLServer : public IPDLServer {
public:
    void SetParameters(trvutils::ADictionary const& parameters) override;
    trvutils::ABuffer GetCommand(trvutils::AQVString const& key) override;
    void Init(IPrinterInformation* printerInfo, IJobSettingsServer* jobSettings) override;

    // The unexpanded template of the key, read from the printer description
    // once per server (a missing one raises the description's failure and is
    // asked for again next time).
    trvutils::ABuffer GetTemplate(trvutils::AQVString const& key);
    // The key's template with its placeholders replaced by the parameters.
    trvutils::ABuffer GetPCLString(trvutils::AQVString const& key, PDLParameters const& parameters);

    // Values as parameters (no terminating zero).
    static trvutils::ABuffer ToParameter(char const* text);
    static trvutils::ABuffer ToParameter(double value);                      // "%.10g"
    static trvutils::ABuffer ToParameter(unsigned long long value);          // "%llu"
    static trvutils::ABuffer ToParameter(long long value);                   // "%lld"
    static trvutils::ABuffer ToParameter(std::uint8_t value);                // the byte
    static trvutils::ABuffer ToParameter(std::int8_t value);                 // the byte
    static trvutils::ABuffer ToParameter(trvutils::AQVString const& value);  // UTF-8
    // Two bytes, big-endian: bits 15-8, then bits 7-0.
    static trvutils::ABuffer ToWordParameter(long long value);

    std::size_t GetGeneratorCount() const { return generators_.GetCount(); }
    trvutils::ADictionary const& GetParameters() const { return parameters_; }

protected:
    APDLServer();
    ~APDLServer() override;

    // Concrete servers register their keys here.
    virtual void RegisterGenerators() {}
    // Registers a member function of the concrete server for a key; the
    // function receives the key.
    template <class Server>
    void Register(char const* key, trvutils::ABuffer (Server::*member)(trvutils::AQVString const&))
    {
        Server* self = static_cast<Server*>(this);
        trvutils::AQVString name(key);
        generators_.Register(name, [self, member, name] { return (self->*member)(name); });
    }

    IPrinterInformation* PrinterInfo() const { return printerInfo_; }
    IJobSettingsServer* JobSettings() const { return jobSettings_; }

private:
    IPrinterInformation* printerInfo_ = nullptr;
    IJobSettingsServer* jobSettings_ = nullptr;
    std::map<std::string, trvutils::ABuffer> templateCache_;
    trvutils::ADictionary parameters_;
    AFunctionRegistry<CommandGenerator> generators_;
};

#endif
