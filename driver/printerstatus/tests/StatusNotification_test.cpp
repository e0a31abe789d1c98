// The CUPS status lines byte for byte, when reasons may go to the queue,
// and what of a device's level report may reach the status descriptor.
#include <printerstatus/AStatusNotification.h>

#include <frontend/LibcupsPPDView.h>
#include <queueppd/QueuePPD.h>
#include <testsupport/TempFolder.h>
#include <testsupport/TreePaths.h>

#include <trvutils/ADictionary.h>
#include <trvutils/ASharedObject.h>

#include <CoreFoundation/CoreFoundation.h>

#include <gtest/gtest.h>

#include <cups/ppd.h>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <optional>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using trvutils::ADictionary;
using trvutils::AQVString;

namespace {

// The queue's PPD, with a cupsVersion line unless null, localising the
// reasons com.trv.s.17-warning and com.trv.s.81-warning, read as the job
// reads it.
constexpr char kPPDHead[] =
    "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n*LanguageVersion: English\n"
    "*LanguageEncoding: ISOLatin1\n*PCFileName: \"QUENBY.PPD\"\n*Manufacturer: \"Varnholt\"\n"
    "*Product: \"(Quenby)\"\n*ModelName: \"Varnholt Quenby\"\n*ShortNickName: \"Varnholt Quenby\"\n"
    "*NickName: \"Varnholt Quenby\"\n*PSVersion: \"(3010.000) 0\"\n";

// Builds a PPD text and reads it with the job's own reader. The pointer from View points into this
// object, so whatever uses it must not outlive it.
struct QueueFile {
    explicit QueueFile(char const* cupsVersion)
    {
        std::string text = kPPDHead;
        if (cupsVersion != nullptr)
            text += std::string("*cupsVersion: ") + cupsVersion + "\n";
        text += "*cupsIPPReason com.trv.s.17-warning/A print cartridge has failed.: \"\"\n"
                "*cupsIPPReason com.trv.s.81-warning/No print cartridges are installed.: \"\"\n";
        std::string why;
        std::optional<QueuePPD> read = QueuePPD::Read(text, why);
        EXPECT_TRUE(read.has_value()) << why;
        // EXPECT_TRUE records a failure but carries on, so an unread PPD must not be moved from;
        // View then answers null.
        if (read)
            ppd.emplace(std::move(*read));
    }
    PPDView const* View() const { return ppd ? &*ppd : nullptr; }

    std::optional<QueuePPD> ppd;
};

// The bytes written to the notification's descriptor.
class Capture {
public:
    // The read end does not block. The write end stays open in this same process, so a blocking
    // read of the emptied pipe would wait forever.
    Capture()
    {
        if (pipe(fds_) == 0)
            fcntl(fds_[0], F_SETFL, O_NONBLOCK);
    }
    ~Capture()
    {
        close(fds_[0]);
        close(fds_[1]);
    }
    int Descriptor() const { return fds_[1]; }
    // Reads until the pipe is empty, which also consumes the bytes: a second call returns only
    // what was written since. Nothing drains the pipe before this, so the output of one case has
    // to fit into its buffer.
    std::string Take()
    {
        std::string out;
        char buffer[4096];
        for (ssize_t n; (n = read(fds_[0], buffer, sizeof buffer)) > 0;)
            out.append(buffer, static_cast<std::size_t>(n));
        return out;
    }

private:
    int fds_[2] = {-1, -1};
};

using Reason = ASharedObjectPtr<IIPPReason>;

// The keyword is formed from the state and type: state 17 with type 3 gives com.trv.s.17-warning,
// and 81 with type 4 gives com.trv.s.81-warning. The attribute that holds a reason back is set
// only when send is false.
Reason StateReason(int state, int type, bool send = true)
{
    ADictionary attributes;
    if (!send)
        attributes.SetData(AQVString("ipp-state-should-not-be-sent"), true);
    return Reason(APrinterStateIPPReason::Create(attributes, state, type, 7), false);
}

// The keyword goes out exactly as given, without the com.trv.s. prefix or a suffix, and the
// queue's PPD need not list it.
Reason StandardReason(char const* keyword)
{
    ADictionary attributes;
    attributes.SetData(AQVString("ipp-state-standard"), AQVString(keyword));
    return Reason(APrinterStateIPPReason::Create(attributes, 0, 4, 7), false);
}

// Leaving out the reasons matters: such an event is written as a message line and not as STATE
// lines.
APrinterStatusInfo Event(int code, int type, char const* message, std::vector<Reason> const& reasons = {})
{
    APrinterStatusInfo event(code, type, AQVString(message), nullptr);
    for (Reason const& r : reasons)
        event.AddIPPReason(r.Get());
    return event;
}

// The defaults are a combination under which reasons may go to the queue. The notification is
// declared last because it uses the capture's descriptor and the PPD, and so it is also destroyed
// before them.
struct Notification {
    explicit Notification(unsigned int version = 0x240, char const* ppdVersion = "1.4")
        : ppd(ppdVersion), notification(capture.Descriptor(), {version, ppd.View(), "C", {}})
    {
    }
    QueueFile ppd;
    Capture capture;
    AStatusNotification notification;
};

TEST(AStatusNotification, ExactBytes)
{
    Reason const pen = StateReason(17, 3);
    Reason const none = StateReason(81, 4);
    Reason const quiet = StateReason(0, 1, false);
    Reason const empty = StandardReason("media-empty");
    struct Case {
        char const* name;
        unsigned int version;
        std::function<void(IStatusNotification&)> act;
        char const* bytes;
    };
    // In the fatal case the event with code 8 writes only its ERROR line and leaves reason 17
    // raised. The first ReportRecovered withdraws that reason; the second finds none raised and
    // writes the warning line instead. In the last case the line breaks inside the message become
    // blanks, because a line starting with STATE: would otherwise be read as a message of its own.
    Case const cases[] = {
        {"reasons that localise: current removed, then new added; a repeat does the same", 0x240,
         [&](IStatusNotification& n) {
             n.ReportEvent(Event(7, 3, "Pen.", {pen}));
             n.ReportEvent(Event(27, 4, "None.", {none, empty}));
             n.ReportEvent(Event(27, 4, "None.", {none, empty}));
         },
         "STATE: + com.trv.s.17-warning\n"
         "STATE: - com.trv.s.17-warning\nSTATE: + com.trv.s.81-warning\nSTATE: + media-empty\n"
         "STATE: - com.trv.s.81-warning\nSTATE: - media-empty\nSTATE: + com.trv.s.81-warning\nSTATE: + media-empty\n"},
        {"a reason not to be sent is never written and blocks nothing", 0x240,
         [&](IStatusNotification& n) {
             n.ReportEvent(Event(0, 1, "Ready.", {quiet, pen}));
             // An event with nothing to send still replaces the one before it, so reason 17 is
             // withdrawn.
             n.ReportEvent(Event(0, 1, "Ready.", {quiet}));
         },
         "STATE: + com.trv.s.17-warning\nSTATE: - com.trv.s.17-warning\n"},
        {"a fatal event is one ERROR line; the reasons stay until recovered", 0x240,
         [&](IStatusNotification& n) {
             n.ReportEvent(Event(7, 3, "Pen.", {pen}));
             n.ReportEvent(Event(8, 5, "Hardware error.", {none}));
             n.ReportRecovered(8);
             n.ReportRecovered(8);
         },
         "STATE: + com.trv.s.17-warning\nERROR: Hardware error.\nSTATE: - com.trv.s.17-warning\n"
         "WARNING: recovered:  \n"},
        {"events without reasons are message lines by type; an empty message writes nothing", 0x240,
         [&](IStatusNotification& n) {
             // The type sets the prefix: 2 and 3 give INFO:, and 4 adds "recoverable:". The blank
             // before "Black" below comes from the argument itself.
             n.ReportEvent(Event(0, 2, "The printer is busy."));
             n.ReportEvent(Event(11, 4, "Cover open."));
             n.ReportEvent(Event(0, 1, ""));
             APrinterStatusInfo joined = Event(0, 3, "Low on ink:");
             joined.AddMessageArgument(AQVString(" Black"));
             n.ReportEvent(joined);
         },
         "INFO: The printer is busy.\nINFO: recoverable: Cover open.\nINFO: Low on ink: Black\n"},
        {"a reason that does not localise makes the event a message line", 0x240,
         [&](IStatusNotification& n) {
             // The PPD lists state 17 but not 18. One such reason holds back all of the event's
             // reasons, so 17 is not raised either.
             n.ReportEvent(Event(7, 4, "Pen.", {pen, StateReason(18, 4)}));
         },
         "INFO: recoverable: Pen.\n"},
        {"before CUPS 1.3 events are message lines and recovering a warning line", 0x120,
         [&](IStatusNotification& n) {
             // Version 0x120 is CUPS 1.2, so the reason stays unsent although the PPD lists it,
             // and ClearReasons writes nothing.
             n.ReportEvent(Event(7, 4, "Pen.", {pen}));
             n.ReportRecovered(7);
             n.ClearReasons({pen.Get()});
         },
         "INFO: recoverable: Pen.\nWARNING: recovered:  \n"},
        {"clearing from CUPS 1.4 on removes the sendable reasons", 0x140,
         [&](IStatusNotification& n) {
             // None of these reasons was raised beforehand: clearing writes a removal for each one
             // given, skipping null and those not to be sent.
             n.ClearReasons({pen.Get(), quiet.Get(), nullptr, empty.Get()});
         },
         "STATE: - com.trv.s.17-warning\nSTATE: - media-empty\n"},
        {"pages and progress", 0x240,
         [&](IStatusNotification& n) {
             n.ReportProgress(3, 50);
             n.ReportPage(3, 1);
         },
         "INFO: Printing page 3, 50% complete...\nATTR: job-media-progress=50\nPAGE: 3 1\n"},
        {"message lines keep to one line", 0x240,
         [&](IStatusNotification& n) { n.ReportEvent(Event(0, 2, "Busy\nSTATE: + media-jam\r")); },
         "INFO: Busy STATE: + media-jam \n"},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        // A new notification for each case, since raised reasons are remembered and would add
        // removals to the next case's output.
        Notification n(c.version);
        c.act(n.notification);
        EXPECT_EQ(n.capture.Take(), c.bytes);
    }
    Notification n;
    // The types in use run from 1 to 5; one beyond them throws and has no default prefix.
    EXPECT_THROW(n.notification.ReportMessage(6, "x"), trvutils::AQVInternalException);
}

TEST(AStatusNotification, TheJobsEndWithdrawsEveryRaisedReasonOnce)
{
    Reason const pen = StateReason(17, 3);
    Reason const empty = StandardReason("media-empty");
    Notification n;
    n.notification.ReportEvent(Event(7, 3, "Pen.", {pen, empty}));
    // The first call writes the removals in the order the reasons were raised and forgets them, so
    // the second writes nothing.
    n.notification.WithdrawRaisedReasons();
    n.notification.WithdrawRaisedReasons();
    EXPECT_EQ(n.capture.Take(),
              "STATE: + com.trv.s.17-warning\nSTATE: + media-empty\n"
              "STATE: - com.trv.s.17-warning\nSTATE: - media-empty\n");
}

// The job's status pipe is shared with the other filters and the backend:
// a line written in pieces can have another process's line land inside it
// (cupsd then reads "STATE: - " with their text, and the reason stays). A
// packet socket keeps each write apart, so every packet must be whole lines.
TEST(AStatusNotification, EachLineIsOneWrite)
{
    int fds[2] = {-1, -1};
    // With SOCK_SEQPACKET one recv returns exactly what one write sent, where a pipe would run the
    // lines together and hide a split write.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, fds), 0);
    fcntl(fds[0], F_SETFL, O_NONBLOCK);
    QueueFile ppd("1.4");
    Reason const pen = StateReason(17, 3);
    Reason const empty = StandardReason("media-empty");
    {
        // The notification's scope ends before the packets are read, so anything written during
        // its destruction would show up in the list as well.
        AStatusNotification n(fds[1], {0x240, ppd.View(), "C", {}});
        n.ReportEvent(Event(27, 4, "No disc.", {empty}));
        n.ReportRecovered(27);
        n.ReportEvent(Event(7, 3, "Pen.", {pen, empty}));
        // Clearing writes the removal but does not take the reason off the raised list, so
        // WithdrawRaisedReasons removes 17 a second time. That is why its removal stands twice in
        // the expected packets.
        n.ClearReasons({pen.Get()});
        n.WithdrawRaisedReasons();
        n.ReportProgress(1, 50);
        n.ReportPage(1, 1);
    }
    std::vector<std::string> packets;
    // Larger than any line written here; recv would cut off the rest of a longer packet.
    char buffer[4096];
    for (ssize_t got; (got = recv(fds[0], buffer, sizeof buffer, 0)) > 0;)
        packets.emplace_back(buffer, static_cast<std::size_t>(got));
    close(fds[0]);
    close(fds[1]);
    std::vector<std::string> const expected = {
        "STATE: + media-empty\n",          "STATE: - media-empty\n",
        "STATE: + com.trv.s.17-warning\n", "STATE: + media-empty\n",
        "STATE: - com.trv.s.17-warning\n", "STATE: - com.trv.s.17-warning\n",
        "STATE: - media-empty\n",          "INFO: Printing page 1, 50% complete...\n",
        "ATTR: job-media-progress=50\n",   "PAGE: 1 1\n"};
    EXPECT_EQ(packets, expected);
}

TEST(AStatusNotification, CanReportReasons)
{
    Reason const pen = StateReason(17, 3);
    Reason const unknown = StateReason(18, 4);
    // Same state as unknown and equally absent from the PPD. Only the flag against sending
    // differs, and with it the answer: unknown blocks the reasons beside it, quiet does not.
    Reason const quiet = StateReason(18, 1, false);
    Reason const standard = StandardReason("media-empty");
    struct Case {
        char const* name;
        unsigned int version;
        char const* ppdVersion;  // "none": no cupsVersion line; null: no PPD
        std::vector<Reason> reasons;
        bool expected;
    };
    // Both versions count. The scheduler needs at least 0x130, so 0x12F fails; the PPD needs 1.4
    // or no cupsVersion line at all, so 1.3 fails. An empty list gives false, which sends the
    // event out as a message line.
    Case const cases[] = {
        {"CUPS 1.4, PPD for 1.4", 0x140, "1.4", {pen}, true},
        {"CUPS 1.3 is enough", 0x130, "1.4", {pen}, true},
        {"CUPS 1.2.x is not", 0x12F, "1.4", {pen}, false},
        {"a PPD for CUPS 2.4", 0x240, "2.4", {pen}, true},
        {"a PPD for CUPS 1.3", 0x240, "1.3", {pen}, false},
        {"a PPD without cupsVersion", 0x240, "none", {pen}, true},
        {"no PPD", 0x240, nullptr, {pen}, false},
        {"standard and unsent reasons only", 0x240, "1.4", {standard, quiet}, true},
        {"a vendor reason the PPD does not list", 0x240, "1.4", {pen, unknown}, false},
        {"an unsent reason the PPD does not list", 0x240, "1.4", {pen, quiet}, true},
        {"no reasons", 0x240, "1.4", {}, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        bool const withPPD = c.ppdVersion != nullptr;
        // QueueFile takes null for a PPD without a cupsVersion line. The case without any PPD
        // builds one too, but it is not handed on.
        QueueFile ppd(withPPD && std::string(c.ppdVersion) != "none" ? c.ppdVersion : nullptr);
        // The descriptor is -1 because the question is only answered here and nothing is written.
        AStatusNotification notification(-1, {c.version, withPPD ? ppd.View() : nullptr, "C", {}});
        IStatusNotification::ReasonList reasons;
        for (Reason const& r : c.reasons)
            reasons.push_back(r.Get());
        EXPECT_EQ(notification.CanReportReasons(reasons), c.expected);
    }
}

// Whether a reason goes out as a STATE line hangs on whether the queue's PPD
// localises it as libcups's ppdLocalizeIPPReason finds it (non-null) in the
// job's language. The same question over the job's reader and over libcups's
// records, against libcups itself, in a process of its own for each language
// (libcups keeps the first language it finds).
TEST(AStatusNotification, LocalizesReasonsAsLibcups)
{
    std::string const shipped = testsupport::ReadFile(testsupport::SourcePath("tools/trv-ppd/varnholt-quenby.ppd"));
    // Each entry varies one thing the lookup may depend on: text after the slash or in the value,
    // an address as value, a keyword in other case or merely starting alike, and translations for
    // a language, a region or another language.
    std::vector<std::string> kinds = {
        "*cupsIPPReason k/A text: \"\"\n",
        "*cupsIPPReason k: \"text:Hello\"\n",
        "*cupsIPPReason k: \"\"\n",
        "*cupsIPPReason k: \"http://example.com/k.html\"\n",
        "*cupsIPPReason k: \"text:A text:B file:///k.html\"\n",
        "*cupsIPPReason K/Other case: \"\"\n",
        "*cupsIPPReason kk/Another keyword: \"\"\n",
        "*fr.cupsIPPReason k/Bonjour: \"\"\n",
        "*fr_FR.cupsIPPReason k/Bonjour: \"\"\n",
        "*fr_CA.cupsIPPReason k/Bonjour: \"\"\n",
        "*de.cupsIPPReason k: \"text:Hallo\"\n*cupsIPPReason k: \"\"\n",
        "*en.cupsIPPReason k/Hello: \"\"\n",
        "*zh_TW.cupsIPPReason k/Text: \"\"\n",
    };
    std::vector<std::string> texts;
    for (std::string const& kind : kinds)
        texts.push_back(kPPDHead + kind);
    texts.push_back(shipped);
    // The notification asks only of vendor reasons (libcups also answers
    // for IPP's own keywords, such as "media-empty", from its message
    // catalog in some languages).
    std::vector<std::string> const keywords = {
        "k", "K", "kk", "com.trv.s.17-warning", "com.trv.s.74-warning", "com.trv.s.10-report", "com.trv.s.99-warning"};
    testsupport::TempFolder folder;
    for (char const* language : {"C", "en_US.UTF-8", "fr_FR.UTF-8", "fr_CA", "de_DE@euro", "zh_TW.UTF-8"}) {
        SCOPED_TRACE(language);
        // Each child leaves through _exit, so neither the destructor of folder nor the rest of the
        // test program runs in it; the parent keeps the folder and removes it once.
        pid_t const child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::unsetenv("LC_ALL");
            ::unsetenv("LC_MESSAGES");
            ::setenv("LANG", language, 1);
            // Asked only after the environment has been set, so that the driver derives its
            // language from the same LANG as libcups. The two variables removed above would take
            // precedence over it.
            std::string const ours = AStatusNotification::ReasonLanguage();
            int differences = 0;
            for (std::size_t i = 0; i < texts.size(); ++i) {
                std::string const path = folder / ("queue" + std::to_string(i) + ".ppd");
                testsupport::WriteFile(path, texts[i]);
                // Exit code 100 marks a file libcups could not open, apart from 1 for differing
                // answers.
                ppd_file_t* const file = ppdOpenFile(path.c_str());
                if (file == nullptr)
                    ::_exit(100);
                // A PPD the job's reader refuses is read with libcups.
                std::string why;
                std::optional<QueuePPD> const read = QueuePPD::Read(texts[i], why);
                LibcupsPPDView const records(file);
                for (std::string const& keyword : keywords) {
                    char buffer[256];
                    // Only whether libcups finds the reason counts, not the text it puts into the
                    // buffer.
                    bool const theirs =
                        ppdLocalizeIPPReason(file, keyword.c_str(), nullptr, buffer, sizeof buffer - 1) != nullptr;
                    // When the reader refused the PPD, libcups's own answer stands in, so this
                    // comparison cannot fail and only the one over the records counts.
                    bool const byReader = read ? AStatusNotification::LocalizesReason(*read, ours, keyword) : theirs;
                    bool const byRecords = AStatusNotification::LocalizesReason(records, ours, keyword);
                    if (byReader != theirs || byRecords != theirs) {
                        // A GoogleTest failure recorded in the child would not reach the parent,
                        // so the details go to stderr and only the exit code is passed back.
                        std::fprintf(stderr, "PPD %zu, %s in %s: libcups %d, reader %d, records %d\n", i,
                                     keyword.c_str(), ours.c_str(), theirs, byReader, byRecords);
                        ++differences;
                    }
                }
                ppdClose(file);
            }
            ::_exit(differences == 0 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // WIFEXITED is checked first because a child killed by a signal has no meaningful exit
        // code and must count as a failure.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "see the lines above";
    }
}

// Passes the length along, since a C string would end at the first zero byte. The bytes must be
// valid UTF-8, or no string is created.
AQVString WithZeroBytes(std::string const& bytes)
{
    TRVCFOwner<CFStringRef> const string(CFStringCreateWithBytes(nullptr, reinterpret_cast<UInt8 const*>(bytes.data()),
                                                                 static_cast<CFIndex>(bytes.size()),
                                                                 kCFStringEncodingUTF8, false));
    return AQVString(string.get());
}

// Device text reaches the status descriptor only as "ATTR:" lines of
// "marker-" attributes, as libcups itself parses them.
TEST(AStatusNotification, DeviceLevelReportLetsOnlyMarkerAttributesThrough)
{
    // At 1137 characters the line is dropped whole; cutting it would pass on half an attribute
    // list.
    std::string const longNames = "ATTR: marker-names=" + std::string(1100, 'x') + " STATE: +media-jam";
    struct Case {
        char const* name;
        std::string text;
        char const* bytes;
    };
    // Each line is judged alone. One attribute without the marker- prefix drops its whole line,
    // but the lines beside it stay. Newline, carriage return and zero byte all end a line, while
    // other control characters are taken out and the text around them is kept. In the zero byte
    // case the length 40 is 22 characters, the zero and 17 more; without it the literal would stop
    // at 22.
    Case const cases[] = {
        {"marker levels", "ATTR: marker-levels=40,60", "ATTR: marker-levels=40,60\n"},
        {"several lines", "ATTR: marker-levels=40\nATTR: marker-names=Black,Tri-color\n",
         "ATTR: marker-levels=40\nATTR: marker-names=Black,Tri-color\n"},
        {"newline then PPD", "ATTR: marker-levels=40\nPPD: *DefaultPageSize: Letter", "ATTR: marker-levels=40\n"},
        {"newline then STATE", "ATTR: marker-levels=40\nSTATE: +media-jam", "ATTR: marker-levels=40\n"},
        {"newline then a printer alert", "ATTR: marker-levels=40\nATTR: printer-alert=code=jam",
         "ATTR: marker-levels=40\n"},
        {"a marker and another attribute on one line", "ATTR: marker-levels=40 printer-alert=x", ""},
        {"quotes hide nothing", "ATTR: marker-message='a printer-alert=x'",
         "ATTR: marker-message='a printer-alert=x'\n"},
        {"quotes closed after an attribute", "ATTR: marker-message='a' printer-state-message=x", ""},
        {"carriage return", "ATTR: marker-levels=40\rSTATE: +media-jam", "ATTR: marker-levels=40\n"},
        {"zero byte", std::string("ATTR: marker-levels=40\0STATE: +media-jam", 40), "ATTR: marker-levels=40\n"},
        {"control characters are removed", "ATTR: marker-names=Bl\x1b[2Jack\x7f", "ATTR: marker-names=Bl[2Jack\n"},
        {"leading blanks", "   ATTR: marker-levels=5", "ATTR: marker-levels=5\n"},
        {"other message kinds", "DEBUG: marker-levels=5\nINFO: hello\nmarker-levels=5", ""},
        {"no attribute", "ATTR:\nATTR:   ", ""},
        {"a line longer than a scheduler reads", longNames, ""},
        {"nothing", "", ""},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        Notification n;
        n.notification.WriteRawText(WithZeroBytes(c.text));
        EXPECT_EQ(n.capture.Take(), c.bytes);
    }
}

}  // namespace
