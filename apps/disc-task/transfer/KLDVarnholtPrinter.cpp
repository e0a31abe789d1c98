/*
 * Reads and stores disc offsets and diameters by PJL inquiries over a connection's print channel.
 * All reads and stores go through inquire(), which opens the channel if needed, sends one request,
 * collects the answer up to its form feed and has it parsed. A store puts its SET lines in front
 * of an inquiry for the same values and succeeds only if they come back equal. The connection is
 * held as a plain pointer, so it must stay alive while the printer object is used.
 */
#include "DiscTask/KLDVarnholtPrinter.h"

#include <cmath>
#include <string_view>

#include "DiscTask/DiscExchange.h"

namespace disctask {

namespace {

// Device units per inch, tenths of a millimetre per inch.
constexpr double kDeviceUnitsPerInch = 2400.0;
constexpr double kTenthsPerInch = 254.0;

// The answer up to its form feed (bounded); empty when none came in time.
std::string ReadAnswer(KLDPrintChannel& channel, std::chrono::milliseconds timeout)
{
    std::string answer;
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    char buffer[256];
    // An answer may arrive in several pieces, so reading goes on until a form feed is seen. Every
    // failure returns an empty string, which the parser refuses.
    while (answer.find('\f') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        // The time left shrinks with each piece, so the timeout bounds the whole answer and not a
        // single read.
        if (left.count() <= 0)
            return {};
        const long got = channel.read(buffer, sizeof buffer, left);
        if (got <= 0)
            return {};
        answer.append(buffer, static_cast<std::size_t>(got));
        // Stops a stream without a form feed from growing the buffer until the deadline.
        if (answer.size() > kMaxDiscAnswerBytes)
            return {};
    }
    return answer;
}

}  // namespace

std::unique_ptr<KLDVarnholtPrinter> KLDVarnholtPrinter::printerWithSerialNumber(const std::string& serialNumber)
{
    return std::make_unique<KLDVarnholtPrinter>(serialNumber);
}

std::unique_ptr<KLDVarnholtPrinter> KLDVarnholtPrinter::printerWithConnection(KLDPrinterConnection* connection)
{
    auto printer = printerWithSerialNumber(connection ? connection->serialNumber() : std::string());
    printer->setConnection(connection);
    return printer;
}

int KLDVarnholtPrinter::printerModel() const
{
    const std::string_view serial = serialNumber_;
    // The longer prefix must be tested first, since "Drellmar" also begins with "Drell". substr
    // cuts short serials without throwing.
    if (serial.substr(0, 8) == "Drellmar")
        return kVornModel;
    if (serial.substr(0, 5) == "Drell" || serial.substr(0, 4) == "Vosk")
        return kBraskModel;
    return kUnknownModel;
}

int KLDVarnholtPrinter::converToDeviceUnits(int tenthsOfMillimetre)
{
    // One tenth is about 9.4 units, so tenths survive the trip to units and back. The reverse does
    // not hold: 990 units read as 105 tenths, which convert to 992.
    return static_cast<int>(std::lround(tenthsOfMillimetre * kDeviceUnitsPerInch / kTenthsPerInch));
}

int KLDVarnholtPrinter::converTo10mm(int deviceUnits)
{
    return static_cast<int>(std::lround(deviceUnits * kTenthsPerInch / kDeviceUnitsPerInch));
}

bool KLDVarnholtPrinter::inquire(const std::string& variable, const char* first, const char* second, int* a, int* b,
                                 const std::string& before)
{
    // Checked before any traffic. The outputs are written only at the very end, so on failure the
    // caller's values stay as they were.
    if (!a || !b || !connection_)
        return false;
    KLDPrintChannel& channel = connection_->printChannel();
    if (!channel.isOpen() && !channel.open())
        return false;
    std::string request = before;
    // The SET request and the inquiry go out in one write, in this order, so the answer shows the
    // values after the change.
    request += DiscRequest({"@PJL INQUIRE " + variable});
    if (!channel.write(request))
        return false;
    const auto values = ParseDiscAnswer(ReadAnswer(channel, answerTimeout_), variable, first, second);
    if (!values)
        return false;
    *a = (*values)[0];
    *b = (*values)[1];
    return true;
}

bool KLDVarnholtPrinter::retriveOffsetsTop(int* top, int* left)
{
    return inquire("DISCOFFSETS", "TOP", "LEFT", top, left);
}

// A variable of its own, which a store does not set.
bool KLDVarnholtPrinter::retrieveFactoryOffsetsTop(int* top, int* left)
{
    return inquire("DISCFACTORYOFFSETS", "TOP", "LEFT", top, left);
}

bool KLDVarnholtPrinter::retriveDiametersInner(int* inner, int* outer)
{
    return inquire("DISCDIAMETERS", "INNER", "OUTER", inner, outer);
}

bool KLDVarnholtPrinter::storeOffsetsTop(int top, int left)
{
    int readTop = 0;
    int readLeft = 0;
    const std::string set =
        DiscRequest({"@PJL SET DISCTOP=" + std::to_string(top), "@PJL SET DISCLEFT=" + std::to_string(left)});
    // If 992 is sent and the printer answers 990, the store reports failure although the exchange
    // itself worked.
    return inquire("DISCOFFSETS", "TOP", "LEFT", &readTop, &readLeft, set) && readTop == top && readLeft == left;
}

bool KLDVarnholtPrinter::storeDiametersInner(int inner, int outer)
{
    int readInner = 0;
    int readOuter = 0;
    const std::string set =
        DiscRequest({"@PJL SET DISCINNER=" + std::to_string(inner), "@PJL SET DISCOUTER=" + std::to_string(outer)});
    // The comparison runs only after a successful inquiry, so the zeros above are never taken for
    // an answer.
    return inquire("DISCDIAMETERS", "INNER", "OUTER", &readInner, &readOuter, set) && readInner == inner &&
        readOuter == outer;
}

}  // namespace disctask
