// The elements of the command sender's queues: a copy of a command list
// (its sections shared) with its number in the order lists were queued, or
// a copy of a marker bucket.
#ifndef RENDER_COMMANDQUEUEELEMENTS_H
#define RENDER_COMMANDQUEUEELEMENTS_H

#include <render/ACommandSender.h>
#include <render/ACommandSectionList.h>

#include <trvutils/ABucket.h>

#include <cstdint>

class ACommandSender::ICommandQueueElement {
public:
    virtual ~ICommandQueueElement() = default;
    virtual ACommandSectionList* GetSections() { return nullptr; }
    virtual std::uint64_t GetNumber() const { return 0; }
    virtual ABucket const* GetMarkers() const { return nullptr; }
};

class ACommandSender::ACommandElement : public ICommandQueueElement {
public:
    ACommandElement(ACommandSectionList const& sections, std::uint64_t number) : sections_(sections), number_(number) {}
    ACommandSectionList* GetSections() override { return &sections_; }
    std::uint64_t GetNumber() const override { return number_; }

private:
    ACommandSectionList sections_;
    std::uint64_t const number_;
};

class ACommandSender::AMarkersElement : public ICommandQueueElement {
public:
    explicit AMarkersElement(ABucket const& markers) : markers_(markers) {}
    ABucket const* GetMarkers() const override { return &markers_; }

private:
    ABucket const markers_;
};

#endif
