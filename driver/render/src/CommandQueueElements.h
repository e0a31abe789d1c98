// The elements of the command sender's queues: a copy of a command list
// (its sections shared) or a copy of a marker bucket.
#ifndef RENDER_COMMANDQUEUEELEMENTS_H
#define RENDER_COMMANDQUEUEELEMENTS_H

#include <render/ACommandSender.h>
#include <render/ACommandSectionList.h>

#include <trvutils/ABucket.h>

class ACommandSender::ICommandQueueElement {
public:
    virtual ~ICommandQueueElement() = default;
    virtual ACommandSectionList* GetSections() { return nullptr; }
    virtual ABucket const* GetMarkers() const { return nullptr; }
};

class ACommandSender::ACommandElement : public ICommandQueueElement {
public:
    explicit ACommandElement(ACommandSectionList const& sections) : sections_(sections) {}
    ACommandSectionList* GetSections() override { return &sections_; }

private:
    ACommandSectionList sections_;
};

class ACommandSender::AMarkersElement : public ICommandQueueElement {
public:
    explicit AMarkersElement(ABucket const& markers) : markers_(markers) {}
    ABucket const* GetMarkers() const override { return &markers_; }

private:
    ABucket const markers_;
};

#endif
