/*
 * Renders statement objects into strings, using a new string stream for each call, and prepares
 * strings for the tests.
 */
#include "ReporterCapture.h"

#include <iostream>

namespace ppdmodeltest {

std::string Written(PPD::ABaseValue const& value)
{
    std::ostringstream out;
    value.Write(out);
    return out.str();
}

std::string Written(PPD::AWord const& word)
{
    std::ostringstream out;
    word.Write(out);
    return out.str();
}

std::string Written(PPD::IWritable const& block)
{
    std::ostringstream out;
    block.Write(out, AQVString());
    return out.str();
}

std::string Written(PPD::AGroup const& group)
{
    std::ostringstream out;
    group.Write(out, AQVString());
    return out.str();
}

std::string ErrorLines(PPD::IStatusReporter const& reporter)
{
    // PrintError writes to the standard error stream, so the lines have to be caught there.
    return StandardError([&] { reporter.ForEachMessage(PPD::PrintError); });
}

AQVString WithLoneSurrogate()
{
    // 0xD800 opens a surrogate pair that 'c' does not complete, so the string has no valid UTF-8
    // form.
    unsigned short const units[] = {'a', 'b', 0xD800, 'c', 'd'};
    return AQVString(units, 5, com_trv_cups_disc_printer_util_1_0_0::kQVStringCategoryImmutable);
}

}  // namespace ppdmodeltest
