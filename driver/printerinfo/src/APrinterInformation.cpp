// The printer-information object: its members, initialisation, the model's
// node and the class names of its roles.
#include <printerinfo/APrinterInformation.h>

#include "ClassRegistryPath.h"

#include <io/IDye.h>
#include <io/IPen.h>
#include <io/IPensConfig.h>

#include <printerdb/AAttribute.h>
#include <printerdb/IAttributeMgr.h>

#include <trvutils/RegionUtils.h>

#include <CoreFoundation/CFLocale.h>
#include <CoreFoundation/TRVCFOwner.h>

using trvutils::AQVString;

APrinterInformation::APrinterInformation() = default;

APrinterInformation::~APrinterInformation()
{
    // The registries are made on demand, so each may still be null here.
    if (penRegistry_ != nullptr)
        penRegistry_->Release();
    if (pensConfigRegistry_ != nullptr)
        pensConfigRegistry_->Release();
    if (dyeRegistry_ != nullptr)
        dyeRegistry_->Release();
    // The provider borrows the printer node, so it goes before the reference to the manager that
    // supplied the node.
    pdlProvider_.reset();
    if (manager_ != nullptr)
        manager_->Release();
}

void APrinterInformation::Init(AQVString const& model, IAttributeMgr* manager)
{
    // The manager must be in place first: SetModel looks the node up through it and sets a
    // variable on it.
    SetAttributeMgr(manager);
    SetModel(model);
}

void APrinterInformation::SetAttributeMgr(IAttributeMgr* manager)
{
    // Retaining before releasing keeps the object alive when the same manager is set again.
    if (manager != nullptr)
        manager->Retain();
    if (manager_ != nullptr)
        manager_->Release();
    manager_ = manager;
    // Reasons already read belong to the former manager, so they are dropped and the flag makes
    // them be read anew.
    allReasons_.clear();
    allReasonsRead_ = false;
    if (manager_ != nullptr)
        manager_->SetVariable("region", GetRegion());
}

void APrinterInformation::SetModel(AQVString const& model)
{
    model_ = model;
    allReasons_.clear();
    allReasonsRead_ = false;
    // Raises AQVNotFoundException when no printer matches; model_ has already changed by then.
    AAttribute* node = GetPrinterNode();
    manager_->SetVariable("printer-root", node->GetPath().GetPath());
}

AQVString APrinterInformation::GetRegion()
{
    // The copied locale is owned and released on leaving, while the identifier taken from it below
    // is only borrowed.
    TRVCFOwner<CFLocaleRef> locale(CFLocaleCopyCurrent());
    if (!locale)
        return AQVString();
    return trvutils::RegionUtils::GetRegionNameForLocaleID(AQVString(CFLocaleGetIdentifier(locale.get())));
}

AAttribute* APrinterInformation::GetPrinterNode()
{
    // Looked up once and kept. A failed lookup throws before the assignment, so the next call
    // searches again.
    if (printerNode_ == nullptr)
        printerNode_ = GetModelNode(manager_, model_);
    return printerNode_;
}

AQVString APrinterInformation::GetModelNodeName()
{
    return GetPrinterNode()->GetName();
}

AQVString APrinterInformation::GetClassName(AQVString const& role)
{
    // An empty result covers every failure, including a model without a node.
    try {
        return GetPrinterNode()->GetChildStringVal(ClassRegistryPath(role));
    } catch (...) {
        return AQVString();
    }
}

void APrinterInformation::GetIOInterfaceFactoryNames(NameList& names)
{
    // Cleared before the lookup, so a missing element leaves the caller with an empty list instead
    // of old names.
    names.clear();
    try {
        std::vector<AQVString> children;
        Node("class-registry AIOInterfaceFactory")->GetChildNames(children);
        for (AQVString const& name : children)
            names.push_back(name);
    } catch (...) {
        // Absent: no factories.
    }
}

AAttribute* APrinterInformation::Node(AAttributePath const& path)
{
    return GetPrinterNode()->GetRelativeChild(path, true);
}

AAttribute* APrinterInformation::FindNode(AAttributePath const& path)
{
    // Only the child's absence is tolerated; GetPrinterNode can still throw when the model itself
    // is not found.
    return GetPrinterNode()->GetRelativeChildNoThrow(path, true);
}

bool APrinterInformation::HasNode(AAttributePath const& path)
{
    return GetPrinterNode()->RelativeChildExists(path, true);
}

bool APrinterInformation::BooleanOr(char const* path, bool defaultValue)
{
    // The default does not cover a missing model node, whose exception reaches the caller.
    return GetPrinterNode()->GetChildBooleanVal(AAttributePath(path), defaultValue);
}
