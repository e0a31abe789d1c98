// Serialised service infos from outside (stored settings, other processes):
// read, every reader asked, written again, and what was written must read
// back as an equal service info.
#include <Core/DMServiceInfo.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

// A model info that is already known keeps the readers from asking a
// device (and so from any plug-in or network).
void Settle(ADMServiceInfo* info) {
  auto* model = new ADMModelInfoImp(CFSTR("Quenby"));
  info->setModelInfo(model);
  model->release();
}

void AskEverything(ADMServiceInfo* info) {
  info->uri();
  info->hash();
  info->serviceName();
  info->deviceClass();
  info->connectionType();
  info->connectionParams();
  info->vendorName();
  info->modelName();
  info->deviceName();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
  CFDataRef data = CFDataCreate(nullptr, bytes, static_cast<CFIndex>(size));
  ADMServiceInfo* info = ADMServiceInfo::newServiceInfoWithData(data);
  CFRelease(data);
  if (!info) return 0;
  Settle(info);
  AskEverything(info);
  if (CFDataRef written = info->dataRepresentation()) {
    ADMServiceInfo* back = ADMServiceInfo::newServiceInfoWithData(written);
    if (!back) abort();  // what was written must read back
    Settle(back);
    AskEverything(back);
    if (!back->isEqualToServiceInfo(info) || back->hash() != info->hash()) abort();
    ADMServiceInfo* copy = back->copy();
    Settle(copy);
    if (!copy->isEqual(back)) abort();
    copy->isEqualToDeviceInfo(info);
    copy->release();
    back->release();
    CFRelease(written);
  }
  info->release();
  return 0;
}
