/*
 * Provides printer status over a DMF engine and derives the pen configuration from it. Init builds
 * the key-value source, UpdateStatus refreshes it, and readers reach it through snapshots that
 * hold the same mutex, so no other thread updates it while a snapshot lives. Without a source the
 * status is invalid, updates do nothing and CreateSnapshot raises, so Init has to come first.
 */
#include <printerstatus/ADMFPrinterStatus.h>

#include <printerdb/IJobSettingsServer.h>
#include <printerinfo/IPrinterInformation.h>

#include <io/IConnectionInfo.h>
#include <io/IIOConnection.h>
#include <io/IPen.h>
#include <io/IPensConfig.h>

#include <trvutils/AQVException.h>
#include <trvutils/ASharedObject.h>

#include <utility>
#include <vector>

using trvutils::ADictionary;
using trvutils::AQVString;

ADMFPrinterStatus::ADMFPrinterStatus() : mutex_(true) {}

ADMFPrinterStatus::~ADMFPrinterStatus() = default;

void ADMFPrinterStatus::Init(IIOConnection* connection, IPrinterInformation* printerInfo,
                             IJobSettingsServer* jobSettings)
{
    APrinterStatusBase::Init(connection, printerInfo, jobSettings);
    // A null or Bluetooth connection gets no source, so its status does not become valid.
    if (connection == nullptr || connection->GetConnectionInfo().GetName() == AQVString("Bluetooth"))
        return;
    try {
        ADictionary job;
        FillJobParameters(jobSettings, job);
        ADictionary const options = GetOptionParameters();
        auto source =
            std::make_unique<ADMFKeyValueInfo>(GetDeviceURI(), printerInfo, job, options, connection->GetBundle());
        // The source is built before the mutex is taken, so setting up the engine does not hold up
        // snapshot users; only the swap is guarded.
        trvutils::AMutex::ALock const lock(mutex_);
        source_ = std::move(source);
    } catch (trvutils::AQVException const&) {
    }
}

bool ADMFPrinterStatus::IsStatusValid()
{
    return source_ != nullptr && source_->IsValid();
}

void ADMFPrinterStatus::UpdateStatus()
{
    if (source_ == nullptr)
        return;
    // Waits for live snapshots on other threads, since an update empties the cache their borrowed
    // values come from.
    trvutils::AMutex::ALock const lock(mutex_);
    source_->Update();
}

std::int32_t ADMFPrinterStatus::GetDynamicCounterValue(bool)
{
    return -1;
}

std::int64_t ADMFPrinterStatus::GetDynamicCounterValue64(bool)
{
    return -1;
}

std::int32_t ADMFPrinterStatus::GetStatusFlags()
{
    return 0;
}

APrinterStatusSnapshot ADMFPrinterStatus::CreateSnapshot()
{
    if (source_ == nullptr)
        throw trvutils::AQVInternalException("Status is not initialized");
    // The snapshot's constructor takes the mutex and its destructor gives it back, so keep
    // snapshots short-lived.
    return APrinterStatusSnapshot(source_.get(), &mutex_);
}

void ADMFPrinterStatus::FillJobParameters(IJobSettingsServer* jobSettings, ADictionary& parameters)
{
    if (jobSettings == nullptr)
        return;
    parameters.SetData(AQVString("PaperSourceCodeName"), jobSettings->GetMediaSourceCodeName());
    parameters.SetData(AQVString("BorderlessPrinting"), jobSettings->GetPhysicalMediaSizeFullBleed());
}

IPensConfig* ADMFPrinterStatus::CreatePenConfigFromStatus()
{
    IPenRegistry* const pens = GetPenRegistry();
    IPensConfigRegistry* const configs = GetPensConfigRegistry();
    if (!IsStatusValid() || pens == nullptr || configs == nullptr)
        return nullptr;
    try {
        ASharedObjectPtr<IPenSet> const penSet(IPenSet::Create(), false);
        if (!penSet)
            return nullptr;
        // Two passes are needed: the configuration is looked up by the whole pen set, so the
        // numbers read per pen wait here until the last item has been seen.
        std::vector<std::pair<IPen*, ADictionary>> found;
        // Keeps the mutex until the try block ends, so the array cannot change between taking its
        // size and reading its items.
        APrinterStatusSnapshot const snapshot = CreateSnapshot();
        AQVString const key("supplies-configuration");
        std::size_t const count = snapshot.AttributeExists(key) ? snapshot.GetArraySize(key) : 0;
        for (std::size_t i = 0; i < count; ++i) {
            IPen* const pen = pens->FindByName(snapshot.GetArrayValueForKey<AQVString>(key, i, AQVString("color")));
            if (pen == nullptr)
                continue;
            penSet->AddPen(pen);
            ADictionary numbers;
            for (auto const& [from, to] : {std::pair<char const*, char const*>{"drop-volume", "drop-volumes"},
                                           std::pair<char const*, char const*>{"everyday-status", "everyday-status"}}) {
                // A lookup that raises costs just this number; the pen still counts towards the
                // set.
                try {
                    numbers.SetData(AQVString(to), snapshot.GetArrayValueForKey<int>(key, i, AQVString(from)));
                } catch (trvutils::AQVException const&) {
                }
            }
            found.emplace_back(pen, numbers);
        }
        IPensConfig* const config = configs->FindByPenSet(penSet.Get());
        if (config == nullptr)
            return nullptr;
        for (auto const& [pen, numbers] : found) {
            // A pen's number goes to each of its dyes: a drop volume of 4 on a pen with three dyes
            // makes three SetDropVolume calls with 4.
            for (AQVString const& dye : pen->GetDyes()) {
                int value = 0;
                try {
                    if (numbers.ContainsKey(AQVString("drop-volumes"))) {
                        numbers.GetData(AQVString("drop-volumes"), &value);
                        config->SetDropVolume(dye, value);
                    }
                } catch (trvutils::AQVException const&) {
                }
                try {
                    if (numbers.ContainsKey(AQVString("everyday-status"))) {
                        numbers.GetData(AQVString("everyday-status"), &value);
                        config->SetEverydayStatus(dye, value);
                    }
                } catch (trvutils::AQVException const&) {
                }
            }
        }
        return config;
    } catch (...) {
        return nullptr;
    }
}
