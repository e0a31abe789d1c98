// ACUPSEnvironment: the CUPS filter environment (character set, queue PPD,
// scheduler folders and address, content type, queue, device, software
// version, language), read once into a process-wide record. It validates a
// complete filter environment, builds a child's environment and opens the
// queue's PPD.
#ifndef FRONTEND_ACUPSENVIRONMENT_H
#define FRONTEND_ACUPSENVIRONMENT_H

#include <frontend/AStringArray.h>

#include <queueppd/PPDView.h>

#include <trvutils/AQVString.h>

#include <memory>
#include <string>

typedef struct ppd_file_s ppd_file_t;

class ACUPSEnvironment {
public:
    // The process-wide record, loaded from the environment on first use.
    static ACUPSEnvironment& Instance();

    // A record loaded from the process environment as it is now.
    ACUPSEnvironment();
    // Copies every field but the PPD handle, which starts closed (with its
    // file's bytes).
    ACUPSEnvironment(ACUPSEnvironment const& other);
    ACUPSEnvironment& operator=(ACUPSEnvironment other) noexcept;
    ~ACUPSEnvironment();
    void Swap(ACUPSEnvironment& other) noexcept;

    unsigned int GetEncoding() const { return encoding_; }
    trvutils::AQVString const& GetLanguage() const { return language_; }
    trvutils::AQVString const& GetMasterPPDPath() const { return masterPPDPath_; }
    trvutils::AQVString const& GetServerRoot() const { return serverRoot_; }
    trvutils::AQVString const& GetTempDir() const { return tempDir_; }
    trvutils::AQVString const& GetDataDir() const { return dataDir_; }
    trvutils::AQVString const& GetFontPath() const { return fontPath_; }
    trvutils::AQVString const& GetServerName() const { return serverName_; }
    long GetIPPPort() const { return ippPort_; }
    trvutils::AQVString const& GetContentType() const { return contentType_; }
    trvutils::AQVString const& GetQueueName() const { return queueName_; }
    trvutils::AQVString const& GetClass() const { return class_; }
    trvutils::AQVString const& GetDeviceURI() const { return deviceURI_; }
    trvutils::AQVString const& GetClassification() const { return classification_; }
    trvutils::AQVString const& GetProcessPath() const { return processPath_; }
    trvutils::AQVString const& GetSoftware() const { return software_; }
    // (major << 8) | (minor << 4) | patch, 4 bits each; 0x120 when the
    // software text names no CUPS version.
    unsigned short GetCUPSVersion() const { return cupsVersion_; }

    void SetIPPPort(long port) { ippPort_ = port; }
    void SetProcessPath(trvutils::AQVString const& path) { processPath_ = path; }
    void SetSoftware(trvutils::AQVString const& software);
    void SetLanguage(trvutils::AQVString const& value) { language_ = value; }
    void SetMasterPPDPath(trvutils::AQVString const& value) { masterPPDPath_ = value; }
    void SetServerRoot(trvutils::AQVString const& value) { serverRoot_ = value; }
    void SetTempDir(trvutils::AQVString const& value) { tempDir_ = value; }
    void SetDataDir(trvutils::AQVString const& value) { dataDir_ = value; }
    void SetFontPath(trvutils::AQVString const& value) { fontPath_ = value; }
    void SetServerName(trvutils::AQVString const& value) { serverName_ = value; }
    void SetContentType(trvutils::AQVString const& value) { contentType_ = value; }
    void SetQueueName(trvutils::AQVString const& value) { queueName_ = value; }
    void SetClass(trvutils::AQVString const& value) { class_ = value; }
    void SetDeviceURI(trvutils::AQVString const& value) { deviceURI_ = value; }
    void SetClassification(trvutils::AQVString const& value) { classification_ = value; }
    // Changes the encoding only when the IANA name is known.
    void SetEncodingFromName(trvutils::AQVString const& name);
    // The IANA name of the encoding.
    trvutils::AQVString GetCharsetName() const;

    // AQVNotReadyException naming the first missing item.
    void Validate() const;

    // The queue's PPD as the job reads it (borrowed, for the record's life):
    // where the start program handed over its bytes of the file "PPD"
    // names, read by the queue-PPD reader; else, in a program that reads
    // PPDs with libcups (LibcupsQueuePPD.h), libcups's reading (GetPPD);
    // else the file read by the queue-PPD reader. AQVNotFoundException
    // saying why when none gives one.
    PPDView const& GetQueuePPDView();
    // The bytes GetQueuePPDView's PPD was read from when they are the
    // file's (null when it came from the scheduler).
    std::string const* GetQueuePPDViewText() const { return queuePPDViewText_; }
    // How a program that reads PPDs with libcups reads the queue's: a view
    // over GetPPD (LibcupsQueuePPD.h installs it).
    using LibcupsReader = std::unique_ptr<PPDView> (*)(ACUPSEnvironment& environment);
    static void SetLibcupsReader(LibcupsReader reader);

    // libcups's reading of the queue's PPD (borrowed; only in programs that
    // link the libcups PPD reading, driver_frontend_libcups): the file "PPD"
    // names, else asked of the scheduler, on the first call that finds
    // one; AQVNotFoundException saying why when neither gives one (unknown
    // queue, no scheduler, no room for it) or it is no PPD.
    ppd_file_t* GetPPD();
    // The bytes of the file "PPD" names, as GetPPD read them with the PPD
    // it gives: null when GetPPD has not read that file (not called yet, or
    // the PPD came from the scheduler); empty when the file is larger than a
    // PPD can be.
    std::string const* GetPPDFileText() const { return ppdFromFile_ ? &ppdText_ : nullptr; }
    // The PPD GetPPD read of the file at `path` (borrowed), else null (not
    // read yet, it came from the scheduler, or the record's "PPD" has been
    // set to another file since).
    ppd_file_t* GetPPDReadOf(std::string const& path) const
    {
        return ppdFromFile_ && path == ppdReadPath_ ? ppd_.get() : nullptr;
    }
    // The bytes of the file at `path` as another program of the job read
    // them: GetPPD takes them for that file instead of reading it again (the
    // same bytes for the same choices), and reads the file when they are no
    // PPD or "PPD" names another file.
    void TakePPDFileText(std::string path, std::string text);
    // The bytes TakePPDFileText handed over for the file "PPD" names, taken
    // as the file's bytes (GetPPDFileText) without libcups's reading of
    // them; null when none were handed for that file, or GetPPD did not
    // take them. The bytes stay where they are for the record's life.
    std::string const* GetHandedPPDText();

    // The 16 filter variables as NAME=value in their fixed order, then (when
    // asked) the further variables that are set. Validates first.
    AStringArray CreateEnvironmentArray(bool withFurtherVariables) const;
    // Sets the 16 filter variables in this process's environment.
    void ExportToProcess() const;
    static void Unset(unsigned int encoding, trvutils::AQVString const& name);

    // The version packed from a "SOFTWARE" text.
    static unsigned short ParseCUPSVersion(trvutils::AQVString const& software);

private:
    trvutils::AQVString Read(char const* name) const;
    // The file "PPD" names, empty when it cannot be had in the encoding.
    std::string NamedPPDPath() const;
    // The handed bytes taken when they are of the file `named`; whether the
    // kept bytes are the handed ones of that file.
    bool TakeHandedPPDText(std::string const& named);

    unsigned int encoding_;
    std::shared_ptr<ppd_file_t> ppd_;  // libcups's reading, closed as it was opened
    std::unique_ptr<PPDView> queuePPDView_;
    std::string const* queuePPDViewText_ = nullptr;
    std::string ppdText_;
    bool ppdFromFile_ = false;
    std::string ppdReadPath_;
    std::string handedPPDPath_;
    std::string handedPPDText_;
    bool tookHandedPPD_ = false;  // ppdText_ holds the handed bytes
    trvutils::AQVString language_;
    trvutils::AQVString masterPPDPath_;
    trvutils::AQVString serverRoot_;
    trvutils::AQVString tempDir_;
    trvutils::AQVString dataDir_;
    trvutils::AQVString fontPath_;
    trvutils::AQVString serverName_;
    long ippPort_ = 0;
    trvutils::AQVString contentType_;
    trvutils::AQVString queueName_;
    trvutils::AQVString class_;
    trvutils::AQVString deviceURI_;
    trvutils::AQVString classification_;
    trvutils::AQVString processPath_;
    trvutils::AQVString software_;
    unsigned short cupsVersion_ = 0;
};

// The leading number of a text as strtol reads it; `fallback` when the text
// is empty or has no leading digits.
long ToInteger(trvutils::AQVString const& text, unsigned int encoding, long fallback);
long ToInteger(char const* text, long fallback);
// The number in decimal, never cut.
trvutils::AQVString ToText(long number);

// The text with the password of a URI's user information replaced by
// "****" (scheme://user:****@host/...), for log lines.
trvutils::AQVString MaskURIPassword(trvutils::AQVString const& uri);

#endif
