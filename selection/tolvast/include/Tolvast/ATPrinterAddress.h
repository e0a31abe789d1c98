// An AppleTalk printer by its name-binding entity:
// "ATK;Name:object;Type:type;Zone:zone;MDL:model;" (never a queue ID).
#ifndef TOLVAST_ATPRINTERADDRESS_H
#define TOLVAST_ATPRINTERADDRESS_H

#include <Tolvast/PrinterAddress.h>

#include <string_view>

namespace tolvast {

// Three counted strings of at most 33 bytes each (102 bytes).
struct EntityName {
  unsigned char objStr[34];
  unsigned char typeStr[34];
  unsigned char zoneStr[34];
};

class ATPrinterAddress : public PrinterAddress {
 public:
  // From an address string: read only when it holds "Name:".
  explicit ATPrinterAddress(std::string_view addressString);
  // From an entity text "object:type@zone"; the zone is "*" when none follows.
  ATPrinterAddress(std::string_view entityText, OptString model);
  ATPrinterAddress(const EntityName& entity, OptString model);

  OptString GetPrinterModel() override { return model_; }
  OptString GetPrinterNameDisplayString() override { return GetATName(); }
  OptString GetPrinterModelDisplayString() override { return model_; }
  std::string GetPrinterAddressAsString() override;
  PrinterAddressType GetPrinterAddressType() override { return kATAddressType; }

  void SetPrinterModel(OptString model, bool userChoseModel);
  std::string GetATName() const;
  std::string GetATType() const;
  std::string GetATZone() const;
  void SetATName(std::string_view name);
  void SetATZone(std::string_view zone);
  bool userChoseModel() const { return userChoseModel_; }

 private:
  EntityName entity_{};
  OptString model_;
  bool userChoseModel_ = false;
};

}  // namespace tolvast

#endif
