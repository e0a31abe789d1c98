// The printer families' factories. Each family changes the layout of its
// base by overriding some of the field-group operations; FillParsers calls
// the groups in the order of the string.
#ifndef DEVICESTATE_DEVICESTATEFAMILIES_H
#define DEVICESTATE_DEVICESTATEFAMILIES_H

#include <devicestate/DeviceStateCodeTables.h>
#include <devicestate/IDeviceStateParserFactory.h>

// Registers the 28 families under their class names.
void RegisterDeviceStateParserFamilies();

// The base of all the factories. What sets one family apart is the entries its FillParsers sets
// up, and their order: AOrderedDeviceStateParser runs them in list order, and in consuming mode
// each entry starts at the first character the previous one left.
class AOrderedDeviceStateParserFactory : public IDeviceStateParserFactory {
public:
    std::unique_ptr<AOrderedDeviceStateParser> CreateParser() override;

protected:
    virtual void FillParsers() = 0;

    // Two CreateParser calls on one factory must give parsers that behave alike, so nothing put
    // here for the first may turn up in the second.
    ParserList pending_;
    bool consumesInput_ = false;
};

class ARev2DeviceStateParserFactory : public AOrderedDeviceStateParserFactory {
public:
    // Rev2 layouts go by position: most fields have no name in the string and are found by what
    // the earlier entries consumed. A group that takes one character too many or too few therefore
    // shifts all the fields after it.
    ARev2DeviceStateParserFactory() { consumesInput_ = true; }

protected:
    using Record = std::shared_ptr<ADeviceStateParser>;

    void FillParsers() override;
    virtual void AddHeaderParsers();
    virtual void AddLidStateParsers();
    virtual void AddMediaSourceParsers();
    virtual void AddStatusParsers();
    virtual void AddPenAndInkParsers();
    virtual void AddAccessoryParsers();
    virtual void AddPenArrayParser(unsigned long count, bool leavesInput);
    virtual void AddInkSupplyArrayParser(unsigned long count);
    virtual Record CreateMediaSourceParser(int type);
    virtual Record CreateType2MediaSourceParser();
    virtual Record CreateType4MediaSourceParser();
    virtual Record CreatePenRecordParser();
    virtual Record CreateInkSupplyRecordParser();
    // The table and GetInkLevelTableSize describe one array, so override both or neither. A size
    // taken from another table would end the lookup early or run past the end.
    virtual CodePair<InkLevel> const* GetInkLevelTable() = 0;
    virtual unsigned long long GetInkLevelTableSize() = 0;
    // In the fixed layouts the number of pens belongs to the family and is not read from the
    // string. AHalvern's 2 stands for two records of eight characters.
    virtual unsigned long GetPenCount() = 0;
    // Calls the virtual GetPenCount, so a family that changes only the pens, such as AVendrix with
    // 3 or AFennick with 1, gets as many ink supplies.
    virtual unsigned long GetInkSupplyCount() { return GetPenCount(); }
    // False means that one record describes a pen and its ink supply, so the pens must leave their
    // characters for the supplies to read again. In AHalvern's worked string C4830A64 gives both
    // the first pen and the first supply.
    virtual bool HasSeparateInkRecords() { return false; }

    void AddParser(ADeviceStateParser* parser);
    void AddStripNumChars(unsigned long long count);
    void AddStripThruString(char const* text);
    void AddArrayParser(char const* key, ParserList const& list, bool leavesInput, bool fromStart);
    Record CreateFixedMediaSourceParser(int type, bool present);
};

// Shares AHalvern's table and pen count but does not derive from it, so a change to AHalvern's
// groups does not reach this family.
class ARev2Vers00DeviceStateParserFactory : public ARev2DeviceStateParserFactory {
protected:
    CodePair<InkLevel> const* GetInkLevelTable() override { return kHalvernInkLevelMap; }
    unsigned long long GetInkLevelTableSize() override { return kHalvernInkLevelMapSize; }
    unsigned long GetPenCount() override { return 2; }
};

// With 4 pens and 2 ink supplies the lists cannot match record for record, so the supplies have
// records and a record parser of their own.
class APrevelDeviceStateParserFactory : public ARev2DeviceStateParserFactory {
protected:
    Record CreateInkSupplyRecordParser() override;
    CodePair<InkLevel> const* GetInkLevelTable() override { return kAPrevelInkLevelMap; }
    unsigned long long GetInkLevelTableSize() override { return kAPrevelInkLevelMapSize; }
    unsigned long GetPenCount() override { return 4; }
    unsigned long GetInkSupplyCount() override { return 2; }
    bool HasSeparateInkRecords() override { return true; }
};

// The supply count follows the pen count of 4 here, yet the records are separate: equal counts do
// not imply shared records.
class ATavnikDeviceStateParserFactory : public ARev2DeviceStateParserFactory {
protected:
    void AddStatusParsers() override;
    Record CreatePenRecordParser() override;
    Record CreateInkSupplyRecordParser() override;
    CodePair<InkLevel> const* GetInkLevelTable() override { return kATavnikInkLevelMap; }
    unsigned long long GetInkLevelTableSize() override { return kATavnikInkLevelMapSize; }
    unsigned long GetPenCount() override { return 4; }
    bool HasSeparateInkRecords() override { return true; }
};

// Direct or indirect base of the families that follow, so a changed group here reaches each one
// that does not override it. Reserve mode is a step of its own, which lets a family replace it and
// keep the rest of the status group.
class AHalvernDeviceStateParserFactory : public ARev2DeviceStateParserFactory {
protected:
    void AddMediaSourceParsers() override;
    void AddStatusParsers() override;
    CodePair<InkLevel> const* GetInkLevelTable() override { return kHalvernInkLevelMap; }
    unsigned long long GetInkLevelTableSize() override { return kHalvernInkLevelMapSize; }
    unsigned long GetPenCount() override { return 2; }
    virtual void AddReserveModeParsers();
    virtual void AddMaxResolutionParsers();
    // The status group's end: skip 2, IO state, skip 4, printer state.
    void AddIOAndPrinterStateParsers();
};

class AKovrinPlusDeviceStateParserFactory : public AHalvernDeviceStateParserFactory {
protected:
    void AddReserveModeParsers() override;
};

// Reports reserve mode as supported and not active even for the string in which AHalvern finds it
// active. The character still has to be consumed, or the IO state would be read from the wrong
// place.
class AQeltaDeviceStateParserFactory : public AHalvernDeviceStateParserFactory {
protected:
    void AddReserveModeParsers() override;
};

class AQeltaPlusDeviceStateParserFactory : public AQeltaDeviceStateParserFactory {
protected:
    // AHalvern declares no extension group, so its FillParsers cannot reach AddExtensionParsers;
    // this override can.
    void FillParsers() override;
    virtual void AddExtensionParsers() { AddMaxResolutionParsers(); }
};

class AQeltaPlusSollenDeviceStateParserFactory : public AQeltaPlusDeviceStateParserFactory {
protected:
    // Goes past AQelta's fixed answer to AHalvern's reading of the character. The class name in
    // the call is needed, since an unqualified call would come back here without end.
    void AddReserveModeParsers() override { AHalvernDeviceStateParserFactory::AddReserveModeParsers(); }
};

// The string may end in a counter such as "CTR:202 64;", which gives 202 for dynamic-counter-info
// and 64 for battery-level-percent. Without it the parse still succeeds and the counter key is
// absent.
class AMawrenDeviceStateParserFactory : public AHalvernDeviceStateParserFactory {
protected:
    void FillParsers() override;
    void AddHeaderParsers() override { AddStripThruString(";S:04"); }
    void AddStatusParsers() override;
    Record CreatePenRecordParser() override;
    virtual void AddExtensionParsers();
};

class AVendrixDeviceStateParserFactory : public AHalvernDeviceStateParserFactory {
protected:
    void AddMediaSourceParsers() override;
    unsigned long GetPenCount() override { return 3; }
};

class AFennickDeviceStateParserFactory : public AHalvernDeviceStateParserFactory {
protected:
    unsigned long GetPenCount() override { return 1; }
};

// The families whose pen and ink records are scanned and counted, with tag
// blocks after ";Z:".
class ANallowDeviceStateParserFactory : public AHalvernDeviceStateParserFactory {
protected:
    void FillParsers() override;
    void AddHeaderParsers() override { AddStripThruString(";S:03"); }
    // The string itself says how many records to scan, and the scan must run before the loops,
    // which take their counts from its results. In "2C4830A6485C12D324123456B" the 2 covers the
    // first two records; they yield 2 pens and 1 ink, and the ink's own record 4123456B follows.
    void AddPenAndInkParsers() override;
    virtual void AddExtensionParsers();
    virtual void AddCartridgeInfoTagParser() { AddStripThruString(",05"); }
    virtual void AddCartridgeInfoParsers();
    virtual void AddAdditionalInkLevelParsers();
    virtual void AddAdditionalInfoParsers();
    virtual void AddDiscTrayParsers();
    virtual Record CreateCartridgeInfoRecordParser();

    Record CreateAdditionalInfoRecordParser();
    Record CreateAdditionalInkLevelRecordParser();
    Record CreateInkLevelAcknowledgementRecordParser();
    // A loop over the pens (their records separate as the scan found) or the inks.
    void AddPenLoop(char const* key, Record record);
    // Belongs after the pen loop: with separate records the inks begin where the pens stopped, and
    // with shared ones the pen loop has left the text in place.
    void AddInkLoop(char const* key, Record record);
};

class AYordelDeviceStateParserFactory : public ANallowDeviceStateParserFactory {
protected:
    CodePair<InkLevel> const* GetInkLevelTable() override { return kYordelInkLevelMap; }
    unsigned long long GetInkLevelTableSize() override { return kYordelInkLevelMapSize; }
    void AddReserveModeParsers() override;
    void AddExtensionParsers() override;
    virtual void AddBarcodeMediaParsers();
};

class AYordel07DeviceStateParserFactory : public AYordelDeviceStateParserFactory {
protected:
    void AddBarcodeMediaParsers() override;
};

class ACorvelDeviceStateParserFactory : public AYordel07DeviceStateParserFactory {
protected:
    CodePair<InkLevel> const* GetInkLevelTable() override { return kCorvelInkLevelMap; }
    unsigned long long GetInkLevelTableSize() override { return kCorvelInkLevelMapSize; }
    // The string must hold ",0C" after the ",05" and ",06" blocks; without it the parse fails
    // there, with the earlier blocks already in the result.
    void AddExtensionParsers() override;
    void AddLoidSensorParsers();
    void AddDiaperParsers();
};

class AGildunDeviceStateParserFactory : public ACorvelDeviceStateParserFactory {
protected:
    void AddExtensionParsers() override;
};

class AWembryDeviceStateParserFactory : public AYordelDeviceStateParserFactory {
protected:
    // Leaves out the barcode block that AYordel would read; AQuillon inherits this.
    void AddBarcodeMediaParsers() override {}
};

class AQuillonDeviceStateParserFactory : public AWembryDeviceStateParserFactory {
protected:
    Record CreateCartridgeInfoRecordParser() override;
};

class ADaskDeviceStateParserFactory : public ANallowDeviceStateParserFactory {
protected:
    void AddExtensionParsers() override;
    void AddDiscTrayParsers() override;
};

class ADaskCroppedDeviceStateParserFactory : public ADaskDeviceStateParserFactory {
protected:
    // The sequence ends with the printer state, so ";S:0380c9808603000005" is a complete string
    // for this family.
    void FillParsers() override;
};

class AOllaverDeviceStateParserFactory : public ADaskDeviceStateParserFactory {
protected:
    void AddDiscTrayParsers() override;
};

class ABrelmDeviceStateParserFactory : public ANallowDeviceStateParserFactory {
protected:
    void AddExtensionParsers() override;
};

class AVarskDeviceStateParserFactory : public ANallowDeviceStateParserFactory {
protected:
    void AddExtensionParsers() override;
};

class AQuoltDeviceStateParserFactory : public ANallowDeviceStateParserFactory {
protected:
    CodePair<InkLevel> const* GetInkLevelTable() override { return kYordelInkLevelMap; }
    unsigned long long GetInkLevelTableSize() override { return kYordelInkLevelMapSize; }
    // Reports no media sources but still skips their four characters, which keeps the status
    // fields in position.
    void AddMediaSourceParsers() override { AddStripNumChars(4); }
    void AddStatusParsers() override;
    Record CreatePenRecordParser() override;
};

class AOstridPSDeviceStateParserFactory : public ANallowDeviceStateParserFactory {
protected:
    // With the group empty, a string that ends at ";Z:" parses; the inherited group would fail for
    // want of ",05".
    void AddCartridgeInfoParsers() override {}
};

class ADruskDeviceStateParserFactory : public ANallowDeviceStateParserFactory {
protected:
    CodePair<InkLevel> const* GetInkLevelTable() override { return kCorvelInkLevelMap; }
    unsigned long long GetInkLevelTableSize() override { return kCorvelInkLevelMapSize; }
    void AddStatusParsers() override;
    void AddExtensionParsers() override;
};

class ADruskNUVELDeviceStateParserFactory : public ADruskDeviceStateParserFactory {
protected:
    void AddExtensionParsers() override;
    virtual void AddNuvelPenParsers();
    virtual Record CreateNuvelPenRecordParser();
};

// Parses just as ADrusk does; the class exists as a second name to create it by.
class APemmockDeviceStateParserFactory : public ADruskDeviceStateParserFactory {};

#endif
