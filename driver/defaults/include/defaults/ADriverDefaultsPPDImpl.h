// The driver defaults of CUPS 1.4 and later: read from the queue's PPD
// (the filter environment's "PPD"), written to the scheduler as one
// "PPD: name="value" ..." line on the output descriptor, which updates the
// queue's PPD. Values set stay pending until Commit. The PPD's attributes
// are taken once when the store opens, from the PPD the job already read
// where it has (no second reading of the same bytes, and no PPD handle
// shared with the job's threads afterwards).
#ifndef PLATTERLINE_ADRIVERDEFAULTSPPDIMPL_H
#define PLATTERLINE_ADRIVERDEFAULTSPPDIMPL_H

#include <printerdb/IDriverDefaultsImpl.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

class ADriverDefaultsPPDImpl : public IDriverDefaultsImpl {
public:
    ADriverDefaultsPPDImpl() = default;
    // Commits what is pending.
    ~ADriverDefaultsPPDImpl() override;
    ADriverDefaultsPPDImpl(ADriverDefaultsPPDImpl const&) = delete;
    ADriverDefaultsPPDImpl& operator=(ADriverDefaultsPPDImpl const&) = delete;

    // `mode` is the descriptor the "PPD:" lines go to.
    bool Open(int mode) override;
    bool GetValue(trvutils::AQVString const& key, trvutils::AQVString& value) override;
    // Refuses (false) a key with a byte outside 0x21..0x7E or one of "|",
    // "/", "\"; a value with a carriage return, line feed, double quote or
    // backslash; a key and value of more than 252 bytes together. A pair
    // that would take the pending text over 1016 bytes commits the pending
    // pairs first.
    bool SetValue(trvutils::AQVString const& key, trvutils::AQVString const& value) override;
    // One "PPD:" line with every pending pair; false, keeping them pending,
    // when the line cannot be written.
    bool Commit() override;

private:
    std::size_t PendingLength() const;
    void AddPending(std::string const& name, std::string const& value);

    // Each attribute name of the PPD (ASCII letters in lower case, as the
    // PPD functions compare them) with the value of its first line.
    std::map<std::string, std::string> attributes_;
    int output_ = 2;
    std::vector<std::pair<std::string, std::string>> pending_;  // in the line's order
    std::map<std::string, std::string> cache_;
};

#endif
