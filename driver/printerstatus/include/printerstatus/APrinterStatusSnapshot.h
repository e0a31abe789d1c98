// APrinterStatusSnapshot: a locked view of a printer status's values. It
// holds the owner's recursive mutex for its whole life (a copy locks it
// again), so every read through one snapshot sees one consistent set.
#ifndef STATUS_APRINTERSTATUSSNAPSHOT_H
#define STATUS_APRINTERSTATUSSNAPSHOT_H

#include <printerstatus/IKeyValueInfo.h>

#include <trvutils/ILockable.h>

#include <cstddef>

class APrinterStatusSnapshot {
public:
    // Locks `lock` without a time limit; neither argument is owned.
    APrinterStatusSnapshot(IKeyValueInfo* source, trvutils::ILockable* lock);
    APrinterStatusSnapshot(APrinterStatusSnapshot const& other);
    APrinterStatusSnapshot& operator=(APrinterStatusSnapshot const&) = delete;
    virtual ~APrinterStatusSnapshot();

    bool AttributeExists(trvutils::AQVString const& key) const;
    // The value under the key, for AQVString, bool, unsigned int,
    // ADictionary and AArray. An absent key raises AQVNotFoundException, a
    // value of another Core Foundation type AQVBadParameterException.
    template <class T>
    T GetValueForKey(trvutils::AQVString const& key) const;
    // As GetValueForKey for AQVString and bool, but the default for an
    // absent key.
    template <class T>
    T TryGetValueForKey(trvutils::AQVString const& key, T const& fallback) const;
    std::size_t GetArraySize(trvutils::AQVString const& key) const;
    // Whether the dictionary at that index of the array holds the sub-key.
    bool ArrayItemContainsKey(trvutils::AQVString const& key, std::size_t index,
                              trvutils::AQVString const& subKey) const;
    // The value under the sub-key of the dictionary at that index, for int
    // and AQVString.
    template <class T>
    T GetArrayValueForKey(trvutils::AQVString const& key, std::size_t index, trvutils::AQVString const& subKey) const;

private:
    IKeyValueInfo* source_;
    trvutils::ILockable* lock_;
};

#endif
